// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Command line of the module emulator: one option table, from which the help is made too.
#pragma once

#include "faults.h"
#include "module_state.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace emu {

struct Options {
    std::string address = "127.0.0.1";
    uint16_t port = 6200; // 0: pick a free port
    bool allowLan = false;
    int controlPort = -1; // the loopback port for switching faults while running; -1: none, 0: pick one
    uint32_t id = 1;
    std::string alias = "zoqhox-emu";
    bool channel2 = false;
    VideoParams video; // starting format, resolution and frame rate
    bool serialPty = false;
    std::string serialDevice; // a real tty as the UART; empty: echo (or the pty)
    std::string videoSource; // a camera, file or filter graph; empty: the test pattern
    std::string audioSource; // a sound device, file or filter graph; empty: the tone
    std::string gpioChip; // a gpiochip for the five lines; empty: pretend lines
    std::array<unsigned, ZOQ_GPIO_LINES> gpioLines { 0, 1, 2, 3, 4 }; // offsets on that chip
    std::string i2cBus; // an i2c-dev adapter; empty: the register file
    uint32_t abilityChangeMs = 0; // switch capability sets this often (0 = never)
    uint32_t maxFps = 0; // every resolution's frame-rate ceiling (0: the built-in table)
    int jpegQuality = 85;
    bool detailedPattern = false;
    bool verbose = false;
    FaultConfig faults;
};

enum class ParseResult { Ok, Help, Version, Error };

// Reads argv[1..]. On Help and Version `message` is the text to print, on Error what was wrong.
ParseResult parseOptions(const std::vector<std::string> &args, Options &out, std::string &message);

// The fault switches, shared by the command line and the control port. Every switch that can be
// off also takes the value "off".
void addFaultOptions(CLI::App &app, FaultConfig &faults);

// True for 127.0.0.0/8 and ::1.
bool isLoopbackAddress(const std::string &address);
// True when the text is an IPv4 or IPv6 literal.
bool isAddressLiteral(const std::string &address);
// Accepts "MJPEG", "YUYV", "H264" (any case) or a format code.
bool parseFormat(const std::string &text, int32_t &format);
// Seconds with decimals, above 0 and at most a year, as whole milliseconds (at least 1).
bool parseSeconds(const std::string &text, uint32_t &ms);
// Accepts "WxH".
bool parseResolution(const std::string &text, uint32_t &code);

} // namespace emu
