// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// zoqhox-emu: an emulated camera and I/O module on a loopback address.
#include "emulator.h"
#include "options.h"

#include <csignal>
#include <cstdio>
#include <iostream>

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    emu::Options options;
    std::string error;
    switch (emu::parseOptions(args, options, error)) {
    case emu::ParseResult::Help:
        std::cout << emu::helpText();
        return 0;
    case emu::ParseResult::Error:
        std::cerr << "zoqhox-emu: " << error << "\n(--help lists the options)" << std::endl;
        return 2;
    case emu::ParseResult::Ok:
        break;
    }
    std::signal(SIGPIPE, SIG_IGN);

    asio::io_context io(1);
    asio::signal_set signals(io, SIGINT, SIGTERM);
    emu::Emulator module(io, options);
    if (!module.listen(error)) {
        std::cerr << "zoqhox-emu: " << error << std::endl;
        return 1;
    }
    signals.async_wait([&](const asio::error_code &ec, int) {
        if (ec)
            return;
        module.shutdown();
        io.stop();
    });
    std::printf("listening %s\n", module.listenText().c_str());
    std::fflush(stdout);
    io.run();
    module.shutdown();
    // Let the cancelled operations finish so every session goes before the module does.
    io.restart();
    io.poll();
    return 0;
}
