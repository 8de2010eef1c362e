// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// An FFmpeg output over a file descriptor that the caller opened itself, so that a file name is
// never read as a URL (tcp://, http://, pipe: ...) and the caller decides how the file is created.
// Used on whichever thread owns the muxer that writes through it.
#pragma once

#include <cstdint>

struct AVIOContext;

namespace media {

class FdOutput {
public:
    // Does not take `fd` over: the caller closes it after close().
    explicit FdOutput(int fd);
    ~FdOutput();
    FdOutput(const FdOutput &) = delete;
    FdOutput &operator=(const FdOutput &) = delete;

    // The context to give a muxer (AVFormatContext::pb), or null when out of memory. Seekable
    // exactly when the descriptor is a regular file.
    AVIOContext *open();
    // Flushes and frees the context; the descriptor stays open.
    void close();

    AVIOContext *context() const { return pb_; }
    bool seekable() const { return seekable_; }
    // errno of the last write or seek that failed (ENOSPC, EPIPE ...), 0 when none did.
    int error() const { return error_; }

private:
    static int write(void *self, uint8_t *data, int size);
    static int64_t seek(void *self, int64_t offset, int whence);

    int fd_;
    bool seekable_ = false;
    int error_ = 0;
    AVIOContext *pb_ = nullptr;
};

} // namespace media
