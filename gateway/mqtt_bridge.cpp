// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Threads: the LinkObserver calls on the link's poll thread; onConnect, onDisconnect and onMessage
// on libmosquitto's thread; requests run on the link's request thread. libmosquitto's publish is
// safe from any of them.
#include "mqtt_bridge.h"

#include "args.h"
#include "log.h"

#include "zoqhox_extra.h"

#include <mosquitto.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstring>

namespace gw {

namespace {

    using json = nlohmann::json;

    constexpr int kKeepAliveSeconds = 30;
    constexpr size_t kMaxSerialSend = 1 << 20;

    std::string statusText(int status)
    {
        return std::string(ZOQHOX_StatusName(status)) + " (" + std::to_string(status) + ")";
    }

    // A byte-sized number from JSON: an integer, or a string in hexadecimal ("0x50") or decimal.
    bool jsonNumber(const json &j, unsigned max, unsigned &out)
    {
        try {
            if (j.is_number_unsigned())
                out = j.get<unsigned>();
            else if (j.is_number_integer() && j.get<long long>() >= 0)
                out = static_cast<unsigned>(j.get<long long>());
            else if (j.is_string())
                out = ctl::parseCount(j.get<std::string>(), 0, max, "value");
            else
                return false;
        } catch (const std::exception &) {
            return false;
        }
        return out <= max;
    }

    int levelOf(const std::string &payload)
    {
        if (payload == "1" || payload == "ON" || payload == "on" || payload == "true")
            return 1;
        if (payload == "0" || payload == "OFF" || payload == "off" || payload == "false")
            return 0;
        return -1;
    }

} // namespace

MqttBridge::MqttBridge(const MqttSettings &settings, ModuleLink &link)
    : settings_(settings)
    , link_(link)
    , name_(link.name())
{
    topics_.base = settings_.topicPrefix + "/" + name_ + "/";
}

MqttBridge::~MqttBridge()
{
    if (!mosq_)
        return;
    publish(topics_.availability(), "offline", true);
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
}

void MqttBridge::log(const std::string &text) const
{
    logLine(name_ + ": MQTT: " + text);
}

bool MqttBridge::start()
{
    const std::string id = "zoqhox-gateway-" + name_ + "-" + std::to_string(getpid());
    mosq_ = mosquitto_new(id.c_str(), true, this);
    if (!mosq_) {
        log("cannot make a client");
        return false;
    }
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    if (!settings_.user.empty()
        && mosquitto_username_pw_set(
               mosq_, settings_.user.c_str(), settings_.password.empty() ? nullptr : settings_.password.c_str())
            != MOSQ_ERR_SUCCESS) {
        log("the user name or password is not accepted");
        return false;
    }
    if (!settings_.caFile.empty()) {
        const int rc = mosquitto_tls_set(mosq_, settings_.caFile.c_str(), nullptr,
            settings_.certFile.empty() ? nullptr : settings_.certFile.c_str(),
            settings_.keyFile.empty() ? nullptr : settings_.keyFile.c_str(), nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            log(std::string("TLS files refused: ") + mosquitto_strerror(rc));
            return false;
        }
    }
    const std::string availability = topics_.availability();
    mosquitto_will_set(mosq_, availability.c_str(), 7, "offline", 1, true);
    mosquitto_connect_callback_set(mosq_, onConnect);
    mosquitto_disconnect_callback_set(mosq_, onDisconnect);
    mosquitto_message_callback_set(mosq_, onMessage);
    mosquitto_reconnect_delay_set(mosq_, 1, 30, true);
    const int rc = mosquitto_connect_async(mosq_, settings_.host.c_str(), settings_.port, kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_ERRNO) {
        log(std::string("cannot connect: ") + mosquitto_strerror(rc));
        return false;
    }
    if (mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS) {
        log("cannot start its thread");
        return false;
    }
    return true;
}

void MqttBridge::onConnect(mosquitto *, void *self, int rc)
{
    MqttBridge *b = static_cast<MqttBridge *>(self);
    if (rc != 0) {
        b->log(std::string("broker refused the connection: ") + mosquitto_connack_string(rc));
        return;
    }
    b->log("connected to " + b->settings_.host + ":" + std::to_string(b->settings_.port));
    for (const char *pattern : { "gpio/+/set", "serial/tx", "i2c/read", "i2c/write", "controls/+/set", "snapshot" }) {
        const std::string topic = b->topics_.base + pattern;
        mosquitto_subscribe(b->mosq_, nullptr, topic.c_str(), 1);
    }
    {
        std::lock_guard<std::mutex> lock(b->mutex_);
        b->brokerUp_ = true;
    }
    b->publishAll();
}

void MqttBridge::onDisconnect(mosquitto *, void *self, int rc)
{
    MqttBridge *b = static_cast<MqttBridge *>(self);
    bool was;
    {
        std::lock_guard<std::mutex> lock(b->mutex_);
        was = b->brokerUp_;
        b->brokerUp_ = false;
    }
    if (was && rc != 0)
        b->log("lost the broker; reconnecting");
}

void MqttBridge::publish(const std::string &topic, const std::string &payload, bool retain, int qos)
{
    mosquitto_publish(mosq_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), qos, retain);
}

