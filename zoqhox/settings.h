// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Where the library may connect and look for modules: the environment, read on each use, and the
// policy a program sets through the extras.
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
// Addresses outside 127.0.0.0/8 are allowed when the program's policy or ZOQHOX_NETWORK=lan says so.
bool lanAllowed();
// ZOQHOX_NETWORK=lan alone.
bool lanByEnvironment();
// The program's own choice; off until it is set.
void setLanPolicy(bool allowed);
bool lanPolicy();
bool isLoopback(uint32_t address);
// "a.b.c.d" or "a.b.c.d:port", strictly; false for anything else.
bool parseTarget(const std::string &text, uint16_t defaultPort, Target &out);
// ZOQHOX_SCAN_PORTS: comma list of "port" (loopback) or "a.b.c.d:port"; by default the default port
// on loopback and, when the network is allowed, the limited broadcast address too. Targets outside
// loopback are kept only when `lan` is true.
std::vector<Target> scanTargets(bool lan);
std::string addressText(uint32_t address);

} // namespace zoqhox
