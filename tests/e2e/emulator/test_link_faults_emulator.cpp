// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The library against the emulator's link faults: a module that stops answering, one that stops
// reading, one that stops in the middle of a message. Each call returns within one request
// time-out, no caller waits twice, and the link ends as lost (-6, once).
#include "emulator_process.h"

#include "zoq_hox.h"
#include "zoqhox_extra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long msSince(Clock::time_point t)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

long rssKiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void drain(DeviceHandle h, int type)
{
    ZOQ_VIDEO_FRAME_S *f;
    AudioPacket *a;
    unsigned char *b;
    int n;
    if (type == POLL_VIDEO_FRAME && ZOQ_HOX_Video_RequestVideoData(h, &f) == 0)
        ZOQ_HOX_Video_ReleaseVideoData(h, f);
    if (type == POLL_PICTURE && ZOQ_HOX_Video_RequestPicData(h, &f) == 0)
        ZOQ_HOX_Video_ReleaseVideoData(h, f);
    if (type == POLL_AUDIO && ZOQ_HOX_Audio_RequestData(h, &a) == 0)
        ZOQ_HOX_Audio_ReleaseData(h, a);
    if (type == POLL_SERIAL_DATA && ZOQ_HOX_Serial_RequestData(h, &b, &n) == 0)
        ZOQ_HOX_Serial_ReleaseData(h, b);
}

struct Timed {
    int status;
    long ms;
};

template <typename F> Timed timed(F f)
{
    const auto t = Clock::now();
    const int rc = f();
    return { rc, msSince(t) };
}

class LinkFaults : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (h) {
            EXPECT_EQ(0, ZOQ_HOX_Disconnect(h));
        }
        EXPECT_EQ(0, ZOQ_HOX_LentRecordCount());
    }
    void up(QStringList args)
    {
        emu = std::make_unique<EmulatorProcess>(std::move(args));
        ASSERT_TRUE(emu->start());
        ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&h, emu->address().toStdString().c_str()));
    }
    // Polls (draining data) until -6 or `ms`; the time of the first -6 from `from`, or -1. Every
    // -6 is counted.
    long waitLost(Clock::time_point from, int ms, int &reports)
    {
        long at = -1;
        reports = 0;
        const auto start = Clock::now();
        while (msSince(start) < ms) {
            int type;
            const int rc = ZOQ_HOX_Poll(h, &type, 0, 250);
            if (rc == 0)
                drain(h, type);
            else if (rc == ZOQ_ERR_REMOTE_DISCONNECT && !reports++)
                at = msSince(from);
            if (at >= 0 && msSince(start) > at + 1000)
                break; // a second -6 would have come by now
        }
        return at;
    }
    std::unique_ptr<EmulatorProcess> emu;
    DeviceHandle h = 0;
};

} // namespace

TEST_F(LinkFaults, ModuleThatStopsAnsweringIsLostAndNoCallWaitsTwice)
{
    up({ "--stop-answering-after", "1" });
    const auto t0 = Clock::now();
    // What a program does right after connecting: a burst of queries.
    long longest = 0, blocked = 0;
    unsigned n;
    VideoParamInfo p;
    VideoAbilityInfo a;
    SerialParamInfo s;
    int level;
    std::vector<std::function<int()>> calls = {
        [&] { return ZOQ_HOX_Video_GetParam(h, &p); },
        [&] { return ZOQ_HOX_Video_GetAbility(h, &a); },
        [&] { return ZOQ_HOX_Video_GetPeerMaxFrameNum(h, &n); },
        [&] { return ZOQ_HOX_Serial_GetParam(h, &s); },
        [&] { return ZOQ_HOX_Gpio_GetStatus(h, 1, &level); },
    };
    for (int round = 0; round < 3; ++round) {
        for (auto &c : calls) {
            const Timed r = timed(c);
            EXPECT_EQ(ZOQ_ERR_TIMEOUT, r.status);
            longest = std::max(longest, r.ms);
            blocked += r.ms;
        }
    }
    EXPECT_LE(longest, 3500);
    EXPECT_LE(blocked, 5000);
    int reports = 0;
    const long lost = waitLost(t0, 20000, reports);
    EXPECT_EQ(1, reports);
    EXPECT_GE(lost, 7000);
    EXPECT_LE(lost, 16000);
    EXPECT_EQ(ZOQ_ERR_REMOTE_DISCONNECT, ZOQ_HOX_Video_GetParam(h, &p));
    std::printf(
        "silent module: longest call %ld ms, blocked %ld ms in all, lost after %ld ms\n", longest, blocked, lost);
}

