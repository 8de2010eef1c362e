// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The whole gateway: a link per module, the RTSP server, an MQTT bridge per module when a broker
// is given. Made and ended on the main thread, which runs the GLib main loop in between.
#pragma once

#include "options.h"

#include <memory>
#include <mutex>
#include <vector>

namespace gw {

class ModuleLink;
class MqttBridge;
class RtspServer;

class Gateway {
public:
    explicit Gateway(const Settings &settings);
    ~Gateway();
    Gateway(const Gateway &) = delete;
    Gateway &operator=(const Gateway &) = delete;

    // False when the RTSP server cannot listen or the MQTT settings are refused.
    bool start();

private:
    bool attach(ModuleLink &link);

    Settings settings_;
    std::unique_ptr<RtspServer> rtsp_;
    std::vector<std::unique_ptr<ModuleLink>> links_;
    std::mutex mutex_; // guards bridges_: modules named late attach from their poll threads
    std::vector<std::unique_ptr<MqttBridge>> bridges_;
};

} // namespace gw
