// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// An encoded message on its way out, with a large payload kept apart so it is never copied.
#pragma once

#include "wire.h"

#include <cstdint>
#include <vector>

namespace emu {

struct Outgoing {
    std::vector<uint8_t> head; // header and the small fields
    std::vector<uint8_t> payload; // the value of the last field, if any
    size_t size() const { return head.size() + payload.size(); }
};

// A whole message.
Outgoing encodeMessage(const zoqwire::Message &m);
// The message's fields followed by one more field `tag` holding `payload`; false when the body
// would exceed the wire's limit.
bool encodeWithPayload(const zoqwire::Message &m, zoqwire::Tag tag, std::vector<uint8_t> &&payload, Outgoing &out);

} // namespace emu
