// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The C operations: each finds its connection, checks its arguments and turns a call into a request.
#pragma GCC visibility push(default)
#include "resolution_code.h"
#include "zoq_hox.h"
#include "zoqhox_extra.h"
#pragma GCC visibility pop

#include "api_internal.h"
#include "settings.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

using namespace zoqhox;
using zoqwire::Message;
using zoqwire::MsgType;
using zoqwire::Tag;

using namespace zoqhox::api;

namespace {

// Declared early because lib() registers it as an exit handler while its own body needs lib().
void stopAtExit();

// The status is whatever number the peer sent; one that is not listed here reaches the caller as
// ZOQ_ERR_FAILED.
int knownStatus(int32_t s)
{
    switch (s) {
    case ZOQ_OK:
    case ZOQ_ERR_FAILED:
    case ZOQ_ERR_TIMEOUT:
    case ZOQ_ERR_CONNECTION:
    case ZOQ_ERR_REMOTE_DISCONNECT:
        return s;
    default:
        return ZOQ_ERR_FAILED;
    }
}

} // namespace

namespace zoqhox::api {

// The initializer of a local static runs once even when several threads make the first call
// together, so there is one Library and one exit handler.
Library &lib()
{
    // Never destroyed: threads of the caller may still call in while the process exits.
    static Library *l = [] {
        auto *created = new Library;
        // Exit handlers run in reverse order of registration, static destructors among them:
        // build the error categories our threads use first, so they outlive the stop below.
        (void)asio::system_category();
        (void)asio::error::get_netdb_category();
        (void)asio::error::get_addrinfo_category();
        (void)asio::error::get_misc_category();
        (void)std::generic_category();
        std::atexit(stopAtExit);
        return created;
    }();
    return *l;
}

// The returned shared_ptr keeps the connection alive after the lock is released, even if another
// thread disconnects the handle meanwhile. nullptr means the handle is not in the table.
std::shared_ptr<Connection> find(DeviceHandle h)
{
    Library &L = lib();
    std::lock_guard<std::mutex> lk(L.m);
    auto it = L.connections.find(h);
    return it == L.connections.end() ? nullptr : it->second;
}

// Sends one request and takes the status out of its reply. A request that fails returns its own
// code and leaves *reply alone. A reply with a bad status is still handed over, so callers test
// the return value before they read the fields.
int call(Connection &c, Message req, Message *reply)
{
    Message r;
    int rc = c.request(req, r);
    if (rc != ZOQ_OK)
        return rc;
    int32_t status;
    if (r.type != MsgType::Reply || !r.getI32(Tag::Status, status)) {
        // An answer of another type or without a status breaks the protocol, so the connection is
        // failed and the caller sees a disconnect.
        c.fail();
        return ZOQ_ERR_REMOTE_DISCONNECT;
    }
    if (reply)
        *reply = std::move(r);
    return knownStatus(status);
}

int call(DeviceHandle h, Message req)
{
    auto c = find(h);
    return c ? call(*c, std::move(req)) : ZOQ_ERR_FAILED;
}

int callValue(DeviceHandle h, MsgType t, int32_t v)
{
    return call(h, Message(t).addI32(Tag::Value, v));
}

// For a reply whose status was ZOQ_OK but whose payload is missing or has the wrong size; it ends
// like a reply without a status in call().
int malformed(Connection &c)
{
    c.fail();
    return ZOQ_ERR_REMOTE_DISCONNECT;
}

// Whatever take() reports, the caller sees only ZOQ_ERR_FAILED, and *frame is written only on
// success. The record is a loan, given back through ZOQ_HOX_Video_ReleaseVideoData.
int takeFrame(DeviceHandle h, Kind k, ZOQ_VIDEO_FRAME_S **frame)
{
    if (!frame)
        return ZOQ_ERR_FAILED;
    auto c = find(h);
    void *rec;
    if (!c || c->take(k, &rec, nullptr) != ZOQ_OK)
        return ZOQ_ERR_FAILED;
    *frame = static_cast<ZOQ_VIDEO_FRAME_S *>(rec);
    return ZOQ_OK;
}

std::shared_ptr<AviWriter> writer(DeviceHandle h)
{
    Library &L = lib();
    std::lock_guard<std::mutex> lk(L.aviMutex);
    auto it = L.writers.find(h);
    return it == L.writers.end() ? nullptr : it->second;
}

// The mutex stays on the heap for good, so a thread still calling in during exit does not meet a
// destroyed one.
std::mutex &aviCallMutex()
{
    static std::mutex *m = new std::mutex;
    return *m;
}

} // namespace zoqhox::api

