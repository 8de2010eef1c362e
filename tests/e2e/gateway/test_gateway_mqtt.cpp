// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The gateway's MQTT side against the real emulator and a private mosquitto on loopback, checked
// with mosquitto_sub and mosquitto_pub and, on the module's side, through the device library.
#include "emulator_process.h"
#include "gateway_fixtures.h"

#include "zoq_hox.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <turbojpeg.h>

#include <algorithm>
#include <set>

using namespace gwtest;
using json = nlohmann::json;

namespace {

// A connection of the test's own to the emulator, to see and make changes on the module's side.
class ModuleView {
public:
    explicit ModuleView(const std::string &address) { ZOQ_HOX_ConnectDevice(&handle_, address.c_str()); }
    ~ModuleView()
    {
        if (handle_)
            ZOQ_HOX_Disconnect(handle_);
    }
    ModuleView(const ModuleView &) = delete;
    ModuleView &operator=(const ModuleView &) = delete;
    DeviceHandle handle() const { return handle_; }
    int gpio(int line) const
    {
        int level = -1;
        return ZOQ_HOX_Gpio_GetStatus(handle_, line, &level) == ZOQ_OK ? level : -1;
    }

private:
    DeviceHandle handle_ = 0;
};

struct Rig {
    TempDir dir;
    EmulatorProcess emulator;
    Broker broker { dir };
    std::unique_ptr<GatewayProcess> gateway;

    explicit Rig(QStringList emulatorArgs = {}, std::vector<std::string> gatewayArgs = {}, int emulatorPort = 0)
        : emulator(emulatorArgs, emulatorPort)
    {
        if (!emulator.start() || !broker.ready())
            return;
        std::vector<std::string> args { "--module", "cam=" + emulator.address().toStdString(), "--mqtt",
            broker.address() };
        args.insert(args.end(), gatewayArgs.begin(), gatewayArgs.end());
        gateway = std::make_unique<GatewayProcess>(dir, args);
    }
    bool up() { return gateway && gateway->waitLog("cam: online", 10000); }
    std::string emulatorAddress() const { return emulator.address().toStdString(); }
};

// The payload of the last "topic payload" line for `topic`.
std::string lastPayload(const std::string &text, const std::string &topic)
{
    std::string found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, topic.size() + 1, topic + " ") == 0)
            found = line.substr(topic.size() + 1);
    return found;
}

} // namespace

