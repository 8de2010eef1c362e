// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The commands of zoqhox-ctl. Each add* function registers one command and its subcommands;
// the callbacks throw UsageError or Failure (args.h) and print their result on success.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace CLI {
class App;
}

namespace ctl {

using json = nlohmann::json;

struct Context {
    std::string address = "127.0.0.1";
    bool json = false;
};

enum class Verbosity { Quiet, Normal, Verbose };
void setVerbosity(Verbosity v);
// With --quiet a command shows no notes or progress, only results and errors.
bool quiet();
// One step of the work on standard error, only with --verbose.
void trace(const std::string &line);

// One result: JSON on one line with --json, else the text as given (a line feed added if missing).
void emit(const Context &ctx, const json &j, const std::string &text);
// Writes one line to standard output and flushes it, for commands that report as they go.
void emitLine(const std::string &line);
std::string jsonLine(const json &j);
// Local time as "YYYY-MM-DD HH:MM:SS".
std::string localTimeText();

void addListCommand(CLI::App &app, Context &ctx);
void addInfoCommand(CLI::App &app, Context &ctx);
void addClockCommand(CLI::App &app, Context &ctx);
void addSnapshotCommand(CLI::App &app, Context &ctx);
void addRecordCommand(CLI::App &app, Context &ctx);
void addStreamCommand(CLI::App &app, Context &ctx);
void addGpioCommand(CLI::App &app, Context &ctx);
void addI2cCommand(CLI::App &app, Context &ctx);
void addSerialCommand(CLI::App &app, Context &ctx);
void addControlsCommand(CLI::App &app, Context &ctx);
// "serial term", under the serial command.
void addSerialTermCommand(CLI::App &serial, Context &ctx);

} // namespace ctl
