// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The device library against the real module emulator: every operation, streams lent across threads,
// recordings, fault switches and discovery of several modules.
#include "avi_probe.h"
#include "emulator_process.h"

#include "zoq_hox.h"
#include "zoqhox_extra.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Runs on the steady clock, so a change of the wall time can't stretch or cut a limit. The cast
// truncates: 1999.9 ms reads as 1999.
long msSince(Clock::time_point t)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Takes and releases whatever an event lent, so waiting for one kind leaks nothing.
void drain(DeviceHandle h, int type)
{
    ZOQ_VIDEO_FRAME_S *f;
    AudioPacket *a;
    unsigned char *b;
    int n;
    // The && keeps the release from running unless the request returned 0 and filled in the
    // pointer.
    if (type == POLL_VIDEO_FRAME && ZOQ_HOX_Video_RequestVideoData(h, &f) == 0)
        ZOQ_HOX_Video_ReleaseVideoData(h, f);
    // Pictures have their own request call but go back through the same release as video frames.
    if (type == POLL_PICTURE && ZOQ_HOX_Video_RequestPicData(h, &f) == 0)
        ZOQ_HOX_Video_ReleaseVideoData(h, f);
    if (type == POLL_AUDIO && ZOQ_HOX_Audio_RequestData(h, &a) == 0)
        ZOQ_HOX_Audio_ReleaseData(h, a);
    if (type == POLL_SERIAL_DATA && ZOQ_HOX_Serial_RequestData(h, &b, &n) == 0)
        ZOQ_HOX_Serial_ReleaseData(h, b);
}

// Fixture for one emulator process and one connection to it. A test calls up() with the emulator's
// switches, then works through `h`; TearDown disconnects and checks that no loan is left.
class Emu : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Zero means not connected: either up() never got that far or the test disconnected by
        // itself and cleared `h`.
        if (h) {
            EXPECT_EQ(0, ZOQ_HOX_Disconnect(h));
        }
        // Counted after the disconnect, and without a handle, so a test that forgets one release
        // fails here even if its own checks passed.
        EXPECT_EQ(0, ZOQ_HOX_LentRecordCount()) << "every loan came back";
    }
    void up(QStringList args = {})
    {
        // The fixture owns the process, and members are destroyed after TearDown, so the
        // disconnect there still finds the emulator object alive.
        emu = std::make_unique<EmulatorProcess>(std::move(args));
        ASSERT_TRUE(emu->start());
        ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&h, emu->address().toStdString().c_str()));
    }
    // Polls until `type` comes (true) or a drop or the time runs out; other events are drained.
    bool waitEvent(int type, int ms = 8000)
    {
        // The limit is checked between polls, so a wait can run over `ms` by about one poll.
        auto t = Clock::now();
        while (msSince(t) < ms) {
            int got = -1;
            int rc = ZOQ_HOX_Poll(h, &got, 0, 250);
            if (rc == ZOQ_ERR_REMOTE_DISCONNECT)
                return false;
            // Other failures, such as a poll that ran out of time, are retried until the limit.
            if (rc != 0)
                continue;
            // The matching event is left undrained: the caller has to request its data and release
            // it.
            if (got == type)
                return true;
            drain(h, got);
        }
        return false;
    }
    // The next frame, lent; nullptr on time-out or drop.
    ZOQ_VIDEO_FRAME_S *nextFrame(int ms = 8000)
    {
        ZOQ_VIDEO_FRAME_S *f = nullptr;
        // A frame returned here is on loan, and the caller must release it before the test ends or
        // TearDown's count fails.
        if (waitEvent(POLL_VIDEO_FRAME, ms) && ZOQ_HOX_Video_RequestVideoData(h, &f) == 0)
            return f;
        return nullptr;
    }
    std::unique_ptr<EmulatorProcess> emu;
    DeviceHandle h = 0;
};

