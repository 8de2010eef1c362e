// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Writes MJPEG frames unchanged into an AVI file (libavformat; OpenDML past 1 GiB). The file is
// created here and only here, as a new local file: an existing name is never replaced and a
// name is never read as a URL. Each frame reaches the file when it is put, so a crash loses
// nothing already put; once a second the header's frame counts and the declared rate (the one
// the frames' own time stamps show) are rewritten in place, so a file cut by a kill or a full
// disk still says how long it is. Not thread-safe: the library calls it under one mutex.
#pragma once

#include "fd_output.h"

#include <cstdint>
#include <memory>
#include <string>

struct AVFormatContext;

namespace zoqhox {

class AviWriter {
public:
    AviWriter() = default;
    ~AviWriter();
    AviWriter(const AviWriter &) = delete;
    AviWriter &operator=(const AviWriter &) = delete;

    // Each returns 0 or ZOQ_ERR_FAILED, and error() then names the cause.
    int begin(const std::string &path);
    int setParam(int width, int height, int fps);
    // `stamp`: the frame's time stamp in ms, if known (differences modulo 2^32).
    int put(const unsigned char *jpeg, unsigned int length, const uint32_t *stamp = nullptr);
    // Finalises the index and closes the file.
    int end();
    int64_t frames() const { return frames_; }
    // errno of the last failure: EEXIST for a taken name, ENOSPC for a full disk, EINVAL for a
    // refused argument, EBADF when no file is open; 0 when the last call succeeded.
    int error() const { return error_; }

private:
    int fail(int err);
    int writeHeader();
    void discard();
    bool findHeaderFields();
    void patchRate();
    void patchCounts();

    int fd_ = -1;
    std::unique_ptr<media::FdOutput> out_;
    int error_ = 0;
    // File offsets of header fields rewritten in place, -1 while unknown.
    long long usPerFrameAt_ = -1; // main header: time per frame
    long long totalFramesAt_ = -1; // main header: frames in the first RIFF
    long long scaleAt_ = -1; // stream header: scale, rate, start, length, buffer size
    long long odmlFramesAt_ = -1; // OpenDML header: all frames
    int64_t stamped_ = 0; // frames put with a time stamp
    uint32_t firstStamp_ = 0, lastStamp_ = 0, patchedAt_ = 0;
    int64_t framesInFirstRiff_ = 0, countedAt_ = 0;
    unsigned int largest_ = 0;

    AVFormatContext *ctx_ = nullptr;
    bool headerWritten_ = false;
    int width_ = 0, height_ = 0, fps_ = 30;
    int64_t frames_ = 0;
};

} // namespace zoqhox
