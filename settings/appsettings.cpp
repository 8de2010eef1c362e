// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "appsettings.h"

namespace appsettings {

// Holds the settings keys and opens the store they belong to; the header's extern declarations
// give these constants external linkage.
const char kReconnect[] = "reconnect/enabled";
const char kAllowLan[] = "network/allowLan";
const char kLastAddress[] = "network/lastAddress";
const char kVideoPlace[] = "videoDisplay/geometry";

QSettings store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("ostrel"), QStringLiteral("ostrel"));
}

QString windowKey(const QString &objectName, const char *what)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside objectName stays
    // untouched.
    return QStringLiteral("windows/%1/%2").arg(objectName, QLatin1String(what));
}

} // namespace appsettings
