// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "video_worker.h"

#include "encode_log.h"

namespace emu {

// Runs one stream's capture loop on its own thread, from construction until stop(). Each round of
// run() sleeps until the next slot, copies the settings and stamp clock under mutex_, then
// produces a frame and passes it to the sink with the lock released. update() and setStamps()
// therefore take effect from the next round.
VideoWorker::VideoWorker(int32_t channel, StreamSettings settings, StampClock stamps, Sink sink)
    : channel_(channel)
    , sink_(std::move(sink))
    , settings_(settings)
    , stamps_(stamps)
{
    thread_ = std::thread([this] { run(); });
}

VideoWorker::~VideoWorker()
{
    stop();
}

void VideoWorker::update(const StreamSettings &settings)
{
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = settings;
}

void VideoWorker::setStamps(const StampClock &stamps)
{
    std::lock_guard<std::mutex> lock(mutex_);
    stamps_ = stamps;
}

// May be called repeatedly, but not from the sink, because the thread would then join itself.
void VideoWorker::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void VideoWorker::run()
{
    using Clock = StampClock::Clock;
    FrameSource source;
    uint32_t frameNumber = 0;
    auto next = Clock::now();
    for (;;) {
        StreamSettings s;
        StampClock stamps;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_until(lock, next, [this] { return stopping_; });
            if (stopping_)
                return;
            s = settings_;
            stamps = stamps_;
        }
        // 30 fps gives 33,333 microseconds. A rate of 0 counts as 1, which avoids dividing by
        // zero.
        const auto interval = std::chrono::microseconds(1000000 / std::max<uint32_t>(1, s.params.fps));
        // Frames are stamped with their capture slot, as a sensor's clock would; after a stall of
        // more than a frame the cadence starts afresh instead of sending a burst.
        auto captured = next;
        const auto now = Clock::now();
        if (now - captured > interval)
            captured = now;
        // Counted from the slot and not from the present time, so small delays do not add up.
        next = captured + interval;

        OutFrame f;
        f.channel = channel_;
        f.format = s.params.format;
        f.resolution = s.params.resolution;
        f.fps = s.params.fps;
        f.timestamp = stamps.at(captured);
        ++frameNumber;
        source.setLoad(s.load);
        // A failed frame is skipped, yet its number and slot stay used.
        if (!source.produce(f.format, f.resolution, f.fps, f.timestamp, frameNumber, s.controls, f.data))
            continue;
        logEncoded(f.timestamp, captured);
        // Multiplied in 64 bits and capped, so a large frame at a high rate cannot wrap round.
        f.byteRate = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(f.data.size()) * f.fps, UINT32_MAX));
        sink_(std::move(f));
    }
}

} // namespace emu
