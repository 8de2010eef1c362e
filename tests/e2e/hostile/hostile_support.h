// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Shared by the hostile-module tests: the resident set of this process and a few wire builders.
#pragma once

#include "hostile_peer.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace hostile {

// Under a sanitizer freed memory is held back (quarantine) and shadowed, so resident-set bounds
// get this much room on top.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long kSanitizerSlackKiB = 512 * 1024;
#else
constexpr long kSanitizerSlackKiB = 0;
#endif

inline long rssKiB()
{
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kib = std::atol(line + 6);
    std::fclose(f);
    return kib;
}

inline void putLe(std::vector<uint8_t> &out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A notice whose one field claims almost 4 GiB: offset plus length wraps around 32 bits.
inline std::vector<uint8_t> wrappedFieldLength()
{
    std::vector<uint8_t> m = HostilePeer::header(zoqwire::MsgType::Notice, 10);
    putLe(m, static_cast<uint16_t>(zoqwire::Tag::Event), 2);
    putLe(m, 0xFFFFFFFCu, 4);
    putLe(m, 4, 4);
    return m;
}

// The start of a message and then nothing: a header promising `body` bytes and `sent` of them.
inline std::vector<uint8_t> cutMessage(zoqwire::MsgType type, uint32_t body, uint32_t sent)
{
    std::vector<uint8_t> m = HostilePeer::header(type, body);
    m.resize(m.size() + sent, 0);
    return m;
}

} // namespace hostile