// Everything a subscriber that comes late, or a broker that restarted, needs.
void MqttBridge::publishAll()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!brokerUp_)
        return;
    if (online_ && !settings_.discoveryPrefix.empty())
        for (const DiscoveryMessage &m :
            discoveryMessages({ settings_.discoveryPrefix, name_, state_.id, link_.settings().inputs, topics_ }))
            publish(m.topic, m.payload, true);
    if (online_) {
        for (int line = 0; line < ZOQ_GPIO_LINES; ++line)
            publish(topics_.gpioState(line), std::to_string(state_.gpio[static_cast<size_t>(line)]), true);
        for (const ControlState &c : state_.controls)
            publishControl(c);
    }
    publish(topics_.availability(), online_ ? "online" : "offline", true);
}

void MqttBridge::publishControl(const ControlState &c)
{
    const std::string &name = ctl::controlNames().at(static_cast<size_t>(c.index));
    publish(topics_.base + "controls/" + name, std::to_string(c.info.value), true);
}

void MqttBridge::linkUp(const ModuleState &state)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        state_ = state;
        online_ = true;
    }
    publishAll();
}

void MqttBridge::linkDown()
{
    std::lock_guard<std::mutex> lock(mutex_);
    online_ = false;
    publish(topics_.availability(), "offline", true);
}

void MqttBridge::gpioChanged(int line, int level)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_.gpio[static_cast<size_t>(line)] = level;
    publish(topics_.gpioState(line), std::to_string(level), true);
}

void MqttBridge::serialReceived(const std::string &bytes)
{
    publish(topics_.base + "serial/rx", bytes, false);
}

void MqttBridge::controlChanged(const ControlState &control)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (ControlState &c : state_.controls)
        if (c.index == control.index)
            c = control;
    publishControl(control);
}

void MqttBridge::snapshotTaken(const std::string &jpeg)
{
    publish(topics_.snapshotImage(), jpeg, false, 0);
}

void MqttBridge::onMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    MqttBridge *b = static_cast<MqttBridge *>(self);
    const std::string topic = message->topic ? message->topic : "";
    if (topic.compare(0, b->topics_.base.size(), b->topics_.base) != 0)
        return;
    const std::string payload(static_cast<const char *>(message->payload),
        message->payloadlen > 0 ? static_cast<size_t>(message->payloadlen) : 0);
    b->handle(topic.substr(b->topics_.base.size()), payload);
}

void MqttBridge::handle(const std::string &level, const std::string &payload)
{
    const std::string gpio = "gpio/", controls = "controls/", set = "/set";
    const bool endsWithSet
        = level.size() > set.size() && level.compare(level.size() - set.size(), set.size(), set) == 0;
    if (level.rfind(gpio, 0) == 0 && endsWithSet) {
        const std::string line = level.substr(gpio.size(), level.size() - gpio.size() - set.size());
        if (line.size() == 1 && line[0] >= '0' && line[0] < '0' + ZOQ_GPIO_LINES)
            setGpio(line[0] - '0', payload);
        else
            log("no GPIO line '" + line + "'");
    } else if (level.rfind(controls, 0) == 0 && endsWithSet) {
        setControl(level.substr(controls.size(), level.size() - controls.size() - set.size()), payload);
    } else if (level == "serial/tx") {
        if (payload.empty() || payload.size() > kMaxSerialSend) {
            log("serial/tx takes 1 byte to 1 MiB");
            return;
        }
        link_.submit([this, payload](DeviceHandle h) {
            const int rc = h ? ZOQ_HOX_Serial_SendData(h, reinterpret_cast<const unsigned char *>(payload.data()),
                               static_cast<int>(payload.size()))
                             : ZOQ_ERR_REMOTE_DISCONNECT;
            if (rc != ZOQ_OK)
                log("serial send failed: " + statusText(rc));
        });
    } else if (level == "i2c/read" || level == "i2c/write") {
        i2cRequest(level == "i2c/write", payload);
    } else if (level == "snapshot") {
        if (!link_.requestSnapshot())
            log("snapshot not taken: too many requests waiting");
    }
}

