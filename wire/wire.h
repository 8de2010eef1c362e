// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Wire format between the device library and a module: framed, versioned, tag-length-value messages.
// Everything here is plain C++17 with no I/O of its own, so the library, the emulator, tests and the
// fuzzer share one decoder.
#pragma once

#include "reader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace zoqwire {

// Header: magic "ZQHX", version, type, sequence number, body length; all little-endian.
constexpr uint8_t kMagic[4] = { 'Z', 'Q', 'H', 'X' };
constexpr uint16_t kVersion = 1;
constexpr size_t kHeaderSize = 16;
// Large enough for frames beyond a 20 MiB decoder buffer, small enough to bound a hostile peer.
constexpr uint32_t kMaxBody = 64u << 20;
// No message needs more; the cap keeps a body of empty fields from costing quadratic time.
constexpr size_t kMaxFields = 64;
// Texts that end up in 20-byte records (alias, address) carry at most 19 bytes.
constexpr size_t kMaxShortText = 19;

enum class MsgType : uint16_t {
    Invalid = 0,
    // Session
    Hello = 1, // first request on a connection; reply: Id, Alias
    Reply = 2, // answer to any request, same sequence number; always Status
    Bye = 3, // the library disconnects; no reply expected
    KeepAlive = 4, // sent by the library when the link is quiet; reply: Status only

    // Identity, clock, transport
    GetMac = 0x10, // reply: Data (6 bytes)
    GetEncrypt = 0x11, // reply: Text (at most 99 bytes)
    GetSystemTime = 0x12, // reply: Record (DeviceTime, 8 bytes)
    SetSystemTime = 0x13, // Record (DeviceTime)
    SetTransMode = 0x14, // Value

    // Video
    VideoBegin = 0x20,
    VideoEnd = 0x21,
    VideoSetFormat = 0x22, // Value
    VideoSetResolu = 0x23, // Value (resolution code)
    VideoSetFps = 0x24, // Value
    VideoGetParam = 0x25, // reply: Record (VideoParamInfo, 12 bytes)
    VideoGetAbility = 0x26, // reply: Record (VideoAbilityInfo, 400 bytes)
    VideoSnapShot = 0x27, //
    VideoSnapShotResolu = 0x28, // Value (resolution code)
    VideoGetCtrl = 0x29, // Index; reply: Record (VideoCtrlInfo, 32 bytes)
    VideoSetCtrl = 0x2A, // Index, Record (VideoCtrlInfo)
    VideoResetCtrl = 0x2B, //
    VideoGetPeerMax = 0x2C, // reply: Value
    VideoSetPeerMax = 0x2D, // Value

    // Audio
    AudioBegin = 0x30,
    AudioEnd = 0x31,

    // Serial
    SerialBegin = 0x40,
    SerialEnd = 0x41,
    SerialGetParam = 0x42, // reply: Record (SerialParamInfo, 20 bytes)
    SerialSetSpeed = 0x43, // Value
    SerialSetDataBit = 0x44, // Value
    SerialSetStopBit = 0x45, // Value
    SerialSetTimeout = 0x46, // Value
    SerialSetParity = 0x47, // Value (the parity character)
    SerialSend = 0x48, // Data

    // GPIO, I2C
    GpioGet = 0x50, // Index; reply: Value
    GpioSet = 0x51, // Index, Value
    I2CGet = 0x52, // Record (I2CTransfer, 132 bytes); reply: Record
    I2CSet = 0x53, // Record (I2CTransfer)

    // Pushed by the module, sequence number 0
    VideoFrame = 0x80, // Channel, Format, Resolution, Fps, ByteRate, Timestamp, Data
    Picture = 0x81, // same fields as VideoFrame
    AudioBlock = 0x82, // Data (+ optional Record: 16 header bytes)
    SerialData = 0x83, // Data
    Notice = 0x84, // Event (4, 5, 6, 8 or 9)

    // Discovery over UDP
    Probe = 0x90, // Nonce
    Answer = 0x91, // Nonce, Id, Alias, Address, Port
};

enum class Tag : uint16_t {
    Status = 1, // i32
    Value = 2, // i32
    Index = 3, // i32
    Record = 4, // fixed-size little-endian record, size checked by the reader
    Data = 5, // bytes
    Text = 6, // bytes, no terminator on the wire
    Channel = 7, // i32
    Format = 8, // i32
    Resolution = 9, // i32
    Fps = 10, // u32
    ByteRate = 11, // u32
    Timestamp = 12, // u32
    Id = 13, // u32
    Alias = 14, // short text
    Address = 15, // short text, dotted decimal
    Port = 16, // u32
    Nonce = 17, // u32
    Event = 18, // i32
};

