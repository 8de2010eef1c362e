// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The callers' side of a connection: opening, closing, and requests waiting for their replies.
#include "connection.h"

#include <pthread.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace zoqhox {

using zoqwire::Message;
using zoqwire::MsgType;
using zoqwire::Tag;

namespace {

    constexpr size_t kMiB = 1u << 20;

} // namespace

Connection::Connection(DeviceHandle h)
    : handle_(h)
    , guard_(asio::make_work_guard(io_))
    , sock_(io_)
    , closeTimer_(io_)
    , liveTimer_(io_)
{
    queueOf(Kind::Frame).maxItems = kDefaultLocalFrames;
    queueOf(Kind::Frame).maxBytes = 256 * kMiB;
    queueOf(Kind::Picture).maxItems = 8;
    queueOf(Kind::Picture).maxBytes = 128 * kMiB;
    queueOf(Kind::Audio).maxItems = 256;
    queueOf(Kind::Audio).maxBytes = 16 * kMiB;
    queueOf(Kind::Serial).maxItems = 1024;
    queueOf(Kind::Serial).maxBytes = 16 * kMiB;
}

Connection::~Connection()
{
    close();
    std::free(frameIn_.record); // a frame cut off half-way
    for (Queue &q : queues_)
        for (Item &it : q.items)
            std::free(it.record);
}

int Connection::open(const Target &t, int timeoutMs)
{
    const asio::ip::tcp::endpoint ep(asio::ip::address_v4(t.address), t.port);
    // Every socket operation runs on the connection's own thread; callers only post to it.
    thread_ = std::thread([this] {
        // Named: a profile or top then tells the library's thread from the one that opened it.
        pthread_setname_np(pthread_self(), "zoqhox-conn");
        io_.run();
    });
    bool done = false;
    asio::error_code result;
    asio::post(io_, [this, ep, &done, &result] {
        // Opened here rather than by asio so that no child process inherits it.
        asio::error_code opened;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            opened = asio::error_code(errno, asio::system_category());
        else
            sock_.assign(asio::ip::tcp::v4(), fd, opened);
        if (opened) {
            {
                std::lock_guard<std::mutex> lk(m_);
                if (state_ != State::Opening)
                    return;
                done = true;
                result = opened;
            }
            cv_.notify_all();
            return;
        }
        sock_.async_connect(ep, [this, &done, &result](const asio::error_code &ec) {
            {
                std::lock_guard<std::mutex> lk(m_);
                if (state_ != State::Opening)
                    return; // the caller gave up and is closing
                done = true;
                result = ec;
                if (!ec)
                    state_ = State::Open;
            }
            cv_.notify_all();
            if (!ec) {
                asio::error_code ignored;
                sock_.set_option(asio::ip::tcp::no_delay(true), ignored);
                startLiveness();
                readHeader();
            }
        });
    });
    {
        std::unique_lock<std::mutex> lk(m_);
        cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return done; });
        if (!done)
            state_ = State::Closed; // from here the handler leaves `done` and `result` alone
    }
    if (!done || result) {
        close();
        return done ? ZOQ_ERR_CONNECTION : ZOQ_ERR_TIMEOUT;
    }

    Message hello(MsgType::Hello), reply;
    int rc = request(hello, reply, timeoutMs);
    int32_t status = 0;
    if (rc == 0 && (!reply.getI32(Tag::Status, status) || status != 0))
        rc = ZOQ_ERR_FAILED;
    else if (rc == ZOQ_ERR_REMOTE_DISCONNECT)
        rc = ZOQ_ERR_CONNECTION; // dropped before it ever answered
    if (rc != 0)
        close();
    return rc;
}

