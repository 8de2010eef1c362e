// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "loans.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace zoqhox {

void Loans::add(void *record, Kind kind, DeviceHandle h)
{
    std::lock_guard<std::mutex> lk(m_);
    lent_[record] = Loan { kind, h };
}

bool Loans::release(void *record, Kind a, Kind b)
{
    {
        std::lock_guard<std::mutex> lk(m_);
        auto it = lent_.find(record);
        if (it == lent_.end() || (it->second.kind != a && it->second.kind != b))
            return false;
        lent_.erase(it);
    }
    std::free(record);
    return true;
}

int Loans::count() const
{
    std::lock_guard<std::mutex> lk(m_);
    return static_cast<int>(lent_.size());
}

bool Loans::payloadStamp(const unsigned char *payload, uint32_t &stamp) const
{
    if (!payload)
        return false;
    // Compared as numbers: the payload may belong to no record at all.
    void *record = reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(payload) - offsetof(ZOQ_VIDEO_FRAME_S, data));
    std::lock_guard<std::mutex> lk(m_);
    auto it = lent_.find(record);
    if (it == lent_.end() || (it->second.kind != Kind::Frame && it->second.kind != Kind::Picture))
        return false;
    stamp = static_cast<const ZOQ_VIDEO_FRAME_S *>(record)->timestamp;
    return true;
}

Loans &loans()
{
    // Never destroyed: releases may still arrive from other threads while the process exits.
    static Loans *l = new Loans;
    return *l;
}

} // namespace zoqhox
