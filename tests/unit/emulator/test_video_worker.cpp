// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "video_worker.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <condition_variable>
#include <mutex>

using namespace emu;
using namespace std::chrono_literals;

namespace {

// Collects what a worker hands on, from the worker's thread.
struct Collector {
    // Guards frames, which the worker's thread fills while the test thread waits on it or empties
    // it.
    std::mutex m;
    std::condition_variable cv;
    std::vector<OutFrame> frames;

    // The lambda keeps a pointer to this Collector, so the Collector must outlive the worker. The
    // tests declare it first, which makes the worker go first.
    VideoWorker::Sink sink()
    {
        return [this](OutFrame &&f) {
            std::lock_guard<std::mutex> lk(m);
            frames.push_back(std::move(f));
            cv.notify_all();
        };
    }
    bool waitFor(size_t n, std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lk(m);
        // The predicate is tested before waiting, so frames that are already there count. A false
        // result means that the limit passed with fewer than n.
        return cv.wait_for(lk, limit, [&] { return frames.size() >= n; });
    }
    std::vector<OutFrame> take()
    {
        std::lock_guard<std::mutex> lk(m);
        // Moving the vector out leaves it empty, so the next waitFor counts from zero again. The
        // tests use this to separate frames before a change from those after it.
        return std::move(frames);
    }
};

StreamSettings settingsOf(int32_t format, uint32_t w, uint32_t h, uint32_t fps)
{
    StreamSettings s;
    s.params = { format, resolutionCode(w, h), fps };
    // A fresh ModuleState supplies the controls, so the picture is drawn with the default values.
    s.controls = effectiveControls(ModuleState {});
    return s;
}

bool jpegSize(const std::vector<uint8_t> &d, int &w, int &h)
{
    tjhandle t = tjInitDecompress();
    int sub, cs;
    // Reads the JPEG header for the size and doesn't decode the picture itself.
    const bool ok = tjDecompressHeader3(t, d.data(), static_cast<unsigned long>(d.size()), &w, &h, &sub, &cs) == 0;
    tjDestroy(t);
    return ok;
}

TEST(VideoWorker, StampsFollowTheFrameIntervalAndSettingsApplyToTheNextFrame)
{
    Collector c;
    {
        // The inner block ends the worker's life before the last take, so no frame can arrive
        // while the results are judged.
        VideoWorker w(
            1, settingsOf(ZOQ_FORMAT_MJPEG, 320, 240, 25), StampClock { 1000, StampClock::Clock::now() }, c.sink());
        ASSERT_TRUE(c.waitFor(5, 10s));
        w.update(settingsOf(ZOQ_FORMAT_YUYV, 640, 480, 10));
        // Empties the collector after the update, so the wait below needs three further frames.
        // One that was already being made may still arrive after this.
        const size_t before = c.take().size();
        EXPECT_GE(before, 5u);
        ASSERT_TRUE(c.waitFor(3, 10s));
        w.stop();
    }
    const auto after = c.take();
    ASSERT_GE(after.size(), 3u);
    // The first frame after the change may still be the old one; the rest are the new settings.
    for (size_t i = 1; i < after.size(); ++i) {
        EXPECT_EQ(after[i].format, ZOQ_FORMAT_YUYV);
        EXPECT_EQ(after[i].data.size(), 640u * 480 * 2);
        EXPECT_EQ(after[i].fps, 10u);
        // The byte rate is the frame size times the frame rate: 614400 bytes at 10 fps gives
        // 6144000.
        EXPECT_EQ(after[i].byteRate, 640u * 480 * 2 * 10);
        // The step from frame 0 to frame 1 is left out, as frame 0 may still belong to the 25 fps
        // schedule. At 10 fps the interval is 100 ms, and 99 leaves room for rounding.
        if (i > 1) {
            // Stamps are capture slots: exactly the interval apart unless the thread stalled.
            EXPECT_GE(after[i].timestamp - after[i - 1].timestamp, 99u);
        }
    }
}

TEST(VideoWorker, NewStampsApplyToTheNextFrame)
{
    Collector c;
    VideoWorker w(
        1, settingsOf(ZOQ_FORMAT_MJPEG, 320, 240, 25), StampClock { 1000, StampClock::Clock::now() }, c.sink());
    ASSERT_TRUE(c.waitFor(2, 10s));
    for (const auto &f : c.take())
        EXPECT_LT(f.timestamp, 1000u + 10000u);
    w.setStamps(StampClock { 5000000, StampClock::Clock::now() });
    ASSERT_TRUE(c.waitFor(3, 10s));
    w.stop();
    const auto after = c.take();
    // The first may have been taken before the change.
    for (size_t i = 1; i < after.size(); ++i) {
        EXPECT_GE(after[i].timestamp, 5000000u);
        EXPECT_LT(after[i].timestamp, 5000000u + 10000u);
    }
}

TEST(VideoWorker, MjpegFramesDecodeAtTheirSize)
{
    Collector c;
    VideoWorker w(2, settingsOf(ZOQ_FORMAT_MJPEG, 1280, 720, 30), StampClock {}, c.sink());
    ASSERT_TRUE(c.waitFor(3, 10s));
    w.stop();
    for (const auto &f : c.take()) {
        // The worker's first constructor argument comes back as the channel of its frames.
        EXPECT_EQ(f.channel, 2);
        int wd = 0, ht = 0;
        EXPECT_TRUE(jpegSize(f.data, wd, ht));
        EXPECT_EQ(wd, 1280);
        EXPECT_EQ(ht, 720);
    }
}

TEST(VideoWorker, StopsPromptlyEvenAtALowFrameRate)
{
    Collector c;
    // At 1 fps the next frame is a whole second away, so a stop that slept until then would miss
    // the 900 ms limit below.
    VideoWorker w(1, settingsOf(ZOQ_FORMAT_MJPEG, 320, 240, 1), StampClock {}, c.sink());
    ASSERT_TRUE(c.waitFor(1, 10s));
    const auto t0 = std::chrono::steady_clock::now();
    w.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 900ms) << "stop does not wait out the frame interval";
    // Taking the frames here empties the collector, so whatever the second take finds must have
    // come after stop returned.
    const size_t n = c.take().size();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(c.take().size(), 0u) << "nothing after stop";
    EXPECT_GE(n, 1u);
}

