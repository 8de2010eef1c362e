// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The queues of received data and notices that Poll reports, and the loans of their records.
#include "connection.h"

#include <chrono>
#include <cstdlib>

namespace zoqhox {

namespace {

    constexpr size_t kMaxNotices = 256;

    int eventOf(Kind k)
    {
        switch (k) {
        case Kind::Frame:
            return POLL_VIDEO_FRAME;
        case Kind::Picture:
            return POLL_PICTURE;
        case Kind::Audio:
            return POLL_AUDIO;
        case Kind::Serial:
            return POLL_SERIAL_DATA;
        }
        return POLL_RESERVED;
    }

    bool isDataEvent(int t)
    {
        return t >= POLL_VIDEO_FRAME && t <= POLL_SERIAL_DATA;
    }

    // A data event's code names its queue.
    static_assert(static_cast<int>(Kind::Frame) == POLL_VIDEO_FRAME && static_cast<int>(Kind::Picture) == POLL_PICTURE
            && static_cast<int>(Kind::Audio) == POLL_AUDIO && static_cast<int>(Kind::Serial) == POLL_SERIAL_DATA,
        "the kinds are in the order of their events");

} // namespace

int Connection::poll(int *type, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lk(m_);
    for (;;) {
        if (state_ == State::Closed)
            return ZOQ_ERR_FAILED;
        if (!events_.empty()) {
            const int t = events_.front();
            events_.pop_front();
            if (isDataEvent(t))
                --eventCount_[static_cast<size_t>(t)];
            else
                --notices_;
            *type = t;
            return ZOQ_OK;
        }
        if (state_ == State::Lost) {
            if (lostReported_)
                return ZOQ_ERR_FAILED;
            lostReported_ = true;
            return ZOQ_ERR_REMOTE_DISCONNECT;
        }
        if (cv_.wait_until(lk, deadline) == std::cv_status::timeout && events_.empty() && state_ == State::Open)
            return ZOQ_ERR_TIMEOUT;
    }
}

int Connection::take(Kind kind, void **record, int *count)
{
    Item it;
    {
        std::lock_guard<std::mutex> lk(m_);
        if (state_ == State::Closed)
            return ZOQ_ERR_FAILED;
        Queue &q = queueOf(kind);
        if (q.items.empty())
            return ZOQ_ERR_FAILED;
        it = q.items.front();
        q.items.pop_front();
        q.bytes -= it.bytes;
        trimEvents(eventOf(kind));
        // Lend before the lock goes, so a release racing with this call finds the record.
        loans().add(it.record, kind, handle_);
    }
    *record = it.record;
    if (count)
        *count = it.count;
    return ZOQ_OK;
}

int Connection::setLocalMax(int frames)
{
    if (frames < 1 || static_cast<unsigned>(frames) > kMaxLocalFrames)
        return ZOQ_ERR_FAILED;
    std::lock_guard<std::mutex> lk(m_);
    if (state_ == State::Closed)
        return ZOQ_ERR_FAILED;
    queueOf(Kind::Frame).maxItems = static_cast<size_t>(frames);
    trim(Kind::Frame);
    return ZOQ_OK;
}

unsigned Connection::localMax() const
{
    std::lock_guard<std::mutex> lk(m_);
    return static_cast<unsigned>(queues_[static_cast<size_t>(Kind::Frame)].maxItems);
}

uint64_t Connection::dropped(Kind kind) const
{
    std::lock_guard<std::mutex> lk(m_);
    return queues_[static_cast<size_t>(kind)].dropped;
}

// ---- queues (under m_) ----

void Connection::push(Kind k, Item it)
{
    Queue &q = queueOf(k);
    q.items.push_back(it);
    q.bytes += it.bytes;
    const int t = eventOf(k);
    events_.push_back(t);
    ++eventCount_[static_cast<size_t>(t)];
    trim(k);
}

void Connection::trim(Kind k)
{
    Queue &q = queueOf(k);
    while (!q.items.empty() && (q.items.size() > q.maxItems || (q.bytes > q.maxBytes && q.items.size() > 1))) {
        std::free(q.items.front().record);
        q.bytes -= q.items.front().bytes;
        q.items.pop_front();
        ++q.dropped;
        trimEvents(eventOf(k));
    }
}

// Keeps one pending event per queued item: an item taken or dropped takes its event along.
void Connection::trimEvents(int type)
{
    const size_t queued = queueOf(static_cast<Kind>(type)).items.size();
    if (eventCount_[static_cast<size_t>(type)] <= queued)
        return;
    for (auto it = events_.begin(); it != events_.end(); ++it) {
        if (*it == type) {
            events_.erase(it);
            --eventCount_[static_cast<size_t>(type)];
            return;
        }
    }
}

void Connection::addNotice(int event)
{
    events_.push_back(event);
    if (++notices_ > kMaxNotices) {
        for (auto it = events_.begin(); it != events_.end(); ++it) {
            if (!isDataEvent(*it)) {
                events_.erase(it);
                --notices_;
                break;
            }
        }
    }
}

} // namespace zoqhox
