// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// zoqhox-emu: an emulated camera and I/O module on a loopback address.
#include "control_port.h"
#include "emulator.h"
#include "options.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    emu::Options options;
    std::string message;
    switch (emu::parseOptions(args, options, message)) {
    case emu::ParseResult::Help:
    case emu::ParseResult::Version:
        std::cout << message;
        return 0;
    case emu::ParseResult::Error:
        std::cerr << "zoqhox-emu: " << message << "\n(--help lists the options)" << std::endl;
        return 2;
    case emu::ParseResult::Ok:
        break;
    }
    std::signal(SIGPIPE, SIG_IGN);

    asio::io_context io(1);
    asio::signal_set signals(io, SIGINT, SIGTERM);
    emu::Emulator module(io, options);
    if (!module.listen(message)) {
        std::cerr << "zoqhox-emu: " << message << std::endl;
        return 1;
    }
    std::optional<emu::ControlPort> control;
    if (options.controlPort >= 0) {
        control.emplace(io, module);
        if (!control->listen(options.address, static_cast<uint16_t>(options.controlPort), message)) {
            std::cerr << "zoqhox-emu: " << message << std::endl;
            return 1;
        }
        std::printf("control %s\n", control->listenText().c_str());
    }
    signals.async_wait([&](const asio::error_code &ec, int) {
        if (ec)
            return;
        if (control)
            control->shutdown();
        module.shutdown();
        io.stop();
    });
    // Last, so that a reader of this line knows everything else is ready too.
    std::printf("listening %s\n", module.listenText().c_str());
    std::fflush(stdout);
    io.run();
    if (control)
        control->shutdown();
    module.shutdown();
    // Let the cancelled operations finish so every session goes before the module does.
    io.restart();
    io.poll();
    return 0;
}
