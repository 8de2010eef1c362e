// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// One module's I/O on an MQTT broker through libmosquitto, under <prefix>/<name>/:
// availability (retained, with a last will), gpio/N/state and gpio/N/set, serial/rx and serial/tx,
// i2c/read and i2c/write answered on i2c/result, controls/NAME and controls/NAME/set, snapshot
// answered on snapshot/image, and Home Assistant's discovery messages.
#pragma once

#include "discovery.h"
#include "module_link.h"
#include "options.h"

#include <mutex>
#include <string>

struct mosquitto;
struct mosquitto_message;

namespace gw {

class MqttBridge : public LinkObserver {
public:
    MqttBridge(const MqttSettings &settings, ModuleLink &link);
    ~MqttBridge() override;
    MqttBridge(const MqttBridge &) = delete;
    MqttBridge &operator=(const MqttBridge &) = delete;

    // Starts connecting (and reconnecting) in libmosquitto's own thread; false on bad settings.
    bool start();

    // LinkObserver, on the link's poll thread.
    void linkUp(const ModuleState &state) override;
    void linkDown() override;
    void gpioChanged(int line, int level) override;
    void serialReceived(const std::string &bytes) override;
    void controlChanged(const ControlState &control) override;
    void snapshotTaken(const std::string &jpeg) override;

private:
    static void onConnect(mosquitto *, void *self, int rc);
    static void onDisconnect(mosquitto *, void *self, int rc);
    static void onMessage(mosquitto *, void *self, const mosquitto_message *message);
    void publish(const std::string &topic, const std::string &payload, bool retain, int qos = 1);
    void publishAll();
    void publishControl(const ControlState &control);
    void handle(const std::string &level, const std::string &payload);
    void setGpio(int line, const std::string &payload);
    void setControl(const std::string &name, const std::string &payload);
    void i2cRequest(bool write, const std::string &payload);
    void log(const std::string &text) const;

    MqttSettings settings_;
    ModuleLink &link_;
    std::string name_;
    Topics topics_;
    mosquitto *mosq_ = nullptr;

    std::mutex mutex_; // guards the module's last known state
    bool online_ = false;
    bool brokerUp_ = false;
    ModuleState state_;
};

} // namespace gw