// Runs the operations in table order over one connection, so the rows depend on each other: the
// getters read back what earlier setters stored, and the results are compared after the loop.
TEST_F(Emu, EveryOperationSucceedsWithSensibleArguments)
{
    up();
    unsigned char mac[6];
    char company[ZOQ_COMPANY_INFO_LEN];
    DeviceTime clock {}, set { 2031, 7, 4, 5, 13, 14, 15 };
    VideoParamInfo param {};
    VideoAbilityInfo ability {};
    VideoCtrlInfo ctrl {};
    SerialParamInfo serial {};
    // Shared by GetPeerMax and GetLocalMax. The local one runs later and overwrites the 12, which
    // is why 40 is expected at the end.
    unsigned n = 0;
    int level = -1;
    // The same address and register, written and then read. r.data starts as zeros, so finding 7,
    // 8, 9 in it proves that the read delivered them.
    I2CTransfer w { 0x50, 0x20, 0, 3, { 7, 8, 9 } }, r { 0x50, 0x20, 1, 3, {} };
    const unsigned char bytes[2] = { 'o', 'k' };
    struct Op {
        const char *name;
        std::function<int()> call;
    };
    // The lambdas capture by reference and run later, in the loop below; moving a row changes what
    // the following rows see.
    const std::vector<Op> ops = {
        { "GetMac", [&] { return ZOQ_HOX_GetMac(h, mac); } },
        { "GetEncrypt", [&] { return ZOQ_HOX_GetEncrypt(h, company); } },
        { "SetSystemTime", [&] { return ZOQ_HOX_SetSystemTime(h, &set); } },
        { "GetSystemTime", [&] { return ZOQ_HOX_GetSystemTime(h, &clock); } },
        { "SetTransMode", [&] { return ZOQ_HOX_SetTransMode(h, 0); } },
        { "GetAbility", [&] { return ZOQ_HOX_Video_GetAbility(h, &ability); } },
        { "GetParam", [&] { return ZOQ_HOX_Video_GetParam(h, &param); } },
        { "SetFormat", [&] { return ZOQ_HOX_Video_SetFormat(h, ZOQ_FORMAT_MJPEG); } },
        { "SetResolu", [&] { return ZOQ_HOX_Video_SetResolu(h, ZOQ_Video_GroupResolu(640, 480)); } },
        { "SetFPS", [&] { return ZOQ_HOX_Video_SetFPS(h, 15); } },
        { "Begin", [&] { return ZOQ_HOX_Video_Begin(h); } },
        { "SnapShot", [&] { return ZOQ_HOX_Video_SnapShot(h); } },
        { "SnapShotResolu", [&] { return ZOQ_HOX_Video_SnapShotResolu(h, ZOQ_Video_GroupResolu(1280, 720)); } },
        { "End", [&] { return ZOQ_HOX_Video_End(h); } },
        { "GetVideoCtrl", [&] { return ZOQ_HOX_Video_GetVideoCtrl(h, 0, &ctrl); } },
        { "SetVideoCtrl",
            [&] {
                // Relies on the GetVideoCtrl row before it having filled `ctrl`. The copy takes
                // the minimum the module itself reported, so the value lies within its range.
                VideoCtrlInfo c = ctrl;
                c.value = ctrl.minimum;
                return ZOQ_HOX_Video_SetVideoCtrl(h, 0, &c);
            } },
        { "ResetVCtrl", [&] { return ZOQ_HOX_Video_ResetVCtrl(h); } },
        { "SetPeerMax", [&] { return ZOQ_HOX_Video_SetPeerMaxFrameNum(h, 12); } },
        { "GetPeerMax", [&] { return ZOQ_HOX_Video_GetPeerMaxFrameNum(h, &n); } },
        { "SetLocalMax", [&] { return ZOQ_HOX_Video_SetLocalMaxFrameNum(h, 40); } },
        { "GetLocalMax", [&] { return ZOQ_HOX_Video_GetLocalMaxFrameNum(h, &n); } },
        { "AudioBegin", [&] { return ZOQ_HOX_Audio_Begin(h); } },
        { "AudioEnd", [&] { return ZOQ_HOX_Audio_End(h); } },
        { "SerialBegin", [&] { return ZOQ_HOX_Serial_Begin(h); } },
        { "SetSpeed", [&] { return ZOQ_HOX_Serial_SetSpeed(h, 9600); } },
        { "SetDataBit", [&] { return ZOQ_HOX_Serial_SetDataBit(h, 8); } },
        { "SetStopBit", [&] { return ZOQ_HOX_Serial_SetStopBit(h, 1); } },
        { "SetTimeout", [&] { return ZOQ_HOX_Serial_SetTimeout(h, 10); } },
        { "SetParity", [&] { return ZOQ_HOX_Serial_SetParity(h, 'N'); } },
        { "GetSerialParam", [&] { return ZOQ_HOX_Serial_GetParam(h, &serial); } },
        { "SendData", [&] { return ZOQ_HOX_Serial_SendData(h, bytes, 2); } },
        { "SerialEnd", [&] { return ZOQ_HOX_Serial_End(h); } },
        { "GpioSet", [&] { return ZOQ_HOX_Gpio_SetStatus(h, 4, 1); } },
        { "GpioGet", [&] { return ZOQ_HOX_Gpio_GetStatus(h, 4, &level); } },
        { "I2CSet", [&] { return ZOQ_HOX_I2C_SetValue(h, &w); } },
        { "I2CGet", [&] { return ZOQ_HOX_I2C_GetValue(h, &r); } },
    };
    // EXPECT rather than ASSERT, so one failing operation doesn't hide the results of those after
    // it; the name tells which one it was.
    for (const Op &op : ops)
        EXPECT_EQ(0, op.call()) << op.name;
    // Year and weekday don't change when the module's clock runs on for a moment between the set
    // and the get.
    EXPECT_EQ(set.year, clock.year);
    EXPECT_EQ(set.weekday, clock.weekday);
    EXPECT_LT(std::strlen(company), sizeof company);
    // GetParam ran before SetFormat, so this checks the format the module started with, not the
    // one set here.
    EXPECT_EQ(ZOQ_FORMAT_MJPEG, param.format);
    EXPECT_NE(0, ability.formats[0].format);
    EXPECT_EQ(40u, n);
    // Starts at -1, so a get that returned 0 without writing the level would fail here.
    EXPECT_EQ(1, level);
    EXPECT_EQ(0, std::memcmp(w.data, r.data, 3));
    EXPECT_EQ(9600, serial.speed);

    // Refusals of the module come back as -1 and leave the connection up.
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Video_SetFormat(h, 9));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Video_SetResolu(h, ZOQ_Video_GroupResolu(123, 45)));
    // Address 0x21, where the transfers above used 0x50; the module has to refuse it.
    I2CTransfer nobody { 0x21, 0, 1, 1, {} };
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_I2C_GetValue(h, &nobody));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Gpio_GetStatus(h, 5, &level));
    EXPECT_EQ(0, ZOQ_HOX_GetMac(h, mac));
}

