// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Video encoders turning RGB888 pictures into the module's stream payloads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media {

// Same numbers as the frame format codes on the device boundary.
enum class VideoCodec : int { Yuyv = 1, Mjpeg = 2, H264 = 3 };
const char *codecName(VideoCodec codec); // "YUYV", "MJPEG", "H264"

struct RgbFrame {
    const uint8_t *data = nullptr; // red, green, blue per pixel
    int width = 0;
    int height = 0;
    int stride = 0; // bytes per row; 0 means width * 3
    int rowBytes() const { return stride > 0 ? stride : width * 3; }
};

class VideoEncoder {
public:
    virtual ~VideoEncoder() = default;
    virtual VideoCodec codec() const = 0;
    // Replaces out with the payload of one frame; false (out empty) when the frame cannot be
    // encoded. An encoder keeps no picture between calls, so sizes may change from frame to frame.
    virtual bool encode(const RgbFrame &in, std::vector<uint8_t> &out) = 0;
};

// Baseline JPEG, 4:2:2 chroma, through TurboJPEG.
class JpegEncoder : public VideoEncoder {
public:
    explicit JpegEncoder(int quality = 85);
    ~JpegEncoder() override;
    JpegEncoder(const JpegEncoder &) = delete;
    JpegEncoder &operator=(const JpegEncoder &) = delete;

    VideoCodec codec() const override { return VideoCodec::Mjpeg; }
    bool encode(const RgbFrame &in, std::vector<uint8_t> &out) override;
    void setQuality(int quality); // clamped to 1..100
    int quality() const { return quality_; }

private:
    void *handle_ = nullptr;
    unsigned char *buffer_ = nullptr;
    unsigned long bufferSize_ = 0;
    int quality_;
};

// Packed YUV 4:2:2 (Y0 U Y1 V), limited range BT.601 in integer arithmetic. Pixels pair up in
// raster order, two per four-byte group, the pair's chroma the mean of both; with an odd pixel
// count the last group repeats the last pixel. This is exactly how the client walks the payload.
class YuyvEncoder : public VideoEncoder {
public:
    VideoCodec codec() const override { return VideoCodec::Yuyv; }
    bool encode(const RgbFrame &in, std::vector<uint8_t> &out) override;

    static size_t payloadBytes(int width, int height); // 4 * ceil(width * height / 2)
    static uint8_t luma(int r, int g, int b);
    // Chroma of a pair of pixels from the sums of their components.
    static uint8_t chromaU(int r2, int g2, int b2);
    static uint8_t chromaV(int r2, int g2, int b2);
};

// H.264 through libx264: Annex-B byte stream, zero latency (every frame in gives its NAL units
// out at once), SPS and PPS in front of every key frame, so any saved stretch from a key frame on
// plays by itself. The encoder is (re)created whenever the width, height or frame rate changes.
class H264Encoder : public VideoEncoder {
public:
    struct Settings {
        int fps = 30;
        int keyframeInterval = 0; // frames; 0 means one key frame a second
        int threads = 1; // 0 lets libx264 choose
        std::string preset = "ultrafast";
        int crf = 23; // constant quality; used when bitrateKbps is 0
        int bitrateKbps = 0;
    };

    H264Encoder();
    explicit H264Encoder(Settings settings);
    ~H264Encoder() override;
    H264Encoder(const H264Encoder &) = delete;
    H264Encoder &operator=(const H264Encoder &) = delete;

    VideoCodec codec() const override { return VideoCodec::H264; }
    // Needs an even width and height of at least 16 and 1 <= fps <= 240.
    bool encode(const RgbFrame &in, std::vector<uint8_t> &out) override;

    void setFps(int fps); // takes effect (re-creating the encoder) with the next frame
    int fps() const { return settings_.fps; }
    void requestKeyframe() { keyframeWanted_ = true; } // the next frame becomes an IDR frame
    bool lastWasKeyframe() const { return lastKeyframe_; }
    int openCount() const { return opens_; } // how often the encoder was created

private:
    bool open(int width, int height);
    void close();

    Settings settings_;
    struct State;
    std::unique_ptr<State> state_;
    int width_ = 0, height_ = 0, openFps_ = 0;
    int64_t pts_ = 0;
    bool keyframeWanted_ = false;
    bool lastKeyframe_ = false;
    int opens_ = 0;
};

// A new encoder for the codec (JPEG quality 85, H.264 defaults).
std::unique_ptr<VideoEncoder> makeEncoder(VideoCodec codec);

} // namespace media
