#include "loans.h"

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

Loans &loans()
{
    // Never destroyed: releases may still arrive from other threads while the process exits.
    static Loans *l = new Loans;
    return *l;
}

} // namespace zoqhox
