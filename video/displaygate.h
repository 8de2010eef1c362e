// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef DISPLAYGATE_H
#define DISPLAYGATE_H

#include <atomic>
#include <cstdint>

// Caps the pictures shown, across every decoder, at 25 a second as a rate rather than a minimum
// gap: each shown frame books the next 40 ms, and a frame may come a little early against its
// booking, or late and still keep the grid, so a 30 fps stream shows 25 a second and a 25 fps one
// every frame. Time stamps are milliseconds modulo 2^32; a stamp far behind the booking is a
// restarted clock and passes.
class DisplayGate {
public:
    static constexpr uint32_t kIntervalMs = 40;
    static constexpr uint32_t kToleranceMs = 20; // stamps rounded to whole ms, sender jitter
    static constexpr uint32_t kClockJumpMs = 1000;

    // A taken slot, to be given back when its frame does not make it to the screen.
    struct Ticket {
        uint64_t before = 0;
        uint64_t after = 0;
    };

    // Books a slot for a frame stamped `timestamp`; false when the cap has no room for it.
    bool take(uint32_t timestamp, Ticket *ticket = nullptr);
    // Undoes a booking unless another frame has booked since (then the slot stays used).
    void giveBack(const Ticket &ticket);

    // Back to the start state: the next frame passes whatever its stamp.
    void reset() { state.store(0); }
    bool empty() const { return state.load() == 0; }
    // The stamp from which the next frame is on time (meaningful when not empty).
    uint32_t due() const { return static_cast<uint32_t>(state.load()); }

private:
    std::atomic<uint64_t> state { 0 }; // 0: nothing shown yet; else 1 << 32 | due stamp
};

#endif
