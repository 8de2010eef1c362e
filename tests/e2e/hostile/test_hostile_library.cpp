// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The device library against a module that misbehaves on purpose: each case asserts the status the
// library documents, how soon it comes, and that memory stays bounded whatever the module claims.
#include "hostile_support.h"
#include "zoq_hox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using zoqwire::Message;
using zoqwire::MsgType;
using zoqwire::Tag;
using namespace hostile;

namespace {

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

struct Link {
    DeviceHandle h = 0;
    ~Link()
    {
        if (h)
            ZOQ_HOX_Disconnect(h);
    }
};

// Polls until the link is reported lost or the time is up; then checks that the loss is reported
// only once. Returns the milliseconds it took, -1 if it never came.
long long pollUntilLost(DeviceHandle h, int limitMs, int *events = nullptr)
{
    const auto start = Clock::now();
    while (msSince(start) < limitMs) {
        int type = -1;
        const int rc = ZOQ_HOX_Poll(h, &type, 0, 250);
        if (rc == 0 && events)
            ++*events;
        if (rc == ZOQ_ERR_REMOTE_DISCONNECT) {
            const long long took = msSince(start);
            for (int i = 0; i < 8; ++i)
                EXPECT_NE(ZOQ_HOX_Poll(h, &type, 0, 250), ZOQ_ERR_REMOTE_DISCONNECT) << "lost reported twice";
            return took;
        }
    }
    return -1;
}

struct LostCase {
    const char *name;
    std::function<void(HostilePeer &)> script;
    int withinMs; // the loss is reported within this
    int notBeforeMs; // ... and not before this
    long maxGrowthKiB; // resident set growth allowed while it plays
};

class LinkLost : public ::testing::TestWithParam<LostCase> { };

TEST_P(LinkLost, ReportedOnceThenEveryRequestFails)
{
    const LostCase &c = GetParam();
    HostilePeer peer;
    c.script(peer.greet());
    ASSERT_TRUE(peer.start());
    const long before = rssKiB();
    Link link;
    ASSERT_EQ(ZOQ_HOX_ConnectDevice(&link.h, peer.address().c_str()), 0);
    const long long took = pollUntilLost(link.h, c.withinMs);
    const long grown = rssKiB() - before;
    ASSERT_GE(took, 0) << "not reported lost within " << c.withinMs << " ms";
    EXPECT_GE(took, c.notBeforeMs);
    EXPECT_LE(grown, c.maxGrowthKiB + kSanitizerSlackKiB) << "KiB";
    const auto t = Clock::now();
    EXPECT_EQ(ZOQ_HOX_Video_Begin(link.h), ZOQ_ERR_REMOTE_DISCONNECT);
    EXPECT_LT(msSince(t), 500) << "a request on a lost link fails at once";
    EXPECT_EQ(ZOQ_HOX_LentRecordCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Hostile, LinkLost,
    ::testing::Values(
        LostCase { "huge_length", [](HostilePeer &p) { p.send(HostilePeer::header(MsgType::VideoFrame, 0xFFFFFFF0u)); },
            3000, 0, 8 * 1024 },
        LostCase { "length_just_past_the_limit",
            [](HostilePeer &p) { p.send(HostilePeer::header(MsgType::VideoFrame, zoqwire::kMaxBody + 1)); }, 3000, 0,
            8 * 1024 },
        LostCase { "wrapped_field_length", [](HostilePeer &p) { p.send(wrappedFieldLength()); }, 3000, 0, 8 * 1024 },
        // The largest message allowed, cut off after 1 MiB: at most that message's worth is held.
        LostCase { "largest_message_cut_short",
            [](HostilePeer &p) { p.send(cutMessage(MsgType::VideoFrame, zoqwire::kMaxBody, 1 << 20)).close(); }, 3000,
            0, 80 * 1024 },
        LostCase { "notice_cut_short", [](HostilePeer &p) { p.send(cutMessage(MsgType::Notice, 100, 10)).close(); },
            3000, 0, 8 * 1024 },
        // Half a message and then silence with the line open: lost after 10 s without a byte.
        LostCase { "stall_mid_message", [](HostilePeer &p) { p.send(cutMessage(MsgType::Notice, 100, 10)); }, 16000,
            8000, 8 * 1024 }),
    [](const ::testing::TestParamInfo<LostCase> &i) { return std::string(i.param.name); });

TEST(Hostile, NoticeFloodIsBoundedAndTheLinkLives)
{
    HostilePeer peer;
    constexpr int kFlood = 100000;
    peer.greet().flood(Message(MsgType::Notice).addI32(Tag::Event, POLL_ABILITY_CHANGED), kFlood).answer(60000);
    ASSERT_TRUE(peer.start());
    const long before = rssKiB();
    Link link;
    ASSERT_EQ(ZOQ_HOX_ConnectDevice(&link.h, peer.address().c_str()), 0);
    const auto flooded = Clock::now();
    while (peer.stepsDone() < 2 && msSince(flooded) < 20000) // the flood is on its way
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The answer comes after the whole flood on the stream: once it is here, every notice is in.
    const auto t = Clock::now();
    EXPECT_EQ(ZOQ_HOX_Video_Begin(link.h), 0);
    EXPECT_LT(msSince(t), 3000);
    // Every notice that was kept is reported; the rest were dropped, not piled up.
    int events = 0, type = -1, rc;
    while ((rc = ZOQ_HOX_Poll(link.h, &type, 0, 250)) == 0)
        ++events;
    EXPECT_NE(rc, ZOQ_ERR_REMOTE_DISCONNECT);
    EXPECT_GE(events, 1);
    EXPECT_LT(events, kFlood / 10);
    EXPECT_LE(rssKiB() - before, 16 * 1024 + kSanitizerSlackKiB) << "KiB";
}

TEST(Hostile, ModuleThatNeverReadsBoundsTheWrites)
{
    HostilePeer peer;
    peer.greet().stopReading();
    ASSERT_TRUE(peer.start());
    const long before = rssKiB();
    Link link;
    ASSERT_EQ(ZOQ_HOX_ConnectDevice(&link.h, peer.address().c_str()), 0);
    std::vector<unsigned char> chunk(1 << 20, 'x');
    long long slowest = 0;
    int refused = 0;
    const auto start = Clock::now();
    for (int i = 0; i < 64; ++i) {
        const auto t = Clock::now();
        const int rc = ZOQ_HOX_Serial_SendData(link.h, chunk.data(), static_cast<int>(chunk.size()));
        slowest = std::max(slowest, msSince(t));
        refused += rc == ZOQ_ERR_TIMEOUT;
        if (rc == ZOQ_ERR_REMOTE_DISCONNECT)
            break;
    }
    EXPECT_LE(slowest, 3500) << "a send waits at most the request time-out";
    EXPECT_GE(refused, 1);
    // The write queue holds about two of the largest messages; 64 MiB offered must not all stay.
    EXPECT_LE(rssKiB() - before, 72 * 1024 + kSanitizerSlackKiB) << "KiB";
    EXPECT_GE(pollUntilLost(link.h, 25000 - static_cast<int>(msSince(start))), 0) << "never reported lost";
}

TEST(Hostile, ModuleThatNeverAnswersFailsFastThenIsLost)
{
    HostilePeer peer;
    peer.greet(); // then it reads and drops everything
    ASSERT_TRUE(peer.start());
    Link link;
    ASSERT_EQ(ZOQ_HOX_ConnectDevice(&link.h, peer.address().c_str()), 0);
    auto t = Clock::now();
    EXPECT_EQ(ZOQ_HOX_Video_Begin(link.h), ZOQ_ERR_TIMEOUT);
    EXPECT_GE(msSince(t), 2500);
    EXPECT_LE(msSince(t), 4500);
    t = Clock::now();
    EXPECT_EQ(ZOQ_HOX_Video_End(link.h), ZOQ_ERR_TIMEOUT);
    EXPECT_LT(msSince(t), 500) << "after one time-out the next request fails at once";
    EXPECT_GE(pollUntilLost(link.h, 20000), 0) << "never reported lost";
}

TEST(Hostile, ModuleThatNeverGreetsTimesOutTheConnect)
{
    HostilePeer peer;
    peer.ignore(30000);
    ASSERT_TRUE(peer.start());
    DeviceHandle h = 0;
    const auto t = Clock::now();
    EXPECT_EQ(ZOQ_HOX_ConnectDevice(&h, peer.address().c_str()), ZOQ_ERR_TIMEOUT);
    EXPECT_GE(msSince(t), 2500);
    EXPECT_LE(msSince(t), 4500);
}

} // namespace
