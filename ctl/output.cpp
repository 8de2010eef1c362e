// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// What the commands print: results on standard output, steps (with --verbose) on standard error.
#include "commands.h"

#include <ctime>
#include <iostream>

namespace ctl {

namespace {
    Verbosity verbosity = Verbosity::Normal;
}

void setVerbosity(Verbosity v)
{
    verbosity = v;
}

bool quiet()
{
    return verbosity == Verbosity::Quiet;
}

void trace(const std::string &line)
{
    if (verbosity == Verbosity::Verbose)
        std::cerr << "zoqhox-ctl: " << line << std::endl;
}

void emit(const Context &ctx, const json &j, const std::string &text)
{
    if (ctx.json)
        std::cout << jsonLine(j) << '\n';
    else if (!text.empty())
        std::cout << text << (text.back() == '\n' ? "" : "\n");
    std::cout.flush();
}

void emitLine(const std::string &line)
{
    std::cout << line << std::endl;
}

std::string jsonLine(const json &j)
{
    // Module texts need not be UTF-8; a bad byte must not end the command.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string localTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

} // namespace ctl
