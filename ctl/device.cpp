// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "device.h"

#include "args.h"
#include "commands.h"

#include <csignal>
#include <cstring>

namespace ctl {

// Written by the signal handler and read by the command loops, hence an atomic. Nothing in this
// file sets it back to false.
std::atomic<bool> stopRequested { false };

namespace {

    void onStopSignal(int)
    {
        // Sets the flag and nothing more, since few operations are allowed inside a signal
        // handler.
        stopRequested = true;
    }

    bool isLoopbackText(const std::string &address)
    {
        return address.rfind("127.", 0) == 0;
    }

} // namespace

// Once this has run, the three signals no longer end the process by themselves; a long loop has to
// look at stopRequested.
void installStopHandlers()
{
    struct sigaction sa;
    // Zeroed flags leave SA_RESTART off, so a blocking system call may return early with EINTR
    // after a signal.
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A closed terminal ends a command as Ctrl-C does.
    sigaction(SIGHUP, &sa, nullptr);
}

FrameLoan &FrameLoan::operator=(FrameLoan &&o) noexcept
{
    // Without this test a self-assignment would release the frame it is meant to keep.
    if (this != &o) {
        reset();
        handle_ = o.handle_;
        frame_ = o.frame_;
        // The source gives up its pointer, so exactly one of the two objects releases the frame.
        o.frame_ = nullptr;
    }
    return *this;
}

void FrameLoan::reset()
{
    if (frame_)
        ZOQ_HOX_Video_ReleaseVideoData(handle_, frame_);
    // A second reset(), or the destructor after a reset(), then finds nothing to release.
    frame_ = nullptr;
}

Device::Device(const std::string &address)
    : address_(address)
{
    DeviceHandle h = 0;
    const int rc = ZOQ_HOX_ConnectDevice(&h, address.c_str());
    if (rc != ZOQ_OK) {
        std::string what = "cannot connect to " + address;
        if (rc == ZOQ_ERR_FAILED && !isLoopbackText(address))
            what += " (not a loopback address: set ZOQHOX_NETWORK=lan to reach the network)";
        throw statusFailure(what, rc);
    }
    // Stored only on success. If the constructor throws, the destructor does not run, so a failed
    // connection is never disconnected.
    handle_ = h;
    trace("connected to " + address);
}

Device::~Device()
{
    if (handle_)
        ZOQ_HOX_Disconnect(handle_);
}

void Device::check(int status, const std::string &what) const
{
    if (status != ZOQ_OK)
        throw statusFailure(what, status);
    trace(what + ": " + statusName(status));
}

VideoParamInfo Device::params() const
{
    VideoParamInfo p {};
    check(ZOQ_HOX_Video_GetParam(handle_, &p), "reading the video settings");
    return p;
}

VideoAbilityInfo Device::ability() const
{
    VideoAbilityInfo a;
    std::memset(&a, 0, sizeof a);
    check(ZOQ_HOX_Video_GetAbility(handle_, &a), "reading the camera's capabilities");
    return a;
}

int Device::pollOnce(int timeoutMs)
{
    // Clears the previous event first. The flag goes up before the switch, so an item that cannot
    // be fetched is not tried again on the next call.
    if (!lastTaken_) {
        lastTaken_ = true;
        switch (lastEvent_) {
        case POLL_VIDEO_FRAME:
            // The returned loan is a temporary, so its destructor gives the frame back at once.
            takeFrame();
            break;
        case POLL_PICTURE:
            takePicture();
            break;
        case POLL_AUDIO: {
            AudioPacket *p = nullptr;
            if (ZOQ_HOX_Audio_RequestData(handle_, &p) == ZOQ_OK)
                ZOQ_HOX_Audio_ReleaseData(handle_, p);
            break;
        }
        case POLL_SERIAL_DATA:
            takeSerial();
            break;
        default:
            break;
        }
    }
    int type = -1;
    const int rc = ZOQ_HOX_Poll(handle_, &type, 0, timeoutMs);
    if (rc == ZOQ_ERR_REMOTE_DISCONNECT)
        throw statusFailure("the module at " + address_ + " closed the connection", rc);
    // A timeout and other failures look the same to the caller: -1, and the remembered event stays
    // as it was.
    if (rc != ZOQ_OK)
        return -1;
    lastEvent_ = type;
    lastTaken_ = type > POLL_SERIAL_DATA; // notices carry nothing to take
    return type;
}

FrameLoan Device::takeFrame()
{
    lastTaken_ = true;
    ZOQ_VIDEO_FRAME_S *f = nullptr;
    if (ZOQ_HOX_Video_RequestVideoData(handle_, &f) != ZOQ_OK || !f)
        return {};
    return FrameLoan(handle_, f);
}

FrameLoan Device::takePicture()
{
    lastTaken_ = true;
    ZOQ_VIDEO_FRAME_S *f = nullptr;
    if (ZOQ_HOX_Video_RequestPicData(handle_, &f) != ZOQ_OK || !f)
        return {};
    return FrameLoan(handle_, f);
}

std::string Device::takeSerial()
{
    lastTaken_ = true;
    unsigned char *bytes = nullptr;
    int count = 0;
    if (ZOQ_HOX_Serial_RequestData(handle_, &bytes, &count) != ZOQ_OK || !bytes)
        return {};
    // Copied before the release below, because the bytes belong to the library; a negative count
    // gives an empty string.
    std::string out(reinterpret_cast<const char *>(bytes), count > 0 ? static_cast<size_t>(count) : 0);
    ZOQ_HOX_Serial_ReleaseData(handle_, bytes);
    return out;
}

SerialPassthrough::SerialPassthrough(Device &dev)
    : dev_(dev)
{
    // If this throws, the destructor does not run, so the passthrough is ended only after it was
    // started.
    dev.check(ZOQ_HOX_Serial_Begin(dev.handle()), "starting the serial passthrough");
}

SerialPassthrough::~SerialPassthrough()
{
    ZOQ_HOX_Serial_End(dev_.handle());
}

} // namespace ctl