// The test thread polls and requests frames, then hands them to two threads, one for each channel,
// which release them. A frame is thus released on another thread than the one that borrowed it,
// and the counts at the end must agree.
TEST_F(Emu, HighDefinitionFramesLentToTwoDecoderThreadsComeBackOnce)
{
    up({ "--resolution", "1920x1080", "--fps", "30", "--channel2" });
    ASSERT_EQ(0, ZOQ_HOX_Video_Begin(h));
    // Guards both queues and `done`; `released` is atomic because the decoders add to it without
    // the lock.
    std::mutex m;
    std::condition_variable cv;
    std::vector<ZOQ_VIDEO_FRAME_S *> queue[2];
    bool done = false;
    std::atomic<int> released { 0 };
    std::vector<std::thread> decoders;
    // `d` is captured by value, since the loop variable changes and ends while the threads run;
    // the rest is shared by reference.
    for (int d = 0; d < 2; ++d)
        decoders.emplace_back([&, d] {
            for (;;) {
                std::unique_lock<std::mutex> lk(m);
                cv.wait(lk, [&] { return done || !queue[d].empty(); });
                // Reached with an empty queue only when `done` is set. Frames still queued at that
                // moment are released first, so the shutdown abandons no loan.
                if (queue[d].empty())
                    return;
                ZOQ_VIDEO_FRAME_S *f = queue[d].front();
                queue[d].erase(queue[d].begin());
                // The release runs without the lock, so the polling thread can go on queueing
                // meanwhile.
                lk.unlock();
                // The comparison binds tighter than +=, so this adds 1 for a successful release
                // and 0 for a failed one.
                released += ZOQ_HOX_Video_ReleaseVideoData(h, f) == 0;
            }
        });
    // Indexed by channel number, 1 or 2; element 0 stays unused.
    int frames[3] = { 0, 0, 0 };
    uint32_t last[3] = { 0, 0, 0 };
    bool monotonic = true;
    auto t = Clock::now();
    int lent = 0;
    while ((frames[1] < 30 || frames[2] < 30) && msSince(t) < 20000) {
        ZOQ_VIDEO_FRAME_S *f = nextFrame();
        ASSERT_NE(nullptr, f);
        ++lent;
        // An ASSERT because the channel indexes the arrays below; any other number would reach
        // outside the queues or into the unused slot.
        ASSERT_TRUE(f->channel == 1 || f->channel == 2) << f->channel;
        EXPECT_EQ(ZOQ_FORMAT_MJPEG, f->format);
        EXPECT_EQ(ZOQ_Video_GroupResolu(1920, 1080), f->resolution);
        EXPECT_GT(f->length, 1000u);
        // FF D8 is the start-of-image marker that opens a JPEG.
        EXPECT_EQ(0xFF, f->data[0]);
        EXPECT_EQ(0xD8, f->data[1]);
        // The signed difference survives a wrap of the 32-bit stamp: from 0xFFFFFFF0 to 5 it is
        // 21, so still forward. The first frame of a channel has nothing to compare with and is
        // skipped.
        if (frames[f->channel] && static_cast<int32_t>(f->timestamp - last[f->channel]) < 0)
            monotonic = false;
        last[f->channel] = f->timestamp;
        ++frames[f->channel];
        {
            std::lock_guard<std::mutex> lk(m);
            queue[f->channel - 1].push_back(f);
        }
        // Both decoders wait on one condition variable. Waking a single thread could pick the one
        // whose queue is still empty, and the frame would lie there unnoticed.
        cv.notify_all();
    }
    {
        std::lock_guard<std::mutex> lk(m);
        // Set under the lock; otherwise a decoder that has just tested its condition but isn't
        // asleep yet could miss the wake-up, and the join would hang.
        done = true;
    }
    cv.notify_all();
    for (auto &d : decoders)
        d.join();
    // Read after the joins, so the total is final. Fewer releases than loans means that one
    // failed.
    EXPECT_EQ(lent, released.load());
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(0, ZOQHOX_DroppedCount(h, 0)) << "a reader that keeps up loses nothing";
    EXPECT_EQ(0, ZOQ_HOX_Video_End(h));
}

