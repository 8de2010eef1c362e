// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A scriptable stand-in for the device library, for unit tests.
// It records every call with its arguments, answers with scripted statuses and data,
// lends records from queues and counts what is lent and released.
#ifndef FAKE_ZOQHOX_H
#define FAKE_ZOQHOX_H

#include "resolution_code.h"
#include "zoq_hox.h"
#include "zoqhox_extra.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace fakezoq {

struct Call {
    std::string fn; // operation name without the "ZOQ_HOX_" or "ZOQHOX_" prefix, e.g. "Video_Begin"
    std::vector<long long> args; // integer arguments after the handle; args[0] is the handle where there is one
    std::string text; // text argument (IP address, AVI path)
    std::vector<uint8_t> blob; // record or byte block passed in (SendData bytes, I2C record, ...)
};

struct PollEvent {
    int status; // 0: an event of `type`; -6: connection dropped; anything else: nothing
    int type;
};

class FakeDevice {
public:
    static FakeDevice &instance();

    // Back to the initial script: every status 0, empty queues, no calls, counters zero.
    // Frees whatever is still lent.
    void reset();

    // Statuses: a one-shot status is used first (FIFO), then the default for the operation.
    void setStatus(const std::string &fn, int status);
    void pushStatus(const std::string &fn, int status);

    // Scripted data handed out by the Get operations (only when their status is 0).
    DeviceHandle connectHandle = 0x1234;
    VideoAbilityInfo ability {};
    VideoParamInfo param {};
    VideoCtrlInfo vctrl[ZOQ_VCTRL_COUNT] {};
    unsigned char mac[ZOQ_MAC_LEN] {};
    std::string company;
    DeviceTime clock {};
    unsigned int peerDepth = 0;
    unsigned int localDepth = 0;
    int gpio[ZOQ_GPIO_LINES] {};
    std::vector<uint8_t> i2cReadData; // copied into a read's data field (up to its count)
    int i2cReadCount = -1; // when 0..255, a successful read reports this count back
    SerialParamInfo serialParam {};
    std::vector<ScanDeviceInfo> scanList;
    int scanCount = -1; // reported count; -1 reports scanList.size()
    // Writes that a set operation applies to the scripted data (so a later read sees them).
    bool applyWrites = true;
    // The network policy of the extras: set by ZOQHOX_SetNetworkPolicy, reported by ZOQHOX_NetworkPolicy.
    // Nothing here ever dials an address, whatever it says.
    int networkPolicy = 0;

    // Records to lend, in order.
    void queueFrame(int channel, int format, ResolutionCode resolution, uint32_t fps, uint32_t byteRate,
        uint32_t timestamp, const std::vector<uint8_t> &payload);
    void queuePicture(
        int channel, int format, ResolutionCode resolution, uint32_t timestamp, const std::vector<uint8_t> &payload);
    void queueAudio(const std::vector<uint8_t> &pcm);
    void queueSerial(const std::vector<uint8_t> &bytes);

    // Poll script: queued results come first; with none, Poll waits idlePollMs (bounded by its
    // time-out) and reports "nothing" (-1). A queued event wakes a waiting Poll at once.
    void queuePoll(int status, int type = 0);
    int idlePollMs = 5;
    int pollBusyMs = 0; // every Poll call takes at least this long (to test shut-down inside Poll)

    // Called for every call as it enters, on the caller's thread, with the double's lock held:
    // it must not call the double.
    std::function<void(const Call &)> onCall;

    // Observation.
    std::vector<Call> calls() const;
    std::vector<Call> callsOf(const std::string &fn) const;
    int callCount(const std::string &fn) const;
    std::vector<std::string> callNames() const; // in call order, "Poll" left out
    void clearCalls();
    int lentCount() const; // records out on loan now
    int lentTotal() const; // records lent since reset
    int releasedTotal() const; // good releases since reset
    int badReleases() const; // releases of a pointer not on loan (double or foreign)

    // Used by the C entry points.
    int enter(Call call);
    void *lend(std::deque<std::vector<uint8_t>> &queue);
    int giveBack(const void *record);
    int poll(int timeoutMs, int *type);

    std::deque<std::vector<uint8_t>> frames, pictures, audio, serial;
    mutable std::mutex mutex;

private:
    FakeDevice() = default;
    std::map<std::string, int> defaults;
    std::map<std::string, std::deque<int>> oneShots;
    std::vector<Call> log;
    std::deque<PollEvent> pollQueue;
    std::condition_variable pollWake;
    std::set<const void *> onLoan;
    int lentSum = 0;
    int releasedSum = 0;
    int badSum = 0;
};

// Builds a resolution code the way the real library does.
inline ResolutionCode res(int w, int h)
{
    return static_cast<ResolutionCode>(zoq_resolution_code(static_cast<uint32_t>(w), static_cast<uint32_t>(h)));
}

} // namespace fakezoq

#endif
