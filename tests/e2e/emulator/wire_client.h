// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A small blocking client of the wire format, for checking the emulator without the library.
#pragma once

#include "wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <functional>

// Holds one socket, a counter for sequence numbers and a reader that cuts the byte stream into
// messages. send() numbers a message, next() takes in one, waitFor() filters them, and request()
// joins these into a question and its reply.
class WireClient {
public:
    WireClient() = default;
    ~WireClient() { close(); }
    // A copy would share the descriptor, and both destructors would close it.
    WireClient(const WireClient &) = delete;
    WireClient &operator=(const WireClient &) = delete;

    bool connect(int port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
            return false;
        // Small requests go out at once instead of being held back to be merged.
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return true;
    }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        // Makes a second close() do nothing, including the one in the destructor.
        fd_ = -1;
    }
    bool sendRaw(const std::vector<uint8_t> &bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            // The kernel may take only part of the bytes, so the loop goes on from `done`.
            // MSG_NOSIGNAL turns a closed peer into an error return instead of a signal that ends
            // the process.
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    uint32_t send(zoqwire::Message m)
    {
        // Counts before use, so the first number is 1 and a return of 0 can mean a failed send.
        m.seq = ++seq_;
        return sendRaw(m.encode()) ? m.seq : 0;
    }

    enum class Read { Message, Timeout, Closed, Bad };
    // Next message within the time limit.
    Read next(zoqwire::Message &m, int timeoutMs)
    {
        // A fixed deadline, so bytes that trickle in can't extend the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // The reader is asked before the socket, as one recv may have brought several
            // messages; those come out even with a limit of 0.
            const zoqwire::Error e = reader_.next(m);
            if (e == zoqwire::Error::Ok)
                return Read::Message;
            if (e != zoqwire::Error::NeedMore)
                return Read::Bad;
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                      .count();
            if (left <= 0)
                return Read::Timeout;
            pollfd p { fd_, POLLIN, 0 };
            if (::poll(&p, 1, static_cast<int>(left)) <= 0)
                return Read::Timeout;
            uint8_t buf[65536];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            // Zero is an orderly close and a negative value an error; both count as Closed.
            if (n <= 0)
                return Read::Closed;
            reader_.feed(buf, static_cast<size_t>(n));
        }
    }
    // Waits for a message that `want` accepts, skipping others; false on time-out or close.
    bool waitFor(zoqwire::Message &m, int timeoutMs, const std::function<bool(const zoqwire::Message &)> &want)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                      .count();
            // next() gets just the time that is left, so skipped messages don't restart the limit.
            // Closed and Bad end the wait as well.
            if (left <= 0 || next(m, static_cast<int>(left)) != Read::Message)
                return false;
            if (want(m))
                return true;
        }
    }
    // Sends a request and waits for its reply; returns the status, or INT32_MIN without a reply.
    int32_t request(zoqwire::Message req, zoqwire::Message *replyOut = nullptr, int timeoutMs = 5000)
    {
        const uint32_t seq = send(std::move(req));
        zoqwire::Message r;
        // Matches on type and number. Other messages arriving in between, such as frames, are read
        // and discarded, so a later next() won't return them.
        if (!seq || !waitFor(r, timeoutMs, [seq](const zoqwire::Message &m) {
                return m.type == zoqwire::MsgType::Reply && m.seq == seq;
            }))
            return INT32_MIN;
        int32_t status = INT32_MIN;
        r.getI32(zoqwire::Tag::Status, status);
        // Moved out last, after the status has been read from it.
        if (replyOut)
            *replyOut = std::move(r);
        return status;
    }

    int fd() const { return fd_; }
    // Bytes received that do not make a whole message yet.
    size_t buffered() const { return reader_.buffered(); }

private:
    int fd_ = -1;
    uint32_t seq_ = 0;
    zoqwire::StreamReader reader_;
};