// Puts exactly 40 frames into the recording, closes it and lets the probe read the file back.
TEST_F(Emu, RecordsTheStreamToAnAviFile)
{
    up({ "--resolution", "640x480", "--fps", "30" });
    const std::string path = "emu_record.avi";
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_Begin(h, path.c_str()));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_SetParam(h, 640, 480, 30));
    ASSERT_EQ(0, ZOQ_HOX_Video_Begin(h));
    int put = 0;
    while (put < 40) {
        ZOQ_VIDEO_FRAME_S *f = nextFrame();
        ASSERT_NE(nullptr, f);
        // Must come before the release, as the data belongs to the lent frame.
        EXPECT_EQ(0, ZOQ_HOX_Mjpeg2Avi_PutData(h, f->data, f->length));
        ++put;
        EXPECT_EQ(0, ZOQ_HOX_Video_ReleaseVideoData(h, f));
    }
    EXPECT_EQ(0, ZOQ_HOX_Mjpeg2Avi_End(h));
    Probe p = probe(path);
    // Removed before the checks, so a failed one leaves no file behind; the probe's results are
    // already in `p`.
    std::remove(path.c_str());
    EXPECT_EQ("", p.errors);
    EXPECT_EQ("mjpeg", p["codec_name"]);
    EXPECT_EQ("MJPG", p["codec_tag_string"]);
    EXPECT_EQ("640", p["width"]);
    EXPECT_EQ("480", p["height"]);
    // The declared rate comes from the frames' own stamps: 30 fps within the 5 % a recording may be off.
    double num = 0, den = 0;
    // The rate is a fraction in text: "30/1" gives 30. The tolerance of 1.5 accepts 28.5 to 31.5.
    ASSERT_EQ(2, std::sscanf(p["r_frame_rate"].c_str(), "%lf/%lf", &num, &den)) << p["r_frame_rate"];
    EXPECT_NEAR(30.0, num / den, 1.5) << p["r_frame_rate"];
    // One count is the number the file declares, the other the number found by reading the stream;
    // both have to match what was put in.
    EXPECT_EQ("40", p["nb_frames"]);
    EXPECT_EQ("40", p["nb_read_frames"]);
}

