// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// What is made from the command table (the CLI11 tree of commands and options) rather than kept
// beside it by hand: value names and checks, the full reference that the manual page is built
// from, the bash completion, and the messages for a missing or unknown command.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace ctl {

// Every option of one name takes one kind of value, shown by one name in the help ("--seconds
// SECONDS") and checked one way (a time in seconds is finite, above 0 and at most a year).
void applyValueKinds(CLI::App &app);

// Every command with every option: --help-all, the source of the manual page.
std::string reference(const CLI::App &app);

// The bash completion script: commands, options and the values they take, each offered once.
std::string bashCompletion(const CLI::App &app);

// Throws UsageError naming an unknown command or subcommand and listing the known ones.
void checkCommandWords(const CLI::App &app, int argc, const char *const *argv);

// For CLI11's "A subcommand is required": which command lacks one, and its subcommands.
std::string subcommandRequired(const CLI::App &app);

} // namespace ctl
