// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A module that misbehaves on purpose, on 127.0.0.1: it accepts one connection and plays a script
// of steps on its own thread, then holds the connection (reading and dropping what arrives, unless
// a step stopped reading) until it is destroyed.
//
//   HostilePeer peer;
//   peer.greet().send(HostilePeer::header(MsgType::Notice, 0xFFFFFFF0)).hold();
//   ASSERT_TRUE(peer.start());
//   ZOQ_HOX_ConnectDevice(&h, peer.address().c_str());
#pragma once

#include "wire.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class HostilePeer {
public:
    HostilePeer() = default;
    ~HostilePeer();
    HostilePeer(const HostilePeer &) = delete;
    HostilePeer &operator=(const HostilePeer &) = delete;

    // Script steps, played in order once the library connects.
    HostilePeer &greet(); // answers the Hello as a module does
    HostilePeer &answer(int ms); // answers every request with status 0 (and zeros) for that long
    HostilePeer &ignore(int ms); // reads and drops requests for that long, answering none
    HostilePeer &send(std::vector<uint8_t> bytes); // raw bytes, whatever they say
    HostilePeer &flood(const zoqwire::Message &m, int count); // the same message, back to back
    HostilePeer &stopReading(); // from here on nothing is read (the kernel's buffers fill up)
    HostilePeer &close(); // hangs up

    bool start(); // listens; false if it cannot
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    bool scriptDone() const { return done_.load(); }
    int stepsDone() const { return steps_.load(); }
    size_t bytesRead() const { return read_.load(); }

    // A message header as it goes on the wire, with any body length.
    static std::vector<uint8_t> header(zoqwire::MsgType type, uint32_t bodyLength, uint32_t seq = 0);

private:
    using Step = std::function<bool()>;
    void run();
    // Reads for ms, handing each message over until the handler says stop; false if the link died.
    bool readFor(int ms, const std::function<bool(const zoqwire::Message &)> &onMessage);
    bool sendAll(const uint8_t *p, size_t n);

    std::vector<Step> script_;
    std::thread thread_;
    std::atomic<bool> stop_ { false };
    std::atomic<bool> done_ { false };
    std::atomic<int> steps_ { 0 };
    std::atomic<size_t> read_ { 0 };
    bool reading_ = true;
    int listenFd_ = -1;
    int fd_ = -1;
    int port_ = 0;
    zoqwire::StreamReader reader_;
};
