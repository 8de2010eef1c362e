// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "fake_zoqhox.h"

#include "zoqhox_extra.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace fakezoq {

// Plays the device library in tests by implementing its C functions on one shared FakeDevice. A
// test scripts statuses, records and device state, runs the code under test, then reads back the
// call log and the loan counters. A typical C function takes the mutex, logs itself through
// enter() and touches the state only if the scripted status is 0. Frames, pictures, audio and
// serial data are lent as heap copies, which have to come back through the matching release call.
// reset() puts everything back to its defaults.
FakeDevice &FakeDevice::instance()
{
    static FakeDevice device;
    return device;
}

// Records still on loan are freed here, so pointers the tested code has kept are dangling
// afterwards. Queued entries are dropped and the loan counters start again at 0.
void FakeDevice::reset()
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const void *p : onLoan)
        std::free(const_cast<void *>(p));
    onLoan.clear();
    defaults.clear();
    oneShots.clear();
    log.clear();
    pollQueue.clear();
    frames.clear();
    pictures.clear();
    audio.clear();
    serial.clear();
    // The handle that a successful connect answers unless a test sets another.
    connectHandle = 0x1234;
    networkPolicy = 0;
    ability = {};
    param = {};
    std::memset(vctrl, 0, sizeof vctrl);
    std::memset(mac, 0, sizeof mac);
    company.clear();
    clock = {};
    peerDepth = localDepth = 0;
    std::memset(gpio, 0, sizeof gpio);
    i2cReadData.clear();
    // -1 leaves the count in the caller's transfer alone; values from 0 to 255 replace it.
    i2cReadCount = -1;
    serialParam = {};
    scanList.clear();
    // -1 reports the length of scanList; 0 or more is reported in its place.
    scanCount = -1;
    // When false, the setters that check it still answer their status but leave the state alone,
    // like a device that accepts a value without taking it on.
    applyWrites = true;
    // Upper limit in milliseconds for an idle poll(), whatever timeout the caller passes.
    idlePollMs = 5;
    pollBusyMs = 0;
    onCall = nullptr;
    lentSum = releasedSum = badSum = 0;
}

// Sets the status for calls of `fn` that find no one-shot waiting. The name is the one passed to
// enter(), without the library's prefix: "Video_Begin" for ZOQ_HOX_Video_Begin.
void FakeDevice::setStatus(const std::string &fn, int status)
{
    std::lock_guard<std::mutex> lock(mutex);
    defaults[fn] = status;
}

// One-shots are used up in the order pushed, one per call, before the default applies: pushing -1
// and 0 over a default of -2 gives -1, 0, -2, -2.
void FakeDevice::pushStatus(const std::string &fn, int status)
{
    std::lock_guard<std::mutex> lock(mutex);
    oneShots[fn].push_back(status);
}

// Puts the header and the payload directly behind it into one block, so that one pointer and one
// release cover both. An empty payload leaves just the header, with length 0.
static std::vector<uint8_t> frameRecord(int channel, int format, ResolutionCode resolution, uint32_t fps,
    uint32_t byteRate, uint32_t timestamp, const std::vector<uint8_t> &payload)
{
    ZOQ_VIDEO_FRAME_S header {};
    header.channel = channel;
    header.format = format;
    header.resolution = resolution;
    header.fps = fps;
    header.byteRate = byteRate;
    header.timestamp = timestamp;
    header.length = static_cast<uint32_t>(payload.size());
    std::vector<uint8_t> record(sizeof header + payload.size());
    std::memcpy(record.data(), &header, sizeof header);
    if (!payload.empty())
        std::memcpy(record.data() + sizeof header, payload.data(), payload.size());
    return record;
}

void FakeDevice::queueFrame(int channel, int format, ResolutionCode resolution, uint32_t fps, uint32_t byteRate,
    uint32_t timestamp, const std::vector<uint8_t> &payload)
{
    std::lock_guard<std::mutex> lock(mutex);
    frames.push_back(frameRecord(channel, format, resolution, fps, byteRate, timestamp, payload));
}

