// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Records lent to the caller: each lives here from its request until its release.
#pragma once

#include "zoq_hox_records.h"

#include <cstddef>
#include <mutex>
#include <unordered_map>

namespace zoqhox {

enum class Kind { Frame, Picture, Audio, Serial };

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
