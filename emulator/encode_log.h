// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef EMU_ENCODE_LOG_H
#define EMU_ENCODE_LOG_H

#include <chrono>
#include <cstdint>

namespace emu {

// With ZOQHOX_EMU_ENCODE_LOG=FILE set, one line per video frame once it is encoded and about to be
// queued for sending: its time stamp, how long after its capture slot that was, and when, in ms of the
// monotonic clock the stamps come from; so a client's own share of capture-to-screen latency is
// known. Off (and free) otherwise. Any thread.
void logEncoded(uint32_t stamp, std::chrono::steady_clock::time_point captured);

} // namespace emu

#endif
