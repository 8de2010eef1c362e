// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a helper program (ffmpeg, stty ...) for a test, started with posix_spawn like the emulator:
// QProcess starts its child in a way that leaves ThreadSanitizer blind to the parent's later
// locking, so one QProcess would make every later test of the program report false races.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <vector>

// A program's arguments as the char * array posix_spawn takes, kept alive with their bytes.
class SpawnArgv {
public:
    explicit SpawnArgv(const QStringList &args)
    {
        for (const QString &a : args)
            storage_.push_back(a.toLocal8Bit());
        for (QByteArray &s : storage_)
            argv_.push_back(s.data());
        argv_.push_back(nullptr);
    }
    char *const *data() const { return argv_.data(); }
    const char *program() const { return argv_[0]; }

private:
    std::vector<QByteArray> storage_;
    std::vector<char *> argv_;
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess(); // kills a child still running
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts the program (looked up in PATH) in `workDir` (empty: the current folder); its
    // standard output and error are kept apart, each in a temporary file.
    bool start(const QString &program, const QStringList &args, const QString &workDir = {});
    // Waits for the end; the exit code, or -1 after a signal or when it was still running.
    int wait(int timeoutMs);
    void kill();
    QByteArray standardOutput() const;
    QByteArray standardError() const;

private:
    pid_t pid_ = -1;
    int status_ = -1;
    QString outPath_, errPath_;
};
