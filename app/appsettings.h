// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QSettings>

// The choices the program remembers between runs, in the user's configuration folder
// (ostrel/ostrel.conf below $XDG_CONFIG_HOME, by default ~/.config).
namespace appsettings {

QSettings store();

extern const char kReconnect[]; // the menu's "Reconnect automatically"
extern const char kAllowLan[]; // the menu's "Allow modules on the local network"
extern const char kLastAddress[]; // the last address a connection was made to

} // namespace appsettings
