// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Bytes from a module, through a real loopback connection, into the device library: its reading,
// its queues, Poll, lending and release, and the reply to one request. Only the library's public
// calls are used, so the same entry point runs against the shared library (replay) and against its
// sources built in (libFuzzer).
//
// Input: byte 0 picks the request asked while the bytes arrive (low three bits; 6 and 7: none),
// the local frame depth (bits 3-4: 1, 2, 8 or 100) and whether records are taken as their events
// come (bit 5 clear) or only after the link ended (set). The rest is what the module sends after
// answering the greeting, then it closes its side. The library's next request has sequence 2.
//
// Properties: every event reported has its record to take, every record releases once and only
// once, the link is judged lost (-6, exactly once) soon after the module's side closed, and
// nothing stays lent.
#include "wire.h"
#include "zoq_hox.h"
#include "zoqhox_extra.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

// The module side: accepts one connection per input, answers the greeting, waits for the request
// if one is coming, sends the input and closes its side, then drains until the library lets go.
class Module {
public:
    Module()
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        check(::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(listen_, 4) == 0,
            "a loopback listener");
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len);
        address_ = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
        std::thread([this] { serve(); }).detach(); // lives as long as the process
    }
    const std::string &address() const { return address_; }

    void next(const uint8_t *p, size_t n, bool request)
    {
        std::lock_guard<std::mutex> lk(m_);
        bytes_.assign(p, p + n);
        request_ = request;
    }

private:
    static bool readOne(int fd)
    {
        zoqwire::Message m;
        auto readSome = [fd](void *dst, size_t n) -> long { return ::recv(fd, dst, n, 0); };
        return zoqwire::readMessage(readSome, m) == zoqwire::Error::Ok;
    }
    static void writeAll(int fd, const uint8_t *p, size_t n)
    {
        while (n) {
            const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
            if (w <= 0)
                return;
            p += w;
            n -= static_cast<size_t>(w);
        }
    }
    void serve()
    {
        for (;;) {
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::vector<uint8_t> bytes;
            bool request;
            {
                std::lock_guard<std::mutex> lk(m_);
                bytes = bytes_;
                request = request_;
            }
            if (readOne(fd)) {
                const auto hello = zoqwire::Message(zoqwire::MsgType::Reply, 1).addI32(zoqwire::Tag::Status, 0);
                const auto b = hello.encode();
                writeAll(fd, b.data(), b.size());
                if (!request || readOne(fd))
                    writeAll(fd, bytes.data(), bytes.size());
            }
            ::shutdown(fd, SHUT_WR);
            uint8_t sink[4096];
            while (::recv(fd, sink, sizeof sink, 0) > 0) { }
            ::close(fd);
        }
    }

    int listen_ = -1;
    std::string address_;
    std::mutex m_;
    std::vector<uint8_t> bytes_;
    bool request_ = false;
};

// One of the requests whose results come from the module's reply, with their out-parameters checked.
int ask(DeviceHandle h, int which)
{
    switch (which) {
    case 0: {
        VideoParamInfo p;
        return ZOQ_HOX_Video_GetParam(h, &p);
    }
    case 1: {
        unsigned char mac[ZOQ_MAC_LEN];
        return ZOQ_HOX_GetMac(h, mac);
    }
    case 2: {
        char text[ZOQ_COMPANY_INFO_LEN];
        const int rc = ZOQ_HOX_GetEncrypt(h, text);
        check(rc != 0 || std::memchr(text, 0, sizeof text), "the company text ends inside its buffer");
        return rc;
    }
    case 3: {
        int level = 0;
        return ZOQ_HOX_Gpio_GetStatus(h, 1, &level);
    }
    case 4: {
        I2CTransfer t {};
        t.address = 0x50;
        t.count = 4;
        const int rc = ZOQ_HOX_I2C_GetValue(h, &t);
        check(rc != 0 || t.count <= ZOQ_I2C_MAX_DATA, "an I2C count within its buffer");
        return rc;
    }
    default: {
        VideoAbilityInfo a;
        return ZOQ_HOX_Video_GetAbility(h, &a);
    }
    }
}

