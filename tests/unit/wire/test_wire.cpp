// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace zoqwire;

namespace {

// The members take 4, 2 and 2 bytes and fill the 8 bytes without padding, which is what lets the
// round trip compare two of these with memcmp.
struct Rec {
    int32_t a;
    uint16_t b;
    uint8_t c[2];
};

// Writes a header by hand, low byte first, so that a test can put wrong values where encode()
// would write right ones. The parts add up to 4 + 2 + 2 + 4 + 4 = 16 bytes. `magic` must have at
// least four characters; a NUL after them is not copied.
std::vector<uint8_t> header(const char *magic, uint16_t version, uint16_t type, uint32_t seq, uint32_t len)
{
    std::vector<uint8_t> h(magic, magic + 4);
    h.push_back(static_cast<uint8_t>(version));
    h.push_back(static_cast<uint8_t>(version >> 8));
    h.push_back(static_cast<uint8_t>(type));
    h.push_back(static_cast<uint8_t>(type >> 8));
    // 0x01020304 goes out as 04 03 02 01, whatever the byte order of the host.
    for (uint32_t v : { seq, len })
        for (int i = 0; i < 4; ++i)
            h.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return h;
}

// `len` is written as given and not taken from `value`, so a caller can declare 100 bytes and
// append 3. A field costs 6 bytes for its tag and length, plus the value.
void field(std::vector<uint8_t> &b, uint16_t tag, uint32_t len, const std::vector<uint8_t> &value)
{
    b.push_back(static_cast<uint8_t>(tag));
    b.push_back(static_cast<uint8_t>(tag >> 8));
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(len >> (8 * i)));
    b.insert(b.end(), value.begin(), value.end());
}

// The declared length is taken from the body here, so the framing is right and a decode error has
// to come from the fields inside.
std::vector<uint8_t> withBody(uint16_t type, const std::vector<uint8_t> &body)
{
    auto m = header("ZQHX", 1, type, 7, static_cast<uint32_t>(body.size()));
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

} // namespace

TEST(Wire, RoundTripKeepsEveryField)
{
    Rec r { -5, 0xBEEF, { 1, 2 } };
    Message m(MsgType::VideoFrame, 0x01020304);
    // Both -1 and 0xFFFFFFF0 have the top bit set, so a mix-up of signed and unsigned on the way
    // would show.
    m.addI32(Tag::Channel, -1).addU32(Tag::Timestamp, 0xFFFFFFF0u).addRecord(r).addText(Tag::Alias, "emu");
    std::vector<uint8_t> payload(1000);
    // The step of 7 runs through all 256 byte values before it repeats, so a payload shifted by a
    // few bytes does not compare equal.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 7);
    m.addBytes(Tag::Data, payload.data(), payload.size());
    // A field of no bytes is still a field: getBytes() below must find it and give a length of 0,
    // while Port, which was not added, must be absent.
    m.addBytes(Tag::Text, nullptr, 0);

    auto bytes = m.encode();
    ASSERT_EQ(bytes.size(), kHeaderSize + m.body().size());
    EXPECT_EQ(0, std::memcmp(bytes.data(), "ZQHX", 4));

    Message d;
    ASSERT_EQ(Error::Ok, decode(bytes.data(), bytes.size(), d));
    EXPECT_EQ(MsgType::VideoFrame, d.type);
    EXPECT_EQ(0x01020304u, d.seq);
    int32_t ch = 0;
    uint32_t ts = 0;
    ASSERT_TRUE(d.getI32(Tag::Channel, ch));
    ASSERT_TRUE(d.getU32(Tag::Timestamp, ts));
    EXPECT_EQ(-1, ch);
    EXPECT_EQ(0xFFFFFFF0u, ts);
    Rec back {};
    ASSERT_TRUE(d.getRecord(back));
    EXPECT_EQ(0, std::memcmp(&r, &back, sizeof r));
    std::string alias;
    ASSERT_TRUE(d.getText(Tag::Alias, alias, kMaxShortText));
    EXPECT_EQ("emu", alias);
    const uint8_t *p;
    size_t n;
    ASSERT_TRUE(d.getBytes(Tag::Data, p, n));
    ASSERT_EQ(payload.size(), n);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), p));
    ASSERT_TRUE(d.getBytes(Tag::Text, p, n));
    EXPECT_EQ(0u, n);
    EXPECT_FALSE(d.has(Tag::Port));
}

