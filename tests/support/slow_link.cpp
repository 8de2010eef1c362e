// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "slow_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

bool sendAll(int fd, const uint8_t *p, size_t n)
{
    while (n) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

} // namespace

SlowLink::SlowLink(uint16_t modulePort)
    : modulePort_(modulePort)
{
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = loopback(0);
    ::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(listen_, 4);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

SlowLink::~SlowLink()
{
    stop_ = true;
    ::shutdown(listen_, SHUT_RDWR);
    acceptor_.join();
    {
        std::lock_guard<std::mutex> lk(m_);
        for (int fd : sockets_)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread &t : pumps_)
        t.join();
    for (int fd : sockets_)
        ::close(fd);
    ::close(listen_);
}

std::string SlowLink::address() const
{
    return "127.0.0.1:" + std::to_string(port_);
}

void SlowLink::setSlow(int byteEveryMs)
{
    byteEveryMs_ = byteEveryMs;
}

void SlowLink::acceptLoop()
{
    while (!stop_) {
        const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        const int module = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = loopback(modulePort_);
        if (::connect(module, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(module);
            ::close(client);
            continue;
        }
        int one = 1;
        for (int fd : { client, module })
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard<std::mutex> lk(m_);
        sockets_.push_back(client);
        sockets_.push_back(module);
        pumps_.emplace_back([this, client, module] { pump(client, module, false); });
        pumps_.emplace_back([this, client, module] { pump(module, client, true); });
    }
}

void SlowLink::pump(int from, int to, bool towardClient)
{
    uint8_t buf[65536];
    for (;;) {
        const int every = towardClient ? byteEveryMs_.load() : 0;
        const ssize_t n = ::recv(from, buf, every ? 1 : sizeof buf, 0);
        if (n <= 0 || !sendAll(to, buf, static_cast<size_t>(n)))
            break;
        if (every)
            std::this_thread::sleep_for(std::chrono::milliseconds(every));
    }
    // One side ended: so does the other, as on a real link.
    ::shutdown(to, SHUT_RDWR);
    ::shutdown(from, SHUT_RDWR);
}