// Takes the oldest record of the kind the event names, reads every byte of it, gives it back.
bool takeAndRelease(DeviceHandle h, int type)
{
    volatile uint8_t sum = 0;
    switch (type) {
    case POLL_VIDEO_FRAME:
    case POLL_PICTURE: {
        ZOQ_VIDEO_FRAME_S *f = nullptr;
        const int rc
            = type == POLL_VIDEO_FRAME ? ZOQ_HOX_Video_RequestVideoData(h, &f) : ZOQ_HOX_Video_RequestPicData(h, &f);
        if (rc != 0)
            return false;
        for (uint32_t i = 0; i < f->length; ++i)
            sum = static_cast<uint8_t>(sum + f->data[i]);
        check(ZOQ_HOX_Video_ReleaseVideoData(h, f) == 0, "a frame releases");
        check(ZOQ_HOX_Video_ReleaseVideoData(h, f) == ZOQ_ERR_FAILED, "a frame releases once");
        return true;
    }
    case POLL_AUDIO: {
        AudioPacket *a = nullptr;
        if (ZOQ_HOX_Audio_RequestData(h, &a) != 0)
            return false;
        check(a->length > 0, "audio blocks are not empty");
        for (uint32_t i = 0; i < a->length; ++i)
            sum = static_cast<uint8_t>(sum + a->data[i]);
        check(ZOQ_HOX_Audio_ReleaseData(h, a) == 0, "audio releases");
        check(ZOQ_HOX_Audio_ReleaseData(h, a) == ZOQ_ERR_FAILED, "audio releases once");
        return true;
    }
    case POLL_SERIAL_DATA: {
        unsigned char *b = nullptr;
        int n = 0;
        if (ZOQ_HOX_Serial_RequestData(h, &b, &n) != 0)
            return false;
        check(n > 0, "serial chunks are not empty");
        for (int i = 0; i < n; ++i)
            sum = static_cast<uint8_t>(sum + b[i]);
        check(ZOQ_HOX_Serial_ReleaseData(h, b) == 0, "serial bytes release");
        check(ZOQ_HOX_Serial_ReleaseData(h, b) == ZOQ_ERR_FAILED, "serial bytes release once");
        return true;
    }
    default:
        return true;
    }
}

bool isKnownEvent(int t)
{
    return (t >= POLL_VIDEO_FRAME && t <= POLL_VCTRL_CHANGED) || t == POLL_SERIAL_PARAM_CHANGED
        || t == POLL_GPIO_CHANGED;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Module *module = new Module;
    if (size == 0)
        return 0;
    const int which = data[0] & 7;
    const bool request = which < 6;
    static const int depths[4] = { 1, 2, 8, 100 };
    const int depth = depths[(data[0] >> 3) & 3];
    const bool takeAtEnd = (data[0] >> 5) & 1;
    module->next(data + 1, size - 1, request);

    DeviceHandle h = 0;
    check(ZOQ_HOX_ConnectDevice(&h, module->address().c_str()) == 0, "the greeting is answered");
    check(ZOQ_HOX_Video_SetLocalMaxFrameNum(h, depth) == 0, "the local depth is taken");
    if (request) {
        const int rc = ask(h, which);
        check(rc == 0 || rc == ZOQ_ERR_FAILED || rc == ZOQ_ERR_TIMEOUT || rc == ZOQ_ERR_CONNECTION
                || rc == ZOQ_ERR_REMOTE_DISCONNECT,
            "a request gives a library status");
    }

    const auto start = std::chrono::steady_clock::now();
    int lostReports = 0;
    for (;;) {
        int type = -1;
        const int rc = ZOQ_HOX_Poll(h, &type, 0, 1000);
        if (rc == ZOQ_ERR_REMOTE_DISCONNECT) {
            ++lostReports;
            break;
        }
        check(std::chrono::steady_clock::now() - start < std::chrono::seconds(10),
            "the link ends soon after the module closed its side");
        if (rc != 0)
            continue;
        check(isKnownEvent(type), "only known events are reported");
        if (!takeAtEnd)
            check(takeAndRelease(h, type), "a reported record is there to take");
    }
    int type;
    check(ZOQ_HOX_Poll(h, &type, 0, 0) == ZOQ_ERR_FAILED, "-6 once, then nothing");
    for (int kind : { POLL_VIDEO_FRAME, POLL_PICTURE, POLL_AUDIO, POLL_SERIAL_DATA }) {
        int left = 0;
        while (takeAndRelease(h, kind))
            ++left;
        check(takeAtEnd || left == 0, "every record was reported by an event");
        check(left <= (kind == POLL_VIDEO_FRAME ? depth : 1024), "queues stay within their bounds");
        check(ZOQHOX_DroppedCount(h, kind) >= 0, "drops are counted");
    }
    check(lostReports == 1, "the end of the link is reported");
    check(ZOQ_HOX_Disconnect(h) == 0, "a lost link disconnects");
    check(ZOQ_HOX_LentRecordCount() == 0, "nothing stays lent");
    return 0;
}