TEST(Wire, AddingATagTwiceKeepsTheLastValue)
{
    Message m(MsgType::Reply, 1);
    // The second Status replaces the first while the message is being built, so three adds leave
    // two fields. If both were written, decode() would refuse the message with DuplicateTag.
    m.addI32(Tag::Status, -1).addI32(Tag::Value, 3).addI32(Tag::Status, 0);
    Message d;
    auto bytes = m.encode();
    ASSERT_EQ(Error::Ok, decode(bytes.data(), bytes.size(), d));
    // Both start with values other than the expected 0 and 3, so a getter that reports success
    // without writing is caught.
    int32_t s = 9, v = 0;
    ASSERT_TRUE(d.getI32(Tag::Status, s));
    ASSERT_TRUE(d.getI32(Tag::Value, v));
    EXPECT_EQ(0, s);
    EXPECT_EQ(3, v);
    EXPECT_EQ(2u, d.fieldCount());
}

TEST(Wire, GettersRejectWrongSizesAndBadTexts)
{
    // The getters are called on the message as built, with no encode and decode between, so what
    // is checked here is their own rules and not the decoder's.
    Message m(MsgType::Answer);
    m.addBytes(Tag::Value, "abc", 3);
    // The explicit 3 takes in the bytes from the NUL on; a text with a NUL inside is refused.
    m.addBytes(Tag::Alias, "a\0b", 3);
    m.addText(Tag::Address, std::string(20, '1'));
    m.addBytes(Tag::Record, "12345", 5);
    uint32_t v;
    std::string s;
    Rec r;
    EXPECT_FALSE(m.getU32(Tag::Value, v));
    EXPECT_FALSE(m.getText(Tag::Alias, s, kMaxShortText));
    // The limit is inclusive: 20 characters are over kMaxShortText but pass when the limit is 20.
    EXPECT_FALSE(m.getText(Tag::Address, s, kMaxShortText));
    EXPECT_TRUE(m.getText(Tag::Address, s, 20));
    // The record field has 5 bytes and a Rec has 8; a record of another size is refused, not cut
    // or filled up.
    EXPECT_FALSE(m.getRecord(r));
    EXPECT_FALSE(m.getU32(Tag::Port, v));
}

struct BadCase {
    const char *name;
    std::vector<uint8_t> bytes;
    Error expected;
};

// GoogleTest finds this overload by the argument's type and prints the name instead of a dump of
// the bytes.
void PrintTo(const BadCase &c, std::ostream *os)
{
    *os << c.name;
}

