// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QSettings>
#include <QString>

// The choices and places the program remembers between runs, in the user's configuration folder
// (ostrel/ostrel.conf below $XDG_CONFIG_HOME, by default ~/.config): the one way the program opens
// them, and every key it keeps there.
namespace appsettings {

QSettings store();

extern const char kReconnect[]; // the menu's "Reconnect automatically"
extern const char kAllowLan[]; // the menu's "Allow modules on the local network"
extern const char kLastAddress[]; // the last address a connection was made to
extern const char kVideoPlace[]; // the video window's place in the single view

// Where the main window or a tool window was left, by its object name: "geometry" (inside the
// frame) or "frame" (with it).
QString windowKey(const QString &objectName, const char *what);

} // namespace appsettings
