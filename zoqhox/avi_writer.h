// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Writes MJPEG frames unchanged into an AVI file (libavformat; OpenDML past 1 GiB). Each frame
// reaches the file when it is put, so a crash loses nothing already put; the declared rate follows
// the frames' own time stamps, rewritten in the header every second and when the file is finished.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

struct AVFormatContext;

namespace zoqhox {

class AviWriter {
public:
    AviWriter() = default;
    ~AviWriter();
    AviWriter(const AviWriter &) = delete;
    AviWriter &operator=(const AviWriter &) = delete;

    int begin(const std::string &path);
    int setParam(int width, int height, int fps);
    // `stamp`: the frame's time stamp in ms, if known (differences modulo 2^32).
    int put(const unsigned char *jpeg, unsigned int length, const uint32_t *stamp = nullptr);
    // Finalises the index and closes the file.
    int end();
    int64_t frames() const { return frames_; }

private:
    int writeHeader();
    void discard();
    bool findRateFields();
    void patchRate();

    std::string path_;
    int fd_ = -1; // the same file, for rewriting the rate fields in place
    long long usPerFrameAt_ = -1, scaleAt_ = -1; // file offsets of those fields
    int64_t stamped_ = 0; // frames put with a time stamp
    uint32_t firstStamp_ = 0, lastStamp_ = 0, patchedAt_ = 0;

    AVFormatContext *ctx_ = nullptr;
    bool headerWritten_ = false;
    int width_ = 0, height_ = 0, fps_ = 30;
    int64_t frames_ = 0;
};

} // namespace zoqhox
