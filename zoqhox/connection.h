// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// One connection to a module: a socket served by its own I/O thread, request/reply matching and the
// bounded queues of received data that Poll reports. The callers' side is in connection.cpp; the I/O
// thread's reading, writing and liveness, and the queues and loans, each have their own file.
#pragma once

#include "loans.h"
#include "settings.h"
#include "wire.h"

#include <asio.hpp>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace zoqhox {

constexpr int kConnectTimeoutMs = 3000;
constexpr int kRequestTimeoutMs = 3000;
constexpr int kMaxRequestTimeoutMs = 60000;
constexpr unsigned kDefaultLocalFrames = 100;
constexpr unsigned kMaxLocalFrames = 1000;
// Nothing came from the module this long: ask it whether it is still there.
constexpr int kKeepAliveIdleMs = 2000;
// No byte at all, or no answer to anything sent, for this long: the link is lost.
constexpr int kLinkTimeoutMs = 10000;
constexpr int kLivenessTickMs = 250;
// The largest request is a serial send; two of them may wait to be written, no more.
constexpr size_t kMaxSerialSend = zoqwire::kMaxBody / 2;
constexpr size_t kMaxQueuedWriteBytes = 2 * (kMaxSerialSend + 1024);

class Connection {
public:
    explicit Connection(DeviceHandle h);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Connects and greets the module; 0, -2 (no answer), -3 (refused or unreachable) or -1.
    int open(const Target &t, int timeoutMs = kConnectTimeoutMs);
    // Ends the connection for good (Disconnect); safe to call more than once.
    void close();
    bool isClosed() const;

    // Sends a request and waits for its reply: 0 with `reply` set, or -1 (closed), -2, -3, -6.
    // Once a request went unanswered, the next ones give -2 at once until the module answers
    // again; so does a request that finds the write queue full. Without a time-out given, the
    // connection's own applies.
    int request(zoqwire::Message &req, zoqwire::Message &reply);
    int request(zoqwire::Message &req, zoqwire::Message &reply, int timeoutMs);
    // 1 to kMaxRequestTimeoutMs; 0, or -1 for a value out of range or a closed connection.
    int setRequestTimeout(int ms);
    // The peer sent something unusable: the connection ends and is reported as dropped.
    void fail();

    int poll(int *type, int timeoutMs);
    // Moves the oldest queued item of the kind into the loans; 0, or -1 when there is none.
    int take(Kind kind, void **record, int *count);

    int setLocalMax(int frames);
    unsigned localMax() const;
    uint64_t dropped(Kind kind) const;

private:
    struct Item {
        void *record;
        size_t bytes;
        int count;
    };
    struct Queue {
        std::deque<Item> items;
        size_t bytes = 0;
        size_t maxItems;
        size_t maxBytes;
        uint64_t dropped = 0;
    };
    struct Pending {
        bool done = false;
        zoqwire::Message reply;
    };
    enum class State { Opening, Open, Lost, Closed };
    using Clock = std::chrono::steady_clock;
    struct Write {
        std::shared_ptr<std::vector<uint8_t>> bytes;
        uint32_t seq; // 0: not a request
        bool counted; // against kMaxQueuedWriteBytes
    };

    // I/O thread
    template <typename Buffers, typename Handler> void readFull(const Buffers &b, Handler &&h);
    void readHeader();
    void readBody(const zoqwire::Header &h);
    // Frames and pictures: small fields apart, the payload straight into the record to be lent.
    void readFrameBody(const zoqwire::Header &h);
    void readFrameField();
    void onFrameFieldHeader();
    void finishFrame();
    void dispatch(zoqwire::Message &m);
    void onReply(zoqwire::Message &m);
    void onAudio(const zoqwire::Message &m);
    void onSerial(const zoqwire::Message &m);
    void onNotice(const zoqwire::Message &m);
    // Queues a received record, or frees it when the connection is no longer open.
    void deliver(Kind kind, void *record, size_t bytes, int count);
    void queueWrite(Write w);
    void dropUnsent(uint32_t seq);
    void clearWrites();
    void writeNext();
    void startLiveness();
    void tick();
    void lost(int status);

    // Under m_
    uint32_t nextSeqLocked();
    Queue &queueOf(Kind k) { return queues_[static_cast<size_t>(k)]; }
    void push(Kind k, Item it);
    void trimEvents(Kind k);
    void trim(Kind k);
    void addNotice(int event);

    const DeviceHandle handle_;
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> guard_;
    asio::ip::tcp::socket sock_;
    asio::steady_timer closeTimer_;
    asio::steady_timer liveTimer_;
    std::thread thread_;

    // Touched only on the I/O thread
    uint8_t head_[zoqwire::kHeaderSize];
    std::vector<uint8_t> body_;
    struct FrameIn {
        zoqwire::Header header;
        zoqwire::BodyCursor body; // how far the body has been read
        uint8_t fieldHead[zoqwire::kFieldHeaderSize] = {};
        std::vector<uint8_t> fields; // every field but the payload, as on the wire
        ZOQ_VIDEO_FRAME_S *record = nullptr;
    };
    FrameIn frameIn_;
    std::deque<Write> writes_;
    bool closing_ = false;
    Clock::time_point lastByte_; // last byte received
    Clock::time_point unansweredSince_; // oldest request sent since the last reply
    bool awaiting_ = false; // something sent is waiting for a reply
    uint32_t keepAliveSeq_ = 0; // the keep-alive waiting for its reply, or 0
    Clock::time_point keepAliveSent_;

    mutable std::mutex m_;
    std::condition_variable cv_;
    State state_ = State::Opening;
    bool lostReported_ = false;
    bool unresponsive_ = false; // a request timed out and nothing was answered since
    size_t queuedWriteBytes_ = 0;
    int lostStatus_ = ZOQ_ERR_REMOTE_DISCONNECT;
    int requestTimeoutMs_ = kRequestTimeoutMs;
    uint32_t nextSeq_ = 1;
    std::map<uint32_t, std::shared_ptr<Pending>> pending_;
    std::array<Queue, kKindCount> queues_;
    std::deque<int> events_;
    std::array<size_t, kKindCount> dataEvents_ {}; // pending events of each kind

    size_t notices_ = 0;
};

} // namespace zoqhox