std::vector<BadCase> badCases()
{
    std::vector<BadCase> c;
    c.push_back({ "magic", header("ZQHY", 1, 2, 1, 0), Error::BadMagic });
    c.push_back({ "version", header("ZQHX", 2, 2, 1, 0), Error::BadVersion });
    c.push_back({ "type0", header("ZQHX", 1, 0, 1, 0), Error::BadType });
    // No body follows, so the length is wrong as well. Expecting TooLarge fixes the order: the
    // limit is checked before the bytes are counted. A stream reader too must refuse this from the
    // header and not wait for the body.
    c.push_back({ "huge", header("ZQHX", 1, 2, 1, kMaxBody + 1), Error::TooLarge });
    c.push_back({ "short_header", std::vector<uint8_t> { 'Z', 'Q', 'H' }, Error::LengthMismatch });
    {
        // The header declares 10 bytes of body, and 4 follow.
        auto m = header("ZQHX", 1, 2, 1, 10);
        m.resize(m.size() + 4);
        c.push_back({ "body_shorter_than_header_says", m, Error::LengthMismatch });
    }
    {
        std::vector<uint8_t> b;
        field(b, 1, 4, { 1, 2, 3, 4 });
        // One byte is left after the 10 of the first field, too few for the 6 of another tag and
        // length.
        b.push_back(0);
        c.push_back({ "trailing_partial_field_header", withBody(2, b), Error::Truncated });
    }
    {
        std::vector<uint8_t> b;
        field(b, 5, 100, { 1, 2, 3 });
        c.push_back({ "field_past_end", withBody(0x80, b), Error::Truncated });
    }
    {
        std::vector<uint8_t> b;
        // Added to offset 6, just behind the field's header, this length comes to 5 in 32-bit
        // arithmetic, which lies inside the body. A check of offset + length against the size
        // would pass it; comparing the length with the bytes left does not.
        field(b, 5, 0xFFFFFFFFu, {});
        c.push_back({ "field_length_wraps", withBody(0x80, b), Error::Truncated });
    }
    {
        // Past what is left but not past the whole body: a bound against the body's length alone lets it by.
        std::vector<uint8_t> b;
        field(b, 1, 4, { 0, 0, 0, 0 });
        // The body has 10 + 6 + 3 = 19 bytes. This value declares 4 where 3 are left, and 4 is
        // still well below 19.
        field(b, 5, 4, { 1, 2, 3 });
        c.push_back({ "field_one_more_than_left", withBody(0x80, b), Error::Truncated });
    }
    {
        std::vector<uint8_t> b;
        field(b, 1, 4, { 0, 0, 0, 0 });
        // Five of the six bytes that a tag and a length need.
        b.insert(b.end(), { 5, 0, 0, 0, 0 });
        c.push_back({ "field_header_one_more_than_left", withBody(0x80, b), Error::Truncated });
    }
    {
        std::vector<uint8_t> b;
        field(b, 5, 0, {});
        // The empty field ends at byte 6 and this header at byte 12, the end of the body, so the
        // declared single byte has nothing behind it.
        field(b, 6, 1, {});
        c.push_back({ "field_after_an_empty_one_past_the_end", withBody(0x80, b), Error::Truncated });
    }
    {
        std::vector<uint8_t> b;
        field(b, 1, 4, { 0, 0, 0, 0 });
        // The add functions replace a repeated tag, but the decoder refuses it and does not choose
        // between the two values.
        field(b, 1, 4, { 1, 0, 0, 0 });
        c.push_back({ "duplicate_tag", withBody(2, b), Error::DuplicateTag });
    }
    {
        std::vector<uint8_t> b;
        // The tags differ and the values are empty, so neither a duplicate nor a bad length can
        // stop the decoder before the count does.
        for (uint16_t t = 1; t <= kMaxFields + 1; ++t)
            field(b, t, 0, {});
        c.push_back({ "too_many_fields", withBody(2, b), Error::TooManyFields });
    }
    return c;
}

class WireRejects : public ::testing::TestWithParam<BadCase> { };

TEST_P(WireRejects, WholeMessage)
{
    const BadCase &bc = GetParam();
    Message m;
    EXPECT_EQ(bc.expected, decode(bc.bytes.data(), bc.bytes.size(), m));
}

TEST_P(WireRejects, StreamReaderStopsForGood)
{
    const BadCase &bc = GetParam();
    // These inputs are the start of a message that could still be completed, so next() has nothing
    // to refuse yet.
    if (bc.expected == Error::LengthMismatch)
        GTEST_SKIP() << "a stream just waits for more bytes";
    StreamReader r;
    r.feed(bc.bytes.data(), bc.bytes.size());
    Message m;
    EXPECT_EQ(bc.expected, r.next(m));
    // A good message after garbage is not accepted: the stream has lost its framing.
    auto good = Message(MsgType::Reply, 1).addI32(Tag::Status, 0).encode();
    r.feed(good.data(), good.size());
    EXPECT_EQ(bc.expected, r.next(m));
}

