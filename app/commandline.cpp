// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "commandline.h"

#include <QCommandLineParser>

#include <cstring>

void addStartOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Desktop client for networked camera and I/O modules."));
    parser.addHelpOption();
    parser.addOption(
        { { QStringLiteral("V"), QStringLiteral("version") }, QStringLiteral("Print the version and leave.") });
    parser.addOption({ QStringLiteral("connect"),
        QStringLiteral(
            "Connect to the module at <address> (a.b.c.d, optionally :port) at start, as if it had been typed "
            "into the IP field and the button pressed."),
        QStringLiteral("address") });
    parser.addOption({ QStringLiteral("folder"),
        QStringLiteral(
            "Write snap/, batchsnap/ and record/ below <folder> (made if missing), or with \"xdg\" to the "
            "desktop's Pictures/Ostrel/, Pictures/Ostrel/batch/ and Videos/Ostrel/. Default: below the working "
            "folder, or the desktop's folders when it cannot be written."),
        QStringLiteral("folder") });
    parser.addOption({ QStringLiteral("allow-lan"),
        QStringLiteral("Allow modules on the local network for this run only (not remembered). Nothing on the "
                       "way is authenticated or encrypted.") });
    parser.addOption({ QStringLiteral("reconnect"),
        QStringLiteral("Reconnect automatically when the module is lost, for this run only (not remembered).") });
    parser.addOption({ QStringLiteral("lang"),
        QStringLiteral("Language of the windows: en, zh, or none for their own texts (default: the system's)."),
        QStringLiteral("en|zh|none") });
}

bool readStartOptions(QCommandLineParser &parser, const QStringList &arguments, StartOptions &out, QString &error)
{
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst());
        return false;
    }
    out.help = parser.isSet(QStringLiteral("help"));
    out.version = parser.isSet(QStringLiteral("version"));
    out.reconnect = parser.isSet(QStringLiteral("reconnect"));
    out.allowLan = parser.isSet(QStringLiteral("allow-lan"));
    out.folder = parser.value(QStringLiteral("folder"));
    out.connect = parser.value(QStringLiteral("connect"));
    if (parser.isSet(QStringLiteral("folder")) && out.folder.isEmpty()) {
        error = QStringLiteral("--folder takes a folder or xdg.");
        return false;
    }
    if (parser.isSet(QStringLiteral("connect")) && out.connect.trimmed().isEmpty()) {
        error = QStringLiteral("--connect takes an address.");
        return false;
    }
    out.langSet = parser.isSet(QStringLiteral("lang"));
    if (out.langSet) {
        const QString wanted = parser.value(QStringLiteral("lang"));
        if (wanted != QLatin1String("en") && wanted != QLatin1String("zh") && wanted != QLatin1String("none")) {
            error = QStringLiteral("--lang takes en, zh or none.");
            return false;
        }
        out.lang = wanted == QLatin1String("none") ? QString() : wanted;
    }
    return true;
}

bool asksForHelpOrVersion(int argc, char **argv)
{
    static const char *const asks[] = { "-h", "--help", "-?", "--help-all", "-V", "--version" };
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        for (const char *a : asks)
            if (std::strcmp(argv[i], a) == 0)
                return true;
    }
    return false;
}
