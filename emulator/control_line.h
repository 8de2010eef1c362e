// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The control port's line protocol, without the network: what one line asks of a running emulator.
#pragma once

#include "faults.h"

#include <string>

namespace emu {

struct ControlCommand {
    enum class Kind {
        Faults, // take `faults` as the new fault switches
        Drop, // hang up every connection now
        Refuse, // refuse connections for `refuseMs` from now
        Help, // answer with `text`
        Error, // `text` says what was wrong
    };
    Kind kind = Kind::Error;
    FaultConfig faults;
    uint32_t refuseMs = 0;
    std::string text;
};

// Longer lines are refused before they are read whole.
constexpr size_t MaxControlLine = 512;

// A fault switch as on the command line but without its dashes ("stop-answering-after 0",
// "burst-ms off"), or one of "drop", "refuse S", "clear" (every fault off) and "help".
ControlCommand parseControlLine(const std::string &line, const FaultConfig &current);

} // namespace emu
