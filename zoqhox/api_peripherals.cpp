// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The C operations of audio, serial, GPIO, I2C, the AVI writer and the extras.
#pragma GCC visibility push(default)
#include "resolution_code.h"
#include "zoq_hox.h"
#include "zoqhox_extra.h"
#pragma GCC visibility pop

#include "api_internal.h"
#include "settings.h"

#include <cerrno>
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

// Remembers why the last AVI call on `handle` failed (0: it did not), for connected handles only:
// a handle that is gone keeps nothing.
int noteAvi(DeviceHandle handle, int rc, int err)
{
    // Looked up before aviMutex is taken, so that lock is not held across find().
    const bool connected = find(handle) != nullptr;
    Library &L = lib();
    std::lock_guard<std::mutex> lk(L.aviMutex);
    // A missing entry reads as 0 in ZOQHOX_Mjpeg2Avi_LastError. A Begin on an unknown handle
    // therefore returns ZOQ_ERR_FAILED here, yet its ENOTCONN is not kept.
    if (rc == ZOQ_OK || !connected)
        L.aviErrors.erase(handle);
    else
        L.aviErrors[handle] = err;
    return rc;
}

} // namespace

extern "C" {

int ZOQ_HOX_Audio_Begin(DeviceHandle handle)
{
    return call(handle, Message(MsgType::AudioBegin));
}
int ZOQ_HOX_Audio_End(DeviceHandle handle)
{
    return call(handle, Message(MsgType::AudioEnd));
}

// On success the record is on loan to the caller, who gives it back through
// ZOQ_HOX_Audio_ReleaseData. On failure *packet is left untouched.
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

// The handle is ignored: the loan is found by the packet's address and kind, so giving a record
// back does not need the connection to be open.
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

// getRecord() refuses a null param before sending anything and fills it only once the whole record
// has been decoded.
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
    // A count of 0 is accepted, with or without a pointer, and still sends a request. A negative
    // count stops at the first test, before the cast to size_t could turn it into a huge length.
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
    // c is tested first, so take() never runs on a null connection; rec is read only after take()
    // has succeeded.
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
    // The request can succeed and still lack the value; that goes through malformed(), and *level
    // keeps what the caller had.
    if (!r.getI32(Tag::Value, v))
        return malformed(*c);
    *level = v;
    return ZOQ_OK;
}

int ZOQ_HOX_Gpio_SetStatus(DeviceHandle handle, int line, int level)
{
    return call(handle, Message(MsgType::GpioSet).addI32(Tag::Index, line).addI32(Tag::Value, level));
}

// The transfer goes both ways: it is sent whole as the request, then overwritten by the record in
// the reply.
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
    // The reply's count gets the same limit as the caller's, since the caller will use it to read
    // the data. Decoding into a local keeps a bad reply out of *transfer.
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

// The new file is opened before the current writer is replaced, so a failed Begin leaves the
// running recording in place. Naming the file being recorded fails with EEXIST, because begin()
// only creates new files.
int ZOQ_HOX_Mjpeg2Avi_Begin(DeviceHandle handle, const char *path)
{
    if (!find(handle))
        return noteAvi(handle, ZOQ_ERR_FAILED, ENOTCONN);
    if (!path)
        return noteAvi(handle, ZOQ_ERR_FAILED, EINVAL);
    auto w = std::make_shared<AviWriter>();
    std::shared_ptr<AviWriter> old;
    {
        // Lock order: noteAvi() takes aviMutex while this lock is held, so aviCallMutex must never
        // be requested by a thread already holding aviMutex.
        std::lock_guard<std::mutex> lk(aviCallMutex());
        if (w->begin(path) != ZOQ_OK)
            return noteAvi(handle, ZOQ_ERR_FAILED, w->error());
    }
    {
        Library &L = lib();
        std::lock_guard<std::mutex> lk(L.aviMutex);
        // For a handle without a writer, operator[] yields a null pointer, and the step that ends
        // the old file is skipped.
        old = L.writers[handle];
        L.writers[handle] = w;
    }
    if (old) {
        std::lock_guard<std::mutex> lk(aviCallMutex());
        old->end();
    }
    return noteAvi(handle, ZOQ_OK, 0);
}

