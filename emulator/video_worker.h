// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A thread that captures and encodes one video stream in real time and hands each frame on.
#pragma once

#include "faults.h"
#include "frame.h"
#include "frame_source.h"
#include "module_state.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace emu {

struct StreamSettings {
    VideoParams params;
    ControlValues controls {};
    PictureLoad load;
};

class VideoWorker {
public:
    using Sink = std::function<void(OutFrame &&)>;

    // `stamps` turns a capture time into the frame's time stamp; `sink` runs on the worker thread.
    VideoWorker(int32_t channel, StreamSettings settings, StampClock stamps, Sink sink);
    ~VideoWorker(); // stops and joins
    VideoWorker(const VideoWorker &) = delete;
    VideoWorker &operator=(const VideoWorker &) = delete;

    void update(const StreamSettings &settings);
    void setStamps(const StampClock &stamps);
    void stop();

private:
    void run();

    const int32_t channel_;
    Sink sink_;
    std::mutex mutex_;
    std::condition_variable wake_;
    StreamSettings settings_;
    StampClock stamps_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace emu