// Pictures use the same record layout as frames, with fps and byteRate 0, but wait in their own
// queue, so a picture request never takes a video frame.
void FakeDevice::queuePicture(
    int channel, int format, ResolutionCode resolution, uint32_t timestamp, const std::vector<uint8_t> &payload)
{
    std::lock_guard<std::mutex> lock(mutex);
    pictures.push_back(frameRecord(channel, format, resolution, 0, 0, timestamp, payload));
}

// The record is built before the lock is taken, as this needs only local data. Header fields other
// than length stay zero.
void FakeDevice::queueAudio(const std::vector<uint8_t> &pcm)
{
    AudioPacket header {};
    header.length = static_cast<uint32_t>(pcm.size());
    std::vector<uint8_t> record(sizeof header + pcm.size());
    std::memcpy(record.data(), &header, sizeof header);
    if (!pcm.empty())
        std::memcpy(record.data() + sizeof header, pcm.data(), pcm.size());
    std::lock_guard<std::mutex> lock(mutex);
    audio.push_back(std::move(record));
}

// Serial records carry no header: they are the bytes alone, and the request call reports their
// count separately.
void FakeDevice::queueSerial(const std::vector<uint8_t> &bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    serial.push_back(bytes);
}

void FakeDevice::queuePoll(int status, int type)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        pollQueue.push_back({ status, type });
    }
    // Notified after the inner scope has released the mutex, so that a woken poll() can take it at
    // once.
    pollWake.notify_all();
}

// Returns a copy, so a test can go through it while other threads keep logging.
std::vector<Call> FakeDevice::calls() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return log;
}

std::vector<Call> FakeDevice::callsOf(const std::string &fn) const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Call> out;
    std::copy_if(log.begin(), log.end(), std::back_inserter(out), [&](const Call &c) { return c.fn == fn; });
    return out;
}

int FakeDevice::callCount(const std::string &fn) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const Call &c) { return c.fn == fn; }));
}

// Polls are left out because their number depends on timing, which would upset a comparison of the
// order of the other calls. callCount("Poll") still counts them.
std::vector<std::string> FakeDevice::callNames() const
{
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> out;
    for (const Call &c : log)
        if (c.fn != "Poll")
            out.push_back(c.fn);
    return out;
}

void FakeDevice::clearCalls()
{
    std::lock_guard<std::mutex> lock(mutex);
    log.clear();
}

// Records lent and not yet given back. When all have been returned this is 0 and lentTotal()
// equals releasedTotal().
int FakeDevice::lentCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(onLoan.size());
}

int FakeDevice::lentTotal() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return lentSum;
}

int FakeDevice::releasedTotal() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return releasedSum;
}

// Counts releases of pointers that were not on loan, such as a second release of the same record.
int FakeDevice::badReleases() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return badSum;
}

// Caller holds the mutex.
int FakeDevice::enter(Call call)
{
    // The next one-shot decides the status, otherwise the function's default, otherwise 0. Acting
    // on it is left to the caller.
    int status = 0;
    auto shot = oneShots.find(call.fn);
    if (shot != oneShots.end() && !shot->second.empty()) {
        status = shot->second.front();
        shot->second.pop_front();
    } else {
        auto def = defaults.find(call.fn);
        if (def != defaults.end())
            status = def->second;
    }
    // The hook runs with the mutex held and before the call is logged. It must not use FakeDevice
    // methods that lock, as they would deadlock.
    if (onCall)
        onCall(call);
    // Logged whatever the status, so refused calls show up too.
    log.push_back(std::move(call));
    return status;
}

// Caller holds the mutex.
void *FakeDevice::lend(std::deque<std::vector<uint8_t>> &queue)
{
    if (queue.empty())
        return nullptr;
    std::vector<uint8_t> record = std::move(queue.front());
    queue.pop_front();
    // At least one byte, because malloc(0) may return null, and an empty record would then look
    // like an empty queue.
    void *copy = std::malloc(std::max<size_t>(record.size(), 1));
    if (!record.empty())
        std::memcpy(copy, record.data(), record.size());
    // The address identifies the loan: giveBack() accepts only the exact pointer handed out here.
    onLoan.insert(copy);
    ++lentSum;
    return copy;
}

