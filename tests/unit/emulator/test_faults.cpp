// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "faults.h"

#include "zoq_hox_records.h"

#include <gtest/gtest.h>

using namespace emu;
using Clock = FaultSwitch::Clock;

namespace {

// Checks FaultSwitch, which damages outgoing frames, decides when to drop, stall or fall silent,
// and makes the timestamps, all from a FaultConfig. frameOf() builds the input: a plain fill, with
// start and end markers when it is to pass for a JPEG. The tests pass frames through
// applyToFrame(), which changes them in place, or report requests with requestRead() and
// answerRequest(), and then ask the switch what is due. The later tests call update() on a switch
// in use, where a changed setting counts from that moment and an unchanged one keeps its count.
OutFrame frameOf(int32_t format, size_t size)
{
    OutFrame f;
    f.format = format;
    f.data.assign(size, 0x10);
    // With fewer than four bytes the two markers would overlap, and below two the index size - 2
    // would wrap around.
    if (format == ZOQ_FORMAT_MJPEG && size >= 4) {
        // FF D8 opens a JPEG and FF D9 closes it; the corruption test looks for both.
        f.data[0] = 0xFF;
        f.data[1] = 0xD8;
        f.data[size - 2] = 0xFF;
        f.data[size - 1] = 0xD9;
    }
    return f;
}

TEST(Faults, NoFaultsLeaveFramesAlone)
{
    FaultConfig cfg;
    EXPECT_FALSE(cfg.any());
    FaultSwitch sw(cfg);
    for (int i = 0; i < 10; ++i) {
        OutFrame f = frameOf(ZOQ_FORMAT_MJPEG, 4000);
        const auto before = f.data;
        sw.applyToFrame(f);
        EXPECT_EQ(f.data, before);
        EXPECT_EQ(f.channel, 1);
        EXPECT_EQ(f.format, ZOQ_FORMAT_MJPEG);
    }
    // Frames are counted even when no fault touches them.
    EXPECT_EQ(sw.framesSent(), 10u);
    EXPECT_FALSE(sw.dropDueToFrames());
    EXPECT_TRUE(sw.answerRequest());
}

// The picture goes in second. If it were not counted, the first damaged frame would be the fourth
// (i == 3) instead of the third.
TEST(Faults, CorruptsEveryNthJpegCountingPicturesToo)
{
    FaultConfig cfg;
    cfg.corruptJpegEvery = 3;
    FaultSwitch sw(cfg);
    std::vector<bool> damaged;
    for (int i = 0; i < 6; ++i) {
        OutFrame f = frameOf(ZOQ_FORMAT_MJPEG, 4000);
        // Needs to be a copy, because the fault is applied to the frame itself.
        const auto before = f.data;
        if (i == 1)
            sw.applyToPicture(f);
        else
            sw.applyToFrame(f);
        damaged.push_back(f.data != before);
        if (f.data != before) {
            // The start marker has to survive the damage; only the end of the picture may show it.
            EXPECT_EQ(f.data[0], 0xFF);
            EXPECT_EQ(f.data[1], 0xD8);
            EXPECT_FALSE(f.data[f.data.size() - 2] == 0xFF && f.data.back() == 0xD9) << "end marker dropped";
        }
    }
    EXPECT_EQ(damaged, (std::vector<bool> { false, false, true, false, false, true }));
    // YUYV frames are not JPEGs.
    OutFrame y = frameOf(ZOQ_FORMAT_YUYV, 1000);
    const auto before = y.data;
    // Three frames span a whole period of the setting, so one of them would be hit wherever the
    // count stood if YUYV were treated as JPEG.
    for (int i = 0; i < 3; ++i)
        sw.applyToFrame(y);
    EXPECT_EQ(y.data, before);
}

// One row per size fault. The member pointer names the setting to switch on, so a single test body
// serves them all.
struct SizeCase {
    const char *name;
    int32_t format;
    uint32_t FaultConfig::*field;
    size_t size;
    size_t expectedOnNth;
};

class FrameSizeFaultTest : public ::testing::TestWithParam<SizeCase> { };

TEST_P(FrameSizeFaultTest, OnlyEveryNthFrameChanges)
{
    const SizeCase &c = GetParam();
    FaultConfig cfg;
    // Every second frame is due, so of the four sent, 2 and 4 take the expected size while 1 and 3
    // keep theirs.
    cfg.*c.field = 2;
    FaultSwitch sw(cfg);
    for (int i = 1; i <= 4; ++i) {
        OutFrame f = frameOf(c.format, c.size);
        sw.applyToFrame(f);
        EXPECT_EQ(f.data.size(), i % 2 == 0 ? c.expectedOnNth : c.size) << "frame " << i;
    }
}

// A full 640x480 YUYV frame has 614400 bytes, and the short one is expected to have half, 307200.
// The last row expects the same size throughout, since that fault must pass over MJPEG.
INSTANTIATE_TEST_SUITE_P(Cases, FrameSizeFaultTest,
    ::testing::Values(SizeCase { "oversize_mjpeg", ZOQ_FORMAT_MJPEG, &FaultConfig::oversizeEvery, 5000, OversizeBytes },
        SizeCase { "oversize_yuyv", ZOQ_FORMAT_YUYV, &FaultConfig::oversizeEvery, 640 * 480 * 2, OversizeBytes },
        SizeCase { "short_yuyv", ZOQ_FORMAT_YUYV, &FaultConfig::shortYuyvEvery, 640 * 480 * 2, 640 * 480 },
        SizeCase { "short_yuyv_ignores_mjpeg", ZOQ_FORMAT_MJPEG, &FaultConfig::shortYuyvEvery, 5000, 5000 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Faults, OversizeIsAboveTheDecoderBuffer)
{
    // The bound is 20 MiB, 20971520 bytes; a smaller oversize frame would no longer go past it.
    EXPECT_GT(OversizeBytes, 20u * 1024 * 1024);
}

TEST(Faults, UnknownFormatAndChannel)
{
    FaultConfig cfg;
    cfg.unknownFormatEvery = 2;
    cfg.unknownChannelEvery = 3;
    FaultSwitch sw(cfg);
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (int i = 0; i < 6; ++i) {
        OutFrame f = frameOf(ZOQ_FORMAT_MJPEG, 100);
        sw.applyToFrame(f);
        seen.emplace_back(f.format, f.channel);
    }
    const int32_t M = ZOQ_FORMAT_MJPEG, U = UnknownFormatCode, C = UnknownChannel;
    // The two settings count independently: the format changes on frames 2, 4 and 6, the channel
    // on 3 and 6. Frame 6 is due for both and must carry both changes.
    EXPECT_EQ(seen,
        (std::vector<std::pair<int32_t, int32_t>> { { M, 1 }, { U, 1 }, { M, C }, { U, 1 }, { M, 1 }, { U, C } }));
}

TEST(Faults, DropAfterFrames)
{
    FaultConfig cfg;
    cfg.dropAfterFrames = 3;
    FaultSwitch sw(cfg);
    for (int i = 0; i < 2; ++i) {
        OutFrame f = frameOf(ZOQ_FORMAT_YUYV, 8);
        sw.applyToFrame(f);
    }
    // Two of three frames are out, so the drop must not be due yet; it becomes due with the third
    // frame, not with the one after it.
    EXPECT_FALSE(sw.dropDueToFrames());
    OutFrame f = frameOf(ZOQ_FORMAT_YUYV, 8);
    sw.applyToFrame(f);
    EXPECT_TRUE(sw.dropDueToFrames());
}

TEST(Faults, StopAnsweringAfterN)
{
    FaultConfig cfg;
    cfg.stopAnsweringAfter = 2;
    FaultSwitch sw(cfg);
    EXPECT_TRUE(sw.answerRequest());
    EXPECT_TRUE(sw.answerRequest());
    // Silence is reported as soon as the last allowed answer is given, before a further request is
    // turned away.
    EXPECT_TRUE(sw.silent());
    EXPECT_FALSE(sw.answerRequest());
    EXPECT_FALSE(sw.answerRequest());

    cfg.stopAnsweringAfter = 0;
    FaultSwitch mute(cfg);
    // A limit of 0 refuses the very first request.
    EXPECT_FALSE(mute.answerRequest());
}

TEST(Faults, StopReadingAndStallCountRequests)
{
    // The same limit goes to both faults, so each row shows how their thresholds differ for one
    // number of requests.
    struct Case {
        int64_t after;
        int requests; // counted before the check
        bool readingStopped;
        bool stallDue;
    };
    for (const Case c : { Case { -1, 5, false, false }, Case { 0, 0, true, false }, Case { 0, 1, true, true },
             Case { 2, 1, false, false }, Case { 2, 2, true, false }, Case { 2, 3, true, true } }) {
        SCOPED_TRACE(std::to_string(c.after) + " after " + std::to_string(c.requests));
        FaultConfig cfg;
        cfg.stopReadingAfter = c.after;
        cfg.stallMidMessageAfter = c.after;
        // A negative limit means off, while 0 is a real setting that takes effect at once; any()
        // has to tell the two apart.
        EXPECT_EQ(c.after >= 0, cfg.any());
        FaultSwitch sw(cfg);
        for (int i = 0; i < c.requests; ++i) {
            sw.requestRead();
            EXPECT_TRUE(sw.answerRequest()) << "neither fault silences the module by itself";
        }
        // Reading stops once the count reaches the limit. With a limit of 2 that is after request
        // 2, while the stall waits for request 3.
        EXPECT_EQ(c.readingStopped, sw.readingStopped());
        // The stall cuts the reply to the request past the limit, so it is due one request later.
        EXPECT_EQ(c.stallDue, sw.stallDue());
    }
}

// The start time is handed to the constructor and to timestamp(), so the result depends on fixed
// offsets and not on how fast the test runs.
TEST(Faults, TimestampsStartNearTheWrapAndWrap)
{
    FaultConfig cfg;
    cfg.timestampStart = NearWrapStart;
    const auto t0 = Clock::now();
    FaultSwitch sw(cfg, t0);
    EXPECT_EQ(sw.timestamp(t0), NearWrapStart);
    const uint32_t before = sw.timestamp(t0 + std::chrono::milliseconds(4999));
    const uint32_t after = sw.timestamp(t0 + std::chrono::milliseconds(5010));
    // The counter starts 5000 below 2^32: 4999 ms later it shows its highest value, at 5000 ms it
    // would be 0, and at 5010 ms it is 10.
    EXPECT_EQ(before, 0xFFFFFFFFu);
    EXPECT_EQ(after, 10u);
    EXPECT_EQ(uint32_t(after - before), 11u) << "differences modulo 2^32 stay small";
}

TEST(Faults, DefaultTimestampsFollowTheMonotonicClock)
{
    // The braces matter: with FaultConfig() in their place the line would declare a function.
    FaultSwitch sw(FaultConfig {});
    const auto t = Clock::now();
    // Taking the difference in 32 bits gives 40 even if the counter wraps between the two
    // readings.
    EXPECT_EQ(uint32_t(sw.timestamp(t + std::chrono::milliseconds(40)) - sw.timestamp(t)), 40u);
}

// A switch set on a running connection counts from then; the others go on counting as they were.
TEST(Faults, SwitchesSetWhileRunningCountFromThen)
{
    FaultSwitch sw(FaultConfig {});
    // These three answers already exceed the limit of 2 set below, so a count taken from the start
    // of the switch would make it silent at once.
    for (int i = 0; i < 3; ++i) {
        sw.requestRead();
        EXPECT_TRUE(sw.answerRequest());
    }
    FaultConfig cfg;
    cfg.stopAnsweringAfter = 2;
    cfg.stopReadingAfter = 1;
    cfg.stallMidMessageAfter = 1;
    sw.update(cfg);
    EXPECT_FALSE(sw.silent()) << "three were answered before, none since";
    EXPECT_FALSE(sw.readingStopped());
    EXPECT_FALSE(sw.stallDue());
    sw.requestRead();
    EXPECT_TRUE(sw.answerRequest());
    // One request read since the update meets the limit of 1. The stall needs an answer beyond
    // that limit, so it is not due yet.
    EXPECT_TRUE(sw.readingStopped());
    EXPECT_FALSE(sw.stallDue());
    // No requestRead() comes before this call, so it is the second answer that makes the stall
    // due; it also uses up the two answers allowed.
    EXPECT_TRUE(sw.answerRequest());
    EXPECT_TRUE(sw.stallDue());
    EXPECT_TRUE(sw.silent());
    EXPECT_FALSE(sw.answerRequest());

    // Off again: the module answers and reads.
    sw.update(FaultConfig {});
    EXPECT_FALSE(sw.silent());
    EXPECT_FALSE(sw.readingStopped());
    EXPECT_FALSE(sw.stallDue());
    EXPECT_TRUE(sw.answerRequest());

    // Starts again from the defaults so that the silence checked below can only come from the
    // limit of 0.
    cfg = FaultConfig {};
    cfg.stopAnsweringAfter = 0;
    sw.update(cfg);
    EXPECT_TRUE(sw.silent()) << "0: silent from now";
}

// Each frame is noted as one letter, so the string shows which switch hit which frame across two
// updates.
TEST(Faults, FrameCountsOfASwitchSetWhileRunningStartAfresh)
{
    FaultConfig cfg;
    cfg.corruptJpegEvery = 3;
    FaultSwitch sw(cfg);
    std::string seen;
    auto send = [&](int n) {
        for (int i = 0; i < n; ++i) {
            OutFrame f = frameOf(ZOQ_FORMAT_MJPEG, 4000);
            const auto before = f.data;
            sw.applyToFrame(f);
            // Damage is tested first, so a frame hit by both switches would show as C and not as
            // U.
            seen += f.data != before ? 'C' : f.format != ZOQ_FORMAT_MJPEG ? 'U' : '.';
        }
    };
    send(5);
    // Another switch changes: the JPEG count goes on (the 6th is the 2nd corrupt one), the new
    // switch counts from here.
    cfg.unknownFormatEvery = 2;
    // Counted from the update below: frame 6 is the first, and frame 8 the third, which makes the
    // drop due.
    cfg.dropAfterFrames = 3;
    sw.update(cfg);
    send(1);
    EXPECT_FALSE(sw.dropDueToFrames());
    send(2);
    EXPECT_TRUE(sw.dropDueToFrames()) << "three frames since it was set, eight in all";
    EXPECT_EQ(seen, "..C..CU.");
    // A new value for the JPEG switch restarts its count and leaves the format count running.
    // Frames sent with the unknown format still count as JPEGs: the first frame after this change
    // is such a one, and yet the second is already corrupt.
    cfg.corruptJpegEvery = 2;
    sw.update(cfg);
    seen.clear();
    send(4);
    // JPEGs 2 and 4 since this change; frames 4 and 6 since the format switch was set (9th and 11th).
    EXPECT_EQ(seen, "UCUC");
}

TEST(Faults, TimestampStartSetWhileRunningCountsFromThen)
{
    const auto t0 = Clock::now();
    FaultSwitch sw(FaultConfig {}, t0);
    FaultConfig cfg;
    cfg.timestampStart = 1000;
    // The stamp of 1000 belongs to this moment, 7 s after the start, so 40 ms later it reads 1040
    // and not 8040.
    sw.update(cfg, t0 + std::chrono::seconds(7));
    EXPECT_EQ(sw.timestamp(t0 + std::chrono::milliseconds(7040)), 1040u);
    EXPECT_EQ(sw.stamps().at(t0 + std::chrono::milliseconds(7040)), 1040u) << "the workers' copy agrees";
    sw.update(cfg, t0 + std::chrono::seconds(9));
    // Two seconds after the start was set, 1000 has grown to 3000. Had the repeated update
    // restarted the count, this would read 1000.
    EXPECT_EQ(sw.timestamp(t0 + std::chrono::seconds(9)), 3000u) << "the same start again changes nothing";
    sw.update(FaultConfig {}, t0 + std::chrono::seconds(9));
    const auto t = Clock::now();
    // Without a start value the stamp is the steady clock in milliseconds, cut to its low 32 bits.
    EXPECT_EQ(sw.timestamp(t),
        static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count()));
}

} // namespace
