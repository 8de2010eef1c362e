// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A module stand-in for library tests: a loopback TCP server speaking the wire format, whose answers
// the test scripts per message type.
#pragma once

#include "wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Accepts one client at a time on its own thread, records the requests it reads and answers them
// with Status 0 unless the script says otherwise. The test thread changes the script, sends
// messages of its own and waits for connections or requests through the condition variable. m_
// guards the script and the record, and writeMutex_ keeps replies and the test's own messages from
// mixing on the socket. Where both are needed, writeMutex_ is taken first. A script should be set
// before the request it is meant for arrives.
class ScriptedPeer {
public:
    // Returns false to leave a request unanswered; fills `reply` otherwise (Status 0 preset).
    using Answer = std::function<bool(const zoqwire::Message &req, zoqwire::Message &reply)>;

    // Listens on `host`, a loopback address.
    explicit ScriptedPeer(const char *host = "127.0.0.1")
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The port stays 0, so the system picks a free one; getsockname() then tells which.
        sockaddr_in a {};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, host, &a.sin_addr);
        host_ = host;
        ::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(listen_, 8);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, when the socket is already listening, so a client can connect as soon as
        // the constructor returns.
        thread_ = std::thread([this] { serve(); });
    }

    ~ScriptedPeer()
    {
        // The flag comes first, so that serve() does not go round again once it is woken. The two
        // shutdowns then end a blocked accept() and a blocked recv(), and the listening socket is
        // closed only after the join, when the thread no longer uses it.
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        drop();
        thread_.join();
        ::close(listen_);
    }

    uint16_t port() const { return port_; }
    std::string address() const { return host_ + ":" + std::to_string(port_); }

    // Script: silent (no replies at all), a reply per type, a handler for the rest.
    void setSilent(bool s) { silent_ = s; }
    void setCloseOnAccept(bool c) { closeOnAccept_ = c; }
    void on(zoqwire::MsgType t, Answer a)
    {
        std::lock_guard<std::mutex> lk(m_);
        answers_[t] = std::move(a);
    }
    void status(zoqwire::MsgType t, int32_t s)
    {
        on(t, [s](const zoqwire::Message &, zoqwire::Message &r) {
            // Replaces the preset 0, since adding a tag twice keeps the last value.
            r.addI32(zoqwire::Tag::Status, s);
            return true;
        });
    }

    void send(const zoqwire::Message &m) { sendRaw(m.encode()); }
    // Writes in pieces of `chunk` bytes with a flush between them, so the reader sees short reads.
    void sendRaw(const std::vector<uint8_t> &bytes, size_t chunk = 0)
    {
        std::lock_guard<std::mutex> lk(writeMutex_);
        int fd = client_.load();
        // Without a client the bytes are dropped silently; a test that sends first has to call
        // waitConnected().
        if (fd < 0)
            return;
        if (!chunk)
            chunk = bytes.size();
        // Without this the system may hold back small pieces and join them, and the reader would
        // not see short reads.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // With 30 bytes and a chunk of 7 the pieces are 7, 7, 7, 7 and 2.
        for (size_t pos = 0; pos < bytes.size(); pos += chunk) {
            size_t n = std::min(chunk, bytes.size() - pos);
            writeAll(fd, bytes.data() + pos, n);
            if (chunk < bytes.size())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    // Shuts the connection down but leaves the close to serve(), which still uses the descriptor.
    // Its recv() then ends, and it goes on to accept the next client.
    void drop()
    {
        int fd = client_.load();
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
    }

    bool waitConnected(int ms = 5000)
    {
        return waitFor([&] { return client_.load() >= 0; }, ms);
    }
    // A request that came before the call counts too, so this returns at once if one is already
    // recorded.
    bool waitReceived(zoqwire::MsgType t, int ms = 5000)
    {
        return waitFor([&] { return countLocked(t) > 0; }, ms);
    }
    int count(zoqwire::MsgType t)
    {
        std::lock_guard<std::mutex> lk(m_);
        return countLocked(t);
    }
    // The last message of the type received (type Invalid if none).
    zoqwire::Message last(zoqwire::MsgType t)
    {
        std::lock_guard<std::mutex> lk(m_);
        for (auto it = received_.rbegin(); it != received_.rend(); ++it)
            if (it->type == t)
                return *it;
        return zoqwire::Message();
    }
    // Includes the connections that were closed right after the accept.
    int connections() const { return accepted_.load(); }

private:
    static void writeAll(int fd, const uint8_t *p, size_t n)
    {
        while (n) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error; a SIGPIPE would end
            // the test process. The rest of the bytes is then given up.
            ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
            if (w <= 0)
                return;
            p += w;
            n -= static_cast<size_t>(w);
        }
    }
    // The caller must hold m_. The waitFor() predicates run with it held and so use this, as
    // count() would lock the same mutex again.
    int countLocked(zoqwire::MsgType t)
    {
        int c = 0;
        for (const auto &m : received_)
            c += m.type == t;
        return c;
    }
    template <typename F> bool waitFor(F f, int ms)
    {
        std::unique_lock<std::mutex> lk(m_);
        return cv_.wait_for(lk, std::chrono::milliseconds(ms), f);
    }

    void serve()
    {
        while (!stop_) {
            int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0)
                return;
            ++accepted_;
            if (closeOnAccept_) {
                ::close(fd);
                continue;
            }
            {
                // client_ is atomic, but it is set under m_ so that a waiter cannot test it, miss
                // the notification and then sleep.
                std::lock_guard<std::mutex> lk(m_);
                client_ = fd;
            }
            cv_.notify_all();
            auto readSome = [fd](void *dst, size_t n) -> long { return ::recv(fd, dst, n, 0); };
            zoqwire::Message req;
            while (zoqwire::readMessage(readSome, req) == zoqwire::Error::Ok) {
                // The handler is copied under the lock and called after it is released, so it may
                // itself call count(), last() or on().
                Answer a;
                {
                    std::lock_guard<std::mutex> lk(m_);
                    received_.push_back(req);
                    auto it = answers_.find(req.type);
                    if (it != answers_.end())
                        a = it->second;
                }
                cv_.notify_all();
                if (silent_ || req.type == zoqwire::MsgType::Bye)
                    continue;
                zoqwire::Message reply(zoqwire::MsgType::Reply, req.seq);
                reply.addI32(zoqwire::Tag::Status, 0);
                if (a && !a(req, reply))
                    continue;
                send(reply);
            }
            {
                // Waits for a write in progress and keeps new ones out until client_ is -1, so
                // sendRaw() cannot write to a closed descriptor or to one whose number has been
                // given out again.
                std::lock_guard<std::mutex> wl(writeMutex_);
                std::lock_guard<std::mutex> lk(m_);
                client_ = -1;
                ::close(fd);
            }
            cv_.notify_all();
        }
    }

    int listen_ = -1;
    uint16_t port_ = 0;
    std::string host_;
    std::atomic<int> client_ { -1 };
    std::atomic<int> accepted_ { 0 };
    std::atomic<bool> stop_ { false };
    std::atomic<bool> silent_ { false };
    std::atomic<bool> closeOnAccept_ { false };
    std::mutex m_, writeMutex_;
    std::condition_variable cv_;
    std::map<zoqwire::MsgType, Answer> answers_;
    std::vector<zoqwire::Message> received_;
    std::thread thread_;
};
