// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Hands one frame to a decoder through its slot, as the stream dispatch does, and checks what comes
// out against an independent decode.
//
// Input: byte 0 picks the format (low two bits: 0 YUYV, 1 MJPEG, 2 H264, 3 the code in the upper
// bits), bytes 1-2 and 3-4 are the width and the height (little endian), byte 5 the channel, byte 6
// the display target (0: none, pictures at the frame's size; else 1 + 8 * the low four bits wide and
// 1 + 8 * the high four bits high, as the video window asks); the rest is the payload.
#include "displaytarget.h"
#include "imagedecoder.h"
#include "yuyv.h"

#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const ZOQ_VIDEO_FRAME_S *lent = nullptr;
int released = 0;

struct Shown {
    int count = 0;
    QImage image;
    int index = 0, format = 0, w = 0, h = 0, fps = 0;
};
Shown shown;

DisplayTarget displayTarget;

ImageDecoder *makeDecoder(bool scaled)
{
    auto *dec = new ImageDecoder;
    if (scaled)
        dec->setDisplayTarget(&displayTarget);
    // Same thread, so the signal arrives before the slot returns.
    QObject::connect(
        dec, &ImageDecoder::imagetoDisplay, dec,
        [](QImage *image, int index, int format, int w, int h, int fps) {
            ++shown.count;
            shown.image = *image;
            delete image;
            shown.index = index;
            shown.format = format;
            shown.w = w;
            shown.h = h;
            shown.fps = fps;
        },
        Qt::DirectConnection);
    return dec;
}

// One decoder for each path, so each one's TurboJPEG handle sees only its own pictures.
ImageDecoder &decoder(bool scaled)
{
    static ImageDecoder *plain = makeDecoder(false);
    static ImageDecoder *toTarget = makeDecoder(true);
    return scaled ? *toTarget : *plain;
}

#define check(ok) ((ok) ? (void)0 : fail(#ok, __LINE__))
[[noreturn]] void fail(const char *what, int line)
{
    std::fprintf(stderr, "fuzz_decoder.cpp:%d: %s\n", line, what);
    std::abort();
}

} // namespace

// The decoder gives every frame back through the library; here the harness is the library.
extern "C" int ZOQ_HOX_Video_ReleaseVideoData(DeviceHandle, ZOQ_VIDEO_FRAME_S *frame)
{
    check(frame == lent);
    ++released;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 7)
        return 0;
    static const int32_t formats[] = { ZOQ_FORMAT_YUYV, ZOQ_FORMAT_MJPEG, ZOQ_FORMAT_H264 };
    const int32_t format = (data[0] & 3) == 3 ? data[0] >> 2 : formats[data[0] & 3];
    const uint32_t width = data[1] | data[2] << 8, height = data[3] | data[4] << 8;
    const size_t length = size - 7;
    const bool scaled = data[6] != 0;
    const QSize target(1 + 8 * (data[6] & 15), 1 + 8 * (data[6] >> 4));

    // A heap block of exactly the header and the payload, so a read past the frame is caught.
    auto *frame = static_cast<ZOQ_VIDEO_FRAME_S *>(std::malloc(sizeof(ZOQ_VIDEO_FRAME_S) + length));
    frame->channel = data[5];
    frame->format = format;
    frame->resolution = static_cast<ResolutionCode>(width << 16 | height);
    frame->fps = 30;
    frame->byteRate = 0;
    frame->length = static_cast<uint32_t>(length);
    std::memcpy(frame->data, data + 7, length);
    // An empty gate lets any frame through, so it never hides a decode.
    ImageDecoder::gate.reset();
    frame->timestamp = 1000;

    lent = frame;
    released = 0;
    shown = Shown();
    for (int c = 0; c < DisplayTarget::kChannels; ++c)
        displayTarget.setSize(c, target);
    decoder(scaled).imageDecode(7, frame);
    check(released == 1);
    check(shown.count <= 1);

    const size_t pixels = size_t(width) * height;
    const bool fits = pixels && length && pixels * (format == ZOQ_FORMAT_YUYV ? 2 : 3) <= ImageDecoder::kWorkBufferSize
        && (format != ZOQ_FORMAT_YUYV || length >= 4 * ((pixels + 1) / 2));
    if (scaled) {
        // The picture comes at the size the window paints, for channels it has a place for.
        const bool known = format == ZOQ_FORMAT_YUYV || format == ZOQ_FORMAT_MJPEG;
        const bool place = frame->channel < DisplayTarget::kChannels;
        std::free(frame);
        check(!shown.count || (known && fits && place));
        if (format == ZOQ_FORMAT_YUYV)
            check(shown.count == (fits && place ? 1 : 0));
        if (shown.count) {
            check(shown.image.size() == target && shown.image.format() == QImage::Format_RGB32);
            check(shown.w == int(width) && shown.h == int(height) && shown.index == data[5] && shown.format == format);
        }
        return 0;
    }

    // What an independent decode says should have been shown.
    std::vector<uint8_t> want;
    bool expectShown = false;
    if (format == ZOQ_FORMAT_YUYV) {
        expectShown = fits;
        if (expectShown) {
            want.resize(pixels * 2);
            yuyvToRgb565Scalar(frame->data, want.data(), pixels);
        }
    } else if (format == ZOQ_FORMAT_MJPEG) {
        expectShown = fits;
        if (expectShown) {
            // TurboJPEG keeps tables from one picture to the next, so a picture that leans on tables it
            // does not define decodes differently after different pictures: the reference handle sees
            // the same pictures as the decoder's, with a fresh handle after a header it could not read.
            static tjhandle tj = tjInitDecompress();
            int jw = 0, jh = 0, sub = 0, cs = 0;
            if (tjDecompressHeader3(tj, frame->data, static_cast<unsigned long>(length), &jw, &jh, &sub, &cs) < 0) {
                tjDestroy(tj);
                tj = tjInitDecompress();
                expectShown = false;
            } else if (jw <= 0 || jh <= 0) {
                expectShown = false;
            } else {
                want.assign(pixels * 3, 0); // what the picture does not cover stays black
                expectShown = tjDecompress2(tj, frame->data, static_cast<unsigned long>(length), want.data(),
                                  int(width), int(width) * 3, int(height), TJPF_RGB, 0)
                    >= 0;
            }
        }
    }
    std::free(frame);
    if (shown.count != (expectShown ? 1 : 0))
        std::fprintf(
            stderr, "format %d, %ux%u, %zu bytes: shown %d times\n", format, width, height, length, shown.count);
    check(shown.count == (expectShown ? 1 : 0));
    if (!expectShown)
        return 0;

    const bool yuyv = format == ZOQ_FORMAT_YUYV;
    const QImage &img = shown.image;
    check(shown.index == data[5] && shown.format == format && shown.fps == 30);
    check(shown.w == int(width) && shown.h == int(height) && img.width() == int(width) && img.height() == int(height));
    check(img.format() == (yuyv ? QImage::Format_RGB16 : QImage::Format_RGB888));
    const size_t pitch = size_t(width) * (yuyv ? 2 : 3);
    for (uint32_t y = 0; y < height; ++y)
        check(std::memcmp(img.constScanLine(int(y)), want.data() + pitch * y, pitch) == 0);
    return 0;
}
