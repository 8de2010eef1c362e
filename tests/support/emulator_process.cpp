// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "emulator_process.h"

#include "child_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char **environ;

EmulatorProcess::EmulatorProcess(QStringList extraArgs, int port)
    : extraArgs_(std::move(extraArgs))
    , wantedPort_(port)
{
}

EmulatorProcess::~EmulatorProcess()
{
    stop();
    if (!stderrPath_.isEmpty())
        QFile::remove(stderrPath_);
}

QString EmulatorProcess::program()
{
#ifdef OSTREL_EMULATOR_PATH
    return QStringLiteral(OSTREL_EMULATOR_PATH);
#else
    return QStringLiteral("zoqhox-emu");
#endif
}

bool EmulatorProcess::start(int timeoutMs)
{
    stop();
    port_ = 0;
    controlPort_ = 0;
    exitCode_ = -1;

    if (stderrPath_.isEmpty()) {
        // A file, not a pipe: a chatty emulator (or a sanitizer report) must never block on it.
        QByteArray tmpl = QDir::temp().filePath("zoqhox-emu-XXXXXX.err").toLocal8Bit();
        const int fd = ::mkstemps(tmpl.data(), 4);
        if (fd < 0)
            return false;
        ::close(fd);
        stderrPath_ = QString::fromLocal8Bit(tmpl);
    }
    const int errFd = ::open(QFile::encodeName(stderrPath_).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    int out[2];
    if (errFd < 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        if (errFd >= 0)
            ::close(errFd);
        return false;
    }

    QStringList args { program(), "--address", "127.0.0.1", "--port", QString::number(wantedPort_), "--control", "0" };
    args += extraArgs_;
    const SpawnArgv argv(args);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv.program(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(errFd);
    if (rc != 0) {
        ::close(out[0]);
        return false;
    }
    pid_ = pid;
    stdout_ = out[0];

    if (readStartLines(timeoutMs))
        return true;
    stop();
    return false;
}

bool EmulatorProcess::readStartLines(int timeoutMs)
{
    static const QRegularExpression line(QStringLiteral("^(control|listening) 127\\.0\\.0\\.1:(\\d+)$"));
    QByteArray buffer;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        pollfd p { stdout_, POLLIN, 0 };
        const int left = static_cast<int>(qMax<qint64>(1, timeoutMs - timer.elapsed()));
        if (::poll(&p, 1, qMin(left, 200)) <= 0)
            continue;
        char chunk[256];
        const ssize_t n = ::read(stdout_, chunk, sizeof chunk);
        if (n <= 0)
            return false; // the emulator ended before it was ready
        buffer.append(chunk, static_cast<int>(n));
        for (int nl; (nl = buffer.indexOf('\n')) >= 0; buffer.remove(0, nl + 1)) {
            const auto m = line.match(QString::fromLocal8Bit(buffer.left(nl)));
            if (!m.hasMatch())
                return false;
            if (m.captured(1) == QLatin1String("control")) {
                controlPort_ = m.captured(2).toInt();
                continue;
            }
            // The listening line comes last, once everything is ready.
            port_ = m.captured(2).toInt();
            return port_ > 0 && controlPort_ > 0;
        }
    }
    return false;
}

QString EmulatorProcess::control(const QString &command, int timeoutMs)
{
    if (controlPort_ <= 0 || command.contains(QLatin1Char('\n')))
        return {};
    if (control_ < 0) {
        control_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(controlPort_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (control_ < 0 || ::connect(control_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            closeControl();
            return {};
        }
    }
    const QByteArray out = command.toUtf8() + '\n';
    if (::send(control_, out.constData(), static_cast<size_t>(out.size()), MSG_NOSIGNAL) != out.size()) {
        closeControl();
        return {};
    }
    QElapsedTimer timer;
    timer.start();
    while (controlInput_.indexOf('\n') < 0) {
        pollfd p { control_, POLLIN, 0 };
        const int left = static_cast<int>(timeoutMs - timer.elapsed());
        char chunk[512];
        ssize_t n = 0;
        if (left <= 0 || ::poll(&p, 1, left) <= 0 || (n = ::recv(control_, chunk, sizeof chunk, 0)) <= 0) {
            closeControl();
            return {};
        }
        controlInput_.append(chunk, static_cast<int>(n));
    }
    const int nl = controlInput_.indexOf('\n');
    const QString answer = QString::fromUtf8(controlInput_.left(nl));
    controlInput_.remove(0, nl + 1);
    return answer;
}

void EmulatorProcess::closeControl()
{
    if (control_ >= 0)
        ::close(control_);
    control_ = -1;
    controlInput_.clear();
}

QString EmulatorProcess::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

bool EmulatorProcess::reap(bool wait, int timeoutMs)
{
    if (pid_ <= 0)
        return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_ || (r < 0 && errno != EINTR)) {
            exitCode_ = r == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid_ = -1;
            if (stdout_ >= 0)
                ::close(stdout_);
            stdout_ = -1;
            return true;
        }
        if (!wait || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool EmulatorProcess::running()
{
    return !reap(false, 0);
}

QString EmulatorProcess::errorOutput() const
{
    QFile f(stderrPath_);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(f.readAll());
}

void EmulatorProcess::stop()
{
    closeControl();
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    if (!reap(true, 10000)) {
        ::kill(pid_, SIGKILL);
        reap(true, 5000);
        exitCode_ = -1;
    }
}
