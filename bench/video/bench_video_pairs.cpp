// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The decoder's paths beside bare references, measured in pairs: rounds interleave the two sides
// (alternating which goes first) over the same frames, and each ratio is printed as its median with
// the lowest and highest round. Decoder times include giving the frame back (each frame is a copy
// of its own that the release frees) and, for the display path, scaling to the window's size.
//   bench_video_pairs [rounds]
#include "displaytarget.h"
#include "imagedecoder.h"
#include "video_fixtures.h"

#include <QImage>
#include <libyuv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

ZOQ_VIDEO_FRAME_S *frameCopy(int format, int w, int h, const std::vector<uint8_t> &payload, uint32_t ts)
{
    auto *f = static_cast<ZOQ_VIDEO_FRAME_S *>(std::malloc(sizeof(ZOQ_VIDEO_FRAME_S) + payload.size()));
    f->channel = 1;
    f->format = format;
    f->resolution = static_cast<ResolutionCode>((uint32_t(w) << 16) | uint32_t(h));
    f->fps = 30;
    f->byteRate = 0;
    f->timestamp = ts;
    f->length = static_cast<uint32_t>(payload.size());
    std::memcpy(f->data, payload.data(), payload.size());
    return f;
}

// Milliseconds per frame of `iterations` runs of the decoder over fresh copies of one frame.
double decoderMs(ImageDecoder &decoder, int format, int w, int h, const std::vector<uint8_t> &payload, int iterations)
{
    static uint32_t ts = 1000;
    std::vector<ZOQ_VIDEO_FRAME_S *> frames;
    for (int i = 0; i < iterations; ++i)
        frames.push_back(frameCopy(format, w, h, payload, ts += 40));
    long shown = 0;
    auto c
        = QObject::connect(&decoder, &ImageDecoder::imagetoDisplay, [&shown](QImage *image, int, int, int, int, int) {
              delete image;
              ++shown;
          });
    const auto t0 = Clock::now();
    for (ZOQ_VIDEO_FRAME_S *f : frames)
        decoder.imageDecode(1, f);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / iterations;
    QObject::disconnect(c);
    if (shown != iterations) {
        std::fprintf(stderr, "only %ld of %d frames shown\n", shown, iterations);
        std::exit(1);
    }
    return ms;
}

