// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "child_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

QString temporaryFile(const char *what)
{
    const QString name = QStringLiteral("%1/ostrel-child-%2-%3-XXXXXX").arg(QDir::tempPath()).arg(::getpid()).arg(what);
    QByteArray path = QFile::encodeName(name);
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        return {};
    ::close(fd);
    return QFile::decodeName(path);
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

ChildProcess::~ChildProcess()
{
    kill();
    QFile::remove(outPath_);
    QFile::remove(errPath_);
}

bool ChildProcess::start(const QString &program, const QStringList &args, const QString &workDir)
{
    outPath_ = temporaryFile("out");
    errPath_ = temporaryFile("err");
    const SpawnArgv argv(QStringList { program } + args);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = QFile::encodeName(outPath_), err = QFile::encodeName(errPath_);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.constData(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.constData(), O_WRONLY | O_TRUNC, 0);
    const QByteArray dir = QFile::encodeName(workDir);
    if (!workDir.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    const int rc = ::posix_spawnp(&pid_, argv.program(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        pid_ = -1;
    return rc == 0;
}

int ChildProcess::wait(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (pid_ > 0) {
        int st = 0;
        const pid_t r = ::waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            break;
        }
        if (r < 0 || timer.elapsed() >= timeoutMs)
            return -1;
        QThread::msleep(10);
    }
    return status_;
}

void ChildProcess::kill()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

QByteArray ChildProcess::standardOutput() const
{
    return contents(outPath_);
}

QByteArray ChildProcess::standardError() const
{
    return contents(errPath_);
}