// The module cuts the link while frames are being recorded. The drop must be reported once, and
// the recording must still close into a file holding each accepted frame.
TEST_F(Emu, DropDuringARecordingStillGivesAWholeFile)
{
    up({ "--drop-after-seconds", "1.5" });
    const std::string path = "emu_drop.avi";
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_Begin(h, path.c_str()));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_SetParam(h, 640, 480, 30));
    ASSERT_EQ(0, ZOQ_HOX_Video_Begin(h));
    int put = 0, drops = 0;
    auto t = Clock::now();
    // Polls directly instead of through nextFrame(), whose nullptr could mean a drop or a
    // time-out; here the two must be told apart.
    while (msSince(t) < 10000 && drops == 0) {
        int type;
        int rc = ZOQ_HOX_Poll(h, &type, 0, 250);
        if (rc == ZOQ_ERR_REMOTE_DISCONNECT) {
            ++drops;
            break;
        }
        ZOQ_VIDEO_FRAME_S *f;
        if (rc == 0 && type == POLL_VIDEO_FRAME && ZOQ_HOX_Video_RequestVideoData(h, &f) == 0) {
            // Counts the frames the recording accepted, the number the finished file is compared
            // with.
            put += ZOQ_HOX_Mjpeg2Avi_PutData(h, f->data, f->length) == 0;
            ZOQ_HOX_Video_ReleaseVideoData(h, f);
        } else if (rc == 0) {
            drain(h, type);
        }
    }
    ASSERT_EQ(1, drops);
    // Four more polls must not report the same drop again; any other result will do.
    for (int i = 0; i < 4; ++i) {
        int type;
        EXPECT_NE(ZOQ_ERR_REMOTE_DISCONNECT, ZOQ_HOX_Poll(h, &type, 0, 50));
    }
    // Closing the recording has to work although the link is gone, and so does the disconnect in
    // TearDown.
    EXPECT_EQ(0, ZOQ_HOX_Mjpeg2Avi_End(h));
    EXPECT_GT(put, 10);
    Probe p = probe(path);
    std::remove(path.c_str());
    EXPECT_EQ("", p.errors);
    EXPECT_EQ(std::to_string(put), p["nb_frames"]);
    EXPECT_EQ(std::to_string(put), p["nb_read_frames"]);
}

TEST_F(Emu, LocalDepthBoundsAStreamNobodyReads)
{
    up({ "--fps", "30" });
    ASSERT_EQ(0, ZOQ_HOX_Video_SetLocalMaxFrameNum(h, 3));
    ASSERT_EQ(0, ZOQ_HOX_Video_Begin(h));
    // About 30 frames arrive in this second at 30 fps while the local queue holds 3, so most of
    // them have to be dropped.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_EQ(0, ZOQ_HOX_Video_End(h)); // its reply comes after every frame sent before it
    EXPECT_GT(ZOQHOX_DroppedCount(h, 0), 0);
    int frames = 0, type;
    // The stream has ended, so this empties what was kept and stops at the first poll that brings
    // no event.
    while (ZOQ_HOX_Poll(h, &type, 0, 300) == 0) {
        frames += type == POLL_VIDEO_FRAME;
        drain(h, type);
    }
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 3);
}

// One emulator fault: the switches that cause it, a check that raises `seen` when a frame shows
// it, and how many such frames the test needs.
struct FaultCase {
    const char *name;
    QStringList args;
    std::function<void(const ZOQ_VIDEO_FRAME_S &, int &seen)> check;
    int wantSeen;
};

class EmuFault : public Emu, public ::testing::WithParamInterface<FaultCase> { };

