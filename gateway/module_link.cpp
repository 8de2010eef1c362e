// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Threads: pollLoop on the poll thread, requestLoop on the request thread; the public functions
// from any thread.
#include "module_link.h"

#include "log.h"
#include "snapshot_jpeg.h"

#include "format_names.h"
#include "zoqhox_extra.h"

#include <cstdio>
#include <cstring>

namespace gw {

namespace {

    constexpr auto kRetry = std::chrono::milliseconds(2000);
    constexpr int kPollMs = 50;
    // Counts waiting jobs, not the one being run; submit refuses the 257th.
    constexpr size_t kMaxJobs = 256;

    std::string statusText(int status)
    {
        return std::string(ZOQHOX_StatusName(status)) + " (" + std::to_string(status) + ")";
    }

    std::string formatName(int format)
    {
        const char *name = zoq_format_name(format);
        return name ? name : "format " + std::to_string(format);
    }

    std::string paramsText(const VideoParamInfo &p)
    {
        const uint32_t code = static_cast<uint32_t>(p.resolution);
        return formatName(p.format) + " " + std::to_string(code >> 16) + "x" + std::to_string(code & 0xFFFFu) + " "
            + std::to_string(p.fps) + " fps";
    }

} // namespace

// settings_ is declared before name_, so name_ copies from the member already filled and not from
// the moved-out parameter. The grace time is cut to whole milliseconds: 2.5 s gives 2500.
ModuleLink::ModuleLink(ModuleSettings settings, double graceSeconds, bool alwaysOn)
    : settings_(std::move(settings))
    , grace_(static_cast<long long>(graceSeconds * 1000))
    , alwaysOn_(alwaysOn)
    , name_(settings_.name)
{
}

ModuleLink::~ModuleLink()
{
    stop();
}

// The poll thread calls the observer with mutex_ held. Once this returns, no call to the previous
// observer is still running; an observer that calls name() or submit() from inside a callback
// would block on the same mutex.
void ModuleLink::setObserver(LinkObserver *observer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = observer;
}

void ModuleLink::setMediaSink(MediaSink *sink)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = sink;
}

void ModuleLink::setNamedCallback(NamedCallback callback)
{
    std::lock_guard<std::mutex> lock(mutex_);
    named_ = std::move(callback);
}

std::string ModuleLink::name() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return name_;
}

void ModuleLink::start()
{
    pollThread_ = std::thread([this] { pollLoop(); });
    requestThread_ = std::thread([this] { requestLoop(); });
}

// May be called again, as the destructor does after an explicit stop, since joinable() skips a
// joined thread. stopping_ is never reset, so threads started afterwards would end at once.
void ModuleLink::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (requestThread_.joinable())
        requestThread_.join();
    if (pollThread_.joinable())
        pollThread_.join();
}

void ModuleLink::setViewers(bool present)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the change from present to absent starts the grace time; repeated calls with false do
    // not extend it.
    if (viewers_ && !present)
        graceEnd_ = Clock::now() + grace_;
    viewers_ = present;
}

// Also returns false once the link is stopping. Jobs still waiting at that point are never run.
bool ModuleLink::submit(std::function<void(DeviceHandle)> job)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_ || jobs_.size() >= kMaxJobs)
            return false;
        jobs_.push_back(std::move(job));
    }
    // Both threads wait on wake_, so waking just one could pick the poll thread in its retry pause
    // and leave the job waiting.
    wake_.notify_all();
    return true;
}

// True means the request was queued, not that a picture will come: with the module away the job
// does nothing.
bool ModuleLink::requestSnapshot()
{
    return submit([this](DeviceHandle h) {
        if (!h)
            return;
        // Set before the call, because the poll thread may receive the picture before
        // ZOQ_HOX_Video_SnapShot returns here.
        snapshotWanted_ = true;
        const int rc = ZOQ_HOX_Video_SnapShot(h);
        if (rc != ZOQ_OK) {
            snapshotWanted_ = false;
            log("snapshot refused: " + statusText(rc));
        }
    });
}

// Takes mutex_ through name(), so it must not be called with that mutex held.
void ModuleLink::log(const std::string &text) const
{
    std::string n = name();
    logLine((n.empty() ? settings_.address : n) + ": " + text);
}

// True when stopping, false when the pause ran out. A wake-up caused by submit does not cut the
// pause short.
bool ModuleLink::waitStop(std::chrono::milliseconds ms)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return wake_.wait_for(lock, ms, [this] { return stopping_; });
}

void ModuleLink::requestLoop()
{
    for (;;) {
        std::function<void(DeviceHandle)> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Run with mutex_ free, so that a job may call log() and a slow one does not block other
        // callers.
        job(handle_.load());
    }
}