// Caller holds the mutex.
int FakeDevice::giveBack(const void *record)
{
    // A pointer not on loan is counted and refused but not freed, so a double release shows up in
    // badReleases() instead of corrupting the heap.
    auto it = onLoan.find(record);
    if (it == onLoan.end()) {
        ++badSum;
        return ZOQ_ERR_FAILED;
    }
    std::free(const_cast<void *>(*it));
    onLoan.erase(it);
    ++releasedSum;
    return ZOQ_OK;
}

int FakeDevice::poll(int timeoutMs, int *type)
{
    std::unique_lock<std::mutex> lock(mutex);
    auto start = std::chrono::steady_clock::now();
    if (pollQueue.empty()) {
        // An empty queue waits for the shorter of the two times: with idlePollMs 5, a timeout of
        // 1000 waits 5 ms, one of 2 waits 2 ms, and 0 or less does not wait. An event queued
        // meanwhile ends the wait early.
        int wait = std::min(idlePollMs, std::max(timeoutMs, 0));
        pollWake.wait_for(lock, std::chrono::milliseconds(wait), [&] { return !pollQueue.empty(); });
    }
    int busy = pollBusyMs;
    if (busy > 0) {
        // The mutex is released for the sleep so that other calls can go on. The time counts from
        // the start of the poll: 5 ms of waiting with pollBusyMs 20 take about 20 ms in all, not
        // 25.
        lock.unlock();
        std::this_thread::sleep_until(start + std::chrono::milliseconds(busy));
        lock.lock();
    }
    // Tested again, since the wait may have run out, or another thread may have emptied the queue
    // while the mutex was free.
    if (pollQueue.empty())
        return ZOQ_ERR_FAILED;
    PollEvent event = pollQueue.front();
    pollQueue.pop_front();
    // The type is written only with status 0, so the caller's value survives a scripted failure.
    if (event.status == 0)
        *type = event.type;
    return event.status;
}

} // namespace fakezoq

using fakezoq::Call;
using fakezoq::FakeDevice;

namespace {

FakeDevice &dev()
{
    return FakeDevice::instance();
}

// Fills in the name and the integer arguments. text and blob start empty, for the functions that
// add them.
Call call(const char *fn, std::vector<long long> args = {})
{
    return Call { fn, std::move(args), {}, {} };
}

// Copies a record's bytes for the log, so that later changes by the caller do not show there. A
// null pointer gives an empty blob.
template <typename T> std::vector<uint8_t> bytesOf(const T *record)
{
    const auto *p = reinterpret_cast<const uint8_t *>(record);
    return record ? std::vector<uint8_t>(p, p + sizeof(T)) : std::vector<uint8_t> {};
}

// Status-only operations with the handle and up to one integer argument.
int simple(const char *fn, DeviceHandle h)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    return dev().enter(call(fn, { h }));
}

int simple(const char *fn, DeviceHandle h, long long value)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    return dev().enter(call(fn, { h, value }));
}

} // namespace

extern "C" {

int ZOQ_HOX_ConnectDevice(DeviceHandle *handle, const char *ip)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    // Logs the handle value the caller passed in, before a successful connect overwrites it. A
    // failed one leaves it unchanged.
    Call c = call("ConnectDevice", { *handle });
    c.text = ip ? ip : "";
    int status = dev().enter(std::move(c));
    if (status == 0)
        *handle = dev().connectHandle;
    return status;
}

// Only logged: the timeout does not change how the fake behaves.
int ZOQHOX_SetRequestTimeout(DeviceHandle h, int milliseconds)
{
    return simple("SetRequestTimeout", h, milliseconds);
}

int ZOQ_HOX_Disconnect(DeviceHandle h)
{
    return simple("Disconnect", h);
}

int ZOQ_HOX_Poll(DeviceHandle h, int *type, int reserved, int timeoutMs)
{
    {
        std::lock_guard<std::mutex> lock(dev().mutex);
        // Logged in a scope of its own because poll() locks the same mutex, which is not
        // recursive. The status from enter() is dropped: results come from queuePoll().
        dev().enter(call("Poll", { h, reserved, timeoutMs }));
    }
    return dev().poll(timeoutMs, type);
}

// This call has no device handle, so the log holds 0 in its place.
int ZOQ_HOX_ScanDevice_Init(int mode)
{
    return simple("ScanDevice_Init", 0, mode);
}

