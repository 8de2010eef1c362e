// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Turns the module's video settings into payloads: test pattern, image controls, encoder.
#pragma once

#include "module_state.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media {
class TestPattern;
class JpegEncoder;
class YuyvEncoder;
class H264Encoder;
}

namespace emu {

class AvVideoInput;

// Control values the picture is drawn with: a control in automatic mode or missing uses its
// default.
using ControlValues = std::array<int32_t, CtrlCount>;
ControlValues effectiveControls(const ModuleState &state);

// How heavy the pictures are: JPEG quality and the detailed pattern.
struct PictureLoad {
    int jpegQuality = 85;
    bool detailed = false;
    std::string source; // a real picture source (see AvVideoInput); empty: the test pattern
    bool operator==(const PictureLoad &o) const
    {
        return jpegQuality == o.jpegQuality && detailed == o.detailed && source == o.source;
    }
    bool operator!=(const PictureLoad &o) const { return !(*this == o); }
};

class FrameSource {
public:
    FrameSource();
    ~FrameSource();
    FrameSource(const FrameSource &) = delete;
    FrameSource &operator=(const FrameSource &) = delete;

    void setLoad(const PictureLoad &load);

    // One payload of `format` at `resolution`; false when the encoder refused.
    bool produce(int32_t format, uint32_t resolution, uint32_t fps, uint32_t timestamp, uint32_t frameNumber,
        const ControlValues &controls, std::vector<uint8_t> &out);

private:
    bool produceFromSource(int32_t format, uint32_t fps, std::vector<uint8_t> &out);

    std::unique_ptr<AvVideoInput> input_;
    std::string inputSource_;
    std::vector<uint8_t> rgb_;
    std::unique_ptr<media::TestPattern> pattern_;
    std::unique_ptr<media::JpegEncoder> jpeg_;
    std::unique_ptr<media::YuyvEncoder> yuyv_;
    std::unique_ptr<media::H264Encoder> h264_;
    ControlValues applied_ {};
    bool controlsSet_ = false;
    int32_t lastFormat_ = 0;
};

} // namespace emu
