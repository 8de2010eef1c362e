// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "connection.h"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace zoqhox {

using zoqwire::Error;
using zoqwire::Message;
using zoqwire::MsgType;
using zoqwire::Tag;

namespace {

    constexpr size_t kMaxNotices = 256;
    constexpr size_t kMiB = 1u << 20;

    std::chrono::milliseconds ms(int n)
    {
        return std::chrono::milliseconds(n);
    }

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

    // A field that is present must have the right size; an absent one reads as 0.
    bool optionalU32(const Message &m, Tag t, uint32_t &v)
    {
        v = 0;
        return !m.has(t) || m.getU32(t, v);
    }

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
    thread_ = std::thread([this] { io_.run(); });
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

// ---- I/O thread ----

// Reads the whole buffer, noting the time of every piece that arrives: a message that stops
// half-way is as dead as a silent module.
template <typename Buffers, typename Handler> void Connection::readFull(const Buffers &b, Handler &&h)
{
    // The condition sees the pieces before the last; the last one ends the read.
    asio::async_read(
        sock_, b,
        [this](const asio::error_code &ec, size_t got) -> size_t {
            if (got)
                lastByte_ = Clock::now();
            return ec ? 0 : 65536;
        },
        [this, h = std::forward<Handler>(h)](const asio::error_code &ec, size_t n) mutable {
            if (!ec)
                lastByte_ = Clock::now();
            h(ec, n);
        });
}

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

void Connection::readHeader()
{
    readFull(asio::buffer(head_), [this](const asio::error_code &ec, size_t) {
        if (ec)
            return lost(ZOQ_ERR_REMOTE_DISCONNECT);
        zoqwire::Header h;
        if (zoqwire::decodeHeader(head_, sizeof head_, h) != Error::Ok)
            return lost(ZOQ_ERR_REMOTE_DISCONNECT);
        if (h.type == MsgType::VideoFrame || h.type == MsgType::Picture)
            return readFrameBody(h);
        readBody(h);
    });
}

void Connection::readBody(const zoqwire::Header &h)
{
    body_.assign(h.length, 0);
    readFull(asio::buffer(body_), [this, h](const asio::error_code &ec, size_t) {
        if (ec)
            return lost(ZOQ_ERR_REMOTE_DISCONNECT);
        Message m(h.type, h.seq);
        if (m.parseBody(std::move(body_)) != Error::Ok)
            return lost(ZOQ_ERR_REMOTE_DISCONNECT);
        body_ = {};
        dispatch(m);
        if (sock_.is_open())
            readHeader();
    });
}

namespace {

    uint32_t le32(const uint8_t *p)
    {
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
            | static_cast<uint32_t>(p[3]) << 24;
    }

