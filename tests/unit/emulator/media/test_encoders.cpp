// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "encoders.h"
#include "test_pattern.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using media::H264Encoder;
using media::JpegEncoder;
using media::Rect;
using media::Rgb;
using media::RgbFrame;
using media::TestPattern;
using media::YuyvEncoder;

namespace {

RgbFrame frameOf(const TestPattern &p)
{
    return { p.data(), p.width(), p.height(), p.stride() };
}

// The client's own YUYV to RGB565 routine, written out from its definition.
uint16_t rgb565(int y, int u, int v)
{
    // Integer BT.601 with eight fraction bits: 298/256 stretches luma 16..235 to the full range,
    // and adding 128 rounds. White, at Y 235 with neutral chroma, gives (298 * 219 + 128) >> 8 =
    // 255.
    const int c = y - 16, d = u - 128, e = v - 128;
    // Rounded input can land just outside the range. Red, as 81, 90, 240, gives blue (19370 -
    // 19608 + 128) >> 8 = -1, which would spoil the packed bits without the clamp.
    auto clamp = [](int x) { return std::clamp(x, 0, 255); };
    const int r = clamp((298 * c + 409 * e + 128) >> 8);
    const int g = clamp((298 * c - 100 * d - 208 * e + 128) >> 8);
    const int b = clamp((298 * c + 516 * d + 128) >> 8);
    // Keeps the top 5, 6 and 5 bits of red, green and blue, with red in the highest bits.
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// ---- JPEG ----

struct JpegCase {
    // The tolerance is the allowed error per colour channel. It grows as quality falls: 3 at
    // quality 100, 12 at quality 50.
    int width, height, quality, tolerance;
};

class JpegRoundTrip : public ::testing::TestWithParam<JpegCase> { };

TEST_P(JpegRoundTrip, DecodesToTheBarsWithinTolerance)
{
    const JpegCase c = GetParam();
    TestPattern pattern(c.width, c.height);
    pattern.render(5000, 3);
    JpegEncoder enc(c.quality);
    EXPECT_EQ(enc.quality(), c.quality);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(enc.encode(frameOf(pattern), jpeg));
    // Also keeps the marker checks below within the buffer.
    ASSERT_GT(jpeg.size(), 100u);
    // A JPEG stream starts with the bytes FF D8 and ends with FF D9, so a cut or padded buffer
    // fails here.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);

    tjhandle dec = tjInitDecompress();
    ASSERT_NE(dec, nullptr);
    int w = 0, h = 0, subsamp = -1, colorspace = -1;
    ASSERT_EQ(tjDecompressHeader3(dec, jpeg.data(), jpeg.size(), &w, &h, &subsamp, &colorspace), 0);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    // 4:2:2 halves the colour resolution across but not down.
    EXPECT_EQ(subsamp, TJSAMP_422);
    // Pitch 3 x width, as the client decodes it, also for widths whose rows are not 4-byte multiples.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    // At width 642 a row takes 1926 bytes, which is not a multiple of 4, so a decoder that assumed
    // padded rows would drift.
    ASSERT_EQ(tjDecompress2(dec, jpeg.data(), jpeg.size(), rgb.data(), w, w * 3, h, TJPF_RGB, 0), 0);
    tjDestroy(dec);

    for (int i = 0; i < TestPattern::kBarCount; ++i) {
        const Rect bar = pattern.barRect(i);
        const Rgb want = TestPattern::barColours()[i];
        // Samples the centre column of the bar at a quarter, half and three quarters of its
        // height, away from the edges, where compression smears neighbouring colours.
        for (int y : { bar.y + bar.height / 4, bar.centreY(), bar.y + bar.height * 3 / 4 }) {
            const uint8_t *p = &rgb[(static_cast<size_t>(y) * w + bar.centreX()) * 3];
            EXPECT_NEAR(p[0], want.r, c.tolerance) << "bar " << i << " y " << y;
            EXPECT_NEAR(p[1], want.g, c.tolerance) << "bar " << i << " y " << y;
            EXPECT_NEAR(p[2], want.b, c.tolerance) << "bar " << i << " y " << y;
        }
    }
}

// Width 642 does not fill a whole number of 16-pixel coding blocks, so the encoder has to complete
// the last one itself.
INSTANTIATE_TEST_SUITE_P(Sizes, JpegRoundTrip,
    ::testing::Values(JpegCase { 640, 480, 85, 6 }, JpegCase { 1280, 720, 85, 6 }, JpegCase { 1920, 1080, 90, 6 },
        JpegCase { 642, 480, 85, 6 }, JpegCase { 320, 240, 50, 12 }, JpegCase { 640, 480, 100, 3 }));

TEST(Jpeg, QualityChangesSizeAndIsClamped)
{
    TestPattern pattern(640, 480);
    pattern.render(0, 0);
    JpegEncoder enc(10);
    std::vector<uint8_t> low, high;
    ASSERT_TRUE(enc.encode(frameOf(pattern), low));
    // The new quality applies to the next frame of the same encoder, which need not be created
    // again.
    enc.setQuality(95);
    ASSERT_TRUE(enc.encode(frameOf(pattern), high));
    EXPECT_LT(low.size(), high.size());
    // Quality is limited to 1..100: 0 becomes 1 and 250 becomes 100.
    enc.setQuality(0);
    EXPECT_EQ(enc.quality(), 1);
    enc.setQuality(250);
    EXPECT_EQ(enc.quality(), 100);
}

TEST(Jpeg, GrowsItsBufferForLargerFramesAndRefusesBadInput)
{
    JpegEncoder enc;
    std::vector<uint8_t> out;
    // The order is small, large, small. The second size needs more room than the first, and the
    // third must not keep anything of the larger picture in its length or header.
    for (auto [w, h] : { std::pair { 64, 48 }, std::pair { 1920, 1080 }, std::pair { 160, 120 } }) {
        TestPattern pattern(w, h);
        pattern.render(0, 0);
        ASSERT_TRUE(enc.encode(frameOf(pattern), out)) << w << "x" << h;
        int jw = 0, jh = 0, ss = 0, cs = 0;
        tjhandle dec = tjInitDecompress();
        ASSERT_EQ(tjDecompressHeader3(dec, out.data(), out.size(), &jw, &jh, &ss, &cs), 0);
        tjDestroy(dec);
        EXPECT_EQ(jw, w);
        EXPECT_EQ(jh, h);
    }
    const uint8_t pixel[3] = { 1, 2, 3 };
    EXPECT_FALSE(enc.encode(RgbFrame { nullptr, 16, 16, 0 }, out));
    // A refused frame leaves the output empty, so a caller cannot send the previous picture by
    // mistake.
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(enc.encode(RgbFrame { pixel, 0, 1, 0 }, out));
    // Four pixels need 12 bytes, so a stride of 6 is refused. A stride of 0 stands for tightly
    // packed rows, as the next call shows.
    EXPECT_FALSE(enc.encode(RgbFrame { pixel, 4, 1, 6 }, out)); // stride shorter than a row
    // After three refusals the same encoder still accepts a good frame, even one of a single
    // pixel.
    EXPECT_TRUE(enc.encode(RgbFrame { pixel, 1, 1, 0 }, out));
}

// ---- YUYV ----

struct SizeCase {
    int width, height;
    size_t bytes;
};

class YuyvSizes : public ::testing::TestWithParam<SizeCase> { };

TEST_P(YuyvSizes, PayloadHoldsTwoBytesAPixel)
{
    const SizeCase c = GetParam();
    // The size computed in advance has to match what encode really produces.
    EXPECT_EQ(YuyvEncoder::payloadBytes(c.width, c.height), c.bytes);
    TestPattern pattern(c.width, c.height);
    pattern.render(0, 0);
    YuyvEncoder enc;
    std::vector<uint8_t> out;
    ASSERT_TRUE(enc.encode(frameOf(pattern), out));
    EXPECT_EQ(out.size(), c.bytes);
}

// Two pixels share four bytes, and an odd total is rounded up. 3x3 has 9 pixels, so 5 groups and
// 20 bytes; rounding up each row on its own would give 24.
INSTANTIATE_TEST_SUITE_P(Sizes, YuyvSizes,
    ::testing::Values(SizeCase { 640, 480, 614400 }, SizeCase { 1280, 720, 1843200 }, SizeCase { 1920, 1080, 4147200 },
        SizeCase { 3, 3, 20 }, SizeCase { 1, 1, 4 }, SizeCase { 642, 1, 1284 }));

// One colour with its expected YUYV bytes and the 565 value they decode to. The name becomes part
// of the test name, so it must consist of letters, digits or underscores.
struct ColourCase {
    const char *name;
    Rgb colour;
    uint8_t y, u, v; // BT.601 limited range
    uint16_t rgb565; // what the client shows
};

class YuyvColours : public ::testing::TestWithParam<ColourCase> { };

TEST_P(YuyvColours, KnownColoursGiveKnownBytesAndDecodeBack)
{
    const ColourCase c = GetParam();
    // 4x2 flat picture: four groups, all the same.
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 8; ++i)
        rgb.insert(rgb.end(), { c.colour.r, c.colour.g, c.colour.b });
    YuyvEncoder enc;
    std::vector<uint8_t> out;
    ASSERT_TRUE(enc.encode(RgbFrame { rgb.data(), 4, 2, 0 }, out));
    ASSERT_EQ(out.size(), 16u);
    // Each group is laid out as Y, U, Y, V. A flat picture gives both pixels the same luma.
    for (size_t g = 0; g < 16; g += 4) {
        EXPECT_EQ(out[g], c.y);
        EXPECT_EQ(out[g + 1], c.u);
        EXPECT_EQ(out[g + 2], c.y);
        EXPECT_EQ(out[g + 3], c.v);
    }
    // The first pixel of a group uses its own luma at byte 0 and the U and V at bytes 1 and 3,
    // which it shares with the second.
    EXPECT_EQ(rgb565(out[0], out[1], out[3]), c.rgb565);
}

INSTANTIATE_TEST_SUITE_P(Colours, YuyvColours,
    ::testing::Values(ColourCase { "white", { 255, 255, 255 }, 235, 128, 128, 0xFFFF },
        ColourCase { "black", { 0, 0, 0 }, 16, 128, 128, 0x0000 },
        ColourCase { "yellow", { 255, 255, 0 }, 210, 16, 146, 0xFFE0 },
        ColourCase { "cyan", { 0, 255, 255 }, 170, 166, 16, 0x07FF },
        ColourCase { "green", { 0, 255, 0 }, 145, 54, 34, 0x07E0 },
        ColourCase { "magenta", { 255, 0, 255 }, 106, 202, 222, 0xF81F },
        ColourCase { "red", { 255, 0, 0 }, 81, 90, 240, 0xF800 },
        ColourCase { "blue", { 0, 0, 255 }, 41, 240, 110, 0x001F }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Yuyv, PairChromaIsTheMeanAndLumaIsPerPixel)
{
    // Black then white: Y 16 and 235, chroma neutral.
    const uint8_t rgb[] = { 0, 0, 0, 255, 255, 255 };
    YuyvEncoder enc;
    std::vector<uint8_t> out;
    ASSERT_TRUE(enc.encode(RgbFrame { rgb, 2, 1, 0 }, out));
    EXPECT_EQ(out, (std::vector<uint8_t> { 16, 128, 235, 128 }));
    // Both pixels decode exactly, because black and white have the same neutral chroma and sharing
    // it loses nothing.
    EXPECT_EQ(rgb565(out[0], out[1], out[3]), 0x0000);
    EXPECT_EQ(rgb565(out[2], out[1], out[3]), 0xFFFF);

    // Red then blue: chroma between the two.
    const uint8_t rb[] = { 255, 0, 0, 0, 0, 255 };
    ASSERT_TRUE(enc.encode(RgbFrame { rb, 2, 1, 0 }, out));
    EXPECT_EQ(out[0], 81);
    EXPECT_EQ(out[2], 41);
    // The means are 165 for U and 175 for V. One step of slack allows for rounding.
    EXPECT_NEAR(out[1], (90 + 240) / 2, 1);
    EXPECT_NEAR(out[3], (240 + 110) / 2, 1);
}

TEST(Yuyv, OddWidthPairsRunAcrossRowsAndUseTheStride)
{
    // 3x2 with a padded stride: pixels in raster order are black, white, black / white, black, white.
    const int stride = 12;
    // A row has 9 pixel bytes and 3 bytes of padding. The padding is filled with 77, a grey that
    // would show up as a luma other than 16 or 235 if it were read as pixels.
    std::vector<uint8_t> rgb(stride * 2, 77);
    // Pixel 2 ends the first row and pixel 3 starts the second, yet they form one group. Pairs
    // follow the raster order and do not start afresh on each row.
    const int shades[6] = { 0, 255, 0, 255, 0, 255 };
    for (int k = 0; k < 6; ++k)
        for (int ch = 0; ch < 3; ++ch)
            rgb[(k / 3) * stride + (k % 3) * 3 + ch] = static_cast<uint8_t>(shades[k]);
    YuyvEncoder enc;
    std::vector<uint8_t> out;
    ASSERT_TRUE(enc.encode(RgbFrame { rgb.data(), 3, 2, stride }, out));
    ASSERT_EQ(out.size(), 12u);
    // Pixel k sits in group k / 2, at byte 0 or 2 of it: pixel 3 is found at 4 + 2 = 6.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(out[(k / 2) * 4 + (k % 2) * 2], shades[k] ? 235 : 16) << "pixel " << k;
    for (size_t g = 0; g < 12; g += 4) {
        EXPECT_EQ(out[g + 1], 128);
        EXPECT_EQ(out[g + 3], 128);
    }
    // 3x1: the last group repeats the last pixel.
    ASSERT_TRUE(enc.encode(RgbFrame { rgb.data(), 3, 1, stride }, out));
    // The black third pixel fills both halves of the last group, so three pixels give 8 bytes.
    EXPECT_EQ(out, (std::vector<uint8_t> { 16, 128, 235, 128, 16, 128, 16, 128 }));
}

TEST(Yuyv, PatternBarsDecodeToTheirColoursIn565)
{
    TestPattern pattern(640, 480);
    pattern.render(0, 0);
    YuyvEncoder enc;
    std::vector<uint8_t> out;
    ASSERT_TRUE(enc.encode(frameOf(pattern), out));
    for (int i = 0; i < TestPattern::kBarCount; ++i) {
        const Rect bar = pattern.barRect(i);
        // Clearing the lowest bit moves to the first pixel of a pair, say from column 41 to 40, so
        // that the offset below points at the start of a group. This works because the width is
        // even and each row starts a new group.
        const size_t pixelIndex = static_cast<size_t>(bar.centreY()) * 640 + (bar.centreX() & ~1);
        const uint8_t *g = &out[pixelIndex * 2];
        const uint16_t got = rgb565(g[0], g[1], g[3]);
        const Rgb want = TestPattern::barColours()[i];
        // Dropping bits costs up to 7 for red and blue and 3 for green: 255 comes back as 248 and
        // 252. The tolerances sit just above that.
        EXPECT_NEAR((got >> 11) << 3, want.r, 8) << i;
        EXPECT_NEAR(((got >> 5) & 63) << 2, want.g, 4) << i;
        EXPECT_NEAR((got & 31) << 3, want.b, 8) << i;
    }
}

// ---- H.264 ----

// NAL unit types of an Annex-B stream, in order.
std::vector<int> nalTypes(const std::vector<uint8_t> &s)
{
    std::vector<int> types;
    // Searches for the bytes 0, 0, 1. The longer start code 0, 0, 0, 1 is found as well, from its
    // second byte on. The loop bound makes sure the header byte after the start code exists.
    for (size_t i = 0; i + 3 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            // The low five bits of the header hold the type: 0x67 gives 7.
            types.push_back(s[i + 3] & 0x1F);
            // Together with the loop's own step this continues at the header byte, so a start code
            // is not searched twice.
            i += 2;
        }
    return types;
}

bool has(const std::vector<int> &v, int x)
{
    return std::find(v.begin(), v.end(), x) != v.end();
}

// Owns a libavcodec H.264 decoder, its packet and two frames. ctx stays null when the codec is
// absent or cannot be opened, so a test should check it before decoding.
struct AvDecoder {
    AVCodecContext *ctx = nullptr;
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    AVFrame *next = av_frame_alloc();
    AvDecoder()
    {
        const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        if (codec) {
            ctx = avcodec_alloc_context3(codec);
            if (avcodec_open2(ctx, codec, nullptr) < 0)
                avcodec_free_context(&ctx);
        }
    }
    ~AvDecoder()
    {
        av_frame_free(&frame);
        av_frame_free(&next);
        av_packet_free(&pkt);
        avcodec_free_context(&ctx);
    }
    // Sends one access unit and returns how many pictures came out; the last one stays in `frame`.
    int decode(std::vector<uint8_t> &au)
    {
        // The packet just points at the caller's bytes, so the vector must not change during the
        // call.
        pkt->data = au.data();
        pkt->size = static_cast<int>(au.size());
        if (avcodec_send_packet(ctx, pkt) < 0)
            return -1;
        int n = 0;
        // Two frames are needed because avcodec_receive_frame clears its target even when no
        // picture is left. Receiving into `next` and moving the result keeps the last picture in
        // `frame`. The unref comes first, since a move into a frame that still holds a picture
        // would leak it.
        while (avcodec_receive_frame(ctx, next) == 0) {
            av_frame_unref(frame);
            av_frame_move_ref(frame, next);
            ++n;
        }
        return n;
    }
};

struct H264Case {
    int width, height, fps;
};

class H264Stream : public ::testing::TestWithParam<H264Case> { };

TEST_P(H264Stream, DecodesFrameByFrameWithHeadersOnKeyframes)
{
    const H264Case c = GetParam();
    TestPattern pattern(c.width, c.height);
    H264Encoder::Settings settings;
    settings.fps = c.fps;
    // Twelve frames at an interval of 5 have to contain at least one key frame after the first,
    // which the check for two below relies on.
    settings.keyframeInterval = 5;
    H264Encoder enc(settings);
    AvDecoder dec;
    ASSERT_NE(dec.ctx, nullptr);
    std::vector<uint8_t> au;
    int keyframes = 0;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        // Advances the pattern by the real frame time: at 30 fps, frame 1 is drawn for 33 ms.
        pattern.render(static_cast<uint32_t>(i * 1000 / c.fps), static_cast<uint32_t>(i));
        ASSERT_TRUE(enc.encode(frameOf(pattern), au));
        // Zero latency: every frame in gives its own access unit at once.
        ASSERT_FALSE(au.empty());
        ASSERT_GE(au.size(), 4u);
        // Accepts both the three-byte and the four-byte start code.
        EXPECT_TRUE(au[0] == 0 && au[1] == 0 && (au[2] == 1 || (au[2] == 0 && au[3] == 1)));
        const std::vector<int> types = nalTypes(au);
        if (enc.lastWasKeyframe()) {
            ++keyframes;
            // Types 7 and 8 are the parameter sets and 5 is a key picture slice. With all three in
            // the access unit, a decoder can join at any key frame. Type 1 below is an ordinary
            // slice.
            EXPECT_TRUE(has(types, 7) && has(types, 8) && has(types, 5));
        } else {
            EXPECT_FALSE(has(types, 7));
            EXPECT_TRUE(has(types, 1));
        }
        if (i == 0) {
            EXPECT_TRUE(enc.lastWasKeyframe());
        }
        // One picture must come out for each unit sent in, so the stream adds no delay by
        // reordering pictures.
        ASSERT_EQ(dec.decode(au), 1);
        EXPECT_EQ(dec.frame->width, c.width);
        EXPECT_EQ(dec.frame->height, c.height);
    }
    EXPECT_GE(keyframes, 2);
    // As long as size and rate stay the same, the encoder is opened just once.
    EXPECT_EQ(enc.openCount(), 1);

    // The decoded luma of each bar is near its BT.601 value.
    const AVFrame *f = dec.frame;
    for (int i = 0; i < TestPattern::kBarCount; ++i) {
        const Rect bar = pattern.barRect(i);
        const Rgb colour = TestPattern::barColours()[i];
        // Plane 0 is luma. Its rows can be longer than the picture is wide, so the row offset uses
        // linesize and not the width.
        const int y = f->data[0][static_cast<size_t>(bar.centreY()) * f->linesize[0] + bar.centreX()];
        EXPECT_NEAR(y, YuyvEncoder::luma(colour.r, colour.g, colour.b), 6) << "bar " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, H264Stream,
    ::testing::Values(
        H264Case { 640, 480, 30 }, H264Case { 1280, 720, 25 }, H264Case { 1920, 1080, 15 }, H264Case { 320, 240, 60 }));

TEST(H264, RecreatedOnSizeOrRateChangeAndKeyframeOnRequest)
{
    TestPattern pattern(320, 240);
    H264Encoder::Settings settings;
    // The test encodes five frames, far fewer than 250, so no key frame after the first comes from
    // the interval; each one has the cause being tested.
    settings.keyframeInterval = 250;
    H264Encoder enc(settings);
    std::vector<uint8_t> au;
    pattern.render(0, 0);
    ASSERT_TRUE(enc.encode(frameOf(pattern), au));
    EXPECT_TRUE(enc.lastWasKeyframe());
    ASSERT_TRUE(enc.encode(frameOf(pattern), au));
    EXPECT_FALSE(enc.lastWasKeyframe());
    EXPECT_EQ(enc.openCount(), 1);

    enc.requestKeyframe();
    ASSERT_TRUE(enc.encode(frameOf(pattern), au));
    EXPECT_TRUE(enc.lastWasKeyframe());
    EXPECT_TRUE(has(nalTypes(au), 7));
    // A requested key frame comes from the encoder that is already open, parameter sets included.
    EXPECT_EQ(enc.openCount(), 1);

    enc.setFps(10);
    ASSERT_TRUE(enc.encode(frameOf(pattern), au));
    // The new rate causes a reopening, seen once the next frame is encoded, and that frame is a
    // key frame without a request.
    EXPECT_EQ(enc.openCount(), 2);
    EXPECT_TRUE(enc.lastWasKeyframe());

    // Nobody tells the encoder about the new size; it has to notice it from the frame.
    pattern.setSize(640, 360);
    pattern.render(0, 0);
    ASSERT_TRUE(enc.encode(frameOf(pattern), au));
    EXPECT_EQ(enc.openCount(), 3);
    EXPECT_TRUE(has(nalTypes(au), 7));

    // A fresh decoder picks the stream up from the new key frame at the new size.
    AvDecoder dec;
    ASSERT_EQ(dec.decode(au), 1);
    EXPECT_EQ(dec.frame->width, 640);
    EXPECT_EQ(dec.frame->height, 360);
}

// Returns what the shell command wrote to standard output. A command that could not be started and
// one that printed nothing both give an empty string, and the exit status is dropped.
std::string run(const std::string &command)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// A saved raw stream plays in ffprobe, from its start and from a later key frame on.
TEST(H264, SavedStreamPlaysInFfprobe)
{
    // "command -v" prints the path of a program it finds and nothing otherwise, so an empty answer
    // skips the test.
    if (run("command -v ffprobe").empty())
        GTEST_SKIP() << "ffprobe not installed";
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/media_h264_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string whole = std::string(dir) + "/whole.h264", tail = std::string(dir) + "/tail.h264";
    {
        TestPattern pattern(640, 480);
        H264Encoder::Settings settings;
        settings.fps = 30;
        H264Encoder enc(settings);
        // Both streams are closed at the end of this block, which writes out their buffers before
        // ffprobe opens the files.
        std::ofstream a(whole, std::ios::binary), b(tail, std::ios::binary);
        std::vector<uint8_t> au;
        int keyframes = 0;
        for (int i = 0; i < 75; ++i) {
            pattern.render(static_cast<uint32_t>(i * 33), static_cast<uint32_t>(i));
            ASSERT_TRUE(enc.encode(frameOf(pattern), au));
            // Counted before the check below, so the second key frame itself is the first unit in
            // the tail file.
            keyframes += enc.lastWasKeyframe();
            a.write(reinterpret_cast<const char *>(au.data()), static_cast<std::streamsize>(au.size()));
            if (keyframes >= 2) // from the second key frame (frame 30) on
                b.write(reinterpret_cast<const char *>(au.data()), static_cast<std::streamsize>(au.size()));
        }
    }
    struct Case {
        std::string file;
        int frames;
    };
    // The tail starts at frame 30 of 75 and therefore holds 45.
    for (const Case &c : { Case { whole, 75 }, Case { tail, 45 } }) {
        SCOPED_TRACE(c.file);
        // Counting frames makes ffprobe decode the whole stream. Errors are merged into the
        // output, so a decoding complaint breaks the exact comparison below.
        const std::string out = run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                    "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '"
            + c.file + "' 2>&1");
        EXPECT_EQ(out, "h264,640,480," + std::to_string(c.frames) + "\n");
    }
    // The files go first, because rmdir removes only an empty directory.
    std::remove(whole.c_str());
    std::remove(tail.c_str());
    rmdir(dir);
}

TEST(H264, RefusesSizesItCannotEncode)
{
    H264Encoder enc;
    std::vector<uint8_t> out;
    // An odd width, an odd height, and a size that is even but too small.
    for (auto [w, h] : { std::pair { 321, 240 }, std::pair { 320, 241 }, std::pair { 8, 8 } }) {
        TestPattern pattern(w, h);
        pattern.render(0, 0);
        EXPECT_FALSE(enc.encode(frameOf(pattern), out)) << w << "x" << h;
        EXPECT_TRUE(out.empty());
    }
    // A rate of 0 is refused even for a size that can be encoded.
    enc.setFps(0);
    TestPattern pattern(320, 240);
    EXPECT_FALSE(enc.encode(frameOf(pattern), out));
    // None of the refused frames counted as an opening of the encoder.
    EXPECT_EQ(enc.openCount(), 0);
}

TEST(Encoders, FactoryGivesEachCodec)
{
    for (media::VideoCodec c : { media::VideoCodec::Yuyv, media::VideoCodec::Mjpeg, media::VideoCodec::H264 }) {
        auto e = media::makeEncoder(c);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->codec(), c);
    }
    EXPECT_STREQ(media::codecName(media::VideoCodec::Mjpeg), "MJPEG");
    // The numeric values of the codecs are fixed as well, so reordering the enum would fail here.
    EXPECT_EQ(static_cast<int>(media::VideoCodec::Yuyv), 1);
    EXPECT_EQ(static_cast<int>(media::VideoCodec::H264), 3);
}

} // namespace

