// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "output_file.h"

#include "recording_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace recorder {

namespace {

    // Enough for a folder of recordings taken in one second; past it something is wrong.
    constexpr int kMostNumbers = 9999;

    bool isRegularFile(const std::string &path)
    {
        struct stat st { };
        return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

} // namespace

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