int ZOQ_HOX_Scan_GetDeviceInfo(ScanDeviceInfo *list, int *count)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call("Scan_GetDeviceInfo"));
    if (status != 0)
        return status;
    // The copy is bounded by the real list and by ZOQ_SCAN_MAX_DEVICES, while the reported count
    // can be scripted apart from it: two entries with scanCount 5 copy two and report 5.
    size_t n = std::min<size_t>(dev().scanList.size(), ZOQ_SCAN_MAX_DEVICES);
    if (n)
        std::memcpy(list, dev().scanList.data(), n * sizeof(ScanDeviceInfo));
    *count = dev().scanCount >= 0 ? dev().scanCount : static_cast<int>(dev().scanList.size());
    return 0;
}
}

extern "C" {

int ZOQ_HOX_GetMac(DeviceHandle h, unsigned char *mac)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call("GetMac", { h }));
    if (status == 0)
        std::memcpy(mac, dev().mac, ZOQ_MAC_LEN);
    return status;
}

int ZOQ_HOX_GetEncrypt(DeviceHandle h, char *text)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call("GetEncrypt", { h }));
    if (status == 0) {
        // The scripted text is copied raw (up to the buffer), so tests can leave out the terminator.
        size_t n = std::min<size_t>(dev().company.size(), ZOQ_COMPANY_INFO_LEN);
        // A terminator follows only if the text is shorter than ZOQ_COMPANY_INFO_LEN; one that
        // fills the buffer arrives without it.
        std::memcpy(text, dev().company.data(), n);
        if (n < ZOQ_COMPANY_INFO_LEN)
            text[n] = '\0';
    }
    return status;
}

int ZOQ_HOX_GetSystemTime(DeviceHandle h, DeviceTime *time)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call("GetSystemTime", { h }));
    if (status == 0)
        *time = dev().clock;
    return status;
}

int ZOQ_HOX_SetSystemTime(DeviceHandle h, DeviceTime *time)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    Call c = call("SetSystemTime", { h });
    // Captured before enter(), so the log shows the requested time even when the scripted status
    // refuses it.
    c.blob = bytesOf(time);
    int status = dev().enter(std::move(c));
    if (status == 0 && dev().applyWrites)
        dev().clock = *time;
    return status;
}

int ZOQ_HOX_SetTransMode(DeviceHandle h, int index)
{
    return simple("SetTransMode", h, index);
}

int ZOQ_HOX_Video_Begin(DeviceHandle h)
{
    return simple("Video_Begin", h);
}
int ZOQ_HOX_Video_End(DeviceHandle h)
{
    return simple("Video_End", h);
}

// Logs first, then stores the value where ZOQ_HOX_Video_GetParam() reads it, but only with status
// 0 and applyWrites on. A test can thus script a refusal, or a setting that is accepted and has no
// effect.
int ZOQ_HOX_Video_SetFormat(DeviceHandle h, int format)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call("Video_SetFormat", { h, format }));
    if (status == 0 && dev().applyWrites)
        dev().param.format = format;
    return status;
}

int ZOQ_HOX_Video_SetResolu(DeviceHandle h, ResolutionCode resolution)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call("Video_SetResolu", { h, resolution }));
    if (status == 0 && dev().applyWrites)
        dev().param.resolution = resolution;
    return status;
}

int ZOQ_HOX_Video_SetFPS(DeviceHandle h, int fps)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call("Video_SetFPS", { h, fps }));
    if (status == 0 && dev().applyWrites)
        dev().param.fps = static_cast<uint32_t>(fps);
    return status;
}

int ZOQ_HOX_Video_GetParam(DeviceHandle h, VideoParamInfo *param)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call("Video_GetParam", { h }));
    if (status == 0)
        *param = dev().param;
    return status;
}

int ZOQ_HOX_Video_GetAbility(DeviceHandle h, VideoAbilityInfo *ability)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call("Video_GetAbility", { h }));
    if (status == 0)
        *ability = dev().ability;
    return status;
}

// Serves video frames and pictures alike. Callers bind the queue reference before the lock is
// held, but its contents are touched only under it.
static int requestFrame(
    const char *fn, DeviceHandle h, std::deque<std::vector<uint8_t>> &queue, ZOQ_VIDEO_FRAME_S **frame)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call(fn, { h }));
    // A scripted failure returns before lend(), so the record stays queued for the next request.
    if (status != 0)
        return status;
    void *record = dev().lend(queue);
    if (!record)
        return ZOQ_ERR_FAILED;
    *frame = static_cast<ZOQ_VIDEO_FRAME_S *>(record);
    return 0;
}

