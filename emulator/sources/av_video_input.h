// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A real picture source opened with FFmpeg: a V4L2 camera (/dev/videoN), a file (played in a
// loop at its own rate) or a filter graph ("lavfi:testsrc=size=640x480:rate=30"). MJPEG and YUYV
// from the source can be passed on as they are; anything else is decoded and converted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwsContext;

namespace emu {

class AvVideoInput {
public:
    enum class Native { Mjpeg, Yuyv, Other };
    struct Info {
        Native native = Native::Other;
        int width = 0;
        int height = 0;
        int fps = 30;
    };
    // What next() delivers: the source's own bytes, or a converted picture.
    enum class Want { AsSent, Yuyv, Rgb24 };

    AvVideoInput() = default;
    ~AvVideoInput();
    AvVideoInput(const AvVideoInput &) = delete;
    AvVideoInput &operator=(const AvVideoInput &) = delete;

    // False with `error` naming the source and FFmpeg's reason.
    bool open(const std::string &source, std::string &error);
    const Info &info() const { return info_; }

    // The next picture: AsSent gives the packet unchanged (meant for MJPEG and YUYV sources),
    // Yuyv packed 4:2:2, Rgb24 three bytes a pixel, rows without gaps. A file starts over at its end.
    bool next(Want want, std::vector<uint8_t> &out);

private:
    bool readPacket();
    bool decode(AVFrame *frame);
    bool convert(const AVFrame *frame, Want want, std::vector<uint8_t> &out);
    void close();

    AVFormatContext *format_ = nullptr;
    AVCodecContext *decoder_ = nullptr;
    AVPacket *packet_ = nullptr;
    AVFrame *frame_ = nullptr;
    SwsContext *scaler_ = nullptr;
    int stream_ = -1;
    bool seekable_ = false;
    Info info_;
};

} // namespace emu
