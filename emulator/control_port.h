// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The control port: fault switches set and cleared while the emulator runs, one line a command,
// one line back ("ok ..." or "error: ..."). It listens on loopback only, whatever --address and
// --allow-lan say: it changes how the module behaves for everyone connected.
#pragma once

#include <asio.hpp>

#include <memory>
#include <set>
#include <string>

namespace emu {

class Emulator;

class ControlPort {
public:
    ControlPort(asio::io_context &io, Emulator &module);
    ~ControlPort();

    // Binds `port` (0: a free one) on the loopback address of the module address's family.
    bool listen(const std::string &moduleAddress, uint16_t port, std::string &error);
    std::string listenText() const;
    void shutdown();

    // Carries out one line; the answer without its line end.
    std::string execute(const std::string &line);

private:
    class Connection;
    void accept();
    void ended(const std::shared_ptr<Connection> &c);

    Emulator &module_;
    asio::ip::tcp::acceptor acceptor_;
    std::set<std::shared_ptr<Connection>> connections_;
    bool stopped_ = false;
};

} // namespace emu