int ZOQ_HOX_Video_RequestVideoData(DeviceHandle h, ZOQ_VIDEO_FRAME_S **frame)
{
    return requestFrame("Video_RequestVideoData", h, dev().frames, frame);
}

int ZOQ_HOX_Video_RequestPicData(DeviceHandle h, ZOQ_VIDEO_FRAME_S **frame)
{
    return requestFrame("Video_RequestPicData", h, dev().pictures, frame);
}

int ZOQ_HOX_Video_ReleaseVideoData(DeviceHandle h, ZOQ_VIDEO_FRAME_S *frame)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    Call c = call("Video_ReleaseVideoData", { h, static_cast<long long>(reinterpret_cast<intptr_t>(frame)) });
    int status = dev().enter(std::move(c));
    // The loan ends even when a failure is scripted, which keeps the counters right. The scripted
    // status then takes precedence over the result of giveBack().
    int back = dev().giveBack(frame);
    return status != 0 ? status : back;
}

int ZOQ_HOX_Video_SnapShot(DeviceHandle h)
{
    return simple("Video_SnapShot", h);
}
int ZOQ_HOX_Video_SnapShotResolu(DeviceHandle h, ResolutionCode r)
{
    return simple("Video_SnapShotResolu", h, r);
}

int ZOQ_HOX_Video_GetVideoCtrl(DeviceHandle h, int index, VideoCtrlInfo *ctrl)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call("Video_GetVideoCtrl", { h, index }));
    if (status == 0) {
        // Checked after logging and only with status 0, so a bad index still appears in the log
        // and a scripted failure comes first.
        if (index < 0 || index >= ZOQ_VCTRL_COUNT)
            return ZOQ_ERR_FAILED;
        *ctrl = dev().vctrl[index];
    }
    return status;
}

int ZOQ_HOX_Video_SetVideoCtrl(DeviceHandle h, int index, VideoCtrlInfo *ctrl)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    Call c = call("Video_SetVideoCtrl", { h, index });
    c.blob = bytesOf(ctrl);
    int status = dev().enter(std::move(c));
    // Only value and autoOn are taken over; the entry's other fields keep what the test set. An
    // index out of range stores nothing, and the status is answered as it is.
    if (status == 0 && dev().applyWrites && index >= 0 && index < ZOQ_VCTRL_COUNT) {
        dev().vctrl[index].value = ctrl->value;
        dev().vctrl[index].autoOn = ctrl->autoOn;
    }
    return status;
}

int ZOQ_HOX_Video_ResetVCtrl(DeviceHandle h)
{
    return simple("Video_ResetVCtrl", h);
}

// `field` is a pointer to member, so one function reads either the peer's or the local depth from
// the shared device.
static int getDepth(const char *fn, DeviceHandle h, unsigned int FakeDevice::*field, unsigned int *out)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call(fn, { h }));
    if (status == 0)
        *out = dev().*field;
    return status;
}

static int setDepth(const char *fn, DeviceHandle h, unsigned int FakeDevice::*field, int value)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call(fn, { h, value }));
    if (status == 0 && dev().applyWrites)
        dev().*field = static_cast<unsigned int>(value);
    return status;
}

int ZOQ_HOX_Video_GetPeerMaxFrameNum(DeviceHandle h, unsigned int *n)
{
    return getDepth("Video_GetPeerMaxFrameNum", h, &FakeDevice::peerDepth, n);
}
int ZOQ_HOX_Video_SetPeerMaxFrameNum(DeviceHandle h, int n)
{
    return setDepth("Video_SetPeerMaxFrameNum", h, &FakeDevice::peerDepth, n);
}
int ZOQ_HOX_Video_GetLocalMaxFrameNum(DeviceHandle h, unsigned int *n)
{
    return getDepth("Video_GetLocalMaxFrameNum", h, &FakeDevice::localDepth, n);
}
int ZOQ_HOX_Video_SetLocalMaxFrameNum(DeviceHandle h, int n)
{
    return setDepth("Video_SetLocalMaxFrameNum", h, &FakeDevice::localDepth, n);
}

