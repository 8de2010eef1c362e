// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "frame_source.h"

#include "av_video_input.h"
#include "encoders.h"
#include "test_pattern.h"

#include <iostream>

namespace emu {

// Produces one video payload per call, either from a generated test pattern or from an opened
// picture source, with encoders that live as long as the FrameSource. Control values are worked
// out separately from the module state and passed into produce, which hands them to the pattern
// only when they differ from the last set applied. setLoad chooses between pattern and source;
// with a source configured, produce goes to produceFromSource, where frame size comes from the
// source and neither the resolution nor the controls are used. Both paths share the encoders and
// lastFormat_.
ControlValues effectiveControls(const ModuleState &state)
{
    ControlValues v {};
    for (int i = 0; i < CtrlCount; ++i) {
        const Control &c = state.control(i);
        // Three cases: a supported manual control gives its own value, one that is automatic or
        // unsupported gives the default of its range, and one with no range either keeps the 0
        // from the initialisation above.
        if (c.supported && !c.autoOn) {
            v[static_cast<size_t>(i)] = c.value;
        } else if (const media::ControlRange *r = media::controlRange(i)) {
            v[static_cast<size_t>(i)] = r->defaultValue;
        }
    }
    return v;
}

FrameSource::FrameSource()
    : pattern_(std::make_unique<media::TestPattern>())
    , jpeg_(std::make_unique<media::JpegEncoder>())
    , yuyv_(std::make_unique<media::YuyvEncoder>())
    , h264_(std::make_unique<media::H264Encoder>())
{
}

// Defined here, where the encoder, pattern and input types are complete; the header only
// forward-declares them, and unique_ptr cannot delete an incomplete type.
FrameSource::~FrameSource() = default;

void FrameSource::setLoad(const PictureLoad &load)
{
    jpeg_->setQuality(load.jpegQuality);
    pattern_->setDetail(load.detailed);
    if (load.source != inputSource_) {
        // The name is stored before the open is tried, so after a failed open it is set while
        // input_ is null, and produce returns false instead of showing the test pattern.
        inputSource_ = load.source;
        input_.reset();
        if (!inputSource_.empty()) {
            auto input = std::make_unique<AvVideoInput>();
            std::string error;
            if (input->open(inputSource_, error))
                input_ = std::move(input);
            else
                std::cerr << "zoqhox-emu: " << error << std::endl;
        }
    }
}

// Needs input_ to be non-null, which produce checks before the call.
bool FrameSource::produceFromSource(int32_t format, uint32_t fps, std::vector<uint8_t> &out)
{
    using Want = AvVideoInput::Want;
    const AvVideoInput::Info &info = input_->info();
    media::RgbFrame rgb;
    rgb.width = info.width;
    rgb.height = info.height;
    bool ok = false;
    switch (format) {
    case ZOQ_FORMAT_MJPEG:
        // A camera's own JPEGs go out byte for byte.
        if (info.native == AvVideoInput::Native::Mjpeg)
            ok = input_->next(Want::AsSent, out);
        else if (input_->next(Want::Rgb24, rgb_)) {
            // The pointer is taken only after next has filled rgb_, since filling a vector can
            // move its storage.
            rgb.data = rgb_.data();
            ok = jpeg_->encode(rgb, out);
        }
        break;
    case ZOQ_FORMAT_YUYV:
        ok = input_->next(info.native == AvVideoInput::Native::Yuyv ? Want::AsSent : Want::Yuyv, out);
        break;
    case ZOQ_FORMAT_H264:
        if (!input_->next(Want::Rgb24, rgb_))
            break;
        if (lastFormat_ != ZOQ_FORMAT_H264)
            h264_->requestKeyframe();
        if (h264_->fps() != static_cast<int>(fps))
            h264_->setFps(static_cast<int>(fps));
        rgb.data = rgb_.data();
        ok = h264_->encode(rgb, out);
        break;
    default:
        break;
    }
    lastFormat_ = format;
    return ok;
}

bool FrameSource::produce(int32_t format, uint32_t resolution, uint32_t fps, uint32_t timestamp, uint32_t frameNumber,
    const ControlValues &controls, std::vector<uint8_t> &out)
{
    if (!inputSource_.empty())
        return input_ && produceFromSource(format, fps, out);
    const int w = static_cast<int>(widthOf(resolution));
    const int h = static_cast<int>(heightOf(resolution));
    if ((pattern_->width() != w || pattern_->height() != h) && !pattern_->setSize(w, h))
        return false;
    // applied_ starts as all zeros, so without controlsSet_ a first set of zeros would compare
    // equal and not reach the pattern.
    if (!controlsSet_ || controls != applied_) {
        media::ImageControls ic;
        for (int i = 0; i < CtrlCount; ++i)
            ic.set(i, controls[static_cast<size_t>(i)]); // out-of-range values keep the default
        pattern_->setControls(ic);
        applied_ = controls;
        controlsSet_ = true;
    }
    media::RgbFrame in;
    in.data = pattern_->render(timestamp, frameNumber);
    in.width = w;
    in.height = h;
    bool ok = false;
    switch (format) {
    case ZOQ_FORMAT_MJPEG:
        ok = jpeg_->encode(in, out);
        break;
    case ZOQ_FORMAT_YUYV:
        ok = yuyv_->encode(in, out);
        break;
    case ZOQ_FORMAT_H264:
        // The H.264 encoder outlives a spell of another format, so its next picture could refer to
        // ones the receiver did not get in this stretch. With H.264, MJPEG, H.264 the third call
        // asks for an IDR frame.
        if (lastFormat_ != ZOQ_FORMAT_H264)
            h264_->requestKeyframe();
        if (h264_->fps() != static_cast<int>(fps))
            h264_->setFps(static_cast<int>(fps));
        ok = h264_->encode(in, out);
        break;
    default:
        break;
    }
    lastFormat_ = format;
    return ok;
}

} // namespace emu
