// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "encoders.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <turbojpeg.h>
extern "C" {
#include <x264.h>
}

namespace media {

// Encodes RGB pictures as JPEG through TurboJPEG, as packed YUYV with its own integer arithmetic,
// or as H.264 through libx264. Each encoder checks the frame first, then replaces the caller's
// output vector with the payload. YUYV and H.264 share one set of fixed-point colour helpers, so
// both give the same luma for the same pixel. The JPEG encoder keeps its work buffer between
// frames, and the H.264 encoder keeps a libx264 instance that encode opens on demand and replaces
// when size or frame rate changes.
const char *codecName(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::Yuyv:
        return "YUYV";
    case VideoCodec::Mjpeg:
        return "MJPEG";
    case VideoCodec::H264:
        return "H264";
    }
    return "?";
}

namespace {

    bool validFrame(const RgbFrame &in)
    {
        // A row shorter than three bytes per pixel would make the encoders read into the next row
        // or past the end of the picture. A stride of 0 passes, as rowBytes then works it out from
        // the width.
        return in.data && in.width > 0 && in.height > 0 && in.rowBytes() >= in.width * 3;
    }

} // namespace

// ---- JPEG ----

JpegEncoder::JpegEncoder(int quality)
    : handle_(tjInitCompress())
    , quality_(std::clamp(quality, 1, 100))
{
}

JpegEncoder::~JpegEncoder()
{
    if (buffer_)
        tjFree(buffer_);
    if (handle_)
        tjDestroy(static_cast<tjhandle>(handle_));
}

void JpegEncoder::setQuality(int quality)
{
    quality_ = std::clamp(quality, 1, 100);
}

bool JpegEncoder::encode(const RgbFrame &in, std::vector<uint8_t> &out)
{
    out.clear();
    if (!handle_ || !validFrame(in))
        return false;
    // A buffer of the worst-case size, kept between frames, so TurboJPEG never reallocates.
    const unsigned long need = tjBufSize(in.width, in.height, TJSAMP_422);
    // tjBufSize reports an error as -1, which in an unsigned type would otherwise look like a huge
    // size.
    if (need == static_cast<unsigned long>(-1))
        return false;
    // The buffer only grows, so smaller frames reuse it. The size bound holds for the subsampling
    // given to tjBufSize, so that must stay the same as the one given to tjCompress2.
    if (need > bufferSize_) {
        if (buffer_)
            tjFree(buffer_);
        buffer_ = tjAlloc(static_cast<int>(need));
        // After a failed allocation the size goes back to 0, so the next frame tries again instead
        // of trusting a capacity that is gone.
        bufferSize_ = buffer_ ? need : 0;
        if (!buffer_)
            return false;
    }
    // TurboJPEG takes both by pointer, and size goes in as the capacity and comes back as the
    // JPEG's length. Working on copies keeps bufferSize_ as the true capacity.
    unsigned char *dst = buffer_;
    unsigned long size = bufferSize_;
    if (tjCompress2(static_cast<tjhandle>(handle_), in.data, in.width, in.rowBytes(), in.height, TJPF_RGB, &dst, &size,
            TJSAMP_422, quality_, TJFLAG_NOREALLOC)
        != 0)
        return false;
    out.assign(dst, dst + size);
    return true;
}

// ---- YUYV ----

// BT.601 limited range in 16-bit fixed point: fine enough that the full-value bars land on their
// textbook codes (red 81/90/240, green 145/54/34, ...); each chroma row sums to 0, so greys are neutral.
namespace {
    constexpr int kYr = 16829, kYg = 33039, kYb = 6416;
    constexpr int kUr = -9714, kUg = -19070, kUb = 28784;
    constexpr int kVr = 28784, kVg = -24103, kVb = -4681;