// The reference side on the same terms as the decoder: each run reads a fresh copy of the input
// (as cold in the caches as a received frame) and frees it afterwards.
double timeOnCopies(
    const std::vector<uint8_t> &payload, int iterations, const std::function<void(const uint8_t *, size_t)> &f)
{
    std::vector<uint8_t *> copies;
    for (int i = 0; i < iterations; ++i) {
        copies.push_back(static_cast<uint8_t *>(std::malloc(payload.size())));
        std::memcpy(copies.back(), payload.data(), payload.size());
    }
    const auto t0 = Clock::now();
    for (uint8_t *c : copies) {
        f(c, payload.size());
        std::free(c);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / iterations;
}

struct Pair {
    std::string name;
    std::string meaning;
    std::function<double()> ours; // ms per frame
    std::function<double()> reference;
};

void report(const Pair &p, int rounds)
{
    std::vector<double> ratios, ours, refs;
    p.ours(); // warm-up of both sides
    p.reference();
    for (int r = 0; r < rounds; ++r) {
        double a, b;
        if (r % 2 == 0) {
            a = p.ours();
            b = p.reference();
        } else {
            b = p.reference();
            a = p.ours();
        }
        ours.push_back(a);
        refs.push_back(b);
        ratios.push_back(a / b);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    std::sort(ratios.begin(), ratios.end());
    std::printf("RATIO %-34s %6.3f  [%6.3f .. %6.3f]  n=%d  (%.2f ms vs %.2f ms; %s)\n", p.name.c_str(), median(ratios),
        ratios.front(), ratios.back(), rounds, median(ours), median(refs), p.meaning.c_str());
}

// Both sides' pictures of one YUYV frame, ours against libyuv's full conversion and its own
// nearest scaling: the largest difference of a channel, in levels.
int yuyvLevels(ImageDecoder &decoder, const std::vector<uint8_t> &yuyv, int w, int h, QSize size)
{
    int worst = -1;
    auto c = QObject::connect(&decoder, &ImageDecoder::imagetoDisplay, [&](QImage *image, int, int, int, int, int) {
        std::vector<uint8_t> argb(size_t(w) * h * 4), scaled(size_t(size.width()) * size.height() * 4);
        libyuv::YUY2ToARGB(yuyv.data(), 2 * w, argb.data(), 4 * w, w, h);
        libyuv::ARGBScale(argb.data(), 4 * w, w, h, scaled.data(), 4 * size.width(), size.width(), size.height(),
            libyuv::kFilterNone);
        worst = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < 4 * size.width(); ++x)
                worst = std::max(
                    worst, std::abs(int(image->constScanLine(y)[x]) - int(scaled[size_t(y) * 4 * size.width() + x])));
        delete image;
    });
    auto *f = frameCopy(ZOQ_FORMAT_YUYV, w, h, yuyv, 500000);
    ImageDecoder::gate.reset();
    decoder.imageDecode(1, f);
    QObject::disconnect(c);
    return worst;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = std::max(5, argc > 1 ? std::atoi(argv[1]) : 7);
    const auto flat1080 = videofix::compress(videofix::pattern(1920, 1080), 1920, 1080, TJSAMP_422, 85);
    const auto noisy1080 = videofix::compress(videofix::pattern(1920, 1080, true), 1920, 1080, TJSAMP_422, 85);
    const auto flat720 = videofix::compress(videofix::pattern(1280, 720), 1280, 720, TJSAMP_422, 85);
    const auto vga = videofix::compress(videofix::pattern(640, 480, true), 640, 480, TJSAMP_422, 85);
    const auto padded = videofix::compress(videofix::pattern(642, 482), 642, 482, TJSAMP_422, 85);
    const auto yuyv = videofix::yuyv(1920, 1080);
    std::printf("JPEG sizes: 1080p flat %zu, 1080p noisy %zu, 720p %zu, 640x480 %zu, 642x482 %zu bytes; %d rounds\n",
        flat1080.size(), noisy1080.size(), flat720.size(), vga.size(), padded.size(), rounds);

    // The window's default size: 640x480, a 16:9 stream letterboxed into 640x360.
    const QSize wide(640, 360), square(640, 480);
    DisplayTarget wideWindow, squareWindow;
    wideWindow.setSize(1, wide);
    squareWindow.setSize(1, square);
    ImageDecoder plain(nullptr), display(nullptr), displayVga(nullptr);
    display.setDisplayTarget(&wideWindow);
    displayVga.setDisplayTarget(&squareWindow);
    tjhandle tj = tjInitDecompress();
    std::vector<uint8_t> rgb(size_t(1920) * 1080 * 4);

    auto bare = [&](const std::vector<uint8_t> &jpeg, int w, int h, int iterations) {
        return timeOnCopies(jpeg, iterations, [&](const uint8_t *data, size_t size) {
            if (tjDecompress2(tj, data, size, rgb.data(), w, 3 * w, h, TJPF_RGB, 0) < 0)
                std::exit(1);
        });
    };
    // TurboJPEG alone at the reduced size the window's decode picks, in the screen's 32-bit format,
    // with the same flags.
    auto bareScaled = [&](const std::vector<uint8_t> &jpeg, int w, int h, QSize target, int iterations) {
        const QSize s = ImageDecoder::decodeSizeFor(QSize(w, h), target);
        const int flags = ImageDecoder::displayFlags(QSize(w, h), s);
        return timeOnCopies(jpeg, iterations, [&](const uint8_t *data, size_t size) {
            if (tjDecompress2(tj, data, size, rgb.data(), s.width(), 4 * s.width(), s.height(), TJPF_BGRX, flags) < 0)
                std::exit(1);
        });
    };
    // The fastest of libyuv's chains from 1080p YUY2 to the shown RGB32 size.
    std::vector<uint8_t> argb(size_t(1920) * 1080 * 4), out(size_t(640) * 360 * 4), planes(size_t(1920) * 1080 * 2),
        small(size_t(640) * 360 * 2);
    auto yuyvViaArgb = [&](const uint8_t *src, size_t) {
        libyuv::YUY2ToARGB(src, 1920 * 2, argb.data(), 1920 * 4, 1920, 1080);
        libyuv::ARGBScale(argb.data(), 1920 * 4, 1920, 1080, out.data(), 640 * 4, 640, 360, libyuv::kFilterNone);
    };
    auto yuyvViaI422 = [&](const uint8_t *src, size_t) {
        uint8_t *y = planes.data(), *u = y + 1920 * 1080, *v = u + 960 * 1080;
        uint8_t *sy = small.data(), *su = sy + 640 * 360, *sv = su + 320 * 360;
        libyuv::YUY2ToI422(src, 1920 * 2, y, 1920, u, 960, v, 960, 1920, 1080);
        libyuv::I422Scale(
            y, 1920, u, 960, v, 960, 1920, 1080, sy, 640, su, 320, sv, 320, 640, 360, libyuv::kFilterNone);
        libyuv::I422ToARGB(sy, 640, su, 320, sv, 320, out.data(), 640 * 4, 640, 360);
    };

    const int n = 20;
    // The faster chain, picked once by the medians of runs of each, interleaved: the smaller of two
    // noisy figures in every round would favour the reference.
    std::vector<double> argbRuns, i422Runs;
    for (int i = 0; i < 7; ++i) {
        argbRuns.push_back(timeOnCopies(yuyv, n, yuyvViaArgb));
        i422Runs.push_back(timeOnCopies(yuyv, n, yuyvViaI422));
    }
    std::sort(argbRuns.begin(), argbRuns.end());
    std::sort(i422Runs.begin(), i422Runs.end());
    const bool viaArgb = argbRuns[3] <= i422Runs[3];
    const std::function<void(const uint8_t *, size_t)> fastestChain
        = viaArgb ? std::function<void(const uint8_t *, size_t)>(yuyvViaArgb) : yuyvViaI422;
    const std::vector<Pair> pairs = {
        { "window decode/bare TurboJPEG, 1080p", "to 640x360 RGB32 vs tjDecompress2 at the same reduced size",
            [&] { return decoderMs(display, ZOQ_FORMAT_MJPEG, 1920, 1080, flat1080, n); },
            [&] { return bareScaled(flat1080, 1920, 1080, wide, n); } },
        { "window decode/bare, 1080p noisy", "as above, busy picture",
            [&] { return decoderMs(display, ZOQ_FORMAT_MJPEG, 1920, 1080, noisy1080, n); },
            [&] { return bareScaled(noisy1080, 1920, 1080, wide, n); } },
        { "window decode/bare, 720p", "to 640x360, TurboJPEG at half size",
            [&] { return decoderMs(display, ZOQ_FORMAT_MJPEG, 1280, 720, flat720, n); },
            [&] { return bareScaled(flat720, 1280, 720, wide, n); } },
        { "window decode/bare, 640x480", "its own size, no scaling",
            [&] { return decoderMs(displayVga, ZOQ_FORMAT_MJPEG, 640, 480, vga, 4 * n); },
            [&] { return bareScaled(vga, 640, 480, square, 4 * n); } },
        { "plain decoder/bare tjDecompress2, 1080p", "full-size RGB888 (no window), ~1.0 is the floor",
            [&] { return decoderMs(plain, ZOQ_FORMAT_MJPEG, 1920, 1080, flat1080, n); },
            [&] { return bare(flat1080, 1920, 1080, n); } },
        { "plain decoder/bare, padded 642x482", "lines not a multiple of 4 bytes",
            [&] { return decoderMs(plain, ZOQ_FORMAT_MJPEG, 642, 482, padded, 4 * n); },
            [&] { return bare(padded, 642, 482, 4 * n); } },
        { "YUYV window/fastest libyuv chain",
            std::string("1080p YUY2 to 640x360 RGB32, against ")
                + (viaArgb ? "YUY2>ARGB>nearest" : "YUY2>I422>nearest>ARGB") + ", <= 1.0 wanted",
            [&] { return decoderMs(display, ZOQ_FORMAT_YUYV, 1920, 1080, yuyv, n); },
            [&] { return timeOnCopies(yuyv, n, fastestChain); } },
    };
    for (const Pair &p : pairs)
        report(p, rounds);
    std::printf("YUYV: libyuv YUY2>ARGB>nearest %.3f ms, YUY2>I422>nearest>ARGB %.3f ms; window's pixels within %d "
                "level(s) of the first\n",
        timeOnCopies(yuyv, n, yuyvViaArgb), timeOnCopies(yuyv, n, yuyvViaI422),
        yuyvLevels(display, yuyv, 1920, 1080, wide));
    tjDestroy(tj);
    return 0;
}