namespace {

// The detailed pattern loads the encoder like a camera's busy scene, and the bars stay the bars.
TEST(Jpeg, DetailedPatternGivesCameraSizedFrames)
{
    TestPattern pattern(1920, 1080);
    JpegEncoder enc(85);
    std::vector<uint8_t> flat, detailed;
    // The flat picture is the yardstick for the sizes below, so it is encoded before detail is
    // switched on.
    ASSERT_TRUE(enc.encode(frameOf(pattern), flat));
    pattern.setDetail(true);
    pattern.render(0, 1);
    ASSERT_TRUE(enc.encode(frameOf(pattern), detailed));
    EXPECT_GE(detailed.size(), 200u * 1024) << detailed.size();
    EXPECT_LE(detailed.size(), 500u * 1024) << detailed.size();
    EXPECT_GT(detailed.size(), 3 * flat.size());

    for (int i = 0; i < TestPattern::kBarCount; ++i) {
        const media::Rect r = pattern.barRect(i);
        long sum[3] = {};
        long n = 0;
        // Samples every third pixel both ways. These are the pattern's own pixels and not the
        // decoded JPEG, so this part tests the drawing: detail may vary single pixels but must
        // keep the average colour of a bar.
        for (int y = r.y; y < r.y + r.height; y += 3)
            for (int x = r.x; x < r.x + r.width; x += 3, ++n)
                for (int c = 0; c < 3; ++c)
                    sum[c] += pattern.data()[(static_cast<size_t>(y) * 1920 + x) * 3 + c];
        const media::Rgb want = pattern.barColour(i);
        const int wantC[3] = { want.r, want.g, want.b };
        for (int c = 0; c < 3; ++c) // clipping at 0 and 255 shifts the mean a little
            EXPECT_NEAR(double(sum[c]) / n, wantC[c], 16.0) << "bar " << i << " channel " << c;
    }
    // Switching detail off must bring back a small picture, so the setting leaves nothing behind
    // in later frames.
    pattern.setDetail(false);
    pattern.render(0, 1);
    std::vector<uint8_t> again;
    ASSERT_TRUE(enc.encode(frameOf(pattern), again));
    EXPECT_LT(again.size(), detailed.size() / 3);
}

} // namespace
