// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "displaygate.h"

namespace {
constexpr uint64_t kBooked = uint64_t(1) << 32;
}

bool DisplayGate::take(uint32_t timestamp, Ticket *ticket)
{
    uint64_t current = state.load(std::memory_order_relaxed);
    uint64_t next = 0;
    do {
        uint32_t from = timestamp;
        if (current) {
            const uint32_t due = static_cast<uint32_t>(current);
            const auto early = static_cast<int32_t>(due - timestamp);
            if (early > static_cast<int32_t>(kToleranceMs) && early <= static_cast<int32_t>(kClockJumpMs))
                return false;
            // Slightly early, or late by less than one slot: keep the booking grid, so a faster
            // stream is shown at the cap itself. Later than that the grid starts afresh.
            if (early > -static_cast<int32_t>(kIntervalMs) && early <= static_cast<int32_t>(kToleranceMs))
                from = due;
        }
        next = kBooked | static_cast<uint32_t>(from + kIntervalMs);
    } while (!state.compare_exchange_weak(current, next, std::memory_order_acq_rel, std::memory_order_relaxed));
    if (ticket)
        *ticket = { current, next };
    return true;
}

void DisplayGate::giveBack(const Ticket &ticket)
{
    uint64_t expected = ticket.after;
    state.compare_exchange_strong(expected, ticket.before, std::memory_order_acq_rel, std::memory_order_relaxed);
}
