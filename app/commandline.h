// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QString>

class QCommandLineParser;

// What the command line asks of one run of the program. Nothing here is remembered.
struct StartOptions {
    bool help = false;
    bool version = false;
    bool reconnect = false;
    bool allowLan = false;
    bool langSet = false;
    QString lang; // "en", "zh", or empty for the windows' own texts
    QString folder; // empty, "xdg" or a folder
    QString connect; // an address to connect to at start
};

// Exit status for an option the program does not know or a value it cannot use.
constexpr int kUsageExit = 2;

// The options, in the order --help lists them; the one table for parsing and for help.
void addStartOptions(QCommandLineParser &parser);
// Parses `arguments` (the program's name first). False with `error` set for an unknown option or
// a value that is not allowed.
bool readStartOptions(QCommandLineParser &parser, const QStringList &arguments, StartOptions &out, QString &error);
// True when the command line asks for help or the version: answered without opening a window,
// so without a display.
bool asksForHelpOrVersion(int argc, char **argv);