int ZOQ_HOX_Audio_Begin(DeviceHandle h)
{
    return simple("Audio_Begin", h);
}
int ZOQ_HOX_Audio_End(DeviceHandle h)
{
    return simple("Audio_End", h);
}

// Follows the same path as requestFrame(), on the audio queue: a scripted failure keeps the packet
// queued, and an empty queue answers ZOQ_ERR_FAILED.
int ZOQ_HOX_Audio_RequestData(DeviceHandle h, AudioPacket **packet)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call("Audio_RequestData", { h }));
    if (status != 0)
        return status;
    void *record = dev().lend(dev().audio);
    if (!record)
        return ZOQ_ERR_FAILED;
    *packet = static_cast<AudioPacket *>(record);
    return 0;
}

int ZOQ_HOX_Audio_ReleaseData(DeviceHandle h, AudioPacket *packet)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call("Audio_ReleaseData", { h }));
    int back = dev().giveBack(packet);
    return status != 0 ? status : back;
}

int ZOQ_HOX_Serial_Begin(DeviceHandle h)
{
    return simple("Serial_Begin", h);
}
int ZOQ_HOX_Serial_End(DeviceHandle h)
{
    return simple("Serial_End", h);
}

int ZOQ_HOX_Serial_GetParam(DeviceHandle h, SerialParamInfo *param)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call("Serial_GetParam", { h }));
    if (status == 0)
        *param = dev().serialParam;
    return status;
}

// This setter and the four after it are only logged; ZOQ_HOX_Serial_GetParam() goes on answering
// the scripted serialParam.
int ZOQ_HOX_Serial_SetSpeed(DeviceHandle h, int v)
{
    return simple("Serial_SetSpeed", h, v);
}
int ZOQ_HOX_Serial_SetDataBit(DeviceHandle h, int v)
{
    return simple("Serial_SetDataBit", h, v);
}
int ZOQ_HOX_Serial_SetStopBit(DeviceHandle h, int v)
{
    return simple("Serial_SetStopBit", h, v);
}
int ZOQ_HOX_Serial_SetTimeout(DeviceHandle h, int v)
{
    return simple("Serial_SetTimeout", h, v);
}
int ZOQ_HOX_Serial_SetParity(DeviceHandle h, int v)
{
    return simple("Serial_SetParity", h, v);
}

int ZOQ_HOX_Serial_SendData(DeviceHandle h, const unsigned char *bytes, int count)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    Call c = call("Serial_SendData", { h, count });
    // A null pointer or a count of 0 or less leaves the blob empty, while the count is logged as
    // passed.
    if (bytes && count > 0)
        c.blob.assign(bytes, bytes + count);
    return dev().enter(std::move(c));
}

int ZOQ_HOX_Serial_RequestData(DeviceHandle h, unsigned char **bytes, int *count)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call("Serial_RequestData", { h }));
    if (status != 0 || dev().serial.empty())
        return status != 0 ? status : ZOQ_ERR_FAILED;
    // Read before lend(), which takes the record off the queue. An empty record gives a count of 0
    // and a pointer that still has to be released.
    int n = static_cast<int>(dev().serial.front().size());
    *bytes = static_cast<unsigned char *>(dev().lend(dev().serial));
    *count = n;
    return 0;
}

int ZOQ_HOX_Serial_ReleaseData(DeviceHandle h, unsigned char *bytes)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call("Serial_ReleaseData", { h }));
    int back = dev().giveBack(bytes);
    return status != 0 ? status : back;
}

int ZOQ_HOX_Gpio_GetStatus(DeviceHandle h, int line, int *level)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call("Gpio_GetStatus", { h, line }));
    if (status == 0) {
        if (line < 0 || line >= ZOQ_GPIO_LINES)
            return ZOQ_ERR_FAILED;
        *level = dev().gpio[line];
    }
    return status;
}

int ZOQ_HOX_Gpio_SetStatus(DeviceHandle h, int line, int level)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call("Gpio_SetStatus", { h, line, level }));
    // A line out of range is ignored here, whereas ZOQ_HOX_Gpio_GetStatus() answers ZOQ_ERR_FAILED
    // for it.
    if (status == 0 && dev().applyWrites && line >= 0 && line < ZOQ_GPIO_LINES)
        dev().gpio[line] = level;
    return status;
}