void ModuleLink::pollLoop()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_)
                break;
        }
        const DeviceHandle h = handle_.load();
        if (!h) {
            if (!connectOnce() && waitStop(kRetry))
                break;
            continue;
        }
        // Checked on each pass, since the grace time runs out by the clock alone, with no event to
        // announce it.
        reconcileStreaming();
        int type = -1;
        const int rc = ZOQ_HOX_Poll(h, &type, 0, kPollMs);
        if (rc == ZOQ_ERR_REMOTE_DISCONNECT)
            dropLink(rc);
        else if (rc == ZOQ_OK)
            handleEvent(h, type);
    }
    if (const DeviceHandle h = handle_.exchange(0)) {
        if (streaming_)
            ZOQ_HOX_Video_End(h);
        ZOQ_HOX_Disconnect(h);
    }
}

// Opens the connection and reads the module's state through the local h. handle_ is set only near
// the end, so until then jobs get 0 and online() is false. lastFailure_ keeps a repeated identical
// failure out of the log.
bool ModuleLink::connectOnce()
{
    DeviceHandle h = 0;
    const int rc = ZOQ_HOX_ConnectDevice(&h, settings_.address.c_str());
    if (rc != ZOQ_OK) {
        const std::string failure = "offline: cannot connect to " + settings_.address + ": " + statusText(rc);
        if (failure != lastFailure_)
            log(failure + "; trying again every 2 s");
        lastFailure_ = failure;
        return false;
    }
    ModuleState s;
    unsigned char mac[ZOQ_MAC_LEN] = {};
    if (ZOQ_HOX_GetMac(h, mac) == ZOQ_OK) {
        char text[2 * ZOQ_MAC_LEN + 1];
        // Each pass writes two digits and a terminator that the next pass overwrites: bytes 0x0a
        // and 0x1b give "0a1b".
        for (int i = 0; i < ZOQ_MAC_LEN; ++i)
            std::snprintf(text + 2 * i, 3, "%02x", mac[i]);
        s.id = text;
    }
    const int prc = ZOQ_HOX_Video_GetParam(h, &s.video);
    if (prc != ZOQ_OK || s.id.empty()) {
        ZOQ_HOX_Disconnect(h);
        const std::string failure = "offline: " + settings_.address + " does not answer: " + statusText(prc);
        if (failure != lastFailure_)
            log(failure + "; trying again every 2 s");
        lastFailure_ = failure;
        return false;
    }
    NamedCallback named;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (name_.empty()) {
            name_ = s.id;
            named = named_;
        }
    }
    // Called from a copy with mutex_ free, because the callback may call setObserver, which locks
    // it. It must come before linkUp below, or the new observer would miss that call.
    if (named)
        named(*this);
    state_ = s;
    // With report false the values are only stored; linkUp delivers them together.
    readGpio(h, false);
    readControls(h, false);
    const int src = ZOQ_HOX_Serial_Begin(h);
    if (src != ZOQ_OK)
        log("serial passthrough refused: " + statusText(src));
    streaming_ = false;
    lastFailure_.clear();
    handle_ = h;
    log("online at " + settings_.address + ", id " + s.id + ", " + paramsText(s.video));
    std::lock_guard<std::mutex> lock(mutex_);
    if (sink_)
        sink_->videoParams(state_.video);
    if (observer_)
        observer_->linkUp(state_);
    return true;
}

void ModuleLink::dropLink(int status)
{
    const DeviceHandle h = handle_.exchange(0);
    ZOQ_HOX_Disconnect(h);
    // The next connection starts without a stream, so reconcileStreaming has to begin it again.
    streaming_ = false;
    lastFailure_.clear();
    log("offline: " + statusText(status) + "; trying again every 2 s");
    std::lock_guard<std::mutex> lock(mutex_);
    if (sink_)
        sink_->linkDown();
    if (observer_)
        observer_->linkDown();
}

void ModuleLink::reconcileStreaming()
{
    bool want;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // If the last viewer leaves at 10 s with a grace time of 5 s, video stays wanted until 15
        // s. Without settings_.video nothing starts, sound included.
        want = settings_.video && (alwaysOn_ || viewers_ || Clock::now() < graceEnd_);
    }
    if (want == streaming_)
        return;
    const DeviceHandle h = handle_.load();
    if (want) {
        const int rc = ZOQ_HOX_Video_Begin(h);
        // streaming_ stays false, so the next pass tries again. Refused sound, in contrast, leaves
        // the video running.
        if (rc != ZOQ_OK) {
            log("video refused: " + statusText(rc));
            return;
        }
        if (settings_.audio && ZOQ_HOX_Audio_Begin(h) != ZOQ_OK)
            log("sound refused");
        log("video started");
    } else {
        ZOQ_HOX_Video_End(h);
        if (settings_.audio)
            ZOQ_HOX_Audio_End(h);
        log("video stopped");
    }
    streaming_ = want;
}

