// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Checks and conversions of command-line values, kept apart from the commands so that every
// refusal happens before the module is touched.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ctl {

// Bad input from the operator: reported as one line, exit status 2, nothing sent.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failed library call or another run-time failure: one line, exit status 1.
struct Failure : std::runtime_error {
    Failure(const std::string &what, int status = 0)
        : std::runtime_error(what)
        , status(status)
    {
    }
    int status; // the library status, 0 when the failure is not one
};

// A long-running command stopped by SIGINT or SIGTERM before its end: exit status 130.
struct Interrupted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The library's words for a status ("timed out"), the same the program's other clients show.
std::string statusName(int status);
// "<what>: <status words> (<status>)"
Failure statusFailure(const std::string &what, int status);

// Two lower-case hexadecimal digits of the low byte ("0a").
std::string hexByte(unsigned v);
// A hexadecimal number with or without 0x, at most `max`; `what` names it in the message.
unsigned parseHex(const std::string &text, unsigned max, const std::string &what);
// A count: decimal, or hexadecimal with 0x, from `min` to `max`.
unsigned parseCount(const std::string &text, unsigned min, unsigned max, const std::string &what);
int parseGpioLine(const std::string &text);
int parseLevel(const std::string &text);
// GPIO lines to read: each 0 to 4, in the order given (a line may be named twice).
std::vector<int> parseGpioLines(const std::vector<std::string> &words);
struct GpioAssignment {
    int line = 0;
    int level = 0;
};
// Levels to set: "LINE LEVEL", or any number of "LINE=LEVEL"; all checked, no line twice.
std::vector<GpioAssignment> parseGpioAssignments(const std::vector<std::string> &words);

// A span of I2C chip addresses, "FIRST-LAST" in hexadecimal, within 0x00 to 0x7f.
struct I2cRange {
    unsigned first = 0x03;
    unsigned last = 0x77;
};
I2cRange parseI2cRange(const std::string &text);

// A whole number of 32 bits: an optional minus sign and decimal digits, nothing else.
int32_t parseWhole(const std::string &text, const std::string &what);
// A time in seconds: a finite decimal number above 0 and at most maxSeconds.
constexpr double maxSeconds = 31536000; // one year
double parseSeconds(const std::string &text, const std::string &what);
// Serial hex data: tokens split at spaces and commas, each one byte.
std::vector<uint8_t> parseHexBytes(const std::vector<std::string> &tokens);

struct Resolution {
    unsigned width = 0;
    unsigned height = 0;
};
// "WxH" in decimal, each 1 to 65535.
Resolution parseResolution(const std::string &text);
std::string resolutionText(uint32_t code);
uint32_t resolutionCode(const Resolution &r);

// Format codes by name (MJPEG, YUYV, H264, any case); names by code ("unknown" otherwise).
int parseFormat(const std::string &text);
std::string formatName(int code);
std::vector<std::string> formatNames();

// Camera controls by name, index 0 to 9.
int parseControlName(const std::string &text);
const std::vector<std::string> &controlNames();

// The UART framing the module takes: speeds in baud, data bits, stop bits, parity names.
const std::vector<int> &serialSpeeds();
const std::vector<int> &serialDataBits();
const std::vector<int> &serialStopBits();
const std::vector<std::string> &parityNames();
// Parity by name or letter (none, odd, even, space, mark): the character code the module takes.
int parseParity(const std::string &text);
std::string parityName(int code);

// on/off, 1/0, true/false
bool parseOnOff(const std::string &text);

} // namespace ctl