    // Chroma of n = 2^shift pixels from the sums of their components.
    inline uint8_t chroma(int cr, int cg, int cb, int r, int g, int b, int shift)
    {
        // The shift removes 16 fraction bits and also divides by the number of pixels summed: 17
        // for a pair, 18 for a 2x2 block. For U of two pure blue pixels, 28784 * 510 plus the
        // rounding half, shifted by 17, is 112, and adding 128 gives 240, the top of the chroma
        // range.
        return static_cast<uint8_t>(((cr * r + cg * g + cb * b + (1 << (shift - 1))) >> shift) + 128);
    }

    // Local copies so the hot loops inline them (the exported members may be interposed under -fPIC).
    inline uint8_t lumaOf(int r, int g, int b)
    {
        // 32768 is one half in 16-bit fixed point, for rounding. White sums to 56284 * 255, which
        // rounds to 219 and gives 235 with the offset of 16; black gives 16.
        return static_cast<uint8_t>(((kYr * r + kYg * g + kYb * b + 32768) >> 16) + 16);
    }
    inline uint8_t pairU(int r2, int g2, int b2)
    {
        return chroma(kUr, kUg, kUb, r2, g2, b2, 17);
    }
    inline uint8_t pairV(int r2, int g2, int b2)
    {
        return chroma(kVr, kVg, kVb, r2, g2, b2, 17);
    }
} // namespace

uint8_t YuyvEncoder::luma(int r, int g, int b)
{
    return lumaOf(r, g, b);
}
uint8_t YuyvEncoder::chromaU(int r2, int g2, int b2)
{
    return pairU(r2, g2, b2);
}
uint8_t YuyvEncoder::chromaV(int r2, int g2, int b2)
{
    return pairV(r2, g2, b2);
}

size_t YuyvEncoder::payloadBytes(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Rounds up to whole pairs: 3x3 is 9 pixels, so 5 groups and 20 bytes.
    return (pixels + 1) / 2 * 4;
}

namespace {

    inline void yuyvGroup(const uint8_t *p0, const uint8_t *p1, uint8_t *o)
    {
        const int r0 = p0[0], g0 = p0[1], b0 = p0[2], r1 = p1[0], g1 = p1[1], b1 = p1[2];
        o[0] = lumaOf(r0, g0, b0);
        o[1] = pairU(r0 + r1, g0 + g1, b0 + b1);
        o[2] = lumaOf(r1, g1, b1);
        o[3] = pairV(r0 + r1, g0 + g1, b0 + b1);
    }

} // namespace

bool YuyvEncoder::encode(const RgbFrame &in, std::vector<uint8_t> &out)
{
    if (!validFrame(in)) {
        out.clear();
        return false;
    }
    out.resize(payloadBytes(in.width, in.height)); // every byte is written below
    uint8_t *o = out.data();
    const int w = in.width, h = in.height, stride = in.rowBytes();

    // With an even width no pair crosses a row end, so each row can be walked by pointer and fills
    // exactly w * 2 output bytes. The result matches the general walk below without its division
    // per pixel.
    if (w % 2 == 0) {
        for (int y = 0; y < h; ++y) {
            const uint8_t *p = in.data + static_cast<size_t>(y) * stride;
            uint8_t *d = o + static_cast<size_t>(y) * w * 2;
            for (int x = 0; x < w; x += 2, p += 6, d += 4)
                yuyvGroup(p, p + 3, d);
        }
        return true;
    }
    // Odd width: pairs run on across the end of a row.
    const size_t pixels = static_cast<size_t>(w) * h;
    // Turns a raster index into an address, stepping over row padding. At width 3, index 2 ends
    // row 0 and pairs with index 3, the first pixel of row 1.
    auto at = [&](size_t k) { return in.data + (k / w) * stride + (k % w) * 3; };
    for (size_t k = 0; k < pixels; k += 2, o += 4)
        yuyvGroup(at(k), at(std::min(k + 1, pixels - 1)), o);
    return true;
}

// ---- H.264 ----

