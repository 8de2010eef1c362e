// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A loopback TCP relay between a client and a module that can turn slow while it runs: from then
// on the module's bytes reach the client one at a time, a set time apart, while the client's bytes
// still go through at once. The module is held back by TCP itself, as behind a real slow link.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SlowLink {
public:
    // Relays to 127.0.0.1:modulePort; listens on a free loopback port of its own.
    explicit SlowLink(uint16_t modulePort);
    ~SlowLink();
    SlowLink(const SlowLink &) = delete;
    SlowLink &operator=(const SlowLink &) = delete;

    std::string address() const; // "127.0.0.1:<port>"
    // From now on one byte of the module's every `byteEveryMs` (0: at full speed again).
    void setSlow(int byteEveryMs);

private:
    void acceptLoop();
    void pump(int from, int to, bool towardClient);

    int listen_ = -1;
    uint16_t port_ = 0;
    uint16_t modulePort_;
    std::atomic<int> byteEveryMs_ { 0 };
    std::atomic<bool> stop_ { false };
    std::mutex m_;
    std::vector<int> sockets_;
    std::vector<std::thread> pumps_;
    std::thread acceptor_;
};
