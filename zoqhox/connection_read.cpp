// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The I/O thread's reading: messages from the module, checked and handed to the queues or to the
// request waiting for them. Anything malformed ends the link.
#include "connection.h"

#include <cstdlib>
#include <cstring>

namespace zoqhox {

using zoqwire::Error;
using zoqwire::Message;
using zoqwire::MsgType;
using zoqwire::Tag;

namespace {

    // A field that is present must have the right size; an absent one reads as 0.
    bool optionalU32(const Message &m, Tag t, uint32_t &v)
    {
        v = 0;
        return !m.has(t) || m.getU32(t, v);
    }

    bool isNoticeEvent(int32_t ev)
    {
        return ev == POLL_ABILITY_CHANGED || ev == POLL_PARAM_CHANGED || ev == POLL_VCTRL_CHANGED
            || ev == POLL_SERIAL_PARAM_CHANGED || ev == POLL_GPIO_CHANGED;
    }

} // namespace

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

void Connection::readFrameBody(const zoqwire::Header &h)
{
    std::free(frameIn_.record);
    frameIn_.header = h;
    frameIn_.body = zoqwire::BodyCursor(h.length);
    frameIn_.fields.clear();
    frameIn_.record = nullptr;
    readFrameField();
}

// Never reads past the body: what follows it is the next message.
void Connection::readFrameField()
{
    FrameIn &in = frameIn_;
    if (in.body.atEnd())
        return finishFrame();
    if (!in.body.take(zoqwire::kFieldHeaderSize))
        return lost(ZOQ_ERR_REMOTE_DISCONNECT);
    readFull(asio::buffer(in.fieldHead), [this](const asio::error_code &ec, size_t) {
        if (ec)
            return lost(ZOQ_ERR_REMOTE_DISCONNECT);
        onFrameFieldHeader();
    });
}

// Each field's value is read together with the header of the field after it, so a frame costs
// one read per field; the payload's read goes straight into the record that Poll will lend.
void Connection::onFrameFieldHeader()
{
    FrameIn &in = frameIn_;
    zoqwire::FieldHeader f;
    if (!in.body.takeField(in.fieldHead, f))
        return lost(ZOQ_ERR_REMOTE_DISCONNECT);
    const bool withNext = !in.body.atEnd() && in.body.take(zoqwire::kFieldHeaderSize);
    if (in.body.overrun())
        return lost(ZOQ_ERR_REMOTE_DISCONNECT);
    std::array<asio::mutable_buffer, 2> bufs;
    if (static_cast<Tag>(f.tag) == Tag::Data) {
        if (in.record)
            return lost(ZOQ_ERR_REMOTE_DISCONNECT); // the payload twice
        // malloc, not calloc: every payload byte is about to be written by the read.
        in.record = static_cast<ZOQ_VIDEO_FRAME_S *>(std::malloc(sizeof(ZOQ_VIDEO_FRAME_S) + f.length));
        if (!in.record)
            return lost(ZOQ_ERR_REMOTE_DISCONNECT);
        in.record->length = f.length;
        bufs[0] = asio::buffer(in.record->data, f.length);
    } else {
        const size_t at = in.fields.size();
        in.fields.resize(at + zoqwire::kFieldHeaderSize + f.length);
        std::memcpy(in.fields.data() + at, in.fieldHead, zoqwire::kFieldHeaderSize);
        bufs[0] = asio::buffer(in.fields.data() + at + zoqwire::kFieldHeaderSize, f.length);
    }
    bufs[1] = asio::buffer(in.fieldHead, withNext ? zoqwire::kFieldHeaderSize : 0);
    readFull(bufs, [this, withNext](const asio::error_code &ec, size_t) {
        if (ec)
            return lost(ZOQ_ERR_REMOTE_DISCONNECT);
        if (!withNext)
            return finishFrame();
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
    deliver(in.header.type == MsgType::VideoFrame ? Kind::Frame : Kind::Picture, f,
        sizeof(ZOQ_VIDEO_FRAME_S) + f->length, 0);
    if (sock_.is_open())
        readHeader();
}

void Connection::dispatch(Message &m)
{
    switch (m.type) {
    case MsgType::Reply:
        return onReply(m);
    case MsgType::AudioBlock:
        return onAudio(m);
    case MsgType::SerialData:
        return onSerial(m);
    case MsgType::Notice:
        return onNotice(m);
    default:
        return; // newer message types are ignored
    }
}

void Connection::onReply(Message &m)
{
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
    // A late reply to a request that timed out is dropped.
}

void Connection::onAudio(const Message &m)
{
    const uint8_t *data;
    size_t n;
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
    deliver(Kind::Audio, a, sizeof(AudioPacket) + n, 0);
}

void Connection::onSerial(const Message &m)
{
    const uint8_t *data;
    size_t n;
    if (!m.getBytes(Tag::Data, data, n))
        return lost(ZOQ_ERR_REMOTE_DISCONNECT);
    if (n == 0)
        return;
    void *b = std::malloc(n);
    if (!b)
        return lost(ZOQ_ERR_REMOTE_DISCONNECT);
    std::memcpy(b, data, n);
    deliver(Kind::Serial, b, n, static_cast<int>(n));
}

void Connection::onNotice(const Message &m)
{
    int32_t ev;
    if (!m.getI32(Tag::Event, ev))
        return lost(ZOQ_ERR_REMOTE_DISCONNECT);
    if (!isNoticeEvent(ev))
        return; // a notice this library does not know yet
    std::lock_guard<std::mutex> lk(m_);
    if (state_ != State::Open)
        return;
    addNotice(ev);
    cv_.notify_all();
}

} // namespace zoqhox
