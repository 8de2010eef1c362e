// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A real sound source opened with FFmpeg: PulseAudio ("pulse:SOURCE"), ALSA ("alsa:hw:0"), a
// filter graph ("lavfi:sine=frequency=1000") or a file (looped). A reader thread resamples it to
// the module's 8000 Hz, 16-bit, stereo and keeps up to a second of it for the audio blocks.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct SwrContext;

namespace emu {

class AvAudioInput {
public:
    static constexpr int kRate = 8000;
    static constexpr int kBytesPerFrame = 4; // two 16-bit samples
    static constexpr size_t kMaxBuffered = kRate * kBytesPerFrame; // one second

    AvAudioInput() = default;
    ~AvAudioInput(); // stops the reader
    AvAudioInput(const AvAudioInput &) = delete;
    AvAudioInput &operator=(const AvAudioInput &) = delete;

    // False with `error` naming the source and FFmpeg's reason.
    bool open(const std::string &source, std::string &error);
    void start();
    // Exactly `bytes` of PCM into `out`; false, and nothing taken, while fewer are buffered.
    bool take(size_t bytes, std::vector<uint8_t> &out);

private:
    void run();
    void push(const uint8_t *data, size_t n);
    void close();

    AVFormatContext *format_ = nullptr;
    AVCodecContext *decoder_ = nullptr;
    SwrContext *resampler_ = nullptr;
    int stream_ = -1;
    bool live_ = false; // a device: drop the oldest when nobody takes; else wait for room
    bool seekable_ = false;

    std::mutex mutex_;
    std::condition_variable room_;
    std::deque<uint8_t> pcm_;
    bool stopping_ = false;
    std::thread reader_;
};

} // namespace emu