struct H264Encoder::State {
    x264_t *encoder = nullptr;
    x264_picture_t picture {};
    // Records that x264_picture_alloc succeeded, so that close cleans only a picture that owns
    // planes.
    bool pictureAllocated = false;
};

H264Encoder::H264Encoder()
    : H264Encoder(Settings {})
{
}

H264Encoder::H264Encoder(Settings settings)
    : settings_(std::move(settings))
    , state_(std::make_unique<State>())
{
}

H264Encoder::~H264Encoder()
{
    close();
}

// Can be called in any state, including twice or after a half-finished open, because each resource
// is tested and then marked as gone. The destructor and open both depend on this.
void H264Encoder::close()
{
    if (state_->encoder)
        x264_encoder_close(state_->encoder);
    state_->encoder = nullptr;
    if (state_->pictureAllocated)
        x264_picture_clean(&state_->picture);
    state_->pictureAllocated = false;
    width_ = height_ = openFps_ = 0;
}

void H264Encoder::setFps(int fps)
{
    settings_.fps = fps;
}

bool H264Encoder::open(int width, int height)
{
    close();
    x264_param_t p;
    // Fills in the whole parameter set, so it has to come before the individual settings below,
    // which would otherwise be overwritten. The zerolatency tuning turns off lookahead and
    // B-frames, which would hold pictures back.
    if (x264_param_default_preset(&p, settings_.preset.c_str(), "zerolatency") < 0)
        return false;
    p.i_log_level = X264_LOG_ERROR;
    p.i_csp = X264_CSP_I420;
    p.i_width = width;
    p.i_height = height;
    p.i_fps_num = static_cast<uint32_t>(settings_.fps);
    p.i_fps_den = 1;
    // The time base is one frame long, so the timestamp simply goes up by 1 per picture.
    p.i_timebase_num = 1;
    p.i_timebase_den = static_cast<uint32_t>(settings_.fps);
    p.b_vfr_input = 0;
    p.i_threads = settings_.threads > 0 ? settings_.threads : X264_THREADS_AUTO;
    p.i_keyint_max = settings_.keyframeInterval > 0 ? settings_.keyframeInterval : settings_.fps;
    p.b_repeat_headers = 1;
    p.b_annexb = 1;
    p.vui.b_fullrange = 0;
    p.vui.i_colorprim = 6; // SMPTE 170M: the BT.601 matrix used below
    p.vui.i_transfer = 6;
    p.vui.i_colmatrix = 6;
    // A bit rate takes precedence over crf. The peak rate equals the average and the buffer holds
    // one second at that rate, which limits how far a large key frame can overshoot.
    if (settings_.bitrateKbps > 0) {
        p.rc.i_rc_method = X264_RC_ABR;
        p.rc.i_bitrate = settings_.bitrateKbps;
        p.rc.i_vbv_max_bitrate = settings_.bitrateKbps;
        p.rc.i_vbv_buffer_size = settings_.bitrateKbps;
    } else {
        p.rc.i_rc_method = X264_RC_CRF;
        p.rc.f_rf_constant = static_cast<float>(settings_.crf);
    }
    // Applied last, so that it restricts the finished settings to what the baseline profile
    // allows.
    if (x264_param_apply_profile(&p, "baseline") < 0)
        return false;

    state_->encoder = x264_encoder_open(&p);
    if (!state_->encoder)
        return false;
    // The encoder is already open here, so a failure has to close it again; otherwise encode would
    // find a non-null encoder without a picture to fill.
    if (x264_picture_alloc(&state_->picture, X264_CSP_I420, width, height) < 0) {
        close();
        return false;
    }
    state_->pictureAllocated = true;
    width_ = width;
    height_ = height;
    openFps_ = settings_.fps;
    pts_ = 0;
    // Counts successful opens only, as the failures have returned by now.
    ++opens_;
    return true;
}