// Lengths at the edge that are right: each field's value is exactly the bytes given for it.
struct EdgeCase {
    const char *name;
    // Tag and value of the fields, in order. The test takes the declared length from the value, so
    // these messages are well formed.
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> fields;
};

void PrintTo(const EdgeCase &c, std::ostream *os)
{
    *os << c.name;
}

class WireAcceptsEdges : public ::testing::TestWithParam<EdgeCase> { };

TEST_P(WireAcceptsEdges, WholeMessageAndStream)
{
    const EdgeCase &ec = GetParam();
    std::vector<uint8_t> b;
    for (const auto &f : ec.fields)
        field(b, f.first, static_cast<uint32_t>(f.second.size()), f.second);
    const auto bytes = withBody(0x80, b);
    // A failing ASSERT in here leaves just the lambda; the test goes on after the call.
    auto check = [&](const Message &m) {
        ASSERT_EQ(ec.fields.size(), m.fieldCount());
        for (const auto &f : ec.fields) {
            const uint8_t *p;
            size_t n;
            ASSERT_TRUE(m.getBytes(static_cast<Tag>(f.first), p, n)) << f.first;
            EXPECT_EQ(f.second, std::vector<uint8_t>(p, p + n)) << f.first;
        }
    };
    Message m;
    ASSERT_EQ(Error::Ok, decode(bytes.data(), bytes.size(), m));
    check(m);
    // In a stream the next message starts right after it.
    StreamReader r;
    // Seq 9 tells this message from the first, which has 7 from withBody(). If the reader took a
    // byte too many or too few for the first, this one would not begin at its magic.
    auto next = Message(MsgType::Reply, 9).addI32(Tag::Status, 0).encode();
    r.feed(bytes.data(), bytes.size());
    r.feed(next.data(), next.size());
    ASSERT_EQ(Error::Ok, r.next(m));
    check(m);
    ASSERT_EQ(Error::Ok, r.next(m));
    EXPECT_EQ(9u, m.seq);
    EXPECT_EQ(0u, r.buffered());
}

INSTANTIATE_TEST_SUITE_P(Cases, WireAcceptsEdges,
    ::testing::Values(EdgeCase { "empty_body", {} }, EdgeCase { "one_empty_field", { { 5, {} } } },
        EdgeCase { "empty_fields_around_a_value", { { 1, {} }, { 5, { 1, 2, 3 } }, { 6, {} } } },
        EdgeCase { "last_value_exactly_what_is_left", { { 1, { 0, 0, 0, 0 } }, { 5, { 9, 8, 7 } } } }),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Cases, WireRejects, ::testing::ValuesIn(badCases()), [](const auto &info) { return std::string(info.param.name); });

TEST(Wire, HeaderLimitCanBeStricter)
{
    // The 1000 declared bytes are not there, and decodeHeader() accepts that because it judges the
    // header by itself. The last argument lowers the length limit, and 1000 is one over 999.
    auto m = header("ZQHX", 1, 0x80, 0, 1000);
    Header h;
    EXPECT_EQ(Error::Ok, decodeHeader(m.data(), m.size(), h));
    EXPECT_EQ(Error::TooLarge, decodeHeader(m.data(), m.size(), h, 999));
}

TEST(Wire, UnknownTypesAndTagsStillDecode)
{
    std::vector<uint8_t> b;
    // An unknown tag still carries its length, so the decoder can step over the value and must
    // find the field after it.
    field(b, 0x7777, 3, { 9, 9, 9 });
    field(b, 1, 4, { 0, 0, 0, 0 });
    auto bytes = withBody(0x4321, b);
    Message m;
    ASSERT_EQ(Error::Ok, decode(bytes.data(), bytes.size(), m));
    EXPECT_EQ(0x4321, static_cast<int>(m.type));
    // Starts at -1, so that the 0 expected below has to come from the message.
    int32_t s = -1;
    EXPECT_TRUE(m.getI32(Tag::Status, s));
    EXPECT_EQ(0, s);
}

