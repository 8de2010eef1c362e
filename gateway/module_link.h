// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// One module's connection: kept up (a new try every 2 s), polled on its own thread, its video and
// sound started while someone watches, its requests run one by one on a second thread so that a
// slow answer never holds up the pictures.
#pragma once

#include "options.h"

#include "zoq_hox.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gw {

struct ControlState {
    int index = 0;
    VideoCtrlInfo info {};
};

// What the link read from the module when it came up.
struct ModuleState {
    std::string id; // the MAC address, 12 hexadecimal digits
    VideoParamInfo video {};
    std::array<int, ZOQ_GPIO_LINES> gpio {};
    std::vector<ControlState> controls; // the supported ones
};

// Told what the module does; called on the link's poll thread.
class LinkObserver {
public:
    virtual ~LinkObserver() = default;
    virtual void linkUp(const ModuleState &state) = 0;
    virtual void linkDown() = 0;
    virtual void gpioChanged(int line, int level) = 0;
    virtual void serialReceived(const std::string &bytes) = 0;
    virtual void controlChanged(const ControlState &control) = 0;
    virtual void snapshotTaken(const std::string &jpeg) = 0;
};

// Takes the module's frames and sound; called on the link's poll thread.
class MediaSink {
public:
    virtual ~MediaSink() = default;
    virtual void videoParams(const VideoParamInfo &params) = 0;
    // The sink owns the loan from here on and releases it (from any thread).
    virtual void videoFrame(DeviceHandle handle, ZOQ_VIDEO_FRAME_S *frame) = 0;
    virtual void audioBlock(DeviceHandle handle, AudioPacket *packet) = 0;
    virtual void linkDown() = 0;
};

class ModuleLink {
public:
    using Clock = std::chrono::steady_clock;
    // Called once, on the poll thread, when a module without a name first answers; it may attach
    // the observer and the sink before the link reports itself up.
    using NamedCallback = std::function<void(ModuleLink &)>;

    ModuleLink(ModuleSettings settings, double graceSeconds, bool alwaysOn);
    ~ModuleLink();
    ModuleLink(const ModuleLink &) = delete;
    ModuleLink &operator=(const ModuleLink &) = delete;

    void setObserver(LinkObserver *observer);
    void setMediaSink(MediaSink *sink);
    void setNamedCallback(NamedCallback callback);
    void start();
    void stop();

    // Empty until a module given without a name has answered.
    std::string name() const;
    const ModuleSettings &settings() const { return settings_; }
    bool online() const { return handle_.load() != 0; }

    // Viewers present or not (any thread); the video stops a grace time after the last left.
    void setViewers(bool present);
    // Runs `job` on the request thread with the current handle (0 while the module is away).
    // Returns false, and drops the job, when too many are waiting.
    bool submit(std::function<void(DeviceHandle)> job);
    // Asks for a picture; it comes back through LinkObserver::snapshotTaken.
    bool requestSnapshot();

private:
    void pollLoop();
    void requestLoop();
    bool connectOnce();
    void dropLink(int status);
    void reconcileStreaming();
    void handleEvent(DeviceHandle h, int type);
    void readGpio(DeviceHandle h, bool report);
    void readControls(DeviceHandle h, bool report);
    void takePicture(DeviceHandle h);
    bool waitStop(std::chrono::milliseconds ms);
    void log(const std::string &text) const;

    ModuleSettings settings_;
    const std::chrono::milliseconds grace_;
    const bool alwaysOn_;

    mutable std::mutex mutex_; // guards the members below up to the queue
    std::string name_;
    LinkObserver *observer_ = nullptr;
    MediaSink *sink_ = nullptr;
    NamedCallback named_;
    bool viewers_ = false;
    Clock::time_point graceEnd_ {};
    std::deque<std::function<void(DeviceHandle)>> jobs_;
    bool stopping_ = false;
    std::condition_variable wake_;

    std::atomic<DeviceHandle> handle_ { 0 };
    std::atomic<bool> snapshotWanted_ { false };
    // Poll thread only.
    bool streaming_ = false;
    ModuleState state_;
    std::string lastFailure_;
    std::thread pollThread_;
    std::thread requestThread_;
};

} // namespace gw
