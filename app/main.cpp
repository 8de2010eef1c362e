// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "commandline.h"
#include "language.h"
#include "mainwindow.h"
#include "outputfolders.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QLocale>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

// Help and the version need no window, so no display: a plain core application answers them.
int answerHelpOrVersion(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    addStartOptions(options);
    // Qt's own options (-platform ...) are not known here; only help and version matter.
    options.parse(app.arguments());
    if (options.isSet(QStringLiteral("help-all")))
        options.process({ app.arguments().constFirst(), QStringLiteral("--help-all") }); // prints Qt's too, ends
    if (options.isSet(QStringLiteral("version")))
        std::printf("ostrel %s\n", OSTREL_VERSION);
    else
        std::fputs(qPrintable(options.helpText()), stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Past a file size limit a write fails and is reported, instead of the signal ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    if (asksForHelpOrVersion(argc, argv))
        return answerHelpOrVersion(argc, argv);

    // Qt 6 reads every literal and C string as UTF-8 already.
    QApplication app(argc, argv);
    // The installed theme icon at every size; the built-in logo when run from the build tree.
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("ostrel"), QIcon(QStringLiteral(":/logo.png"))));
    QGuiApplication::setDesktopFileName(QStringLiteral("ostrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OSTREL_VERSION));
    QCommandLineParser parser;
    addStartOptions(parser);
    StartOptions options;
    QString error;
    if (!readStartOptions(parser, app.arguments(), options, error)) {
        std::fprintf(stderr, "ostrel: %s\n", qPrintable(error));
        return kUsageExit;
    }
    OutputFolders folders;
    if (!options.folder.isEmpty() && !OutputFolders::choose(options.folder, folders, error)) {
        std::fprintf(stderr, "ostrel: %s\n", qPrintable(error));
        return kUsageExit;
    }

    const QString language = options.langSet ? options.lang : languageFor(QLocale::system().uiLanguages());
    if (!installLanguage(language))
        std::fprintf(stderr, "no %s translation built in; showing the windows' own texts\n", qPrintable(language));

    int code = 0;
    {
        MainWindow window;
        if (!options.folder.isEmpty())
            window.setOutputFolders(folders);
        if (options.reconnect)
            window.setReconnectEnabled(true);
        if (options.allowLan)
            window.setAllowLanEnabled(true);
        window.show();
        if (!options.connect.isEmpty())
            QTimer::singleShot(0, &window, [&window, &options] { window.connectTo(options.connect); });
        code = app.exec();
    }
    return code;
}