int ZOQ_HOX_I2C_GetValue(DeviceHandle h, I2CTransfer *transfer)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    Call c = call("I2C_GetValue", { h });
    // Captured before the read changes the transfer, so the log shows what was asked for.
    c.blob = bytesOf(transfer);
    int status = dev().enter(std::move(c));
    if (status == 0) {
        // The smallest of the three limits wins: 4 scripted bytes and a requested count of 2 copy
        // 2.
        size_t n = std::min<size_t>({ dev().i2cReadData.size(), transfer->count, ZOQ_I2C_MAX_DATA });
        if (n > 0)
            std::memcpy(transfer->data, dev().i2cReadData.data(), n);
        // The answered count is independent of the bytes copied, so a test can script a device
        // that reports fewer or more than it delivered.
        if (dev().i2cReadCount >= 0 && dev().i2cReadCount <= 255)
            transfer->count = static_cast<uint8_t>(dev().i2cReadCount);
    }
    return status;
}

int ZOQ_HOX_I2C_SetValue(DeviceHandle h, I2CTransfer *transfer)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    Call c = call("I2C_SetValue", { h });
    c.blob = bytesOf(transfer);
    return dev().enter(std::move(c));
}

// Logs the path and makes no file, so tests check the name through the call's text.
int ZOQ_HOX_Mjpeg2Avi_Begin(DeviceHandle h, const char *path)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    Call c = call("Mjpeg2Avi_Begin", { h });
    c.text = path ? path : "";
    return dev().enter(std::move(c));
}

int ZOQ_HOX_Mjpeg2Avi_SetParam(DeviceHandle h, int width, int height, int fps)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    return dev().enter(call("Mjpeg2Avi_SetParam", { h, width, height, fps }));
}

int ZOQ_HOX_Mjpeg2Avi_PutData(DeviceHandle h, const unsigned char *jpeg, unsigned int length)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    Call c = call("Mjpeg2Avi_PutData", { h, static_cast<long long>(length) });
    // The JPEG is copied, as the caller may release its frame once the call has returned.
    if (jpeg && length)
        c.blob.assign(jpeg, jpeg + length);
    return dev().enter(std::move(c));
}

int ZOQ_HOX_Mjpeg2Avi_End(DeviceHandle h)
{
    return simple("Mjpeg2Avi_End", h);
}

// The scripted status is the errno value answered (0 by default).
int ZOQHOX_Mjpeg2Avi_LastError(DeviceHandle h)
{
    // With the default of 0, aviError() in the sinks turns a failed AVI call into EIO; a test sets
    // another errno with setStatus().
    return simple("Mjpeg2Avi_LastError", h);
}

int ZOQ_HOX_LentRecordCount(void)
{
    // Not logged, and not locked here because lentCount() takes the mutex itself.
    return dev().lentCount();
}

ResolutionCode ZOQ_Video_GroupResolu(int width, int height)
{
    {
        std::lock_guard<std::mutex> lock(dev().mutex);
        // The scripted status is dropped, since the function returns a resolution and has no way
        // to report a failure.
        dev().enter(call("GroupResolu", { width, height }));
    }
    return fakezoq::res(width, height);
}
}

extern "C" {

int ZOQHOX_SetNetworkPolicy(int policy)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    int status = dev().enter(call("SetNetworkPolicy", { policy }));
    // An unknown policy fails but is still logged, and the previous policy stays in force. A
    // scripted failure keeps its own status. Unlike other setters, this one does not look at
    // applyWrites.
    if (status == 0 && policy != ZOQHOX_NETWORK_LOOPBACK && policy != ZOQHOX_NETWORK_LAN)
        status = ZOQ_ERR_FAILED;
    if (status == 0)
        dev().networkPolicy = policy;
    return status;
}

int ZOQHOX_NetworkPolicy(void)
{
    std::lock_guard<std::mutex> lock(dev().mutex);
    // The call is logged, but a scripted status has no effect, as the return value is the policy
    // itself.
    dev().enter(call("NetworkPolicy"));
    return dev().networkPolicy;
}
}
