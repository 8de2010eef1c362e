// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Finds modules by UDP probes to the configured targets and keeps the list of recent answers. The
// table is bounded and cannot be squatted: an answer from a new sender only takes the place of the
// entry heard from longest ago among those that stopped answering, never of one that answers every
// probe, of the module last connected or of one at an address probed directly (which in turn may
// take the place of the newest-standing of the others). The list shows the module last connected first, then those that
// answer now (those probed directly first, then the longest-standing), then the rest.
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
constexpr size_t kMaxDiscovered = 256;
// A module still counts as answering after this many probes it missed: under a flood some answers
// are lost in the socket's buffer.
constexpr uint64_t kMissedProbesForgiven = 2;

class Discovery {
public:
    Discovery();
    ~Discovery();
    // Starts probing; later calls do nothing. Returns 0, or -1 when no socket could be opened.
    int start();
    // Copies up to `room` entries, in the order above; returns how many it filled.
    int list(ScanDeviceInfo *out, int room);
    // The module connected to last goes first in the list while it answers.
    void noteConnected(const Target &t);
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
        uint64_t lastRound; // the probe round it last answered
        uint64_t since; // the round from which it answered every probe
        bool direct; // at one of the targets itself, not found through a broadcast
    };
    // Opens the probe socket: bound to loopback, or with `lan` to every interface with broadcast on.
    bool openSocket(bool lan);
    // Reopens the socket when the network policy changed since it was opened.
    void followPolicy();
    void probe();
    void receive();
    void onAnswer(size_t n);
    // Under m_
    bool answersNow(const Entry &e) const { return e.lastRound + kMissedProbesForgiven + 1 >= round_; }
    bool isLastConnected(const Entry &e) const;
    bool isTarget(uint32_t address, uint16_t port) const;
    void add(Entry e);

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
    uint64_t round_ = 0; // probes sent
    Target lastConnected_;
    std::vector<Entry> entries_;
};

} // namespace zoqhox