bool H264Encoder::encode(const RgbFrame &in, std::vector<uint8_t> &out)
{
    out.clear();
    lastKeyframe_ = false;
    // The conversion below takes two rows and two columns at a time, so an odd size would make it
    // read beyond the picture.
    if (!validFrame(in) || in.width < 16 || in.height < 16 || in.width % 2 || in.height % 2 || settings_.fps < 1
        || settings_.fps > 240)
        return false;
    // After a failed open the encoder is null, so the next valid frame tries again.
    if (!state_->encoder || in.width != width_ || in.height != height_ || settings_.fps != openFps_) {
        if (!open(in.width, in.height))
            return false;
    }

    // RGB to I420 with the same fixed-point BT.601 coefficients as the YUYV payload; chroma is the
    // mean of each 2x2 block.
    x264_image_t &img = state_->picture.img;
    const int stride = in.rowBytes();
    for (int y = 0; y < in.height; y += 2) {
        const uint8_t *r0 = in.data + static_cast<size_t>(y) * stride;
        const uint8_t *r1 = r0 + stride;
        // The planes have strides of their own, which libx264 may pad beyond the picture width, so
        // rows are found through i_stride and not the width.
        uint8_t *y0 = img.plane[0] + static_cast<size_t>(y) * img.i_stride[0];
        uint8_t *y1 = y0 + img.i_stride[0];
        uint8_t *u = img.plane[1] + static_cast<size_t>(y / 2) * img.i_stride[1];
        uint8_t *v = img.plane[2] + static_cast<size_t>(y / 2) * img.i_stride[2];
        for (int x = 0; x < in.width; x += 2) {
            const uint8_t *a = r0 + x * 3, *b = a + 3, *c = r1 + x * 3, *d = c + 3;
            y0[x] = lumaOf(a[0], a[1], a[2]);
            y0[x + 1] = lumaOf(b[0], b[1], b[2]);
            y1[x] = lumaOf(c[0], c[1], c[2]);
            y1[x + 1] = lumaOf(d[0], d[1], d[2]);
            // Each sum covers four pixels and reaches at most 1020, hence the shift of 18 in the
            // chroma calls.
            const int rs = a[0] + b[0] + c[0] + d[0];
            const int gs = a[1] + b[1] + c[1] + d[1];
            const int bs = a[2] + b[2] + c[2] + d[2];
            u[x / 2] = chroma(kUr, kUg, kUb, rs, gs, bs, 18);
            v[x / 2] = chroma(kVr, kVg, kVb, rs, gs, bs, 18);
        }
    }

    x264_picture_t &pic = state_->picture;
    pic.i_pts = pts_++;
    // Requests are not queued: several before one frame still give one IDR frame. A frame turned
    // away earlier, by the checks or by a failed open, leaves the request standing for the next
    // one.
    pic.i_type = keyframeWanted_ ? X264_TYPE_IDR : X264_TYPE_AUTO;
    keyframeWanted_ = false;

    x264_nal_t *nals = nullptr;
    int count = 0;
    x264_picture_t outPic;
    x264_picture_init(&outPic);
    const int bytes = x264_encoder_encode(state_->encoder, &nals, &count, &pic, &outPic);
    if (bytes < 0)
        return false;
    // Zero bytes is not an error: the call then returns true with out empty. The NAL memory
    // belongs to the encoder and is valid only until its next call, so the payload is copied out.
    if (bytes > 0 && count > 0) {
        // The payloads of one call lie back to back in memory.
        out.assign(nals[0].p_payload, nals[0].p_payload + bytes);
        lastKeyframe_ = outPic.b_keyframe != 0;
    }
    return true;
}

std::unique_ptr<VideoEncoder> makeEncoder(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::Yuyv:
        return std::make_unique<YuyvEncoder>();
    case VideoCodec::Mjpeg:
        return std::make_unique<JpegEncoder>();
    case VideoCodec::H264:
        return std::make_unique<H264Encoder>();
    }
    // Reached only for a number cast to VideoCodec that matches no enumerator, so callers with
    // unchecked codes have to test for null.
    return nullptr;
}

} // namespace media
