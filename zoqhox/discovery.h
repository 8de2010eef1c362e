// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Finds modules by UDP probes to the configured targets and keeps the list of recent answers.
#pragma once

#include "settings.h"
#include "zoq_hox_records.h"

#include <asio.hpp>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zoqhox {

constexpr int kProbeIntervalMs = 500;
constexpr int kExpiryMs = 3000;

class Discovery {
public:
    Discovery();
    ~Discovery();
    // Starts probing; later calls do nothing. Returns 0, or -1 when no socket could be opened.
    int start();
    // Copies up to `room` entries; returns how many it filled.
    int list(ScanDeviceInfo *out, int room);
    // Ends probing for good and joins the thread; the list stays readable.
    void stop();

private:
    struct Entry {
        uint32_t address;
        uint16_t port;
        uint32_t id;
        std::string alias;
        std::string ip;
        std::chrono::steady_clock::time_point seen;
    };
    // Opens the probe socket: bound to loopback, or with `lan` to every interface with broadcast on.
    bool openSocket(bool lan);
    // Reopens the socket when the network policy changed since it was opened.
    void followPolicy();
    void probe();
    void receive();
    void onAnswer(size_t n);

    asio::io_context io_;
    asio::ip::udp::socket sock_;
    asio::steady_timer timer_;
    asio::ip::udp::endpoint from_;
    uint8_t buf_[2048];
    std::vector<Target> targets_;
    uint32_t nonce_ = 0;
    uint16_t defaultPort_ = kBuiltInPort;
    bool lan_ = false; // what the socket is open for
    bool envLan_ = false; // ZOQHOX_NETWORK=lan, read once at start
    std::thread thread_;

    std::mutex m_;
    bool started_ = false;
    std::vector<Entry> entries_;
};

} // namespace zoqhox
