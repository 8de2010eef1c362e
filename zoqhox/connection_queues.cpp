// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The bounded queues of received records, the events Poll reports for them, and lending.
#include "connection.h"

#include <chrono>
#include <cstdlib>

namespace zoqhox {

namespace {

    constexpr size_t kMaxNotices = 256;

    int eventOf(Kind k)
    {
        return static_cast<int>(k); // the kinds are numbered as their events (loans.h)
    }

    bool isDataEvent(int t)
    {
        return t >= 0 && static_cast<size_t>(t) < kKindCount;
    }

    size_t indexOf(Kind k)
    {
        return static_cast<size_t>(k);
    }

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
                --dataEvents_[static_cast<size_t>(t)];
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
        trimEvents(kind);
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
    return static_cast<unsigned>(queues_[indexOf(Kind::Frame)].maxItems);
}

uint64_t Connection::dropped(Kind kind) const
{
    std::lock_guard<std::mutex> lk(m_);
    return queues_[indexOf(kind)].dropped;
}

void Connection::deliver(Kind kind, void *record, size_t bytes, int count)
{
    {
        std::lock_guard<std::mutex> lk(m_);
        if (state_ == State::Open) {
            push(kind, Item { record, bytes, count });
            record = nullptr;
        }
    }
    if (record) {
        std::free(record); // closed or lost meanwhile: nobody will ask for it
        return;
    }
    cv_.notify_all();
}

// ---- under m_ ----

void Connection::push(Kind k, Item it)
{
    Queue &q = queueOf(k);
    q.items.push_back(it);
    q.bytes += it.bytes;
    events_.push_back(eventOf(k));
    ++dataEvents_[indexOf(k)];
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
        trimEvents(k);
    }
}

// Keeps one pending event per queued item: an item taken or dropped takes its event along.
void Connection::trimEvents(Kind k)
{
    size_t &pending = dataEvents_[indexOf(k)];
    if (pending <= queueOf(k).items.size())
        return;
    const int type = eventOf(k);
    for (auto it = events_.begin(); it != events_.end(); ++it) {
        if (*it == type) {
            events_.erase(it);
            --pending;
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