TEST(GatewayMqtt, IoReachesTheModuleAndComesBack)
{
    Rig rig;
    ASSERT_TRUE(rig.up()) << (rig.gateway ? rig.gateway->log() : "no gateway");
    Subscriber sub(rig.dir, rig.broker.port(), { "zoqhox/cam/#" });
    ASSERT_TRUE(sub.waitLine("zoqhox/cam/availability online", 5000)) << sub.text();
    ModuleView module(rig.emulatorAddress());
    ASSERT_NE(module.handle(), 0u);
    const int port = rig.broker.port();

    // GPIO set, as MQTT sends it, reaches the module.
    ASSERT_EQ(module.gpio(3), 0);
    ASSERT_EQ(publish(rig.dir, port, "zoqhox/cam/gpio/3/set", "1"), 0);
    EXPECT_TRUE(waitFor([&] { return module.gpio(3) == 1; }, 3000));
    EXPECT_TRUE(sub.waitLine("zoqhox/cam/gpio/3/state 1", 3000)) << sub.text();
    // Words that are not a level change nothing, and the gateway goes on.
    ASSERT_EQ(publish(rig.dir, port, "zoqhox/cam/gpio/3/set", "maybe"), 0);
    ASSERT_EQ(publish(rig.dir, port, "zoqhox/cam/gpio/7/set", "1"), 0);
    EXPECT_TRUE(rig.gateway->waitLog("takes 0 or 1", 3000));
    EXPECT_TRUE(rig.gateway->waitLog("no GPIO line '7'", 3000));
    EXPECT_EQ(module.gpio(3), 1);

    // A change made on the module is published within 200 ms (the median of five, so that one
    // scheduling hiccup of a loaded machine does not decide it).
    std::vector<long long> delays;
    for (int i = 0; i < 5; ++i) {
        const int level = (i + 1) % 2;
        const std::string expected = "zoqhox/cam/gpio/1/state " + std::to_string(level);
        const std::string seen = sub.text();
        const size_t before = static_cast<size_t>(std::count(seen.begin(), seen.end(), '\n'));
        const auto t0 = Clock::now();
        ASSERT_EQ(ZOQ_HOX_Gpio_SetStatus(module.handle(), 1, level), ZOQ_OK);
        ASSERT_TRUE(waitFor(
            [&] {
                const std::string t = sub.text();
                return static_cast<size_t>(std::count(t.begin(), t.end(), '\n')) > before
                    && lastPayload(t, "zoqhox/cam/gpio/1/state") == std::to_string(level);
            },
            3000))
            << expected << "\n"
            << sub.text();
        delays.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
    }
    std::sort(delays.begin(), delays.end());
    EXPECT_LT(delays[2], 200) << "slowest " << delays.back() << " ms";

    // Serial both ways: what goes out on serial/tx comes back from the module's UART on serial/rx.
    ASSERT_EQ(publish(rig.dir, port, "zoqhox/cam/serial/tx", "ping 42"), 0);
    EXPECT_TRUE(sub.waitLine("zoqhox/cam/serial/rx ping 42", 3000)) << sub.text();

    // I2C write then read back, with the request's id in each result; a chip that is not there
    // and a request that is not JSON are answered with an error.
    ASSERT_EQ(
        publish(rig.dir, port, "zoqhox/cam/i2c/write", R"({"chip":"0x50","register":32,"bytes":[7,8,9],"id":1})"), 0);
    ASSERT_EQ(publish(rig.dir, port, "zoqhox/cam/i2c/read", R"({"chip":80,"register":31,"count":5,"id":2})"), 0);
    ASSERT_EQ(publish(rig.dir, port, "zoqhox/cam/i2c/read", R"({"chip":81,"register":0,"id":3})"), 0);
    ASSERT_EQ(publish(rig.dir, port, "zoqhox/cam/i2c/read", "not json"), 0);
    // Results come in the order they are done; a refusal needs no module and comes first.
    std::map<int, json> byId;
    std::vector<json> unnamed;
    ASSERT_TRUE(waitFor(
        [&] {
            byId.clear();
            unnamed.clear();
            std::istringstream in(sub.text());
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("zoqhox/cam/i2c/result ", 0) != 0)
                    continue;
                const json r = json::parse(line.substr(22));
                if (r.contains("id"))
                    byId[r["id"].get<int>()] = r;
                else
                    unnamed.push_back(r);
            }
            return byId.size() + unnamed.size() >= 4;
        },
        5000))
        << sub.text();
    EXPECT_EQ(byId[1]["status"], 0);
    EXPECT_EQ(byId[1]["written"], 3);
    EXPECT_EQ(byId[2]["status"], 0);
    EXPECT_EQ(byId[2]["bytes"], json::array({ 31, 7, 8, 9, 35 }));
    EXPECT_NE(byId[3]["status"], 0);
    ASSERT_EQ(unnamed.size(), 1u) << sub.text();
    EXPECT_TRUE(unnamed[0].contains("error"));

    // A camera control: set through MQTT, seen by the module, its state published.
    ASSERT_EQ(publish(rig.dir, port, "zoqhox/cam/controls/brightness/set", "12"), 0);
    EXPECT_TRUE(waitFor(
        [&] {
            VideoCtrlInfo c {};
            return ZOQ_HOX_Video_GetVideoCtrl(module.handle(), 0, &c) == ZOQ_OK && c.value == 12;
        },
        3000));
    EXPECT_TRUE(sub.waitLine("zoqhox/cam/controls/brightness 12", 3000)) << sub.text();

    // A snapshot request is answered with a JPEG of the module's size.
    Child image("mosquitto_sub",
        { "-h", "127.0.0.1", "-p", std::to_string(port), "-t", "zoqhox/cam/snapshot/image", "-C", "1" }, rig.dir.path(),
        "image");
    // Asked again until the subscriber, which starts on its own time, has one.
    for (int i = 0; i < 10 && image.running(); ++i) {
        ASSERT_EQ(publish(rig.dir, port, "zoqhox/cam/snapshot", ""), 0);
        waitFor([&] { return !image.running(); }, 500);
    }
    ASSERT_EQ(image.wait(1000), 0);
    std::string jpeg = image.out();
    if (!jpeg.empty() && jpeg.back() == '\n')
        jpeg.pop_back();
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub422 = 0, colour = 0;
    EXPECT_EQ(tjDecompressHeader3(tj, reinterpret_cast<const unsigned char *>(jpeg.data()),
                  static_cast<unsigned long>(jpeg.size()), &w, &h, &sub422, &colour),
        0);
    tjDestroy(tj);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);

    // The last will: a gateway that dies without a word is reported offline by the broker.
    rig.gateway->child().kill(SIGKILL);
    EXPECT_TRUE(waitFor([&] { return lastPayload(sub.text(), "zoqhox/cam/availability") == "offline"; }, 60000))
        << sub.text();
}