// Belongs between Begin and the first PutData: put() refuses frames until a size is set, and
// setParam() fails with EINVAL once the header is written.
int ZOQ_HOX_Mjpeg2Avi_SetParam(DeviceHandle handle, int width, int height, int fps)
{
    auto w = writer(handle);
    if (!w)
        return noteAvi(handle, ZOQ_ERR_FAILED, EBADF);
    std::lock_guard<std::mutex> lk(aviCallMutex());
    const int rc = w->setParam(width, height, fps);
    // error() describes the writer's latest call, so it is read before the lock is released.
    return noteAvi(handle, rc, w->error());
}

int ZOQ_HOX_Mjpeg2Avi_PutData(DeviceHandle handle, const unsigned char *jpeg, unsigned int length)
{
    // This reference keeps the writer alive if another thread ends it meanwhile; put() then finds
    // no open context and reports EBADF.
    auto w = writer(handle);
    if (!w)
        return noteAvi(handle, ZOQ_ERR_FAILED, EBADF);
    // A frame lent by this library carries its time stamp, from which the file's rate follows.
    uint32_t stamp;
    const bool stamped = loans().payloadStamp(jpeg, stamp);
    std::lock_guard<std::mutex> lk(aviCallMutex());
    // 31 stamped frames spanning 1000 ms give 30 intervals, hence 30 frames per second. One frame
    // without a stamp is enough for patchRate() to leave the declared rate alone.
    const int rc = w->put(jpeg, length, stamped ? &stamp : nullptr);
    return noteAvi(handle, rc, w->error());
}

// The writer leaves the map before it is finished, so a second End gets EBADF even if the first
// one failed. Ending without a size ever set fails with EINVAL.
int ZOQ_HOX_Mjpeg2Avi_End(DeviceHandle handle)
{
    std::shared_ptr<AviWriter> w;
    {
        Library &L = lib();
        std::lock_guard<std::mutex> lk(L.aviMutex);
        auto it = L.writers.find(handle);
        if (it != L.writers.end()) {
            w = it->second;
            L.writers.erase(it);
        }
    }
    if (!w)
        return noteAvi(handle, ZOQ_ERR_FAILED, EBADF);
    std::lock_guard<std::mutex> lk(aviCallMutex());
    const int rc = w->end();
    return noteAvi(handle, rc, w->error());
}

int ZOQHOX_Mjpeg2Avi_LastError(DeviceHandle handle)
{
    Library &L = lib();
    std::lock_guard<std::mutex> lk(L.aviMutex);
    // find() rather than operator[], so asking does not add an entry.
    const auto it = L.aviErrors.find(handle);
    return it == L.aviErrors.end() ? 0 : it->second;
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

// The numbers callers pass are the kinds' own (0 frames ... 3 serial).
static_assert(static_cast<int>(Kind::Frame) == 0 && static_cast<int>(Kind::Serial) == 3 && kKindCount == 4,
    "ZOQHOX_DroppedCount numbers its kinds 0 to 3");

// Returns -1 for an unknown handle or a kind outside 0 to 3, which keeps 0 free to mean that
// nothing was dropped.
long long ZOQHOX_DroppedCount(DeviceHandle handle, int kind)
{
    auto c = find(handle);
    if (!c || kind < 0 || static_cast<size_t>(kind) >= kKindCount)
        return -1;
    return static_cast<long long>(c->dropped(static_cast<Kind>(kind)));
}

// Applies to later requests: request() reads the time-out once, when it starts. Values below 1 or
// above kMaxRequestTimeoutMs are refused.
int ZOQHOX_SetRequestTimeout(DeviceHandle handle, int milliseconds)
{
    auto c = find(handle);
    return c ? c->setRequestTimeout(milliseconds) : ZOQ_ERR_FAILED;
}

// The result is a string literal, never null, and must not be freed.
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

int ZOQHOX_SetNetworkPolicy(int policy)
{
    // Checked first, so an unknown value leaves the current policy as it was.
    if (policy != ZOQHOX_NETWORK_LOOPBACK && policy != ZOQHOX_NETWORK_LAN)
        return ZOQ_ERR_FAILED;
    zoqhox::setLanPolicy(policy == ZOQHOX_NETWORK_LAN);
    return ZOQ_OK;
}

int ZOQHOX_NetworkPolicy(void)
{
    return zoqhox::lanAllowed() ? ZOQHOX_NETWORK_LAN : ZOQHOX_NETWORK_LOOPBACK;
}

} // extern "C"
