// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The I/O thread's writing: one message at a time, in the order queued, with the bytes that wait
// counted against the bound requests check.
#include "connection.h"

namespace zoqhox {

void Connection::queueWrite(Write w)
{
    if (!sock_.is_open()) {
        if (w.counted) {
            std::lock_guard<std::mutex> lk(m_);
            queuedWriteBytes_ -= w.bytes->size();
        }
        return;
    }
    if (w.seq && !awaiting_) {
        awaiting_ = true;
        unansweredSince_ = Clock::now();
    }
    writes_.push_back(std::move(w));
    if (writes_.size() == 1)
        writeNext();
}

void Connection::dropUnsent(uint32_t seq)
{
    // The front is being written and must go out whole.
    for (auto it = writes_.size() > 1 ? writes_.begin() + 1 : writes_.end(); it != writes_.end(); ++it) {
        if (it->seq == seq) {
            if (it->counted) {
                std::lock_guard<std::mutex> lk(m_);
                queuedWriteBytes_ -= it->bytes->size();
            }
            writes_.erase(it);
            return;
        }
    }
}

void Connection::clearWrites()
{
    size_t counted = 0;
    for (const Write &w : writes_)
        if (w.counted)
            counted += w.bytes->size();
    writes_.clear();
    std::lock_guard<std::mutex> lk(m_);
    queuedWriteBytes_ -= counted;
}

void Connection::writeNext()
{
    asio::async_write(sock_, asio::buffer(*writes_.front().bytes), [this](const asio::error_code &ec, size_t) {
        if (ec) {
            clearWrites();
            return lost(ec == asio::error::broken_pipe || ec == asio::error::connection_reset
                        || ec == asio::error::operation_aborted
                    ? ZOQ_ERR_REMOTE_DISCONNECT
                    : ZOQ_ERR_CONNECTION);
        }
        if (writes_.front().counted) {
            std::lock_guard<std::mutex> lk(m_);
            queuedWriteBytes_ -= writes_.front().bytes->size();
        }
        writes_.pop_front();
        if (!writes_.empty())
            return writeNext();
        if (closing_) {
            asio::error_code ignored;
            sock_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            sock_.close(ignored);
            closeTimer_.cancel();
        }
    });
}

} // namespace zoqhox
