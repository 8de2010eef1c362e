// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Home Assistant's MQTT discovery messages for one module: its GPIO lines as switches (outputs)
// or binary sensors (inputs), its snapshot as a camera, each with the module's availability.
#pragma once

#include <string>
#include <vector>

namespace gw {

struct Topics {
    std::string base; // "<prefix>/<name>/"
    std::string availability() const { return base + "availability"; }
    std::string gpioState(int line) const { return base + "gpio/" + std::to_string(line) + "/state"; }
    std::string gpioSet(int line) const { return base + "gpio/" + std::to_string(line) + "/set"; }
    std::string snapshotImage() const { return base + "snapshot/image"; }
};

struct DiscoveryMessage {
    std::string topic;
    std::string payload; // JSON; empty removes an entity published before under another kind
};

struct DiscoveryModule {
    std::string discoveryPrefix; // "homeassistant"
    std::string name; // the module's name in topics
    std::string id; // the module's own id (its MAC address), for unique ids
    std::vector<int> inputs;
    Topics topics;
};

std::vector<DiscoveryMessage> discoveryMessages(const DiscoveryModule &module);

} // namespace gw