void MqttBridge::setGpio(int line, const std::string &payload)
{
    const int level = levelOf(payload);
    if (level < 0) {
        log("gpio/" + std::to_string(line) + "/set takes 0 or 1, not '" + payload.substr(0, 16) + "'");
        return;
    }
    link_.submit([this, line, level](DeviceHandle h) {
        const int rc = h ? ZOQ_HOX_Gpio_SetStatus(h, line, level) : ZOQ_ERR_REMOTE_DISCONNECT;
        if (rc != ZOQ_OK)
            log("setting GPIO line " + std::to_string(line) + " failed: " + statusText(rc));
    });
}

void MqttBridge::setControl(const std::string &name, const std::string &payload)
{
    const auto &names = ctl::controlNames();
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) {
        log("no control '" + name + "'");
        return;
    }
    const int index = static_cast<int>(it - names.begin());
    int value = 0;
    try {
        size_t used = 0;
        value = std::stoi(payload, &used);
        if (used != payload.size())
            throw std::invalid_argument(payload);
    } catch (const std::exception &) {
        log("controls/" + name + "/set takes a whole number, not '" + payload.substr(0, 16) + "'");
        return;
    }
    link_.submit([this, index, name, value](DeviceHandle h) {
        VideoCtrlInfo info {};
        int rc = h ? ZOQ_HOX_Video_GetVideoCtrl(h, index, &info) : ZOQ_ERR_REMOTE_DISCONNECT;
        if (rc == ZOQ_OK && (info.supported != 1 || value < info.minimum || value > info.maximum)) {
            log(name + " " + std::to_string(value) + " is outside " + std::to_string(info.minimum) + " to "
                + std::to_string(info.maximum));
            return;
        }
        if (rc == ZOQ_OK) {
            info.value = value;
            rc = ZOQ_HOX_Video_SetVideoCtrl(h, index, &info);
        }
        if (rc != ZOQ_OK)
            log("setting " + name + " failed: " + statusText(rc));
    });
}

void MqttBridge::i2cRequest(bool write, const std::string &payload)
{
    json request = json::parse(payload, nullptr, false);
    json result = { { "op", write ? "write" : "read" } };
    if (request.is_object() && request.contains("id"))
        result["id"] = request["id"];
    const std::string resultTopic = topics_.base + "i2c/result";
    auto refuse = [&](const std::string &why) {
        result["status"] = ZOQ_ERR_FAILED;
        result["error"] = why;
        publish(resultTopic, result.dump(), false);
    };
    unsigned chip = 0, reg = 0, count = 1;
    if (!request.is_object() || !request.contains("chip") || !jsonNumber(request["chip"], 0x7f, chip))
        return refuse("\"chip\" must be an address from 0 to 0x7f");
    if (!request.contains("register") || !jsonNumber(request["register"], 0xff, reg))
        return refuse("\"register\" must be a number from 0 to 0xff");
    I2CTransfer t;
    std::memset(&t, 0, sizeof t);
    t.address = static_cast<uint8_t>(chip);
    t.subAddress = static_cast<uint8_t>(reg);
    t.withStop = request.value("stop", true) ? 1 : 0;
    if (write) {
        const json &bytes = request.contains("bytes") ? request["bytes"] : json();
        if (!bytes.is_array() || bytes.empty() || bytes.size() > ZOQ_I2C_MAX_DATA)
            return refuse("\"bytes\" must list 1 to 128 bytes");
        for (size_t i = 0; i < bytes.size(); ++i) {
            unsigned b = 0;
            if (!jsonNumber(bytes[i], 0xff, b))
                return refuse("\"bytes\" must list 1 to 128 bytes");
            t.data[i] = static_cast<uint8_t>(b);
        }
        t.count = static_cast<uint8_t>(bytes.size());
    } else {
        if (request.contains("count") && (!jsonNumber(request["count"], ZOQ_I2C_MAX_DATA, count) || count == 0))
            return refuse("\"count\" must be 1 to 128");
        t.count = static_cast<uint8_t>(count);
    }
    result["chip"] = chip;
    result["register"] = reg;
    link_.submit([this, t, write, result, resultTopic](DeviceHandle h) mutable {
        const int rc = !h ? ZOQ_ERR_REMOTE_DISCONNECT
            : write       ? ZOQ_HOX_I2C_SetValue(h, &t)
                          : ZOQ_HOX_I2C_GetValue(h, &t);
        result["status"] = rc;
        if (rc != ZOQ_OK)
            result["error"] = ZOQHOX_StatusName(rc);
        else if (write)
            result["written"] = t.count;
        else
            result["bytes"] = std::vector<unsigned>(t.data, t.data + std::min<unsigned>(t.count, ZOQ_I2C_MAX_DATA));
        publish(resultTopic, result.dump(), false);
    });
}

} // namespace gw
