// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "outgoing.h"

namespace emu {

namespace {

    // Builds the bytes of a message for sending. A large last field gets its tag and length
    // appended to head by hand while its value stays in payload, so the body length in the header
    // must be rewritten to count bytes that head does not hold.
    void put16(std::vector<uint8_t> &b, uint16_t v)
    {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }

    void put32At(std::vector<uint8_t> &b, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
    }

    constexpr size_t kLengthOffset = 12; // body length in the header

} // namespace

Outgoing encodeMessage(const zoqwire::Message &m)
{
    Outgoing o;
    o.head = m.encode();
    return o;
}

bool encodeWithPayload(const zoqwire::Message &m, zoqwire::Tag tag, std::vector<uint8_t> &&payload, Outgoing &out)
{
    const uint64_t body = uint64_t(m.body().size()) + zoqwire::kFieldHeaderSize + payload.size();
    // Refused before anything is written or moved, so on false both payload and out are as the
    // caller left them.
    if (body > zoqwire::kMaxBody || m.has(tag))
        return false;
    out.head = m.encode();
    put32At(out.head, kLengthOffset, static_cast<uint32_t>(body));
    put16(out.head, static_cast<uint16_t>(tag));
    const size_t at = out.head.size();
    out.head.resize(at + 4);
    put32At(out.head, at, static_cast<uint32_t>(payload.size()));
    out.payload = std::move(payload);
    return true;
}

} // namespace emu
