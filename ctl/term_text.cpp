// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "term_text.h"

#include "args.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <iterator>

namespace ctl {

namespace {

    // The order must match the `fields` array in LineMap::parse(); the assertion there checks only
    // the count.
    constexpr const char *mapNames[] = { "IGNCR", "ICRNL", "INLCR", "INLCRNL", "OCRNL", "ONLCRNL" };

    std::string upper(std::string s)
    {
        // The lambda takes unsigned char because toupper() is undefined for negative values other
        // than EOF.
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
        return s;
    }

} // namespace

const std::vector<std::string> &LineMap::names()
{
    static const std::vector<std::string> n(std::begin(mapNames), std::end(mapNames));
    return n;
}

// Names are taken in any letter case, and a repeated one changes nothing. Spaces are not trimmed,
// so "IGNCR, OCRNL" is rejected.
LineMap LineMap::parse(const std::string &flags)
{
    LineMap m;
    bool *fields[] = { &m.ignoreCr_, &m.crToLf_, &m.lfToCr_, &m.lfToCrLf_, &m.outCrToLf_, &m.outLfToCrLf_ };
    static_assert(std::size(fields) == std::size(mapNames), "one field per name, in the same order");
    size_t pos = 0;
    // With <= an empty last name is still looked at: "IGNCR," has size 6, and after the comma pos
    // is 6, so the empty name is reported as an error.
    while (pos <= flags.size()) {
        // For the last name find() gives npos, which min() turns into the end of the string.
        const size_t comma = std::min(flags.find(',', pos), flags.size());
        const std::string name = upper(flags.substr(pos, comma - pos));
        const auto it = std::find(names().begin(), names().end(), name);
        if (it == names().end()) {
            std::string all;
            for (const std::string &n : names())
                all += (all.empty() ? "" : ", ") + n;
            throw UsageError("--map '" + flags.substr(pos, comma - pos) + "' is not one of " + all);
        }
        *fields[it - names().begin()] = true;
        pos = comma + 1;
    }
    // One byte cannot be both dropped and replaced, so such pairs are refused here rather than
    // settled by the order of tests in received().
    if (m.ignoreCr_ && m.crToLf_)
        throw UsageError("--map IGNCR and ICRNL contradict each other");
    if (m.lfToCr_ && m.lfToCrLf_)
        throw UsageError("--map INLCR and INLCRNL contradict each other");
    return m;
}

std::string LineMap::received(const std::string &bytes) const
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        if (c == '\r' && ignoreCr_)
            continue;
        // The changed byte goes on to the line feed rules below: with ICRNL and INLCRNL a received
        // CR becomes LF and then CR LF. No state is kept between calls, so it does not matter
        // where a chunk is split.
        if (c == '\r' && crToLf_)
            c = '\n';
        if (c == '\n' && lfToCr_)
            c = '\r';
        else if (c == '\n' && lfToCrLf_)
            out += '\r';
        out += c;
    }
    return out;
}

std::string LineMap::sent(const std::string &bytes) const
{
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // The same chaining as in received(): with OCRNL and ONLCRNL the Enter key's CR goes out
        // as CR LF.
        if (c == '\r' && outCrToLf_)
            c = '\n';
        if (c == '\n' && outLfToCrLf_)
            out += '\r';
        out += c;
    }
    return out;
}

std::string stampText(std::chrono::system_clock::time_point at)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm {};
    localtime_r(&seconds, &tm);
    char buf[32];
    std::snprintf(
        buf, sizeof buf, "[%02d:%02d:%02d.%03d] ", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
    return buf;
}

std::string localEchoText(const std::string &sent)
{
    std::string out;
    for (size_t i = 0; i < sent.size(); ++i) {
        out += sent[i];
        // A CR alone would leave the cursor on the same line, so "ls\r" is echoed as "ls\r\n",
        // while an existing CR LF stays as it is.
        if (sent[i] == '\r' && (i + 1 == sent.size() || sent[i + 1] != '\n'))
            out += '\n';
    }
    return out;
}

std::string ReceiveView::show(const std::string &bytes, std::chrono::system_clock::time_point at)
{
    std::string out;
    const std::string stamp = timestamps_ ? stampText(at) : std::string();
    for (unsigned char c : bytes) {
        // lineStart_ outlives the call, so a line that arrives in two chunks gets one stamp,
        // before its first part.
        if (lineStart_)
            out += stamp;
        lineStart_ = false;
        if (!hex_) {
            out += static_cast<char>(c);
            lineStart_ = c == '\n';
            continue;
        }
        out += hexByte(c) + " ";
        // A row ends at a line feed or after 16 bytes, counted across calls: 20 bytes without a
        // line feed give a full row and 4 on the next. Each row counts as a line for the time
        // stamps.
        if (c == '\n' || ++hexBytes_ == 16) {
            out += '\n';
            lineStart_ = true;
            hexBytes_ = 0;
        }
    }
    return out;
}

std::string ReceiveView::setHex(bool hex)
{
    std::string out;
    // Only a real change in the middle of a line needs a break; the caller has to print the
    // returned text.
    if (hex != hex_ && !lineStart_) {
        out = "\n";
        lineStart_ = true;
    }
    hex_ = hex;
    hexBytes_ = 0;
    return out;
}

// `byte` is written only when the result is Send. The pending prefix is remembered between calls,
// so Ctrl-T and its command key may come in separate reads.
KeyCommands::Action KeyCommands::feed(unsigned char c, unsigned char &byte)
{
    if (!afterPrefix_) {
        if (c == prefix) {
            afterPrefix_ = true;
            return Action::None;
        }
        byte = c;
        return Action::Send;
    }
    afterPrefix_ = false;
    switch (c) {
    case 'q':
        return Action::Quit;
    case 'e':
        return Action::ToggleEcho;
    case 't':
        return Action::ToggleTimestamps;
    case 'h':
        return Action::ToggleHex;
    case '?':
        return Action::Help;
    case prefix:
        // Typing the prefix twice sends it once, the only way to pass Ctrl-T itself to the module.
        byte = prefix;
        return Action::Send;
    default:
        // An unknown key is dropped together with the prefix; command letters are lower case only.
        return Action::None;
    }
}

std::string KeyCommands::help()
{
    return "Ctrl-T q quit, Ctrl-T e local echo on/off, Ctrl-T t time stamps on/off, Ctrl-T h hex on/off, "
           "Ctrl-T Ctrl-T send Ctrl-T, Ctrl-T ? these keys";
}

} // namespace ctl
