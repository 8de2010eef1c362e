// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The text side of "serial term", kept free of terminals and sockets: line-ending maps, the view
// of received bytes (text or hex, with time stamps) and the Ctrl-T key commands.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace ctl {

// Line-ending conversions by tio's names. Received bytes: IGNCR drops CR, ICRNL turns CR into LF,
// then INLCR turns LF into CR, INLCRNL LF into CR LF. Sent bytes: OCRNL turns CR into LF, then
// ONLCRNL LF into CR LF (so both together send CR LF for the Enter key).
class LineMap {
public:
    // A comma-separated list of the names above (any case); throws UsageError for an unknown
    // name or for two that contradict each other.
    static LineMap parse(const std::string &flags);
    static const std::vector<std::string> &names();

    std::string received(const std::string &bytes) const;
    std::string sent(const std::string &bytes) const;

private:
    bool ignoreCr_ = false, crToLf_ = false, lfToCr_ = false, lfToCrLf_ = false;
    bool outCrToLf_ = false, outLfToCrLf_ = false;
};

// What the screen and the log show of the received bytes: as they are, or as hexadecimal pairs
// (a new line after each line feed and after 16 bytes); with --timestamps "[HH:MM:SS.mmm] " in
// local time before the first byte of every line.
class ReceiveView {
public:
    ReceiveView(bool hex, bool timestamps)
        : hex_(hex)
        , timestamps_(timestamps)
    {
    }
    std::string show(const std::string &bytes, std::chrono::system_clock::time_point at);
    // Switching ends a hex line that is under way; the text to show for that.
    std::string setHex(bool hex);
    void setTimestamps(bool on) { timestamps_ = on; }
    bool hex() const { return hex_; }
    bool timestamps() const { return timestamps_; }

private:
    bool hex_;
    bool timestamps_;
    bool lineStart_ = true;
    unsigned hexBytes_ = 0;
};

std::string stampText(std::chrono::system_clock::time_point at);

// What local echo shows of sent bytes: a CR that ends a line alone also starts a new one, so that
// the line typed stays on the screen.
std::string localEchoText(const std::string &sent);

// The keys of a terminal session: Ctrl-T then a letter is a command, anything else is sent.
class KeyCommands {
public:
    static constexpr unsigned char prefix = 0x14; // Ctrl-T
    enum class Action { Send, Quit, ToggleEcho, ToggleTimestamps, ToggleHex, Help, None };
    // One typed byte; for Send, `byte` is what to send (Ctrl-T twice sends one Ctrl-T).
    Action feed(unsigned char c, unsigned char &byte);
    static std::string help();

private:
    bool afterPrefix_ = false;
};

} // namespace ctl
