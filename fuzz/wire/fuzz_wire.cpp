// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Feeds arbitrary bytes to the decoders: as one datagram and as a stream cut into pieces.
#include "wire.h"

#include <cstdlib>

using namespace zoqwire;

static void touch(const Message &m)
{
    uint32_t v;
    std::string s;
    const uint8_t *p;
    size_t n;
    for (uint16_t t = 0; t < 20; ++t) {
        m.getU32(static_cast<Tag>(t), v);
        m.getText(static_cast<Tag>(t), s, kMaxShortText);
        if (m.getBytes(static_cast<Tag>(t), p, n) && n) {
            volatile uint8_t last = p[n - 1];
            (void)last;
        }
    }
    // Whatever decodes must encode back to a message that decodes the same way.
    auto again = m.encode();
    Message m2;
    if (decode(again.data(), again.size(), m2) != Error::Ok || m2.fieldCount() != m.fieldCount())
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Message m;
    if (decode(data, size, m) == Error::Ok)
        touch(m);

    // The first byte picks the piece size, so the fuzzer also explores reassembly.
    if (size == 0)
        return 0;
    const size_t chunk = 1 + data[0] % 23;
    StreamReader r(1u << 20);
    for (size_t pos = 1; pos < size; pos += chunk) {
        r.feed(data + pos, std::min(chunk, size - pos));
        Message sm;
        Error e;
        while ((e = r.next(sm)) == Error::Ok)
            touch(sm);
        if (e != Error::NeedMore)
            break;
    }
    return 0;
}
