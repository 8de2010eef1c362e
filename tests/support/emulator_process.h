// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Runs the module emulator on a free loopback port for the length of a test, with its control port
// open, so that a test can switch faults while it runs ("now drop", "now stop answering").
//
// The child is started with posix_spawn rather than QProcess: QProcess's way of starting a child
// hides the parent's later locking from ThreadSanitizer, which then reports races that are not
// there in the library under test.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class EmulatorProcess {
public:
    // Port 0 lets the emulator pick a free one; a fixed port stays the same across restarts.
    explicit EmulatorProcess(QStringList extraArgs = {}, int port = 0);
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess &) = delete;
    EmulatorProcess &operator=(const EmulatorProcess &) = delete;

    // Starts `zoqhox-emu --address 127.0.0.1 --port <port> --control 0 <extra>` and waits for its
    // listening line.
    bool start(int timeoutMs = 10000);
    QString address() const; // "127.0.0.1:<port>"
    int port() const { return port_; }
    // Sends one line to the control port ("stop-answering-after 0", "drop", "refuse 5", "clear")
    // and returns the answer: "ok", "error: ..." or, with no answer in time, an empty text.
    QString control(const QString &line, int timeoutMs = 5000);
    int controlPort() const { return controlPort_; }
    bool running();
    // SIGTERM, a wait, then a kill if it did not end.
    void stop();
    // Exit status of the last run (-1 while running or after a signal), non-zero also when a
    // sanitizer reported something in the emulator.
    int exitCode() const { return exitCode_; }
    QString errorOutput() const; // what the emulator wrote on stderr
    static QString program();

private:
    bool reap(bool wait, int timeoutMs);
    bool readStartLines(int timeoutMs);
    void closeControl();

    QStringList extraArgs_;
    int wantedPort_ = 0;
    pid_t pid_ = -1;
    int stdout_ = -1;
    int port_ = 0;
    int controlPort_ = 0;
    int control_ = -1; // the control connection, opened at the first command
    QByteArray controlInput_;
    int exitCode_ = -1;
    QString stderrPath_;
};
