// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The timed fault switches of a session (drop, event bursts, a bursty link) and switches that
// change while the connection is open.
#include "session.h"

#include "emulator.h"

namespace emu {

namespace {

    using Timer = asio::steady_timer;

    // A wait that ended on time: not cancelled, and not one whose timer was set again (or stopped)
    // after its handler had already been queued.
    bool due(const Timer &t, const asio::error_code &ec)
    {
        return !ec && t.expiry() <= Timer::clock_type::now();
    }

    void stop(Timer &t)
    {
        t.expires_at(Timer::time_point::max());
    }

} // namespace

void Session::startFaultTimers()
{
    const FaultConfig &fc = faults_.config();
    armDropTimer();
    if (fc.eventBurst)
        scheduleBurst();
    if (fc.linkBurstMs) {
        linkHeld_ = true;
        scheduleLinkRelease();
    }
}

void Session::faultsChanged(const FaultConfig &c)
{
    if (closed_)
        return;
    const FaultConfig before = faults_.config();
    faults_.update(c);
    muted_ = faults_.silent();
    if (c.dropAfterMs != before.dropAfterMs)
        armDropTimer();
    if (c.eventBurst != before.eventBurst || c.eventBurstIntervalMs != before.eventBurstIntervalMs) {
        if (c.eventBurst)
            scheduleBurst();
        else
            stop(burstTimer_);
    }
    if (c.linkBurstMs != before.linkBurstMs) {
        linkHeld_ = c.linkBurstMs != 0;
        if (linkHeld_) {
            scheduleLinkRelease();
        } else {
            stop(linkTimer_);
            write();
        }
    }
    if (c.timestampStart != before.timestampStart)
        for (auto &w : workers_)
            w->setStamps(faults_.stamps());
    if (readPaused_ && !faults_.readingStopped())
        resumeReading();
}

void Session::armDropTimer()
{
    const uint32_t ms = faults_.config().dropAfterMs;
    if (!ms) {
        stop(dropTimer_);
        return;
    }
    dropTimer_.expires_after(std::chrono::milliseconds(ms));
    dropTimer_.async_wait([self = shared_from_this()](const asio::error_code &ec) {
        if (!due(self->dropTimer_, ec) || self->closed_)
            return;
        self->module_.log("drop fault: time limit reached");
        self->close();
        self->module_.dropped();
    });
}

void Session::scheduleBurst()
{
    burstTimer_.expires_after(std::chrono::milliseconds(faults_.config().eventBurstIntervalMs));
    burstTimer_.async_wait([self = shared_from_this()](const asio::error_code &ec) {
        if (!due(self->burstTimer_, ec) || self->closed_)
            return;
        for (uint32_t i = 0; i < self->faults_.config().eventBurst; ++i)
            for (int e : { POLL_ABILITY_CHANGED, POLL_PARAM_CHANGED, POLL_VCTRL_CHANGED, POLL_SERIAL_PARAM_CHANGED,
                     POLL_GPIO_CHANGED })
                self->notice(e);
        if (!self->closed_) // a peer that let too much pile up was just hung up on
            self->scheduleBurst();
    });
}

void Session::scheduleLinkRelease()
{
    linkTimer_.expires_after(std::chrono::milliseconds(faults_.config().linkBurstMs));
    linkTimer_.async_wait([self = shared_from_this()](const asio::error_code &ec) {
        if (!due(self->linkTimer_, ec) || self->closed_)
            return;
        self->linkHeld_ = false;
        self->write();
        self->scheduleLinkRelease();
    });
}

} // namespace emu