TEST(FrameSource, BrightnessChangesThePictureWhileAutomaticModeKeepsTheDefault)
{
    FrameSource src;
    ModuleState st;
    std::vector<uint8_t> base, bright, automatic;
    // The calls to produce differ in their controls alone, so a difference between the pictures
    // comes from the controls.
    ASSERT_TRUE(src.produce(ZOQ_FORMAT_YUYV, resolutionCode(64, 48), 30, 0, 1, effectiveControls(st), base));
    ASSERT_EQ(st.setControl(CtrlBrightness, 64, 0), 0);
    ASSERT_TRUE(src.produce(ZOQ_FORMAT_YUYV, resolutionCode(64, 48), 30, 0, 1, effectiveControls(st), bright));
    EXPECT_NE(base, bright);
    auto lumaSum = [](const std::vector<uint8_t> &y) {
        uint64_t s = 0;
        // YUYV keeps a luma byte at even offsets and chroma at odd ones, so a step of 2 adds up
        // brightness only.
        for (size_t i = 0; i < y.size(); i += 2)
            s += y[i];
        return s;
    };
    EXPECT_GT(lumaSum(bright), lumaSum(base));

    // White balance in automatic mode draws with its default, whatever value is stored.
    ModuleState wb;
    // The last argument switches automatic mode on. The stored 2800 must then leave no trace,
    // which the comparison with the untouched picture proves.
    ASSERT_EQ(wb.setControl(CtrlWhiteBalance, 2800, 1), 0);
    ASSERT_TRUE(src.produce(ZOQ_FORMAT_YUYV, resolutionCode(64, 48), 30, 0, 1, effectiveControls(wb), automatic));
    EXPECT_EQ(automatic, base);
}

} // namespace
