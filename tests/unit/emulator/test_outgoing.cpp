// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "outgoing.h"

#include <gtest/gtest.h>

using namespace emu;
using zoqwire::Message;
using zoqwire::MsgType;
using zoqwire::Tag;

namespace {

// Checks that a message split into a head and a separate payload is, once joined, one valid
// message. encodeWithPayload fills an Outgoing from a Message and a moved payload; the test
// appends the payload to the head and runs zoqwire::decode over the result. The test parameter is
// the payload size, from empty to 21 MiB. encodeMessage, in contrast, puts the whole message in
// the head.
class OutgoingTest : public ::testing::TestWithParam<size_t> { };

TEST_P(OutgoingTest, SplitPayloadDecodesAsOneMessage)
{
    Message m(MsgType::VideoFrame);
    m.addI32(Tag::Channel, 2).addU32(Tag::Timestamp, 0xFFFFFFF0u);
    std::vector<uint8_t> payload(GetParam());
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 7);
    // The copy has to be made before the move below gives the payload away.
    const std::vector<uint8_t> expected = payload;
    Outgoing o;
    ASSERT_TRUE(encodeWithPayload(m, Tag::Data, std::move(payload), o));
    std::vector<uint8_t> all = o.head;
    all.insert(all.end(), o.payload.begin(), o.payload.end());
    EXPECT_EQ(all.size(), o.size());

    Message d;
    ASSERT_EQ(zoqwire::decode(all.data(), all.size(), d), zoqwire::Error::Ok);
    EXPECT_EQ(d.type, MsgType::VideoFrame);
    int32_t ch = 0;
    uint32_t ts = 0;
    EXPECT_TRUE(d.getI32(Tag::Channel, ch));
    EXPECT_EQ(ch, 2);
    EXPECT_TRUE(d.getU32(Tag::Timestamp, ts));
    EXPECT_EQ(ts, 0xFFFFFFF0u);
    const uint8_t *p;
    size_t n;
    ASSERT_TRUE(d.getBytes(Tag::Data, p, n));
    EXPECT_EQ(std::vector<uint8_t>(p, p + n), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, OutgoingTest, ::testing::Values(size_t(0), size_t(1), size_t(65536), size_t(21u << 20)));

TEST(Outgoing, RefusesBodiesAboveTheLimitAndDuplicateFields)
{
    Outgoing o;
    // The payload alone reaches the body limit, which leaves no room for the field around it.
    std::vector<uint8_t> huge(zoqwire::kMaxBody);
    EXPECT_FALSE(encodeWithPayload(Message(MsgType::VideoFrame), Tag::Data, std::move(huge), o));
    Message m(MsgType::VideoFrame);
    // The message already carries a Data field, so adding the payload would make a second one.
    m.addBytes(Tag::Data, "x", 1);
    EXPECT_FALSE(encodeWithPayload(m, Tag::Data, std::vector<uint8_t>(4), o));
}

TEST(Outgoing, WholeMessage)
{
    Message m(MsgType::Notice);
    m.addI32(Tag::Event, 9);
    const Outgoing o = encodeMessage(m);
    EXPECT_TRUE(o.payload.empty());
    Message d;
    ASSERT_EQ(zoqwire::decode(o.head.data(), o.head.size(), d), zoqwire::Error::Ok);
    int32_t e = 0;
    EXPECT_TRUE(d.getI32(Tag::Event, e));
    EXPECT_EQ(e, 9);
}

} // namespace