// Pieces of every size must give back the same messages in order.
class WireChunks : public ::testing::TestWithParam<size_t> { };

TEST_P(WireChunks, StreamReaderReassembles)
{
    std::vector<uint8_t> stream;
    for (uint32_t i = 1; i <= 20; ++i) {
        // Message i carries i * 37 bytes of value i, from 37 up to 740, so a byte taken from a
        // neighbour or a wrong length shows.
        std::vector<uint8_t> data(i * 37, static_cast<uint8_t>(i));
        auto e = Message(MsgType::SerialData, i).addBytes(Tag::Data, data.data(), data.size()).encode();
        stream.insert(stream.end(), e.begin(), e.end());
    }
    const size_t chunk = GetParam();
    StreamReader r;
    uint32_t seen = 0;
    for (size_t pos = 0; pos < stream.size(); pos += chunk) {
        r.feed(stream.data() + pos, std::min(chunk, stream.size() - pos));
        Message m;
        Error e;
        // One piece can finish several messages, so next() is called until it asks for more. With
        // pieces of 1000 bytes the first holds six whole messages, 59 + 96 + 133 + 170 + 207 + 244
        // = 909 bytes, and a part of the seventh.
        while ((e = r.next(m)) == Error::Ok) {
            ++seen;
            EXPECT_EQ(seen, m.seq);
            const uint8_t *p;
            size_t n;
            ASSERT_TRUE(m.getBytes(Tag::Data, p, n));
            EXPECT_EQ(seen * 37, n);
            EXPECT_EQ(static_cast<uint8_t>(seen), p[n - 1]);
        }
        ASSERT_EQ(Error::NeedMore, e);
    }
    EXPECT_EQ(20u, seen);
    EXPECT_EQ(0u, r.buffered());
}

TEST_P(WireChunks, ReadMessageLoopsShortReads)
{
    std::vector<uint8_t> data(5000, 0xAB);
    auto bytes = Message(MsgType::AudioBlock, 0).addBytes(Tag::Data, data.data(), data.size()).encode();
    const size_t chunk = GetParam();
    size_t pos = 0;
    // Behaves like read(): it gives at most `chunk` bytes however many are asked for, and 0 once
    // the bytes are used up.
    auto readSome = [&](void *dst, size_t n) -> long {
        size_t k = std::min({ n, chunk, bytes.size() - pos });
        std::memcpy(dst, bytes.data() + pos, k);
        pos += k;
        return static_cast<long>(k);
    };
    Message m;
    ASSERT_EQ(Error::Ok, readMessage(readSome, m));
    EXPECT_EQ(MsgType::AudioBlock, m.type);
    const uint8_t *p;
    size_t n;
    ASSERT_TRUE(m.getBytes(Tag::Data, p, n));
    EXPECT_EQ(5000u, n);
    // The stream is now at its end: a further read reports an incomplete message.
    EXPECT_EQ(Error::NeedMore, readMessage(readSome, m));
}

// 16 ends a piece exactly behind the first header and 17 one byte later; 1 << 20 is larger than
// the input, which then comes in one piece.
INSTANTIATE_TEST_SUITE_P(Sizes, WireChunks, ::testing::Values(1, 2, 7, 16, 17, 1000, 1 << 20));

TEST(Wire, ReadMessageReportsEndInsideBody)
{
    auto bytes = Message(MsgType::AudioBlock, 0).addBytes(Tag::Data, "abcdef", 6).encode();
    // The header still declares the full body, so the source runs dry two bytes early. That is
    // reported as NeedMore, like an end between two messages.
    bytes.resize(bytes.size() - 2);
    size_t pos = 0;
    auto readSome = [&](void *dst, size_t n) -> long {
        size_t k = std::min(n, bytes.size() - pos);
        std::memcpy(dst, bytes.data() + pos, k);
        pos += k;
        return static_cast<long>(k);
    };
    Message m;
    EXPECT_EQ(Error::NeedMore, readMessage(readSome, m));
}
