// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The program's command line, run as a process: help and version without a display, the exit
// status of a bad option, --connect against the module emulator on loopback, and a manual page
// that lists every option the program takes.
#include "emulator_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the real program as a child process and judges it by exit status, output and effects on a
// temporary home folder. run() is the path for runs that end by themselves: it takes its variables
// from environment(), waits, and hands back a Run that the test slots compare. connectsAtStart()
// drives its own QProcess instead, because that program stays up until told to end.
// listedOptions() reads the option names out of the help text, and both the list test and the
// manual page test rest on it.
struct Run {
    // Stays -1 unless the program ended normally, so a hang or a crash matches neither the 0 nor
    // the 2 that the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

class TestCommandLine : public QObject {
    Q_OBJECT

private:
    // Shared by all the tests as configuration root and working folder, so a file one test leaves
    // here is seen by the next.
    QTemporaryDir home;

    // The program's environment: its own configuration folder; with `display` false no display at all.
    QProcessEnvironment environment(bool display) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        if (display) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            // QT_QPA_PLATFORM goes too: an "offscreen" inherited from the test's own surroundings
            // would let the program start without a display and hide that it needs one.
            for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
                env.remove(QString::fromLatin1(name));
        }
        return env;
    }

    // Blocks until the program ends, for at most 20 s; relative paths in the arguments resolve
    // against home.
    Run run(const QStringList &arguments, bool display)
    {
        QProcess p;
        p.setProcessEnvironment(environment(display));
        p.setWorkingDirectory(home.path());
        p.start(QStringLiteral(OSTREL_PROGRAM), arguments);
        Run r;
        // Also false when the program could not be started, so that case gets the same text. The
        // second wait reaps the killed child before p is destroyed.
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished();
            r.err = QStringLiteral("<did not finish>");
            return r;
        }
        // exitCode() means nothing after a crash, hence the check of exitStatus() first.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    // The long options --help lists.
    QStringList listedOptions()
    {
        const Run help = run({ QStringLiteral("--help") }, false);
        QStringList options;
        // Takes one long name from the start of an indented line, with or without a short form: "
        // -h, --help  Displays" gives "--help", and "  --folder <dir>" gives "--folder". The match
        // ends at the first character that is neither a lower-case letter nor a hyphen.
        const QRegularExpression option(QStringLiteral("^\\s+(?:-\\w, )?(--[a-z-]+)"));
        for (const QString &line : help.out.split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = option.match(line);
            if (m.hasMatch())
                options << m.captured(1);
        }
        return options;
    }

private slots:
    void initTestCase() { QVERIFY(home.isValid()); }

    void helpAndVersionNeedNoDisplay_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--version") << QStringList { "--version" };
        QTest::newRow("-V") << QStringList { "-V" };
        QTest::newRow("--help") << QStringList { "--help" };
        // The text must still begin with "Usage: " although another language is asked for.
        QTest::newRow("-h with others") << QStringList { "--lang", "zh", "-h" };
    }
    void helpAndVersionNeedNoDisplay()
    {
        QFETCH(QStringList, arguments);
        const Run r = run(arguments, false);
        QCOMPARE(r.exitCode, 0);
        if (arguments.contains(QStringLiteral("--version")) || arguments.contains(QStringLiteral("-V")))
            QVERIFY2(QRegularExpression(QStringLiteral("^ostrel \\d+\\.\\d+\\.\\d+\\n$")).match(r.out).hasMatch(),
                qPrintable(r.out));
        else
            QVERIFY2(r.out.startsWith(QStringLiteral("Usage: ")), qPrintable(r.out));
    }

    // Compares names and order exactly, so an option added, renamed or moved in the program has to
    // be changed here as well.
    void everyOptionIsListed()
    {
        QCOMPARE(listedOptions(),
            (QStringList { "--help", "--help-all", "--version", "--connect", "--folder", "--allow-lan", "--reconnect",
                "--lang" }));
    }

    // The manual page names every option of --help and has its FILES and EXIT STATUS.
    void manualPageListsEveryOption()
    {
        QFile page(QStringLiteral(OSTREL_MANUAL_PAGE));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        // Iterates by value because replace() below changes the string in place.
        for (QString option : listedOptions()) {
            if (option == QLatin1String("--help-all"))
                continue; // Qt's own, with the Qt options
            // The page's source writes hyphens escaped, so "--allow-lan" is looked for as
            // "\-\-allow\-lan".
            QVERIFY2(text.contains(option.replace(QLatin1Char('-'), QLatin1String("\\-"))), qPrintable(option));
        }
        for (const char *section : { ".SH OPTIONS", ".SH FILES", ".SH EXIT STATUS", ".SH ENVIRONMENT" })
            QVERIFY2(text.contains(QLatin1String(section)), section);
        for (const char *file : { "ostrel.conf", "Pictures/Ostrel/", "Videos/Ostrel/", "./snap/" })
            QVERIFY2(text.contains(QLatin1String(file)), file);
    }

    void badUsageExitsWithTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::newRow("unknown option") << QStringList { "--bogus" } << "Unknown option 'bogus'";
        QTest::newRow("language") << QStringList { "--lang", "fr" } << "--lang takes en, zh or none";
        QTest::newRow("stray argument") << QStringList { "127.0.0.1" } << "Unexpected argument";
        QTest::newRow("empty address") << QStringList { "--connect", "" } << "--connect takes an address";
        QTest::newRow("folder below a file")
            << QStringList { "--folder", "blocker/below" } << "cannot be made or written";
    }
    void badUsageExitsWithTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        // An empty plain file where the "blocker/below" row needs a folder, so nothing can be made
        // beneath it. It is written anew for each row, and the other rows ignore it.
        QFile blocker(home.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Runs with the offscreen platform, so that a missing display cannot be what ends the
        // program.
        const Run r = run(arguments, true);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
    }

    // --connect connects at start, as if typed and pressed; the emulator sees the connection.
    void connectsAtStart()
    {
        EmulatorProcess emu({ "--verbose" });
        QVERIFY(emu.start());
        QTemporaryDir out;
        QProcess program;
        program.setProcessEnvironment(environment(true));
        program.setWorkingDirectory(home.path());
        program.start(QStringLiteral(OSTREL_PROGRAM),
            { QStringLiteral("--connect"), emu.address(), QStringLiteral("--folder"), out.path() });
        QVERIFY(program.waitForStarted());
        // QTRY keeps the event loop turning while it waits, up to 15 s, for the emulator's error
        // output to show the connection.
        QTRY_VERIFY_WITH_TIMEOUT(emu.errorOutput().contains(QStringLiteral("connection from 127.0.0.1")), 15000);
        program.terminate();
        // Only that the program ends within 10 s of the request is checked, not its exit status.
        QVERIFY(program.waitForFinished(10000));
        // Nothing was written into the working folder: the named one is used.
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("snap"))));
    }
};

} // namespace

QTEST_MAIN(TestCommandLine)
#include "test_commandline.moc"
