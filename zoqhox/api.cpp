// The C operations: each finds its connection, checks its arguments and turns a call into a request.
#pragma GCC visibility push(default)
#include "resolution_code.h"
#include "zoq_hox.h"
#include "zoqhox_extra.h"
#pragma GCC visibility pop

#include "avi_writer.h"
#include "connection.h"
#include "discovery.h"
#include "loans.h"
#include "settings.h"
#include "wire.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

using namespace zoqhox;
using zoqwire::Message;
using zoqwire::MsgType;
using zoqwire::Tag;

namespace {

struct Library {
    std::mutex m;
    DeviceHandle lastHandle = 0;
    std::map<DeviceHandle, std::shared_ptr<Connection>> connections;
    std::mutex aviMutex;
    std::map<DeviceHandle, std::shared_ptr<AviWriter>> writers;
    Discovery discovery;
};

void stopAtExit();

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

// The library's threads must not run on into static destruction at exit: they would use
// objects already destroyed. Later calls find no connection and no discovery thread.
void stopAtExit()
{
    Library &L = lib();
    L.discovery.stop();
    std::map<DeviceHandle, std::shared_ptr<Connection>> all;
    {
        std::lock_guard<std::mutex> lk(L.m);
        all.swap(L.connections);
    }
    for (auto &c : all)
        c.second->close();
}

std::shared_ptr<Connection> find(DeviceHandle h)
{
    Library &L = lib();
    std::lock_guard<std::mutex> lk(L.m);
    auto it = L.connections.find(h);
    return it == L.connections.end() ? nullptr : it->second;
}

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

// One request and its reply. With `reply`, the caller then reads result fields and calls
// malformed() when they are missing.
int call(Connection &c, Message req, Message *reply = nullptr)
{
    Message r;
    int rc = c.request(req, r);
    if (rc != ZOQ_OK)
        return rc;
    int32_t status;
    if (r.type != MsgType::Reply || !r.getI32(Tag::Status, status)) {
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

int malformed(Connection &c)
{
    c.fail();
    return ZOQ_ERR_REMOTE_DISCONNECT;
}

// Requests a fixed-size record into `out`.
template <typename T> int getRecord(DeviceHandle h, Message req, T *out)
{
    if (!out)
        return ZOQ_ERR_FAILED;
    auto c = find(h);
    if (!c)
        return ZOQ_ERR_FAILED;
    Message r;
    int rc = call(*c, std::move(req), &r);
    if (rc != ZOQ_OK)
        return rc;
    T rec;
    if (!r.getRecord(rec))
        return malformed(*c);
    *out = rec;
    return ZOQ_OK;
}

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

std::mutex &aviCallMutex()
{
    // One writer call at a time: libavformat contexts are not shared between threads.
    static std::mutex *m = new std::mutex;
    return *m;
}

} // namespace

extern "C" {

int ZOQ_HOX_ConnectDevice(DeviceHandle *handle, const char *ip)
{
    if (!handle || !ip)
        return ZOQ_ERR_FAILED;
    Target t;
    if (!parseTarget(ip, defaultPort(), t) || t.address == 0 || (!isLoopback(t.address) && !lanAllowed()))
        return ZOQ_ERR_FAILED;
    Library &L = lib();
    DeviceHandle h;
    {
        std::lock_guard<std::mutex> lk(L.m);
        h = ++L.lastHandle;
        if (h == 0)
            h = ++L.lastHandle;
    }
    auto c = std::make_shared<Connection>(h);
    const int rc = c->open(t);
    if (rc != ZOQ_OK)
        return rc; // the handle variable keeps its value
    {
        std::lock_guard<std::mutex> lk(L.m);
        L.connections[h] = c;
    }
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
        L.connections.erase(it);
    }
    c->close();
    // A recording cannot outlive its connection: finish the file now so it stays playable even
    // when the caller goes away without ending it (a window closed mid-recording).
    ZOQ_HOX_Mjpeg2Avi_End(handle);
    return ZOQ_OK;
}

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

int ZOQ_HOX_Scan_GetDeviceInfo(ScanDeviceInfo *list, int *count)
{
    if (!list || !count)
        return ZOQ_ERR_FAILED;
    *count = lib().discovery.list(list, ZOQ_SCAN_MAX_DEVICES);
    return ZOQ_OK;
}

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
    if (!frames || !c || c->isClosed())
        return ZOQ_ERR_FAILED;
    *frames = c->localMax();
    return ZOQ_OK;
}

int ZOQ_HOX_Video_SetLocalMaxFrameNum(DeviceHandle handle, int frames)
{
    auto c = find(handle);
    return c ? c->setLocalMax(frames) : ZOQ_ERR_FAILED;
}

int ZOQ_HOX_Audio_Begin(DeviceHandle handle)
{
    return call(handle, Message(MsgType::AudioBegin));
}
int ZOQ_HOX_Audio_End(DeviceHandle handle)
{
    return call(handle, Message(MsgType::AudioEnd));
}

int ZOQ_HOX_Audio_RequestData(DeviceHandle handle, AudioPacket **packet)
{
    if (!packet)
        return ZOQ_ERR_FAILED;
    auto c = find(handle);
    void *rec;
    if (!c || c->take(Kind::Audio, &rec, nullptr) != ZOQ_OK)
        return ZOQ_ERR_FAILED;
    *packet = static_cast<AudioPacket *>(rec);
    return ZOQ_OK;
}

int ZOQ_HOX_Audio_ReleaseData(DeviceHandle, AudioPacket *packet)
{
    return packet && loans().release(packet, Kind::Audio, Kind::Audio) ? ZOQ_OK : ZOQ_ERR_FAILED;
}

int ZOQ_HOX_Serial_Begin(DeviceHandle handle)
{
    return call(handle, Message(MsgType::SerialBegin));
}
int ZOQ_HOX_Serial_End(DeviceHandle handle)
{
    return call(handle, Message(MsgType::SerialEnd));
}

int ZOQ_HOX_Serial_GetParam(DeviceHandle handle, SerialParamInfo *param)
{
    return getRecord(handle, Message(MsgType::SerialGetParam), param);
}

int ZOQ_HOX_Serial_SetSpeed(DeviceHandle handle, int speed)
{
    return callValue(handle, MsgType::SerialSetSpeed, speed);
}
int ZOQ_HOX_Serial_SetDataBit(DeviceHandle handle, int dataBits)
{
    return callValue(handle, MsgType::SerialSetDataBit, dataBits);
}
int ZOQ_HOX_Serial_SetStopBit(DeviceHandle handle, int stopBits)
{
    return callValue(handle, MsgType::SerialSetStopBit, stopBits);
}
int ZOQ_HOX_Serial_SetTimeout(DeviceHandle handle, int timeout)
{
    return callValue(handle, MsgType::SerialSetTimeout, timeout);
}
int ZOQ_HOX_Serial_SetParity(DeviceHandle handle, int parity)
{
    return callValue(handle, MsgType::SerialSetParity, parity);
}

int ZOQ_HOX_Serial_SendData(DeviceHandle handle, const unsigned char *bytes, int count)
{
    if (count < 0 || (count > 0 && !bytes) || static_cast<size_t>(count) > kMaxSerialSend)
        return ZOQ_ERR_FAILED;
    return call(handle, Message(MsgType::SerialSend).addBytes(Tag::Data, bytes, static_cast<size_t>(count)));
}

int ZOQ_HOX_Serial_RequestData(DeviceHandle handle, unsigned char **bytes, int *count)
{
    if (!bytes || !count)
        return ZOQ_ERR_FAILED;
    auto c = find(handle);
    void *rec;
    int n = 0;
    if (!c || c->take(Kind::Serial, &rec, &n) != ZOQ_OK)
        return ZOQ_ERR_FAILED;
    *bytes = static_cast<unsigned char *>(rec);
    *count = n;
    return ZOQ_OK;
}

int ZOQ_HOX_Serial_ReleaseData(DeviceHandle, unsigned char *bytes)
{
    return bytes && loans().release(bytes, Kind::Serial, Kind::Serial) ? ZOQ_OK : ZOQ_ERR_FAILED;
}

int ZOQ_HOX_Gpio_GetStatus(DeviceHandle handle, int line, int *level)
{
    if (!level)
        return ZOQ_ERR_FAILED;
    auto c = find(handle);
    if (!c)
        return ZOQ_ERR_FAILED;
    Message r;
    int rc = call(*c, Message(MsgType::GpioGet).addI32(Tag::Index, line), &r);
    if (rc != ZOQ_OK)
        return rc;
    int32_t v;
    if (!r.getI32(Tag::Value, v))
        return malformed(*c);
    *level = v;
    return ZOQ_OK;
}

int ZOQ_HOX_Gpio_SetStatus(DeviceHandle handle, int line, int level)
{
    return call(handle, Message(MsgType::GpioSet).addI32(Tag::Index, line).addI32(Tag::Value, level));
}

int ZOQ_HOX_I2C_GetValue(DeviceHandle handle, I2CTransfer *transfer)
{
    if (!transfer || transfer->count > ZOQ_I2C_MAX_DATA)
        return ZOQ_ERR_FAILED;
    auto c = find(handle);
    if (!c)
        return ZOQ_ERR_FAILED;
    Message r;
    int rc = call(*c, Message(MsgType::I2CGet).addRecord(*transfer), &r);
    if (rc != ZOQ_OK)
        return rc;
    I2CTransfer back;
    if (!r.getRecord(back) || back.count > ZOQ_I2C_MAX_DATA)
        return malformed(*c);
    *transfer = back;
    return ZOQ_OK;
}

int ZOQ_HOX_I2C_SetValue(DeviceHandle handle, I2CTransfer *transfer)
{
    if (!transfer || transfer->count > ZOQ_I2C_MAX_DATA)
        return ZOQ_ERR_FAILED;
    return call(handle, Message(MsgType::I2CSet).addRecord(*transfer));
}

int ZOQ_HOX_Mjpeg2Avi_Begin(DeviceHandle handle, const char *path)
{
    if (!path || !find(handle))
        return ZOQ_ERR_FAILED;
    auto w = std::make_shared<AviWriter>();
    std::shared_ptr<AviWriter> old;
    {
        std::lock_guard<std::mutex> lk(aviCallMutex());
        if (w->begin(path) != ZOQ_OK)
            return ZOQ_ERR_FAILED;
    }
    {
        Library &L = lib();
        std::lock_guard<std::mutex> lk(L.aviMutex);
        old = L.writers[handle];
        L.writers[handle] = w;
    }
    if (old) {
        std::lock_guard<std::mutex> lk(aviCallMutex());
        old->end();
    }
    return ZOQ_OK;
}

int ZOQ_HOX_Mjpeg2Avi_SetParam(DeviceHandle handle, int width, int height, int fps)
{
    auto w = writer(handle);
    if (!w)
        return ZOQ_ERR_FAILED;
    std::lock_guard<std::mutex> lk(aviCallMutex());
    return w->setParam(width, height, fps);
}

int ZOQ_HOX_Mjpeg2Avi_PutData(DeviceHandle handle, const unsigned char *jpeg, unsigned int length)
{
    auto w = writer(handle);
    if (!w)
        return ZOQ_ERR_FAILED;
    // A frame lent by this library carries its time stamp, from which the file's rate follows.
    uint32_t stamp;
    const bool stamped = loans().payloadStamp(jpeg, stamp);
    std::lock_guard<std::mutex> lk(aviCallMutex());
    return w->put(jpeg, length, stamped ? &stamp : nullptr);
}

int ZOQ_HOX_Mjpeg2Avi_End(DeviceHandle handle)
{
    std::shared_ptr<AviWriter> w;
    {
        Library &L = lib();
        std::lock_guard<std::mutex> lk(L.aviMutex);
        auto it = L.writers.find(handle);
        if (it == L.writers.end())
            return ZOQ_ERR_FAILED;
        w = it->second;
        L.writers.erase(it);
    }
    std::lock_guard<std::mutex> lk(aviCallMutex());
    return w->end();
}

int ZOQ_HOX_LentRecordCount(void)
{
    return loans().count();
}

ResolutionCode ZOQ_Video_GroupResolu(int width, int height)
{
    return static_cast<ResolutionCode>(
        zoq_resolution_code(static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
}

long long ZOQHOX_DroppedCount(DeviceHandle handle, int kind)
{
    auto c = find(handle);
    if (!c || kind < 0 || kind > 3)
        return -1;
    return static_cast<long long>(c->dropped(static_cast<Kind>(kind)));
}

const char *ZOQHOX_StatusName(int status)
{
    switch (status) {
    case ZOQ_OK:
        return "success";
    case ZOQ_ERR_FAILED:
        return "operation failed";
    case ZOQ_ERR_TIMEOUT:
        return "timed out";
    case ZOQ_ERR_CONNECTION:
        return "connection failed";
    case ZOQ_ERR_REMOTE_DISCONNECT:
        return "module disconnected";
    default:
        return "unknown status";
    }
}

} // extern "C"
