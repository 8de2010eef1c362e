// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Where the library may connect and look for modules; read from the environment on each use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zoqhox {

constexpr uint16_t kBuiltInPort = 6200;

struct Target {
    uint32_t address = 0; // IPv4, host order
    uint16_t port = 0;
};

// ZOQHOX_PORT, or 6200 when unset or not a port number.
uint16_t defaultPort();
// ZOQHOX_NETWORK=lan allows addresses outside 127.0.0.0/8.
bool lanAllowed();
bool isLoopback(uint32_t address);
// "a.b.c.d" or "a.b.c.d:port", strictly; false for anything else.
bool parseTarget(const std::string &text, uint16_t defaultPort, Target &out);
// ZOQHOX_SCAN_PORTS: comma list of "port" (loopback) or "a.b.c.d:port"; default the default port.
std::vector<Target> scanTargets();
std::string addressText(uint32_t address);

} // namespace zoqhox
