// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "language.h"
#include "mainwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLocale>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Qt 6 reads every literal and C string as UTF-8 already.
    QApplication app(argc, argv);
    // The installed theme icon at every size; the built-in logo when run from the build tree.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("ostrel"), QIcon(QStringLiteral(":/logo.png"))));
    QGuiApplication::setDesktopFileName(QStringLiteral("ostrel"));
    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Desktop client for the camera and I/O module."));
    options.addHelpOption();
    const QCommandLineOption reconnect(QStringLiteral("reconnect"),
        QStringLiteral("Reconnect automatically when the module is lost (remembered for later runs)."));
    options.addOption(reconnect);
    const QCommandLineOption lang(QStringLiteral("lang"),
        QStringLiteral("Language of the windows: en, zh, or none for their own texts (default: the system's)."),
        QStringLiteral("en|zh|none"));
    options.addOption(lang);
    options.process(app);

    QString language = languageFor(QLocale::system().uiLanguages());
    if (options.isSet(lang)) {
        const QString wanted = options.value(lang);
        if (wanted != QLatin1String("en") && wanted != QLatin1String("zh") && wanted != QLatin1String("none")) {
            std::fprintf(stderr, "--lang takes en, zh or none\n");
            return 2;
        }
        language = wanted == QLatin1String("none") ? QString() : wanted;
    }
    if (!installLanguage(language))
        std::fprintf(stderr, "no %s translation built in; showing the windows' own texts\n", qPrintable(language));

    int code = 0;
    {
        MainWindow window;
        if (options.isSet(reconnect))
            window.setReconnectEnabled(true);
        window.show();
        code = app.exec();
    }
    return code;
}
