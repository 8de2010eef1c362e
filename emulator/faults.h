// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Fault injection, kept apart from the network code: a configuration taken from the command line
// (or changed on the control port while the emulator runs) and a per-connection switch that
// decides, frame by frame, what to break.
#pragma once

#include "frame.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace emu {

// Larger than the 20 MiB buffer the program's decoder keeps.
constexpr size_t OversizeBytes = 20u * 1024 * 1024 + 64 * 1024;
constexpr int32_t UnknownFormatCode = 9;
constexpr int32_t UnknownChannel = 7;
// First time stamp with --timestamp-near-wrap: 5 s before the 32-bit wrap.
constexpr uint32_t NearWrapStart = 0xFFFFFFFFu - 5000u + 1u;

// Counts and times run from a connection's start, or, for a switch set while it is open, from then.
struct FaultConfig {
    uint64_t dropAfterFrames = 0; // close the connection after this many video frames (0 = never)
    uint32_t dropAfterMs = 0; // close the connection this long after it was accepted (0 = never)
    uint32_t refuseForMs = 0; // after a drop, refuse new connections this long, as a rebooting module
    int64_t stopAnsweringAfter = -1; // answer this many requests, then go silent (-1 = always answer)
    int64_t stopReadingAfter = -1; // read this many requests, then never read again (-1 = always read)
    int64_t stallMidMessageAfter = -1; // answer this many requests, then send half a message and stop
    uint32_t corruptJpegEvery = 0; // damage every Nth JPEG (frames and pictures)
    uint32_t oversizeEvery = 0; // pad every Nth frame past OversizeBytes
    uint32_t shortYuyvEvery = 0; // cut every Nth YUYV frame to half its size
    uint32_t unknownFormatEvery = 0; // mark every Nth frame with an unknown format code
    uint32_t unknownChannelEvery = 0; // send every Nth frame on an unknown channel
    uint32_t eventBurst = 0; // change notices per burst (0 = no bursts)
    uint32_t eventBurstIntervalMs = 1000;
    uint32_t linkBurstMs = 0; // hold everything sent and let it out every this many ms (0 = never held)
    std::optional<uint32_t> timestampStart; // first time stamp; unset: the monotonic clock in ms

    bool any() const;
};

// Damages a JPEG so that a decoder refuses it: the markers after the start of image are wiped.
void corruptJpeg(std::vector<uint8_t> &jpeg);
// Pads a payload with zeros to OversizeBytes (never shrinks it).
void makeOversize(std::vector<uint8_t> &payload);
// Cuts a payload to half its size (rounded down to a whole pixel pair).
void makeShort(std::vector<uint8_t> &payload);

// Frame time stamps in milliseconds (modulo 2^32): the monotonic clock, or counting up from a
// chosen start at `origin`.
struct StampClock {
    using Clock = std::chrono::steady_clock;
    std::optional<uint32_t> start;
    Clock::time_point origin;

    uint32_t at(Clock::time_point now) const;
};

class FaultSwitch {
public:
    using Clock = StampClock::Clock;

    explicit FaultSwitch(const FaultConfig &config, Clock::time_point start = Clock::now());

    const FaultConfig &config() const { return config_; }
    // Takes a new configuration at `now`. A switch whose value changed counts afresh from here:
    // "stop answering after 2" set on a running connection means two more answers.
    void update(const FaultConfig &config, Clock::time_point now = Clock::now());

    const StampClock &stamps() const { return stamps_; }
    uint32_t timestamp(Clock::time_point now) const { return stamps_.at(now); }

    // Applies the frame faults to one outgoing video frame and counts it.
    void applyToFrame(OutFrame &frame);
    // Applies the JPEG fault to one outgoing picture (pictures share the JPEG count with frames).
    void applyToPicture(OutFrame &picture);
    uint64_t framesSent() const { return frames_; }
    // True once the frame count has reached the drop limit.
    bool dropDueToFrames() const
    {
        return config_.dropAfterFrames && frames_ - since_.dropFrames >= config_.dropAfterFrames;
    }
    // Counts one request; false when the module must keep quiet about it.
    bool answerRequest();
    bool silent() const
    {
        return config_.stopAnsweringAfter >= 0 && answered_ - since_.stopAnswering >= config_.stopAnsweringAfter;
    }
    // Counts one request read; keep-alives are not requests of the module's own.
    void requestRead() { ++read_; }
    // True once the module must leave its input unread.
    bool readingStopped() const
    {
        return config_.stopReadingAfter >= 0 && read_ - since_.stopReading >= config_.stopReadingAfter;
    }
    // True once more requests were counted as answered than the stall fault allows: the reply to
    // the last one goes out half-way and nothing after it.
    bool stallDue() const
    {
        return config_.stallMidMessageAfter >= 0 && answered_ - since_.stall > config_.stallMidMessageAfter;
    }

private:
    // True for the frame or JPEG just counted by `count` when every `every`th one since `since` is hit.
    static bool nth(uint64_t count, uint64_t since, uint32_t every) { return every && (count - since) % every == 0; }

    FaultConfig config_;
    StampClock stamps_;
    uint64_t frames_ = 0;
    uint64_t jpegs_ = 0;
    uint64_t yuyvs_ = 0;
    int64_t answered_ = 0;
    int64_t read_ = 0;
    // Each count's value when its switch was last set.
    struct {
        uint64_t dropFrames = 0, corruptJpeg = 0, oversize = 0, shortYuyv = 0, unknownFormat = 0, unknownChannel = 0;
        int64_t stopAnswering = 0, stopReading = 0, stall = 0;
    } since_;
};

} // namespace emu
