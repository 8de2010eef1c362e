// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "discovery.h"

#include "zoq_hox_records.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace gw {

namespace {

    using json = nlohmann::json;

    // Topic levels of a discovery id allow only these.
    std::string idText(const std::string &text)
    {
        // Works byte by byte and keeps the length: "cam.1:80" becomes "cam_1_80", and a two-byte
        // UTF-8 letter becomes two underscores.
        std::string out = text;
        for (char &c : out)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
                c = '_';
        return out;
    }

    // Builds the fields the switch, binary sensor and camera configs share. unique_id differs per
    // object, while the device identifier is the same for one module id, which groups the entities
    // under one device.
    json entity(const DiscoveryModule &m, const std::string &object, const std::string &label)
    {
        return {
            { "name", label },
            { "unique_id", "zoqhox_" + idText(m.id) + "_" + object },
            { "availability_topic", m.topics.availability() },
            { "payload_available", "online" },
            { "payload_not_available", "offline" },
            { "device",
                { { "identifiers", json::array({ "zoqhox_" + idText(m.id) }) }, { "name", m.name },
                    { "model", "camera and I/O module" }, { "manufacturer", "Ostrel" } } },
        };
    }

    std::string configTopic(const DiscoveryModule &m, const std::string &component, const std::string &object)
    {
        return m.discoveryPrefix + "/" + component + "/zoqhox_" + idText(m.name) + "/" + object + "/config";
    }

} // namespace

// Gives two messages per GPIO line, one clearing and one describing, then one for the camera, so
// the result holds 2 * ZOQ_GPIO_LINES + 1 entries.
std::vector<DiscoveryMessage> discoveryMessages(const DiscoveryModule &m)
{
    std::vector<DiscoveryMessage> out;
    for (int line = 0; line < ZOQ_GPIO_LINES; ++line) {
        const std::string object = "gpio_" + std::to_string(line);
        // A line not listed in m.inputs is announced as an output.
        const bool input = std::find(m.inputs.begin(), m.inputs.end(), line) != m.inputs.end();
        json e = entity(m, object, "GPIO " + std::to_string(line));
        e["state_topic"] = m.topics.gpioState(line);
        e["payload_on"] = "1";
        e["payload_off"] = "0";
        if (input) {
            // An empty config payload removes the entity under that topic. Both forms of a line
            // share one unique_id, so the removal goes ahead of the new config, and a line that
            // changed direction does not stay behind in its old form.
            out.push_back({ configTopic(m, "switch", object), "" });
            out.push_back({ configTopic(m, "binary_sensor", object), e.dump() });
        } else {
            e["command_topic"] = m.topics.gpioSet(line);
            // For a switch, payload_on and payload_off are the commands sent; state_on and
            // state_off are matched against the state topic.
            e["state_on"] = "1";
            e["state_off"] = "0";
            e["qos"] = 1;
            out.push_back({ configTopic(m, "binary_sensor", object), "" });
            out.push_back({ configTopic(m, "switch", object), e.dump() });
        }
    }
    json camera = entity(m, "snapshot", "Snapshot");
    camera["topic"] = m.topics.snapshotImage();
    out.push_back({ configTopic(m, "camera", "snapshot"), camera.dump() });
    return out;
}

} // namespace gw
