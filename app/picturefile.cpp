// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "picturefile.h"

#include "names.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Enough for a module clock stuck on one stamp for hours of batch capture.
constexpr int kMaxNumber = 100000;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A new, empty, exclusively created file beside `path`; -1 with errno set when none can be made.
int createTemporary(const QString &path, QByteArray &name)
{
    const QFileInfo info(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = QFile::encodeName(info.path() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.')
            + QString::number(QRandomGenerator::global()->generate(), 36));
        // 0666 as any new file: the umask decides, as it would for a file written in place.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool writeAll(int fd, const char *data, qint64 length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        length -= n;
    }
    return true;
}

// Gives the finished temporary file the name `target` unless a file has it: 0, EEXIST, or another errno.
int moveIfFree(const QByteArray &temporary, const QByteArray &target)
{
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace rename: a hard link is just as exclusive.
    if (::link(temporary.constData(), target.constData()) != 0)
        return errno;
    ::unlink(temporary.constData());
    return 0;
}

} // namespace

QString writeNewFile(const QString &path, const char *data, qint64 length, QString &error)
{
    QByteArray temporary;
    const int fd = createTemporary(path, temporary);
    if (fd < 0) {
        error = systemError(errno);
        return QString();
    }
    const bool written = writeAll(fd, data, length);
    int code = written ? 0 : errno;
    if (::close(fd) != 0 && code == 0)
        code = errno;
    if (code != 0) {
        ::unlink(temporary.constData());
        error = systemError(code);
        return QString();
    }
    for (int n = 1; n <= kMaxNumber; ++n) {
        const QString candidate = numberedName(path, n);
        code = moveIfFree(temporary, QFile::encodeName(candidate));
        if (code == 0)
            return candidate;
        if (code != EEXIST)
            break;
    }
    ::unlink(temporary.constData());
    error = systemError(code);
    return QString();
}
