// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "output_file.h"

#include "recording_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace recorder {

namespace {

    // Enough for a module clock stuck on one stamp through an hour of batch capture; past it
    // something is wrong.
    constexpr int kMostNumbers = 100000;

    bool isRegularFile(const std::string &path)
    {
        struct stat st { };
        return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    std::string folderOf(const std::string &path)
    {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    }

    std::string baseOf(const std::string &path)
    {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    // A new, empty, exclusively created file beside `path`: its descriptor, or -1 with errno set.
    int createTemporary(const std::string &path, std::string &name)
    {
        std::random_device seed;
        std::mt19937 pick(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            name = folderOf(path) + "/." + baseOf(path) + "." + std::to_string(pick() % 1000000000u);
            // 0666 as any new file: the umask decides, as it would for a file written in place.
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0 || errno != EEXIST)
                return fd;
        }
        return -1;
    }

    int writeAll(int fd, const char *data, size_t length)
    {
        while (length > 0) {
            const ssize_t n = ::write(fd, data, length);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n == 0 ? EIO : errno;
            data += n;
            length -= static_cast<size_t>(n);
        }
        return 0;
    }

    // Gives the finished temporary file the name `target` unless a file has it: 0, EEXIST or an errno.
    int moveIfFree(const std::string &temporary, const std::string &target)
    {
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return 0;
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // A file system without the no-replace rename: a hard link is just as exclusive.
        if (::link(temporary.c_str(), target.c_str()) != 0)
            return errno;
        ::unlink(temporary.c_str());
        return 0;
    }

} // namespace

int writeNewFile(
    const std::string &path, const void *data, size_t length, bool numbered, bool replace, std::string &taken)
{
    std::string temporary;
    const int fd = createTemporary(path, temporary);
    if (fd < 0)
        return errno;
    int err = writeAll(fd, static_cast<const char *>(data), length);
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && replace && isRegularFile(path)) {
        // The old file goes and the new one comes in a single step.
        if (std::rename(temporary.c_str(), path.c_str()) == 0) {
            taken = path;
            return 0;
        }
        err = errno;
    }
    if (err == 0)
        err = createNew(
            path, numbered, false, [&temporary](const std::string &name) { return moveIfFree(temporary, name); },
            taken);
    if (err != 0)
        ::unlink(temporary.c_str());
    return err;
}

int createNew(const std::string &path, bool numbered, bool replace,
    const std::function<int(const std::string &)> &create, std::string &taken)
{
    for (int n = 1; n <= kMostNumbers; ++n) {
        const std::string name = numberedName(path, n);
        int err = create(name);
        if (err == EEXIST && replace && n == 1 && isRegularFile(name)) {
            if (::unlink(name.c_str()) != 0)
                return errno;
            err = create(name);
        }
        if (err == 0)
            taken = name;
        if (err != EEXIST || !numbered)
            return err;
    }
    return EEXIST;
}

bool isStreamTarget(const std::string &path)
{
    struct stat st { };
    return path == "-" || (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode));
}

int openOutput(const std::string &path, bool numbered, bool replace, OpenedOutput &out)
{
    out = OpenedOutput {};
    if (path == "-") {
        out.fd = STDOUT_FILENO;
        out.path = path;
        return 0;
    }
    if (isStreamTarget(path)) {
        // A FIFO or a device: writing to it replaces nothing.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        struct stat st { };
        if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
            out.fd = fd;
            out.owned = true;
            out.path = path;
            return 0;
        }
        ::close(fd); // became a regular file meanwhile: made new below, or refused
    }
    int fd = -1;
    const int err = createNew(
        path, numbered, replace,
        [&fd](const std::string &name) {
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            return fd < 0 ? errno : 0;
        },
        out.path);
    if (err)
        return err;
    out.fd = fd;
    out.owned = out.created = true;
    return 0;
}

} // namespace recorder