// The library passes on what the module sends, whatever its payload; judging it is the program's job.
TEST_P(EmuFault, FramesArriveAsSent)
{
    const FaultCase &c = GetParam();
#ifdef __SANITIZE_THREAD__
    // Skips before up(), so no emulator starts and TearDown finds `h` still zero.
    if (std::string(c.name) == "oversize")
        GTEST_SKIP() << "the emulator built with ThreadSanitizer stalls on frames past 20 MiB";
#endif
    up(c.args);
    ASSERT_EQ(0, ZOQ_HOX_Video_Begin(h));
    int seen = 0;
    // Stops as soon as enough faulty frames were seen. Twelve tries leave room for good frames in
    // between: with every second one faulty, twelve hold six.
    for (int i = 0; i < 12 && seen < c.wantSeen; ++i) {
        // Nearly twice the default wait; the oversize case has to receive more than 20 MiB for one
        // frame.
        ZOQ_VIDEO_FRAME_S *f = nextFrame(15000);
        ASSERT_NE(nullptr, f);
        c.check(*f, seen);
        EXPECT_EQ(0, ZOQ_HOX_Video_ReleaseVideoData(h, f));
    }
    EXPECT_GE(seen, c.wantSeen);
}

// The checks add a bool, so a frame counts as 0 or 1. For the wrap case a stamp above 0xFFF00000
// lies less than 0x100000 ticks before the 32-bit counter returns to zero. The last lambda makes
// the case name part of the test name.
INSTANTIATE_TEST_SUITE_P(Switches, EmuFault,
    ::testing::Values(FaultCase { "oversize", { "--oversize-every", "2", "--fps", "5" },
                          [](const ZOQ_VIDEO_FRAME_S &f, int &seen) { seen += f.length > 20u * 1024 * 1024; }, 1 },
        FaultCase { "unknown_channel", { "--unknown-channel-every", "2" },
            [](const ZOQ_VIDEO_FRAME_S &f, int &seen) { seen += f.channel == 7; }, 2 },
        FaultCase { "unknown_format", { "--unknown-format-every", "2" },
            [](const ZOQ_VIDEO_FRAME_S &f, int &seen) { seen += f.format == 9; }, 2 },
        FaultCase { "time_stamp_wrap", { "--timestamp-near-wrap" },
            [](const ZOQ_VIDEO_FRAME_S &f, int &seen) { seen += f.timestamp > 0xFFF00000u; }, 3 }),
    [](const auto &i) { return std::string(i.param.name); });

TEST_F(Emu, EventBurstsReachThePollAndTheLinkLives)
{
    up({ "--event-burst", "400", "--event-burst-interval", "300" });
    std::set<int> kinds;
    int notices = 0;
    auto t = Clock::now();
    while (msSince(t) < 1500) {
        int type;
        if (ZOQ_HOX_Poll(h, &type, 0, 100) != 0)
            continue;
        kinds.insert(type);
        ++notices;
        drain(h, type);
    }
    // The sets must be equal: an unexpected kind of event fails the test just as a missing one
    // does.
    EXPECT_EQ((std::set<int> { 4, 5, 6, 8, 9 }), kinds);
    EXPECT_GT(notices, 0);
    unsigned n;
    // A full round trip after the bursts, which would fail if they had broken the link.
    EXPECT_EQ(0, ZOQ_HOX_Video_GetPeerMaxFrameNum(h, &n));
}

TEST_F(Emu, SilentModuleTimesOutAndStoppedModuleRefuses)
{
    // The connection itself uses up one of the three answers and the two queries below use the
    // others, so the third query is the first to go unanswered.
    emu = std::make_unique<EmulatorProcess>(QStringList { "--stop-answering-after", "3" });
    ASSERT_TRUE(emu->start());
    ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&h, emu->address().toStdString().c_str()));
    unsigned n;
    int answered = 0;
    for (int i = 0; i < 2; ++i)
        answered += ZOQ_HOX_Video_GetPeerMaxFrameNum(h, &n) == 0;
    EXPECT_EQ(2, answered);
    auto t = Clock::now();
    EXPECT_EQ(ZOQ_ERR_TIMEOUT, ZOQ_HOX_Video_GetPeerMaxFrameNum(h, &n));
    EXPECT_LT(msSince(t), 10000);
    EXPECT_EQ(0, ZOQ_HOX_Disconnect(h));
    // Keeps TearDown from disconnecting the same handle a second time.
    h = 0;
    // Taken while the emulator still runs, for the attempt to connect after it has stopped.
    const std::string address = emu->address().toStdString();
    emu->stop();
    DeviceHandle other = 0;
    EXPECT_EQ(ZOQ_ERR_CONNECTION, ZOQ_HOX_ConnectDevice(&other, address.c_str()));
}