void ModuleLink::handleEvent(DeviceHandle h, int type)
{
    // Starts unlocked so that library requests run without mutex_, and readGpio, readControls and
    // takePicture can lock it themselves; the other cases lock only to reach the sink or observer.
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    switch (type) {
    case POLL_VIDEO_FRAME: {
        ZOQ_VIDEO_FRAME_S *f = nullptr;
        if (ZOQ_HOX_Video_RequestVideoData(h, &f) != ZOQ_OK || !f)
            return;
        lock.lock();
        if (sink_)
            sink_->videoFrame(h, f);
        else
            ZOQ_HOX_Video_ReleaseVideoData(h, f);
        return;
    }
    case POLL_AUDIO: {
        AudioPacket *p = nullptr;
        if (ZOQ_HOX_Audio_RequestData(h, &p) != ZOQ_OK || !p)
            return;
        lock.lock();
        if (sink_ && settings_.audio)
            sink_->audioBlock(h, p);
        else
            ZOQ_HOX_Audio_ReleaseData(h, p);
        return;
    }
    case POLL_PICTURE:
        takePicture(h);
        return;
    case POLL_SERIAL_DATA: {
        unsigned char *bytes = nullptr;
        int count = 0;
        if (ZOQ_HOX_Serial_RequestData(h, &bytes, &count) != ZOQ_OK || !bytes)
            return;
        // Copied so that the library's bytes can go back before the observer runs; a negative
        // count becomes an empty chunk, which is not reported.
        const std::string chunk(reinterpret_cast<const char *>(bytes), count > 0 ? static_cast<size_t>(count) : 0);
        ZOQ_HOX_Serial_ReleaseData(h, bytes);
        lock.lock();
        if (observer_ && !chunk.empty())
            observer_->serialReceived(chunk);
        return;
    }
    case POLL_GPIO_CHANGED:
        readGpio(h, true);
        return;
    case POLL_VCTRL_CHANGED:
        readControls(h, true);
        return;
    case POLL_PARAM_CHANGED: {
        VideoParamInfo p {};
        if (ZOQ_HOX_Video_GetParam(h, &p) != ZOQ_OK)
            return;
        if (std::memcmp(&p, &state_.video, sizeof p) == 0)
            return;
        state_.video = p;
        log("video now " + paramsText(p));
        lock.lock();
        if (sink_)
            sink_->videoParams(p);
        return;
    }
    default:
        return;
    }
}

// Any nonzero level counts as 1, so 1 followed by 2 is no change. A line that cannot be read keeps
// its last known level.
void ModuleLink::readGpio(DeviceHandle h, bool report)
{
    for (int line = 0; line < ZOQ_GPIO_LINES; ++line) {
        int level = 0;
        if (ZOQ_HOX_Gpio_GetStatus(h, line, &level) != ZOQ_OK)
            continue;
        level = level != 0 ? 1 : 0;
        int &known = state_.gpio[static_cast<size_t>(line)];
        if (known == level && report)
            continue;
        known = level;
        if (!report)
            continue;
        std::lock_guard<std::mutex> lock(mutex_);
        if (observer_)
            observer_->gpioChanged(line, level);
    }
}

// Rereads the controls and, with report, tells the observer of those that are new or differ in any
// byte of info. One that fails to read drops out of state_.controls, so it counts as new when it
// can be read again.
void ModuleLink::readControls(DeviceHandle h, bool report)
{
    std::vector<ControlState> now;
    for (int i = 0; i < ZOQ_VCTRL_COUNT; ++i) {
        ControlState c;
        c.index = i;
        if (ZOQ_HOX_Video_GetVideoCtrl(h, i, &c.info) == ZOQ_OK && c.info.supported == 1)
            now.push_back(c);
    }
    if (report) {
        for (const ControlState &c : now) {
            bool same = false;
            for (const ControlState &old : state_.controls)
                same = same || (old.index == c.index && std::memcmp(&old.info, &c.info, sizeof c.info) == 0);
            if (same)
                continue;
            std::lock_guard<std::mutex> lock(mutex_);
            if (observer_)
                observer_->controlChanged(c);
        }
    }
    state_.controls = now;
}

void ModuleLink::takePicture(DeviceHandle h)
{
    ZOQ_VIDEO_FRAME_S *f = nullptr;
    if (ZOQ_HOX_Video_RequestPicData(h, &f) != ZOQ_OK || !f)
        return;
    std::string jpeg;
    // The flag is used up by one picture; an unasked one is released without conversion.
    // Converting comes before the release because it reads the frame.
    if (snapshotWanted_.exchange(false))
        jpeg = pictureAsJpeg(*f);
    ZOQ_HOX_Video_ReleaseVideoData(h, f);
    if (jpeg.empty())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (observer_)
        observer_->snapshotTaken(jpeg);
}

} // namespace gw