void Connection::close()
{
    bool wasOpen;
    {
        std::lock_guard<std::mutex> lk(m_);
        if (state_ == State::Closed && !thread_.joinable())
            return; // already closed and joined
        wasOpen = state_ == State::Open;
        state_ = State::Closed;
    }
    cv_.notify_all();
    if (thread_.joinable()) {
        asio::post(io_, [this, wasOpen] {
            asio::error_code ignored;
            liveTimer_.cancel();
            if (wasOpen && sock_.is_open()) {
                // Say goodbye, but never wait long on a peer that does not read.
                closing_ = true;
                queueWrite(Write { std::make_shared<std::vector<uint8_t>>(Message(MsgType::Bye).encode()), 0, false });
                closeTimer_.expires_after(std::chrono::milliseconds(300));
                closeTimer_.async_wait([this](const asio::error_code &) {
                    asio::error_code ig;
                    sock_.close(ig);
                });
            } else {
                sock_.close(ignored);
            }
        });
        guard_.reset();
        thread_.join();
    }
    asio::error_code ignored;
    sock_.close(ignored);
}

bool Connection::isClosed() const
{
    std::lock_guard<std::mutex> lk(m_);
    return state_ == State::Closed;
}

uint32_t Connection::nextSeqLocked()
{
    const uint32_t seq = nextSeq_++;
    if (nextSeq_ == 0)
        nextSeq_ = 1;
    return seq;
}

int Connection::request(Message &req, Message &reply)
{
    int timeoutMs;
    {
        std::lock_guard<std::mutex> lk(m_);
        timeoutMs = requestTimeoutMs_;
    }
    return request(req, reply, timeoutMs);
}

int Connection::request(Message &req, Message &reply, int timeoutMs)
{
    // The time-out covers the whole call, the copy of a large request included.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto p = std::make_shared<Pending>();
    uint32_t seq;
    {
        std::lock_guard<std::mutex> lk(m_);
        if (state_ == State::Closed || state_ == State::Opening)
            return ZOQ_ERR_FAILED;
        if (state_ == State::Lost)
            return lostStatus_;
        // One unanswered request is enough: callers must not wait out the time-out again and
        // again. The keep-alive finds out when the module answers again.
        if (unresponsive_)
            return ZOQ_ERR_TIMEOUT;
        // A module that does not read what is queued already will not read this either; the
        // check comes before the copy, which for a large send costs more than the answer.
        const size_t size = zoqwire::kHeaderSize + req.body().size();
        if (queuedWriteBytes_ + size > kMaxQueuedWriteBytes)
            return ZOQ_ERR_TIMEOUT;
        queuedWriteBytes_ += size;
        seq = nextSeqLocked();
        pending_[seq] = p;
    }
    req.seq = seq;
    auto bytes = std::make_shared<std::vector<uint8_t>>(req.encode());
    asio::post(io_, [this, w = Write { std::move(bytes), seq, true }]() mutable { queueWrite(std::move(w)); });

    std::unique_lock<std::mutex> lk(m_);
    cv_.wait_until(lk, deadline, [&] { return p->done || state_ != State::Open; });
    pending_.erase(seq);
    if (p->done) {
        reply = std::move(p->reply);
        return ZOQ_OK;
    }
    if (state_ == State::Closed)
        return ZOQ_ERR_FAILED;
    if (state_ == State::Lost)
        return lostStatus_;
    unresponsive_ = true;
    // What was never written need not be: the caller has given up on it.
    asio::post(io_, [this, seq] { dropUnsent(seq); });
    return ZOQ_ERR_TIMEOUT;
}

int Connection::setRequestTimeout(int ms)
{
    if (ms < 1 || ms > kMaxRequestTimeoutMs)
        return ZOQ_ERR_FAILED;
    std::lock_guard<std::mutex> lk(m_);
    if (state_ == State::Closed)
        return ZOQ_ERR_FAILED;
    requestTimeoutMs_ = ms;
    return ZOQ_OK;
}

void Connection::fail()
{
    {
        std::lock_guard<std::mutex> lk(m_);
        if (state_ != State::Open)
            return;
    }
    asio::post(io_, [this] { lost(ZOQ_ERR_REMOTE_DISCONNECT); });
    // Callers see the loss at once, not when the I/O thread gets to it.
    std::lock_guard<std::mutex> lk(m_);
    if (state_ == State::Open) {
        state_ = State::Lost;
        lostStatus_ = ZOQ_ERR_REMOTE_DISCONNECT;
        cv_.notify_all();
    }
}

} // namespace zoqhox
