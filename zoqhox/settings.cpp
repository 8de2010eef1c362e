// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings.h"

#include <arpa/inet.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace zoqhox {

namespace {

    std::atomic<bool> lanChosen { false };

    bool parsePort(const std::string &s, uint16_t &port)
    {
        if (s.empty() || s.size() > 5)
            return false;
        unsigned v = 0;
        for (char c : s) {
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + static_cast<unsigned>(c - '0');
        }
        if (v == 0 || v > 65535)
            return false;
        port = static_cast<uint16_t>(v);
        return true;
    }

} // namespace

uint16_t defaultPort()
{
    const char *env = std::getenv("ZOQHOX_PORT");
    uint16_t port;
    if (env && parsePort(env, port))
        return port;
    return kBuiltInPort;
}

bool lanByEnvironment()
{
    const char *env = std::getenv("ZOQHOX_NETWORK");
    return env && std::strcmp(env, "lan") == 0;
}

bool lanAllowed()
{
    return lanChosen.load() || lanByEnvironment();
}

void setLanPolicy(bool allowed)
{
    lanChosen.store(allowed);
}

bool lanPolicy()
{
    return lanChosen.load();
}

bool isLoopback(uint32_t address)
{
    return (address >> 24) == 127;
}

bool parseTarget(const std::string &text, uint16_t defPort, Target &out)
{
    std::string host = text;
    uint16_t port = defPort;
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
        host = text.substr(0, colon);
        if (!parsePort(text.substr(colon + 1), port))
            return false;
    }
    in_addr a {};
    // inet_pton takes only the four-part dotted decimal form.
    if (host.empty() || inet_pton(AF_INET, host.c_str(), &a) != 1)
        return false;
    out.address = ntohl(a.s_addr);
    out.port = port;
    return true;
}

std::vector<Target> scanTargets(bool lan)
{
    const uint16_t def = defaultPort();
    const char *env = std::getenv("ZOQHOX_SCAN_PORTS");
    std::vector<Target> out;
    if (!env) {
        out.push_back(Target { 0x7F000001u, def });
        // Modules on the local network answer a probe sent to everyone on it.
        if (lan)
            out.push_back(Target { 0xFFFFFFFFu, def });
        return out;
    }
    std::string list = env;
    size_t pos = 0;
    while (pos <= list.size()) {
        size_t comma = list.find(',', pos);
        if (comma == std::string::npos)
            comma = list.size();
        std::string item = list.substr(pos, comma - pos);
        while (!item.empty() && item.front() == ' ')
            item.erase(item.begin());
        while (!item.empty() && item.back() == ' ')
            item.pop_back();
        Target t;
        uint16_t port;
        if (item.find('.') == std::string::npos && parsePort(item, port))
            out.push_back(Target { 0x7F000001u, port });
        else if (parseTarget(item, def, t) && (isLoopback(t.address) || lan))
            out.push_back(t);
        pos = comma + 1;
    }
    return out;
}

std::string addressText(uint32_t address)
{
    in_addr a {};
    a.s_addr = htonl(address);
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    return buf;
}

} // namespace zoqhox
