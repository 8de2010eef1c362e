// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// How the library keeps a link alive and gives up on one that is not: keep-alives on a quiet
// link, a module that stops answering, stops sending, or stops in the middle of a message.
#include "scripted_peer.h"

#include "zoq_hox.h"
#include "zoqhox_extra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using namespace zoqwire;
using Clock = std::chrono::steady_clock;

namespace {

long msSince(Clock::time_point t)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

Message frameMsg(uint32_t ts, size_t n)
{
    std::vector<uint8_t> data(n, 0x5A);
    Message m(MsgType::VideoFrame);
    m.addI32(Tag::Channel, 1).addI32(Tag::Format, ZOQ_FORMAT_MJPEG).addI32(Tag::Resolution, (640 << 16) | 480);
    m.addU32(Tag::Fps, 30).addU32(Tag::ByteRate, 1000).addU32(Tag::Timestamp, ts);
    m.addBytes(Tag::Data, data.data(), data.size());
    return m;
}

// What a caller sees while the link dies: how long each request blocked and when Poll said -6.
struct Watch {
    long longestCallMs = 0;
    long blockedMs = 0; // all requests together
    long lostAfterMs = -1; // -6 from Poll, counted from the start of the watch
    int lostReports = 0;
    int lastRequestStatus = 0;
};

// Requests every 50 ms on one thread and polls on another, as a program's GUI and poll thread
// would, until `ms` passed or a second after the loss (time for a second -6 to show).
Watch watch(DeviceHandle h, int ms)
{
    Watch w;
    const auto start = Clock::now();
    std::atomic<bool> done { false };
    std::thread caller([&] {
        while (!done) {
            unsigned n;
            const auto t = Clock::now();
            w.lastRequestStatus = ZOQ_HOX_Video_GetPeerMaxFrameNum(h, &n);
            const long took = msSince(t);
            w.longestCallMs = std::max(w.longestCallMs, took);
            w.blockedMs += took;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    while (msSince(start) < ms && (w.lostAfterMs < 0 || msSince(start) < w.lostAfterMs + 1000)) {
        int type;
        const int rc = ZOQ_HOX_Poll(h, &type, 0, 250);
        if (rc == ZOQ_ERR_REMOTE_DISCONNECT) {
            if (!w.lostReports++)
                w.lostAfterMs = msSince(start);
        } else if (rc != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Queued frames are left to the bounded queue: only the -6 matters here.
    }
    done = true;
    caller.join();
    return w;
}

class Liveness : public ::testing::Test {
protected:
    void SetUp() override
    {
        peer.on(MsgType::VideoGetPeerMax, [](const Message &, Message &r) {
            r.addU32(Tag::Value, 7);
            return true;
        });
        ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&h, peer.address().c_str()));
        ASSERT_TRUE(peer.waitConnected());
    }
    void TearDown() override
    {
        if (h)
            ZOQ_HOX_Disconnect(h);
        EXPECT_EQ(0, ZOQ_HOX_LentRecordCount());
    }
    ScriptedPeer peer;
    DeviceHandle h = 0;
};

} // namespace

TEST_F(Liveness, AQuietLinkIsKeptAlive)
{
    // Nothing to say for longer than the loss time-out: the keep-alives carry the link.
    const auto t = Clock::now();
    int type;
    while (msSince(t) < 12000)
        ASSERT_NE(ZOQ_ERR_REMOTE_DISCONNECT, ZOQ_HOX_Poll(h, &type, 0, 250));
    EXPECT_GE(peer.count(MsgType::KeepAlive), 3);
    unsigned n;
    EXPECT_EQ(0, ZOQ_HOX_Video_GetPeerMaxFrameNum(h, &n));
}

struct Fault {
    const char *name;
    std::function<void(ScriptedPeer &, std::atomic<bool> &stop)> inject; // runs on its own thread
};

class LinkFault : public Liveness, public ::testing::WithParamInterface<Fault> { };

TEST_P(LinkFault, IsLostOnceWithinTheTimeOutAndNoCallWaitsTwice)
{
    std::atomic<bool> stop { false };
    std::thread injector([&] { GetParam().inject(peer, stop); });
    const Watch w = watch(h, 22000);
    stop = true;
    injector.join();
    EXPECT_EQ(1, w.lostReports) << "-6 once";
    EXPECT_GE(w.lostAfterMs, 7000) << "not before the time-out";
    EXPECT_LE(w.lostAfterMs, 16000);
    EXPECT_LE(w.longestCallMs, 3500);
    EXPECT_LE(w.blockedMs, 5000) << "one time-out, then at once";
    EXPECT_EQ(ZOQ_ERR_REMOTE_DISCONNECT, w.lastRequestStatus);
}

INSTANTIATE_TEST_SUITE_P(Modules, LinkFault,
    ::testing::Values(Fault { "silent", [](ScriptedPeer &p, std::atomic<bool> &) { p.setSilent(true); } },
        Fault { "streams_but_never_answers",
            [](ScriptedPeer &p, std::atomic<bool> &stop) {
                p.setSilent(true);
                for (uint32_t i = 0; !stop; ++i) {
                    p.send(frameMsg(i, 1000));
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            } },
        Fault { "half_a_message",
            [](ScriptedPeer &p, std::atomic<bool> &) {
                p.setSilent(true);
                auto bytes = frameMsg(1, 100000).encode();
                bytes.resize(bytes.size() / 2);
                p.sendRaw(bytes);
            } },
        Fault { "announces_64_MiB_then_nothing",
            [](ScriptedPeer &p, std::atomic<bool> &) {
                p.setSilent(true);
                auto bytes = Message(MsgType::VideoFrame).encode();
                const uint32_t len = kMaxBody;
                std::memcpy(bytes.data() + 12, &len, 4);
                bytes.resize(kHeaderSize);
                p.sendRaw(bytes);
            } },
        Fault { "trickles_a_message_that_never_ends",
            [](ScriptedPeer &p, std::atomic<bool> &stop) {
                p.setSilent(true);
                const auto bytes = frameMsg(1, 100000).encode();
                for (size_t i = 0; i < bytes.size() && !stop; ++i) {
                    p.sendRaw({ bytes[i] });
                    std::this_thread::sleep_for(std::chrono::milliseconds(500));
                }
            } }),
    [](const ::testing::TestParamInfo<Fault> &i) { return std::string(i.param.name); });
