// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "hostile_peer.h"
#include "zoq_hox_records.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

using zoqwire::Message;
using zoqwire::MsgType;
using zoqwire::Tag;

namespace {

using Clock = std::chrono::steady_clock;

void putLe(std::vector<uint8_t> &out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Status 0 and, where the request asks for one, a result of zeros of the right size: what the
// library needs to take the answer as well formed.
Message zeroAnswer(const Message &request)
{
    Message r(MsgType::Reply, request.seq);
    r.addI32(Tag::Status, 0);
    static const uint8_t zeros[8] = {};
    switch (request.type) {
    case MsgType::VideoGetParam:
        return r.addRecord(VideoParamInfo {});
    case MsgType::VideoGetAbility:
        return r.addRecord(VideoAbilityInfo {});
    case MsgType::VideoGetCtrl:
        return r.addRecord(VideoCtrlInfo {});
    case MsgType::SerialGetParam:
        return r.addRecord(SerialParamInfo {});
    case MsgType::GetSystemTime:
        return r.addRecord(DeviceTime {});
    case MsgType::I2CGet:
        return r.addRecord(I2CTransfer {});
    case MsgType::GetMac:
        return r.addBytes(Tag::Data, zeros, 6);
    case MsgType::GetEncrypt:
        return r.addText(Tag::Text, "");
    case MsgType::VideoGetPeerMax:
    case MsgType::GpioGet:
        return r.addI32(Tag::Value, 0);
    default:
        return r;
    }
}

} // namespace

HostilePeer::~HostilePeer()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (fd_ >= 0)
        ::close(fd_);
    if (listenFd_ >= 0)
        ::close(listenFd_);
}

std::vector<uint8_t> HostilePeer::header(MsgType type, uint32_t bodyLength, uint32_t seq)
{
    std::vector<uint8_t> h(zoqwire::kMagic, zoqwire::kMagic + 4);
    putLe(h, zoqwire::kVersion, 2);
    putLe(h, static_cast<uint16_t>(type), 2);
    putLe(h, seq, 4);
    putLe(h, bodyLength, 4);
    return h;
}

HostilePeer &HostilePeer::greet()
{
    script_.push_back([this] {
        bool greeted = false;
        const bool alive = readFor(10000, [&](const Message &m) {
            if (m.type != MsgType::Hello)
                return true;
            Message reply(MsgType::Reply, m.seq);
            reply.addI32(Tag::Status, 0).addU32(Tag::Id, 666).addText(Tag::Alias, "hostile");
            const auto bytes = reply.encode();
            greeted = sendAll(bytes.data(), bytes.size());
            return false;
        });
        return alive && greeted;
    });
    return *this;
}

HostilePeer &HostilePeer::answer(int ms)
{
    script_.push_back([this, ms] {
        return readFor(ms, [this](const Message &m) {
            if (m.seq == 0 || m.type == MsgType::Reply)
                return true;
            const auto bytes = zeroAnswer(m).encode();
            return sendAll(bytes.data(), bytes.size());
        });
    });
    return *this;
}

HostilePeer &HostilePeer::ignore(int ms)
{
    script_.push_back([this, ms] { return readFor(ms, [](const Message &) { return true; }); });
    return *this;
}

HostilePeer &HostilePeer::send(std::vector<uint8_t> bytes)
{
    script_.push_back([this, bytes = std::move(bytes)] { return sendAll(bytes.data(), bytes.size()); });
    return *this;
}

HostilePeer &HostilePeer::flood(const Message &m, int count)
{
    std::vector<uint8_t> one = m.encode(), many;
    many.reserve(one.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        many.insert(many.end(), one.begin(), one.end());
    return send(std::move(many));
}

HostilePeer &HostilePeer::stopReading()
{
    script_.push_back([this] {
        reading_ = false;
        return true;
    });
    return *this;
}

HostilePeer &HostilePeer::close()
{
    script_.push_back([this] {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        fd_ = -1;
        return false;
    });
    return *this;
}

bool HostilePeer::start()
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0
        || ::listen(listenFd_, 1) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        return false;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
    return true;
}

void HostilePeer::run()
{
    while (!stop_ && fd_ < 0) {
        pollfd p { listenFd_, POLLIN, 0 };
        if (::poll(&p, 1, 50) == 1)
            fd_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (fd_ < 0)
        return;
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    bool alive = true;
    for (Step &step : script_) {
        if (stop_ || !(alive = step()))
            break;
        ++steps_;
    }
    done_ = true;
    // Hold the line: keep reading (and dropping) unless a step stopped reading.
    while (alive && !stop_ && fd_ >= 0) {
        if (reading_)
            alive = readFor(100, [](const Message &) { return true; });
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool HostilePeer::readFor(int ms, const std::function<bool(const Message &)> &onMessage)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    do {
        Message m;
        zoqwire::Error e;
        while ((e = reader_.next(m)) == zoqwire::Error::Ok)
            if (!onMessage(m))
                return true;
        if (e != zoqwire::Error::NeedMore)
            return false;
        if (!reading_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        pollfd p { fd_, POLLIN, 0 };
        if (::poll(&p, 1, 20) == 1) {
            uint8_t buf[65536];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            read_ += static_cast<size_t>(n);
            reader_.feed(buf, static_cast<size_t>(n));
        }
    } while (!stop_ && Clock::now() < end);
    return true;
}

bool HostilePeer::sendAll(const uint8_t *p, size_t n)
{
    while (n && !stop_) {
        pollfd pf { fd_, POLLOUT, 0 };
        if (::poll(&pf, 1, 50) != 1)
            continue; // the library does not read either; try again until stopped
        const ssize_t k = ::send(fd_, p, n, MSG_NOSIGNAL);
        if (k <= 0)
            return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return n == 0;
}
