// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "wire.h"

namespace zoqwire {

namespace {

    void put16(std::vector<uint8_t> &b, uint16_t v)
    {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    void put32(std::vector<uint8_t> &b, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }

} // namespace

const char *errorText(Error e)
{
    switch (e) {
    case Error::Ok:
        return "ok";
    case Error::NeedMore:
        return "incomplete message";
    case Error::BadMagic:
        return "bad magic";
    case Error::BadVersion:
        return "unsupported version";
    case Error::BadType:
        return "bad message type";
    case Error::TooLarge:
        return "message too large";
    case Error::Truncated:
        return "field runs past the body";
    case Error::DuplicateTag:
        return "duplicate field";
    case Error::LengthMismatch:
        return "length mismatch";
    case Error::TooManyFields:
        return "too many fields";
    }
    return "unknown error";
}

// The value goes out low byte first whatever the host's order: 0x01020304 becomes 04 03 02 01.
// getU32 accepts a field only at this length of four.
Message &Message::addU32(Tag tag, uint32_t v)
{
    uint8_t b[4] = { static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
        static_cast<uint8_t>(v >> 24) };
    return addBytes(tag, b, 4);
}

// Appends tag, length and value to body_ and notes in fields_ where the value lies. A tag already
// present is dropped first, so its new value ends up last and not in the old place.
Message &Message::addBytes(Tag tag, const void *data, size_t n)
{
    // Replacing keeps the one-field-per-tag rule the decoder enforces.
    if (find(tag)) {
        // Both vectors are emptied before the rebuild, so the nested calls find no tag already
        // present and do not enter this branch again.
        std::vector<Field> old;
        old.swap(fields_);
        std::vector<uint8_t> oldBody;
        oldBody.swap(body_);
        for (const Field &f : old)
            if (f.tag != tag)
                addBytes(f.tag, oldBody.data() + f.offset, f.length);
    }
    put16(body_, static_cast<uint16_t>(tag));
    put32(body_, static_cast<uint32_t>(n));
    // The offset is taken after the six header bytes, so it marks the value: 6 for the first
    // field. Unlike a pointer, it stays right when body_ grows.
    Field f { tag, static_cast<uint32_t>(body_.size()), static_cast<uint32_t>(n) };
    const uint8_t *src = static_cast<const uint8_t *>(data);
    if (n)
        body_.insert(body_.end(), src, src + n);
    fields_.push_back(f);
    return *this;
}

const Message::Field *Message::find(Tag tag) const
{
    for (const Field &f : fields_)
        if (f.tag == tag)
            return &f;
    return nullptr;
}

bool Message::getU32(Tag tag, uint32_t &v) const
{
    const Field *f = find(tag);
    if (!f || f->length != 4)
        return false;
    v = le32(body_.data() + f->offset);
    return true;
}

bool Message::getI32(Tag tag, int32_t &v) const
{
    uint32_t u;
    if (!getU32(tag, u))
        return false;
    v = static_cast<int32_t>(u);
    return true;
}

// Lends a pointer into body_, good only until the message changes or goes away. An empty field
// succeeds with n at 0.
bool Message::getBytes(Tag tag, const uint8_t *&data, size_t &n) const
{
    const Field *f = find(tag);
    if (!f)
        return false;
    data = body_.data() + f->offset;
    n = f->length;
    return true;
}

bool Message::getText(Tag tag, std::string &s, size_t maxLen) const
{
    const uint8_t *p;
    size_t n;
    // A zero byte would cut the text short for a reader of C strings, so it is refused. s is
    // written only when all the tests have passed.
    if (!getBytes(tag, p, n) || n > maxLen || std::memchr(p, 0, n))
        return false;
    s.assign(reinterpret_cast<const char *>(p), n);
    return true;
}

std::vector<uint8_t> Message::encode() const
{
    std::vector<uint8_t> out;
    out.reserve(kHeaderSize + body_.size());
    out.insert(out.end(), kMagic, kMagic + 4);
    put16(out, kVersion);
    put16(out, static_cast<uint16_t>(type));
    put32(out, seq);
    put32(out, static_cast<uint32_t>(body_.size()));
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
}

// Collects into a local list and replaces body_ and fields_ only at the end, so a refused body
// leaves the old fields standing.
Error Message::parseBody(std::vector<uint8_t> &&body)
{
    std::vector<Field> fields;
    ByteReader r(body.data(), body.size());
    while (r.left()) {
        FieldHeader h;
        const uint8_t *value;
        if (!r.field(h, value))
            return Error::Truncated;
        // Tested before the push, so the 64th field is accepted and the 65th refused.
        if (fields.size() == kMaxFields)
            return Error::TooManyFields;
        for (const Field &f : fields)
            if (f.tag == static_cast<Tag>(h.tag))
                return Error::DuplicateTag;
        fields.push_back(Field { static_cast<Tag>(h.tag), static_cast<uint32_t>(value - body.data()), h.length });
    }
    body_ = std::move(body);
    fields_ = std::move(fields);
    return Error::Ok;
}

Error decodeHeader(const uint8_t *p, size_t n, Header &h, uint32_t maxBody)
{
    ByteReader r(p, n);
    const uint8_t *magic = r.bytes(4);
    // A read past the end yields zero, so the whole header is read first and one overrun test
    // covers it. That test must stay ahead of memcmp, because magic is null when fewer than four
    // bytes came.
    h.version = r.u16();
    const uint16_t type = r.u16();
    h.seq = r.u32();
    h.length = r.u32();
    if (r.overrun())
        return Error::NeedMore;
    if (std::memcmp(magic, kMagic, 4) != 0)
        return Error::BadMagic;
    if (h.version != kVersion)
        return Error::BadVersion;
    h.type = static_cast<MsgType>(type);
    // Only type 0 is refused; a nonzero number without an enumerator passes through to the caller.
    if (h.type == MsgType::Invalid)
        return Error::BadType;
    // The second comparison keeps kMaxBody in force for a caller that passes a larger maxBody.
    if (h.length > maxBody || h.length > kMaxBody)
        return Error::TooLarge;
    return Error::Ok;
}

Error decode(const uint8_t *p, size_t n, Message &m, uint32_t maxBody)
{
    Header h;
    Error e = decodeHeader(p, n, h, maxBody);
    // The input is meant to be one whole message, so too few bytes are an error here and not a
    // request for more.
    if (e == Error::NeedMore)
        return Error::LengthMismatch;
    if (e != Error::Ok)
        return e;
    ByteReader r(p, n);
    r.bytes(kHeaderSize);
    const uint8_t *body = r.bytes(h.length);
    if (!body || r.left())
        return Error::LengthMismatch;
    m.type = h.type;
    m.seq = h.seq;
    return m.parseBody(std::vector<uint8_t>(body, body + h.length));
}

void StreamReader::feed(const uint8_t *p, size_t n)
{
    if (failed_ != Error::Ok || n == 0)
        return;
    // Drop consumed bytes before growing, so the buffer stays within one message plus one read.
    if (start_ > 0 && (start_ == buf_.size() || start_ > (1u << 16))) {
        // Erasing shifts the unread tail down, so it waits until nothing is unread or more than
        // 65536 bytes are consumed.
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    buf_.insert(buf_.end(), p, p + n);
}

// start_ moves only once the whole message is there, so after NeedMore the next call starts at the
// same header again. Any other error is kept in failed_ and returned from then on, while feed()
// drops its input.
Error StreamReader::next(Message &m)
{
    if (failed_ != Error::Ok)
        return failed_;
    ByteReader r(buf_.data() + start_, buf_.size() - start_);
    Header h;
    const uint8_t *head = r.bytes(kHeaderSize);
    Error e = decodeHeader(head, head ? kHeaderSize : 0, h, maxBody_);
    if (e == Error::NeedMore)
        return e;
    if (e != Error::Ok) {
        failed_ = e;
        return e;
    }
    const uint8_t *b = r.bytes(h.length);
    if (!b)
        return Error::NeedMore;
    std::vector<uint8_t> body(b, b + h.length);
    start_ += r.position();
    m.type = h.type;
    m.seq = h.seq;
    e = m.parseBody(std::move(body));
    if (e != Error::Ok)
        failed_ = e;
    return e;
}

} // namespace zoqwire
