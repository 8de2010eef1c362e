// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The one place where lengths that came from a peer are checked against what is there. A cursor is a
// position and an end; every take stays inside, and one that would pass the end takes nothing, moves
// to the end and marks the cursor overrun. Parsers ask overrun() (or what a take returned) and do no
// length arithmetic of their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zoqwire {

constexpr size_t kFieldHeaderSize = 6; // tag u16 + length u32

inline uint16_t le16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t le32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
        | (static_cast<uint32_t>(p[3]) << 24);
}

struct FieldHeader {
    uint16_t tag = 0;
    uint32_t length = 0; // value bytes after the header
};

inline FieldHeader fieldHeader(const uint8_t *p)
{
    return FieldHeader { le16(p), le32(p + 2) };
}

// Position in a body of known length, whether its bytes are at hand or still to be read from a
// stream (a frame's payload goes straight from the socket into its record).
class BodyCursor {
public:
    explicit BodyCursor(size_t length = 0)
        : end_(length)
    {
    }
    size_t left() const { return pos_ < end_ ? end_ - pos_ : 0; }
    size_t position() const { return pos_; }
    bool overrun() const { return overrun_; }
    bool atEnd() const { return left() == 0; }

    // Moves over n bytes; false (and overrun, at the end) when fewer are left.
    bool take(size_t n)
    {
        if (overrun_ || n > left()) {
            pos_ = end_;
            overrun_ = true;
            return false;
        }
        pos_ += n;
        return true;
    }

    // A field's header, then the value it announces; false (overrun) when either passes the end.
    bool takeField(const uint8_t *header, FieldHeader &f)
    {
        f = fieldHeader(header);
        return take(f.length);
    }

private:
    size_t pos_ = 0;
    size_t end_;
    bool overrun_ = false;
};

// The same over bytes in memory. A get past the end reads as zero (or nullptr) and overruns.
class ByteReader {
public:
    ByteReader(const uint8_t *p, size_t n)
        : start_(p)
        , cursor_(n)
    {
    }
    size_t left() const { return cursor_.left(); }
    size_t position() const { return cursor_.position(); }
    bool overrun() const { return cursor_.overrun(); }

    // The next n bytes, or nullptr.
    const uint8_t *bytes(size_t n)
    {
        const uint8_t *p = start_ + cursor_.position();
        return cursor_.take(n) ? p : nullptr;
    }
    uint16_t u16()
    {
        const uint8_t *p = bytes(2);
        return p ? le16(p) : 0;
    }
    uint32_t u32()
    {
        const uint8_t *p = bytes(4);
        return p ? le32(p) : 0;
    }

    // The next field: its header and value; false when either passes the end.
    bool field(FieldHeader &f, const uint8_t *&value)
    {
        const uint8_t *h = bytes(kFieldHeaderSize);
        if (!h)
            return false;
        value = start_ + cursor_.position();
        return cursor_.takeField(h, f);
    }

private:
    const uint8_t *start_;
    BodyCursor cursor_;
};

} // namespace zoqwire