    uint16_t le16(const uint8_t *p)
    {
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    }

} // namespace

void Connection::readFrameBody(const zoqwire::Header &h)
{
    std::free(frameIn_.record);
    frameIn_.header = h;
    frameIn_.consumed = 0;
    frameIn_.fields.clear();
    frameIn_.record = nullptr;
    readFrameField();
}

void Connection::readFrameField()
{
    FrameIn &in = frameIn_;
    const uint32_t left = in.header.length - in.consumed;
    if (left == 0)
        return finishFrame();
    if (left < zoqwire::kFieldHeaderSize)
        return lost(ZOQ_ERR_REMOTE_DISCONNECT);
    readFull(asio::buffer(in.fieldHead), [this](const asio::error_code &ec, size_t) {
        if (ec)
            return lost(ZOQ_ERR_REMOTE_DISCONNECT);
        frameIn_.consumed += static_cast<uint32_t>(zoqwire::kFieldHeaderSize);
        onFrameFieldHeader();
    });
}

// Each field's value is read together with the header of the field after it, so a frame costs
// one read per field; the payload's read goes straight into the record that Poll will lend.
void Connection::onFrameFieldHeader()
{
    FrameIn &in = frameIn_;
    const uint16_t tag = le16(in.fieldHead);
    const uint32_t len = le32(in.fieldHead + 2);
    if (len > in.header.length - in.consumed)
        return lost(ZOQ_ERR_REMOTE_DISCONNECT);
    in.consumed += len;
    const bool withNext = in.header.length - in.consumed >= zoqwire::kFieldHeaderSize;
    std::array<asio::mutable_buffer, 2> bufs;
    if (static_cast<Tag>(tag) == Tag::Data) {
        if (in.record)
            return lost(ZOQ_ERR_REMOTE_DISCONNECT); // the payload twice
        // malloc, not calloc: every payload byte is about to be written by the read.
        in.record = static_cast<ZOQ_VIDEO_FRAME_S *>(std::malloc(sizeof(ZOQ_VIDEO_FRAME_S) + len));
        if (!in.record)
            return lost(ZOQ_ERR_REMOTE_DISCONNECT);
        in.record->length = len;
        bufs[0] = asio::buffer(in.record->data, len);
    } else {
        const size_t at = in.fields.size();
        in.fields.resize(at + zoqwire::kFieldHeaderSize + len);
        std::memcpy(in.fields.data() + at, in.fieldHead, zoqwire::kFieldHeaderSize);
        bufs[0] = asio::buffer(in.fields.data() + at + zoqwire::kFieldHeaderSize, len);
    }
    bufs[1] = asio::buffer(in.fieldHead, withNext ? zoqwire::kFieldHeaderSize : 0);
    readFull(bufs, [this, withNext](const asio::error_code &ec, size_t) {
        if (ec)
            return lost(ZOQ_ERR_REMOTE_DISCONNECT);
        if (!withNext)
            return readFrameField();
        frameIn_.consumed += static_cast<uint32_t>(zoqwire::kFieldHeaderSize);
        onFrameFieldHeader();
    });
}

void Connection::finishFrame()
{
    FrameIn &in = frameIn_;
    ZOQ_VIDEO_FRAME_S *f = in.record;
    in.record = nullptr;
    Message m(in.header.type, in.header.seq);
    uint32_t channel, format, resolution, fps, byteRate, timestamp;
    if (!f || m.parseBody(std::move(in.fields)) != Error::Ok || m.fieldCount() + 1 > zoqwire::kMaxFields
        || !optionalU32(m, Tag::Channel, channel) || !optionalU32(m, Tag::Format, format)
        || !optionalU32(m, Tag::Resolution, resolution) || !optionalU32(m, Tag::Fps, fps)
        || !optionalU32(m, Tag::ByteRate, byteRate) || !optionalU32(m, Tag::Timestamp, timestamp)) {
        std::free(f);
        return lost(ZOQ_ERR_REMOTE_DISCONNECT);
    }
    in.fields = {};
    f->channel = static_cast<int32_t>(channel);
    f->format = static_cast<int32_t>(format);
    f->resolution = static_cast<ResolutionCode>(resolution);
    f->fps = fps;
    f->byteRate = byteRate;
    f->timestamp = timestamp;
    pushFrame(in.header.type == MsgType::VideoFrame ? Kind::Frame : Kind::Picture, f);
    if (sock_.is_open())
        readHeader();
}

void Connection::pushFrame(Kind kind, ZOQ_VIDEO_FRAME_S *f)
{
    std::lock_guard<std::mutex> lk(m_);
    if (state_ != State::Open) {
        std::free(f);
        return;
    }
    push(kind, Item { f, sizeof(ZOQ_VIDEO_FRAME_S) + f->length, 0 });
    cv_.notify_all();
}

void Connection::dispatch(Message &m)
{
    const uint8_t *data;
    size_t n;
    switch (m.type) {
    case MsgType::Reply: {
        keepAliveSeq_ = 0;
        std::lock_guard<std::mutex> lk(m_);
        unresponsive_ = false;
        // Any answer shows the module works; the requests still waiting start their clock now.
        awaiting_ = pending_.size() > (pending_.count(m.seq) ? 1u : 0u);
        unansweredSince_ = Clock::now();
        auto it = pending_.find(m.seq);
        if (it != pending_.end()) {
            it->second->reply = std::move(m);
            it->second->done = true;
            cv_.notify_all();
        }
        return; // a late reply to a request that timed out is dropped
    }
    case MsgType::AudioBlock: {
        uint32_t header[4] = {};
        if (!m.getBytes(Tag::Data, data, n) || (m.has(Tag::Record) && !m.getRecord(header)))
            return lost(ZOQ_ERR_REMOTE_DISCONNECT);
        if (n == 0)
            return;
        auto *a = static_cast<AudioPacket *>(std::malloc(sizeof(AudioPacket) + n));
        if (!a)
            return lost(ZOQ_ERR_REMOTE_DISCONNECT);
        std::memcpy(a->header, header, sizeof header);
        a->length = static_cast<uint32_t>(n);
        std::memcpy(a->data, data, n);
        std::lock_guard<std::mutex> lk(m_);
        if (state_ != State::Open) {
            std::free(a);
            return;
        }
        push(Kind::Audio, Item { a, sizeof(AudioPacket) + n, 0 });
        cv_.notify_all();
        return;
    }
    case MsgType::SerialData: {
        if (!m.getBytes(Tag::Data, data, n))
            return lost(ZOQ_ERR_REMOTE_DISCONNECT);
        if (n == 0)
            return;
        void *b = std::malloc(n);
        if (!b)
            return lost(ZOQ_ERR_REMOTE_DISCONNECT);
        std::memcpy(b, data, n);
        std::lock_guard<std::mutex> lk(m_);
        if (state_ != State::Open) {
            std::free(b);
            return;
        }
        push(Kind::Serial, Item { b, n, static_cast<int>(n) });
        cv_.notify_all();
        return;
    }
    case MsgType::Notice: {
        int32_t ev;
        if (!m.getI32(Tag::Event, ev))
            return lost(ZOQ_ERR_REMOTE_DISCONNECT);
        if (ev != POLL_ABILITY_CHANGED && ev != POLL_PARAM_CHANGED && ev != POLL_VCTRL_CHANGED
            && ev != POLL_SERIAL_PARAM_CHANGED && ev != POLL_GPIO_CHANGED)
            return; // a notice this library does not know yet
        std::lock_guard<std::mutex> lk(m_);
        if (state_ != State::Open)
            return;
        addNotice(ev);
        cv_.notify_all();
        return;
    }
    default:
        return; // newer message types are ignored
    }
}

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
