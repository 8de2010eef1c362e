// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Records lent to the caller: each lives here from its request until its release.
#pragma once

#include "zoq_hox_records.h"

#include <cstddef>
#include <mutex>
#include <unordered_map>

namespace zoqhox {

// Each kind's number is its poll event code and its number in ZOQHOX_DroppedCount.
enum class Kind { Frame, Picture, Audio, Serial };
constexpr size_t kKindCount = static_cast<size_t>(Kind::Serial) + 1;
static_assert(static_cast<int>(Kind::Frame) == POLL_VIDEO_FRAME && static_cast<int>(Kind::Picture) == POLL_PICTURE
        && static_cast<int>(Kind::Audio) == POLL_AUDIO && static_cast<int>(Kind::Serial) == POLL_SERIAL_DATA,
    "a kind is the poll event of its records");

class Loans {
public:
    void add(void *record, Kind kind, DeviceHandle h);
    // Frees the record if it is lent under one of the accepted kinds; false otherwise (nothing touched).
    bool release(void *record, Kind a, Kind b);
    int count() const;
    // The time stamp of the lent frame or picture whose payload starts at `payload`, if it is one.
    bool payloadStamp(const unsigned char *payload, uint32_t &stamp) const;

private:
    struct Loan {
        Kind kind;
        DeviceHandle handle;
    };
    mutable std::mutex m_;
    std::unordered_map<void *, Loan> lent_;
};

Loans &loans();

} // namespace zoqhox