TEST(GatewayMqtt, AvailabilityFollowsTheModule)
{
    // The module drops every connection after 1.5 s and refuses new ones for 1 s, as one that reboots.
    Rig rig({ "--drop-after-seconds", "1.5", "--refuse-for-seconds", "1" });
    ASSERT_TRUE(rig.up()) << (rig.gateway ? rig.gateway->log() : "no gateway");
    Subscriber sub(rig.dir, rig.broker.port(), { "zoqhox/cam/availability" });
    auto sequence = [&] {
        std::string seq;
        std::istringstream in(sub.text());
        for (std::string line; std::getline(in, line);)
            seq += line.substr(line.rfind(' ') + 1) + " ";
        return seq;
    };
    EXPECT_TRUE(waitFor([&] { return sequence().find("online offline online") != std::string::npos; }, 10000))
        << sequence();
    EXPECT_TRUE(rig.gateway->waitLog("cam: offline: module disconnected", 1000)) << rig.gateway->log();
    EXPECT_EQ(rig.gateway->stop(), 0) << rig.gateway->log();
    // A gateway that stops says so itself.
    EXPECT_TRUE(waitFor([&] { return lastPayload(sub.text() + "\n", "zoqhox/cam/availability") == "offline"; }, 3000));
}

namespace {

// Home Assistant's MQTT discovery, as documented: the keys each component takes, which of them
// it requires, and the JSON type of each.
enum class Kind { String, Int, Object, StringOrList, Bool };

struct ComponentSchema {
    std::vector<std::string> required;
    std::map<std::string, Kind> keys;
};

const std::map<std::string, Kind> &commonKeys()
{
    static const std::map<std::string, Kind> keys {
        { "availability_topic", Kind::String },
        { "availability_mode", Kind::String },
        { "availability_template", Kind::String },
        { "payload_available", Kind::String },
        { "payload_not_available", Kind::String },
        { "device", Kind::Object },
        { "enabled_by_default", Kind::Bool },
        { "encoding", Kind::String },
        { "entity_category", Kind::String },
        { "icon", Kind::String },
        { "json_attributes_template", Kind::String },
        { "json_attributes_topic", Kind::String },
        { "name", Kind::String },
        { "object_id", Kind::String },
        { "qos", Kind::Int },
        { "unique_id", Kind::String },
    };
    return keys;
}

const std::map<std::string, ComponentSchema> &schemas()
{
    static const std::map<std::string, ComponentSchema> s {
        { "switch",
            { { "command_topic" },
                { { "command_topic", Kind::String }, { "device_class", Kind::String }, { "optimistic", Kind::Bool },
                    { "payload_off", Kind::String }, { "payload_on", Kind::String }, { "retain", Kind::Bool },
                    { "state_off", Kind::String }, { "state_on", Kind::String }, { "state_topic", Kind::String },
                    { "value_template", Kind::String } } } },
        { "binary_sensor",
            { { "state_topic" },
                { { "device_class", Kind::String }, { "expire_after", Kind::Int }, { "force_update", Kind::Bool },
                    { "off_delay", Kind::Int }, { "payload_off", Kind::String }, { "payload_on", Kind::String },
                    { "state_topic", Kind::String }, { "value_template", Kind::String } } } },
        { "camera", { { "topic" }, { { "topic", Kind::String }, { "image_encoding", Kind::String } } } },
    };
    return s;
}

const std::map<std::string, Kind> &deviceKeys()
{
    static const std::map<std::string, Kind> keys { { "configuration_url", Kind::String },
        { "connections", Kind::Object }, { "hw_version", Kind::String }, { "identifiers", Kind::StringOrList },
        { "manufacturer", Kind::String }, { "model", Kind::String }, { "name", Kind::String },
        { "suggested_area", Kind::String }, { "sw_version", Kind::String }, { "via_device", Kind::String } };
    return keys;
}

bool hasKind(const json &v, Kind k)
{
    switch (k) {
    case Kind::String:
        return v.is_string();
    case Kind::Int:
        return v.is_number_integer();
    case Kind::Object:
        return v.is_object() || v.is_array();
    case Kind::StringOrList:
        return v.is_string() || (v.is_array() && !v.empty() && std::all_of(v.begin(), v.end(), [](const json &e) {
            return e.is_string();
        }));
    case Kind::Bool:
        return v.is_boolean();
    }
    return false;
}

bool isTopicName(const std::string &t)
{
    return !t.empty() && t.find_first_of("+#") == std::string::npos;
}

// Every fault of one discovery message, empty when Home Assistant takes it.
std::vector<std::string> schemaFaults(const std::string &topic, const json &config)
{
    std::vector<std::string> faults;
    static const std::regex topicRe("homeassistant/([a-z_]+)/([A-Za-z0-9_-]+/)?([A-Za-z0-9_-]+)/config");
    std::smatch m;
    if (!std::regex_match(topic, m, topicRe))
        return { "discovery topic " + topic };
    const auto schema = schemas().find(m[1].str());
    if (schema == schemas().end())
        return { "component " + m[1].str() };
    if (!config.is_object())
        return { "payload is not an object" };
    for (const std::string &key : schema->second.required)
        if (!config.contains(key))
            faults.push_back("missing " + key);
    for (const auto &[key, value] : config.items()) {
        auto k = schema->second.keys.find(key);
        const bool known = k != schema->second.keys.end() || commonKeys().count(key);
        const Kind kind = k != schema->second.keys.end() ? k->second : known ? commonKeys().at(key) : Kind::String;
        if (!known)
            faults.push_back("unknown key " + key);
        else if (!hasKind(value, kind))
            faults.push_back("type of " + key);
        else if ((key == "topic" || (key.size() > 6 && key.compare(key.size() - 6, 6, "_topic") == 0))
            && !isTopicName(value))
            faults.push_back(key + " is not a topic name");
    }
    if (config.contains("qos") && (config["qos"] < 0 || config["qos"] > 2))
        faults.push_back("qos");
    // A device needs identifiers or connections, and an entity of a device needs a unique id.
    if (config.contains("device")) {
        const json &d = config["device"];
        if (d.is_object()) {
            if (!d.contains("identifiers") && !d.contains("connections"))
                faults.push_back("device without identifiers or connections");
            for (const auto &[key, value] : d.items())
                if (!deviceKeys().count(key) || !hasKind(value, deviceKeys().at(key)))
                    faults.push_back("device key " + key);
        }
        if (!config.contains("unique_id"))
            faults.push_back("device entity without unique_id");
    }
    return faults;
}

} // namespace

