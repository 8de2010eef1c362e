// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// One connection to a module through the device library's public operations.
#pragma once

#include "zoq_hox.h"

#include <atomic>
#include <chrono>
#include <string>

namespace ctl {

// Set by SIGINT, SIGTERM and SIGHUP: the long-running commands finish cleanly when it is.
extern std::atomic<bool> stopRequested;
void installStopHandlers();

// True until `seconds` have passed since `start`; always true for 0 (no limit).
inline bool withinSeconds(std::chrono::steady_clock::time_point start, double seconds)
{
    return seconds <= 0 || std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds);
}

// A lent frame or picture, released when it goes out of scope.
class FrameLoan {
public:
    FrameLoan() = default;
    FrameLoan(DeviceHandle h, ZOQ_VIDEO_FRAME_S *f)
        : handle_(h)
        , frame_(f)
    {
    }
    ~FrameLoan() { reset(); }
    FrameLoan(FrameLoan &&o) noexcept
        : handle_(o.handle_)
        , frame_(o.frame_)
    {
        o.frame_ = nullptr;
    }
    FrameLoan &operator=(FrameLoan &&o) noexcept;
    FrameLoan(const FrameLoan &) = delete;
    FrameLoan &operator=(const FrameLoan &) = delete;
    void reset();
    ZOQ_VIDEO_FRAME_S *get() const { return frame_; }
    ZOQ_VIDEO_FRAME_S *operator->() const { return frame_; }
    explicit operator bool() const { return frame_ != nullptr; }

private:
    DeviceHandle handle_ = 0;
    ZOQ_VIDEO_FRAME_S *frame_ = nullptr;
};

class Device {
public:
    // Connects at once; throws Failure naming the address and the status.
    explicit Device(const std::string &address);
    ~Device();
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    DeviceHandle handle() const { return handle_; }
    const std::string &address() const { return address_; }

    // Throws statusFailure(what, status) unless status is 0; with --verbose says each status.
    void check(int status, const std::string &what) const;

    VideoParamInfo params() const;
    VideoAbilityInfo ability() const;

    // Waits up to `timeoutMs` for the next event and returns its type, or -1 when none came.
    // A dropped connection throws. A data event whose item the caller did not take is taken
    // and released by the next poll, so nothing piles up in the library's queues.
    int pollOnce(int timeoutMs);
    // The lent items of the event just polled.
    FrameLoan takeFrame();
    FrameLoan takePicture();
    std::string takeSerial();

private:
    DeviceHandle handle_ = 0;
    std::string address_;
    int lastEvent_ = -1;
    bool lastTaken_ = true;
};

// The serial passthrough, on for the life of one command.
class SerialPassthrough {
public:
    explicit SerialPassthrough(Device &dev);
    ~SerialPassthrough();
    SerialPassthrough(const SerialPassthrough &) = delete;
    SerialPassthrough &operator=(const SerialPassthrough &) = delete;

private:
    Device &dev_;
};

} // namespace ctl