enum class Error {
    Ok = 0,
    NeedMore, // not enough bytes yet (stream reader only)
    BadMagic, // not our protocol
    BadVersion, // a version this side does not speak
    BadType, // type 0
    TooLarge, // body length above the limit
    Truncated, // a field runs past the end of the body
    DuplicateTag, // a tag appears twice
    LengthMismatch, // header length differs from the bytes given
    TooManyFields // more than kMaxFields fields
};
const char *errorText(Error e);

struct Header {
    uint16_t version = 0;
    MsgType type = MsgType::Invalid;
    uint32_t seq = 0;
    uint32_t length = 0; // body bytes
};

// A decoded or to-be-encoded message. Fields point into `body`.
class Message {
public:
    Message() = default;
    explicit Message(MsgType t, uint32_t seq = 0)
        : type(t)
        , seq(seq)
    {
    }

    MsgType type = MsgType::Invalid;
    uint32_t seq = 0;

    Message &addU32(Tag tag, uint32_t v);
    Message &addI32(Tag tag, int32_t v) { return addU32(tag, static_cast<uint32_t>(v)); }
    Message &addBytes(Tag tag, const void *data, size_t n);
    Message &addText(Tag tag, const std::string &s) { return addBytes(tag, s.data(), s.size()); }
    template <typename T> Message &addRecord(const T &rec)
    {
        static_assert(std::is_trivially_copyable<T>::value, "records travel as bytes");
        return addBytes(Tag::Record, &rec, sizeof rec);
    }

    bool has(Tag tag) const { return find(tag) != nullptr; }
    // Each getter fails (false) when the field is missing or its size is wrong.
    bool getU32(Tag tag, uint32_t &v) const;
    bool getI32(Tag tag, int32_t &v) const;
    bool getBytes(Tag tag, const uint8_t *&data, size_t &n) const;
    // A text of at most maxLen bytes with no zero byte inside.
    bool getText(Tag tag, std::string &s, size_t maxLen) const;
    template <typename T> bool getRecord(T &rec) const
    {
        static_assert(std::is_trivially_copyable<T>::value, "records travel as bytes");
        const uint8_t *p;
        size_t n;
        if (!getBytes(Tag::Record, p, n) || n != sizeof rec)
            return false;
        std::memcpy(&rec, p, sizeof rec);
        return true;
    }

    // Encoded body (fields) and the whole message (header + body).
    const std::vector<uint8_t> &body() const { return body_; }
    std::vector<uint8_t> encode() const;
    size_t fieldCount() const { return fields_.size(); }

    // Replaces the fields by those parsed from a body; used by the decoders below.
    Error parseBody(std::vector<uint8_t> &&body);

private:
    struct Field {
        Tag tag;
        uint32_t offset;
        uint32_t length;
    };
    const Field *find(Tag tag) const;
    std::vector<uint8_t> body_;
    std::vector<Field> fields_;
};

// Checks the first kHeaderSize bytes. maxBody lets a reader be stricter than kMaxBody.
Error decodeHeader(const uint8_t *p, size_t n, Header &h, uint32_t maxBody = kMaxBody);
// Decodes exactly one whole message (a datagram, or a buffer holding header and body).
Error decode(const uint8_t *p, size_t n, Message &m, uint32_t maxBody = kMaxBody);

// Reassembles messages from a byte stream that arrives in pieces of any size.
class StreamReader {
public:
    explicit StreamReader(uint32_t maxBody = kMaxBody)
        : maxBody_(maxBody)
    {
    }
    void feed(const uint8_t *p, size_t n);
    // Ok with a message, NeedMore, or an error after which the stream is unusable.
    Error next(Message &m);
    size_t buffered() const { return buf_.size() - start_; }

private:
    uint32_t maxBody_;
    std::vector<uint8_t> buf_;
    size_t start_ = 0;
    Error failed_ = Error::Ok;
};

// Blocking read of one message through readSome(void *dst, size_t n) -> bytes read (> 0), 0 at end
// of stream, < 0 on error. Short reads are looped. Returns Ok, or NeedMore when the stream ended
// (or failed) part way, or a format error.
template <typename ReadSome> Error readMessage(ReadSome &&readSome, Message &m, uint32_t maxBody = kMaxBody)
{
    auto readFull = [&](uint8_t *dst, size_t n) {
        size_t got = 0;
        while (got < n) {
            long r = static_cast<long>(readSome(dst + got, n - got));
            if (r <= 0)
                return false;
            got += static_cast<size_t>(r);
        }
        return true;
    };
    uint8_t head[kHeaderSize];
    if (!readFull(head, sizeof head))
        return Error::NeedMore;
    Header h;
    Error e = decodeHeader(head, sizeof head, h, maxBody);
    if (e != Error::Ok)
        return e;
    std::vector<uint8_t> body(h.length);
    if (h.length && !readFull(body.data(), body.size()))
        return Error::NeedMore;
    m.type = h.type;
    m.seq = h.seq;
    return m.parseBody(std::move(body));
}

} // namespace zoqwire