uint16_t freePort()
{
    // A port free for both TCP and UDP right now.
    for (;;) {
        // The port in `a` is zero at first, so the bind makes the kernel choose a free TCP port,
        // and getsockname writes that number back into `a`. The UDP bind then tries the same
        // number; if it is taken there, both sockets are closed and the loop starts over with a
        // new one.
        int t = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(t, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(t, reinterpret_cast<sockaddr *>(&a), &len);
        int u = ::socket(AF_INET, SOCK_DGRAM, 0);
        const bool ok = ::bind(u, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        ::close(u);
        ::close(t);
        // Both sockets are closed by now, so the emulator can bind the port itself; nothing
        // reserves it in the meantime.
        if (ok)
            return ntohs(a.sin_port);
    }
}

bool listed(const std::string &ip, uint32_t id, const std::string &alias)
{
    ScanDeviceInfo list[ZOQ_SCAN_MAX_DEVICES];
    int count = 0;
    ZOQ_HOX_Scan_GetDeviceInfo(list, &count);
    // The count is capped at the size of the array, so the loop stays inside it.
    for (int i = 0; i < std::min(count, ZOQ_SCAN_MAX_DEVICES); ++i)
        if (ip == list[i].ip && list[i].id == id && alias == list[i].alias)
            return true;
    return false;
}

template <typename F> long waitUntil(F f, int ms)
{
    auto t = Clock::now();
    while (!f() && msSince(t) < ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Asks `f` once more after the loop, so a success right at the limit still counts, and `f`
    // must bear repeated calls. A condition that holds at once can give 0, so callers test for >=
    // 0 and not for non-zero.
    return f() ? msSince(t) : -1;
}

TEST(EmuDiscovery, TwoModulesAppearTogetherAndOneVanishes)
{
    const uint16_t p1 = freePort(), p2 = freePort();
    // Names both ports, joined by a comma, before the scan starts.
    setenv("ZOQHOX_SCAN_PORTS", (std::to_string(p1) + "," + std::to_string(p2)).c_str(), 1);
    EmulatorProcess a({ "--id", "31", "--alias", "left-cam" }, p1), b({ "--id", "32", "--alias", "right-cam" }, p2);
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_EQ(0, ZOQ_HOX_ScanDevice_Init(2));
    const std::string ipA = "127.0.0.1:" + std::to_string(p1), ipB = "127.0.0.1:" + std::to_string(p2);
    // Waits up to 6 s although 2 s is the requirement, so a slow discovery fails below with its
    // measured time and not just with -1.
    const long took = waitUntil([&] { return listed(ipA, 31, "left-cam") && listed(ipB, 32, "right-cam"); }, 6000);
    ASSERT_GE(took, 0);
    EXPECT_LT(took, 2000) << "both listed within two seconds";

    DeviceHandle h = 0;
    ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&h, ipB.c_str())) << "a listed address connects";
    EXPECT_EQ(0, ZOQ_HOX_Disconnect(h));

    a.stop();
    // The second module keeps running and must stay listed, which shows that entries expire one by
    // one.
    const long gone = waitUntil([&] { return !listed(ipA, 31, "left-cam"); }, 10000);
    ASSERT_GE(gone, 0);
    EXPECT_TRUE(listed(ipB, 32, "right-cam"));
    // Starts again on the same port, so ipA is still the address to look for.
    ASSERT_TRUE(a.start());
    EXPECT_GE(waitUntil([&] { return listed(ipA, 31, "left-cam"); }, 6000), 0) << "and is back once it answers";
}

} // namespace
