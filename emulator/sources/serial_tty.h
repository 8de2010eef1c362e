// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A real serial device (a tty) as the module's UART: opened raw, with the speed, framing and
// time-out the client sets through the library applied by termios.
#pragma once

#include "module_state.h"

#include <termios.h>

#include <string>

namespace emu {

class SerialTty {
public:
    SerialTty() = default;
    ~SerialTty();
    SerialTty(const SerialTty &) = delete;
    SerialTty &operator=(const SerialTty &) = delete;

    // Opens `path` non-blocking and raw; false with `error` naming the path and the reason.
    bool open(const std::string &path, std::string &error);
    // Applies the settings; false with `error` when the device refuses them.
    bool apply(const SerialSettings &s, std::string &error);
    int fd() const { return fd_; }
    const std::string &path() const { return path_; }

    // The termios form of the settings (raw mode, no flow control); false for a value with none.
    static bool toTermios(const SerialSettings &s, termios &t);

private:
    int fd_ = -1;
    std::string path_;
};

} // namespace emu