namespace {

// The library's threads must not run on into static destruction at exit: they would use
// objects already destroyed. Later calls find no connection and no discovery thread.
void stopAtExit()
{
    Library &L = lib();
    L.discovery.stop();
    std::map<DeviceHandle, std::shared_ptr<Connection>> all;
    {
        std::lock_guard<std::mutex> lk(L.m);
        // The table is emptied under the lock but the connections are closed after it, so a
        // concurrent find() gets nullptr and does not wait for the closing.
        all.swap(L.connections);
    }
    for (auto &c : all)
        c.second->close();
}

} // namespace

extern "C" {

int ZOQ_HOX_ConnectDevice(DeviceHandle *handle, const char *ip)
{
    if (!handle || !ip)
        return ZOQ_ERR_FAILED;
    Target t;
    // Address 0 is refused outright, and a target beyond loopback needs lanAllowed() as well.
    if (!parseTarget(ip, defaultPort(), t) || t.address == 0 || (!isLoopback(t.address) && !lanAllowed()))
        return ZOQ_ERR_FAILED;
    Library &L = lib();
    DeviceHandle h;
    {
        std::lock_guard<std::mutex> lk(L.m);
        // Should the counter come round to 0, the second increment steps over it, so no connection
        // gets handle 0. An attempt that fails later has still used up its number.
        h = ++L.lastHandle;
        if (h == 0)
            h = ++L.lastHandle;
    }
    // The connection is opened without the lock, so a slow connect does not hold up calls on other
    // handles. It enters the table only after that, so no other thread finds it half open.
    auto c = std::make_shared<Connection>(h);
    const int rc = c->open(t);
    if (rc != ZOQ_OK)
        return rc; // the handle variable keeps its value
    {
        std::lock_guard<std::mutex> lk(L.m);
        L.connections[h] = c;
    }
    L.discovery.noteConnected(t);
    *handle = h;
    return ZOQ_OK;
}

int ZOQ_HOX_Disconnect(DeviceHandle handle)
{
    std::shared_ptr<Connection> c;
    {
        Library &L = lib();
        std::lock_guard<std::mutex> lk(L.m);
        auto it = L.connections.find(handle);
        if (it == L.connections.end())
            return ZOQ_ERR_FAILED;
        c = it->second;
        // Leaving the table before the close means that of two threads disconnecting one handle
        // only the first gets past the lookup; c keeps the object alive for close().
        L.connections.erase(it);
    }
    c->close();
    // A recording cannot outlive its connection: finish the file now so it stays playable even
    // when the caller goes away without ending it (a window closed mid-recording).
    ZOQ_HOX_Mjpeg2Avi_End(handle);
    return ZOQ_OK;
}

// The third parameter is ignored. The timeout is clamped to the range 0 to 60000: -5 becomes 0 and
// 90000 becomes 60000.
int ZOQ_HOX_Poll(DeviceHandle handle, int *type, int, int timeoutMs)
{
    if (!type)
        return ZOQ_ERR_FAILED;
    auto c = find(handle);
    if (!c)
        return ZOQ_ERR_FAILED;
    if (timeoutMs < 0)
        timeoutMs = 0;
    if (timeoutMs > 60000)
        timeoutMs = 60000;
    return c->poll(type, timeoutMs);
}

int ZOQ_HOX_ScanDevice_Init(int)
{
    return lib().discovery.start();
}

// *count is only written here, not read as a capacity, so list must have room for
// ZOQ_SCAN_MAX_DEVICES entries.
int ZOQ_HOX_Scan_GetDeviceInfo(ScanDeviceInfo *list, int *count)
{
    if (!list || !count)
        return ZOQ_ERR_FAILED;
    *count = lib().discovery.list(list, ZOQ_SCAN_MAX_DEVICES);
    return ZOQ_OK;
}

// Looks up the connection itself instead of using call() by handle, because malformed() needs it
// later. mac is written only once the field is known to be ZOQ_MAC_LEN bytes long.
int ZOQ_HOX_GetMac(DeviceHandle handle, unsigned char *mac)
{
    if (!mac)
        return ZOQ_ERR_FAILED;
    auto c = find(handle);
    if (!c)
        return ZOQ_ERR_FAILED;
    Message r;
    int rc = call(*c, Message(MsgType::GetMac), &r);
    if (rc != ZOQ_OK)
        return rc;
    const uint8_t *p;
    size_t n;
    if (!r.getBytes(Tag::Data, p, n) || n != ZOQ_MAC_LEN)
        return malformed(*c);
    std::memcpy(mac, p, ZOQ_MAC_LEN);
    return ZOQ_OK;
}

int ZOQ_HOX_GetEncrypt(DeviceHandle handle, char *companyInfo)
{
    if (!companyInfo)
        return ZOQ_ERR_FAILED;
    auto c = find(handle);
    if (!c)
        return ZOQ_ERR_FAILED;
    Message r;
    int rc = call(*c, Message(MsgType::GetEncrypt), &r);
    if (rc != ZOQ_OK)
        return rc;
    std::string text;
    // The limit of one byte less than ZOQ_COMPANY_INFO_LEN leaves room for the zero added below,
    // so a buffer of that size holds the longest text.
    if (!r.getText(Tag::Text, text, ZOQ_COMPANY_INFO_LEN - 1))
        return malformed(*c);
    std::memcpy(companyInfo, text.data(), text.size());
    companyInfo[text.size()] = 0;
    return ZOQ_OK;
}

int ZOQ_HOX_GetSystemTime(DeviceHandle handle, DeviceTime *time)
{
    return getRecord(handle, Message(MsgType::GetSystemTime), time);
}

int ZOQ_HOX_SetSystemTime(DeviceHandle handle, DeviceTime *time)
{
    if (!time)
        return ZOQ_ERR_FAILED;
    return call(handle, Message(MsgType::SetSystemTime).addRecord(*time));
}

int ZOQ_HOX_SetTransMode(DeviceHandle handle, int index)
{
    return callValue(handle, MsgType::SetTransMode, index);
}

int ZOQ_HOX_Video_Begin(DeviceHandle handle)
{
    return call(handle, Message(MsgType::VideoBegin));
}
int ZOQ_HOX_Video_End(DeviceHandle handle)
{
    return call(handle, Message(MsgType::VideoEnd));
}
int ZOQ_HOX_Video_SetFormat(DeviceHandle handle, int format)
{
    return callValue(handle, MsgType::VideoSetFormat, format);
}
int ZOQ_HOX_Video_SetResolu(DeviceHandle handle, ResolutionCode resolution)
{
    return callValue(handle, MsgType::VideoSetResolu, resolution);
}
int ZOQ_HOX_Video_SetFPS(DeviceHandle handle, int fps)
{
    return callValue(handle, MsgType::VideoSetFps, fps);
}

int ZOQ_HOX_Video_GetParam(DeviceHandle handle, VideoParamInfo *param)
{
    return getRecord(handle, Message(MsgType::VideoGetParam), param);
}

int ZOQ_HOX_Video_GetAbility(DeviceHandle handle, VideoAbilityInfo *ability)
{
    return getRecord(handle, Message(MsgType::VideoGetAbility), ability);
}

int ZOQ_HOX_Video_RequestVideoData(DeviceHandle handle, ZOQ_VIDEO_FRAME_S **frame)
{
    return takeFrame(handle, Kind::Frame, frame);
}

int ZOQ_HOX_Video_RequestPicData(DeviceHandle handle, ZOQ_VIDEO_FRAME_S **frame)
{
    return takeFrame(handle, Kind::Picture, frame);
}

// The pointer alone identifies a loan, so a frame still releases after its connection has gone.
int ZOQ_HOX_Video_ReleaseVideoData(DeviceHandle, ZOQ_VIDEO_FRAME_S *frame)
{
    // The two kinds named are the ones takeFrame hands out, so this one call takes back video
    // frames and pictures alike.
    return frame && loans().release(frame, Kind::Frame, Kind::Picture) ? ZOQ_OK : ZOQ_ERR_FAILED;
}

int ZOQ_HOX_Video_SnapShot(DeviceHandle handle)
{
    return call(handle, Message(MsgType::VideoSnapShot));
}
int ZOQ_HOX_Video_SnapShotResolu(DeviceHandle handle, ResolutionCode resolution)
{
    return callValue(handle, MsgType::VideoSnapShotResolu, resolution);
}

int ZOQ_HOX_Video_GetVideoCtrl(DeviceHandle handle, int index, VideoCtrlInfo *ctrl)
{
    // An index out of range is refused here, before the handle is looked up or a request goes out.
    if (index < 0 || index >= ZOQ_VCTRL_COUNT)
        return ZOQ_ERR_FAILED;
    return getRecord(handle, Message(MsgType::VideoGetCtrl).addI32(Tag::Index, index), ctrl);
}

int ZOQ_HOX_Video_SetVideoCtrl(DeviceHandle handle, int index, VideoCtrlInfo *ctrl)
{
    if (!ctrl || index < 0 || index >= ZOQ_VCTRL_COUNT)
        return ZOQ_ERR_FAILED;
    return call(handle, Message(MsgType::VideoSetCtrl).addI32(Tag::Index, index).addRecord(*ctrl));
}

int ZOQ_HOX_Video_ResetVCtrl(DeviceHandle handle)
{
    return call(handle, Message(MsgType::VideoResetCtrl));
}

int ZOQ_HOX_Video_GetPeerMaxFrameNum(DeviceHandle handle, unsigned int *frames)
{
    if (!frames)
        return ZOQ_ERR_FAILED;
    auto c = find(handle);
    if (!c)
        return ZOQ_ERR_FAILED;
    Message r;
    int rc = call(*c, Message(MsgType::VideoGetPeerMax), &r);
    if (rc != ZOQ_OK)
        return rc;
    uint32_t v;
    if (!r.getU32(Tag::Value, v))
        return malformed(*c);
    *frames = v;
    return ZOQ_OK;
}

int ZOQ_HOX_Video_SetPeerMaxFrameNum(DeviceHandle handle, int frames)
{
    return callValue(handle, MsgType::VideoSetPeerMax, frames);
}

int ZOQ_HOX_Video_GetLocalMaxFrameNum(DeviceHandle handle, unsigned int *frames)
{
    auto c = find(handle);
    // No request goes out, as the figure is kept on this side. find() only shows that the handle
    // is in the table, so a closed connection is tested for separately.
    if (!frames || !c || c->isClosed())
        return ZOQ_ERR_FAILED;
    *frames = c->localMax();
    return ZOQ_OK;
}

// Unlike the setter for the peer's maximum, this acts on the connection object directly and builds
// no request.
int ZOQ_HOX_Video_SetLocalMaxFrameNum(DeviceHandle handle, int frames)
{
    auto c = find(handle);
    return c ? c->setLocalMax(frames) : ZOQ_ERR_FAILED;
}

} // extern "C"