TEST_F(LinkFaults, PeerThatStopsReadingWhileStreaming)
{
    // The greeting and the video start are read; after that the module streams but reads nothing.
    up({ "--stop-reading-after", "2" });
    ASSERT_EQ(0, ZOQ_HOX_Video_Begin(h));
    int type = -1;
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until && !(ZOQ_HOX_Poll(h, &type, 0, 250) == 0 && type == POLL_VIDEO_FRAME))
        ;
    ASSERT_EQ(POLL_VIDEO_FRAME, type) << "frames arrive";
    drain(h, type);

    // Four 4 MiB serial sends one after the other, as a window's send button would.
    std::vector<unsigned char> chunk(4u << 20, 'x');
    const long rssBefore = rssKiB();
    const auto t0 = Clock::now();
    std::vector<Timed> sends;
    for (int i = 0; i < 4; ++i)
        sends.push_back(
            timed([&] { return ZOQ_HOX_Serial_SendData(h, chunk.data(), static_cast<int>(chunk.size())); }));
    const long rssAfter = rssKiB();
    EXPECT_EQ(ZOQ_ERR_TIMEOUT, sends[0].status);
    EXPECT_LE(sends[0].ms, 3500);
    for (size_t i = 1; i < sends.size(); ++i) {
        EXPECT_EQ(ZOQ_ERR_TIMEOUT, sends[i].status) << i;
        EXPECT_LT(sends[i].ms, 500) << i;
    }
    int reports = 0;
    const long lost = waitLost(t0, 20000, reports);
    EXPECT_EQ(1, reports) << "frames keep coming, but nothing is answered";
    EXPECT_GE(lost, 7000);
    EXPECT_LE(lost, 16000);
    std::printf("peer that stops reading: 4 x 4 MiB sends took %ld, %ld, %ld, %ld ms; RSS %+ld KiB; lost after "
                "%ld ms\n",
        sends[0].ms, sends[1].ms, sends[2].ms, sends[3].ms, rssAfter - rssBefore, lost);
}

TEST_F(LinkFaults, WritesToAPeerThatStopsReadingAreBounded)
{
    up({ "--stop-reading-after", "1" });
    // Eight callers at once, 16 MiB each: no more than about two of the largest messages wait.
    std::vector<unsigned char> chunk(16u << 20, 'y');
    std::vector<Timed> results(8);
    std::vector<std::thread> callers;
    for (auto &r : results)
        callers.emplace_back([&] {
            r = timed([&] { return ZOQ_HOX_Serial_SendData(h, chunk.data(), static_cast<int>(chunk.size())); });
        });
    for (auto &c : callers)
        c.join();
    long longest = 0;
    for (const Timed &r : results) {
        EXPECT_EQ(ZOQ_ERR_TIMEOUT, r.status);
        longest = std::max(longest, r.ms);
    }
    // Copying 16 MiB eight times at once is slow under the sanitizers; the wait itself is what
    // the other tests bound.
    EXPECT_LE(longest, 10000);
    // The ones that found no room did not wait for the module.
    int refusedAtOnce = 0;
    for (const Timed &r : results)
        refusedAtOnce += r.ms < longest - 1500;
    EXPECT_GE(refusedAtOnce, 4) << "at most four 16 MiB requests fit in the write queue";
}

TEST_F(LinkFaults, ModuleThatStallsInTheMiddleOfAReply)
{
    up({ "--stall-mid-message-after", "2" });
    unsigned n;
    ASSERT_EQ(0, ZOQ_HOX_Video_GetPeerMaxFrameNum(h, &n));
    const auto t0 = Clock::now();
    const Timed r = timed([&] { return ZOQ_HOX_Video_GetPeerMaxFrameNum(h, &n); });
    EXPECT_EQ(ZOQ_ERR_TIMEOUT, r.status) << "its reply came half-way";
    EXPECT_LE(r.ms, 3500);
    const Timed next = timed([&] { return ZOQ_HOX_Video_GetPeerMaxFrameNum(h, &n); });
    EXPECT_EQ(ZOQ_ERR_TIMEOUT, next.status);
    EXPECT_LT(next.ms, 500);
    int reports = 0;
    const long lost = waitLost(t0, 20000, reports);
    EXPECT_EQ(1, reports);
    EXPECT_GE(lost, 7000);
    EXPECT_LE(lost, 16000);
}