TEST(GatewayMqtt, DiscoveryMatchesHomeAssistantsSchemaAndDrivesTheModule)
{
    // The checker itself refuses what Home Assistant would: a table of faulty messages.
    const std::vector<std::pair<std::string, std::string>> faulty {
        { "homeassistant/switch/x/config", R"({"name":"a"})" },
        { "homeassistant/binary_sensor/x/config", R"({"state_topic":5})" },
        { "homeassistant/camera/x/config", R"({"topic":"a/#"})" },
        { "homeassistant/switch/x/config", R"({"command_topic":"a","colour":"red"})" },
        { "homeassistant/switch/x/config", R"({"command_topic":"a","device":{"name":"d"}})" },
        { "homeassistant/switch/x y/config", R"({"command_topic":"a"})" },
        { "homeassistant/light/x/config", R"({"command_topic":"a"})" },
    };
    for (const auto &[topic, payload] : faulty)
        EXPECT_FALSE(schemaFaults(topic, json::parse(payload)).empty()) << topic << " " << payload;

    Rig rig({}, { "--gpio-inputs", "3,4" });
    ASSERT_TRUE(rig.up()) << (rig.gateway ? rig.gateway->log() : "no gateway");
    Subscriber sub(rig.dir, rig.broker.port(), { "homeassistant/#" });
    std::map<std::string, json> configs;
    std::set<std::string> removed;
    ASSERT_TRUE(waitFor(
        [&] {
            configs.clear();
            removed.clear();
            std::istringstream in(sub.text());
            for (std::string line; std::getline(in, line);) {
                const size_t space = line.find(' ');
                const std::string topic = line.substr(0, space);
                const std::string payload = space == std::string::npos ? "" : line.substr(space + 1);
                // An empty message removes an entity; a subscriber that came early sees those too.
                if (payload.empty() || payload == "(null)")
                    removed.insert(topic);
                else
                    configs[topic] = json::parse(payload, nullptr, false);
            }
            return configs.size() >= 6;
        },
        5000))
        << sub.text();
    const std::set<std::string> expected { "homeassistant/switch/zoqhox_cam/gpio_0/config",
        "homeassistant/switch/zoqhox_cam/gpio_1/config", "homeassistant/switch/zoqhox_cam/gpio_2/config",
        "homeassistant/binary_sensor/zoqhox_cam/gpio_3/config", "homeassistant/binary_sensor/zoqhox_cam/gpio_4/config",
        "homeassistant/camera/zoqhox_cam/snapshot/config" };
    std::set<std::string> seen;
    std::set<std::string> uniqueIds;
    for (const auto &[topic, config] : configs) {
        seen.insert(topic);
        const auto faults = schemaFaults(topic, config);
        EXPECT_TRUE(faults.empty()) << topic << ": " << faults.front() << "\n" << config.dump();
        EXPECT_EQ(config.value("availability_topic", ""), "zoqhox/cam/availability");
        uniqueIds.insert(config.value("unique_id", ""));
    }
    EXPECT_EQ(seen, expected);
    // Only the other kind of each line is ever removed.
    for (const std::string &topic : removed) {
        EXPECT_EQ(expected.count(topic), 0u) << topic;
        EXPECT_NE(topic.find("/gpio_"), std::string::npos) << topic;
    }
    EXPECT_EQ(uniqueIds.size(), configs.size());

    // What a switch's discovery says is what the gateway does: its payload_on on its command
    // topic sets the line, and its state topic then shows its state_on.
    const json &sw = configs["homeassistant/switch/zoqhox_cam/gpio_2/config"];
    Subscriber state(rig.dir, rig.broker.port(), { sw.value("state_topic", "") });
    ModuleView module(rig.emulatorAddress());
    ASSERT_EQ(publish(rig.dir, rig.broker.port(), sw.value("command_topic", ""), sw.value("payload_on", "")), 0);
    EXPECT_TRUE(waitFor([&] { return module.gpio(2) == 1; }, 3000));
    EXPECT_TRUE(state.waitLine(sw.value("state_topic", "") + " " + sw.value("state_on", ""), 3000)) << state.text();
    // The availability topic the entities name carries the payload they expect.
    Subscriber available(rig.dir, rig.broker.port(), { sw.value("availability_topic", "") });
    EXPECT_TRUE(available.waitLine(sw.value("availability_topic", "") + " " + sw.value("payload_available", ""), 3000));
}
