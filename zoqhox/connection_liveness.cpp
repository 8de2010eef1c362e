// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The I/O thread's watch on the link: keep-alives when it is quiet, and the end of a link that is
// lost (silent, stopped half-way, or answering nothing).
#include "connection.h"

#include <chrono>

namespace zoqhox {

using zoqwire::Message;
using zoqwire::MsgType;

namespace {

    std::chrono::milliseconds ms(int n)
    {
        return std::chrono::milliseconds(n);
    }

} // namespace

void Connection::startLiveness()
{
    lastByte_ = Clock::now();
    tick();
}

void Connection::tick()
{
    if (closing_ || !sock_.is_open())
        return;
    const auto now = Clock::now();
    if (now - lastByte_ >= ms(kLinkTimeoutMs) || (awaiting_ && now - unansweredSince_ >= ms(kLinkTimeoutMs)))
        return lost(ZOQ_ERR_REMOTE_DISCONNECT);
    uint32_t seq = 0;
    {
        std::lock_guard<std::mutex> lk(m_);
        // One keep-alive at a time; one that stays unanswered is asked again now and then.
        const bool due = !keepAliveSeq_ || now - keepAliveSent_ >= ms(kKeepAliveIdleMs);
        if (due && (unresponsive_ || now - lastByte_ >= ms(kKeepAliveIdleMs)))
            seq = nextSeqLocked();
    }
    if (seq) {
        keepAliveSeq_ = seq;
        keepAliveSent_ = now;
        queueWrite(
            Write { std::make_shared<std::vector<uint8_t>>(Message(MsgType::KeepAlive, seq).encode()), seq, false });
    }
    liveTimer_.expires_after(ms(kLivenessTickMs));
    liveTimer_.async_wait([this](const asio::error_code &ec) {
        if (!ec)
            tick();
    });
}

void Connection::lost(int status)
{
    asio::error_code ignored;
    sock_.close(ignored);
    closeTimer_.cancel();
    liveTimer_.cancel();
    {
        std::lock_guard<std::mutex> lk(m_);
        if (state_ != State::Open)
            return;
        state_ = State::Lost;
        lostStatus_ = status;
    }
    cv_.notify_all();
}

} // namespace zoqhox
