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

double timeMs(const std::function<void()> &f, int iterations)
{
    const auto t0 = Clock::now();
    for (int i = 0; i < iterations; ++i)
        f();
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

} // namespace

int main(int argc, char **argv)
{
    const int rounds = std::max(5, argc > 1 ? std::atoi(argv[1]) : 7);
    const auto flat1080 = videofix::compress(videofix::pattern(1920, 1080), 1920, 1080, TJSAMP_422, 85);
    const auto noisy1080 = videofix::compress(videofix::pattern(1920, 1080, true), 1920, 1080, TJSAMP_422, 85);
    const auto flat720 = videofix::compress(videofix::pattern(1280, 720), 1280, 720, TJSAMP_422, 85);
    const auto padded = videofix::compress(videofix::pattern(642, 482), 642, 482, TJSAMP_422, 85);
    const auto yuyv = videofix::yuyv(1920, 1080);
    std::printf("JPEG sizes: 1080p flat %zu, 1080p noisy %zu, 720p %zu, 642x482 %zu bytes; %d rounds\n",
        flat1080.size(), noisy1080.size(), flat720.size(), padded.size(), rounds);

    DisplayTarget window;
    window.setSize(1, QSize(640, 480));
    ImageDecoder plain(nullptr), display(nullptr);
    display.setDisplayTarget(&window);
    tjhandle tj = tjInitDecompress();
    std::vector<uint8_t> rgb(size_t(1920) * 1080 * 3);

    auto bare = [&](const std::vector<uint8_t> &jpeg, int w, int h) {
        if (tjDecompress2(tj, jpeg.data(), jpeg.size(), rgb.data(), w, 3 * w, h, TJPF_RGB, 0) < 0)
            std::exit(1);
    };
    // What the window used to do per picture: full decode, then scale and convert for the screen.
    auto oldDisplay = [&](const std::vector<uint8_t> &jpeg, int w, int h) {
        bare(jpeg, w, h);
        QImage full(rgb.data(), w, h, 3 * w, QImage::Format_RGB888);
        QImage shown = full.scaled(640, 480, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                           .convertToFormat(QImage::Format_RGB32);
        if (shown.isNull())
            std::exit(1);
    };

    const int n = 20;
    const std::vector<Pair> pairs = {
        { "decoder/bare tjDecompress2, 1080p", "full-size RGB888, ~1.0 is the floor",
            [&] { return decoderMs(plain, ZOQ_FORMAT_MJPEG, 1920, 1080, flat1080, n); },
            [&] { return timeMs([&] { bare(flat1080, 1920, 1080); }, n); } },
        { "decoder/bare, 1080p noisy", "full-size RGB888",
            [&] { return decoderMs(plain, ZOQ_FORMAT_MJPEG, 1920, 1080, noisy1080, n); },
            [&] { return timeMs([&] { bare(noisy1080, 1920, 1080); }, n); } },
        { "decoder/bare, padded 642x482", "lines not a multiple of 4 bytes",
            [&] { return decoderMs(plain, ZOQ_FORMAT_MJPEG, 642, 482, padded, 4 * n); },
            [&] { return timeMs([&] { bare(padded, 642, 482); }, 4 * n); } },
        { "display path/old path, 1080p", "to 640x480 RGB32 on the decoder vs full decode + scale",
            [&] { return decoderMs(display, ZOQ_FORMAT_MJPEG, 1920, 1080, flat1080, n); },
            [&] { return timeMs([&] { oldDisplay(flat1080, 1920, 1080); }, n); } },
        { "display path/old path, 1080p noisy", "as above, busy picture",
            [&] { return decoderMs(display, ZOQ_FORMAT_MJPEG, 1920, 1080, noisy1080, n); },
            [&] { return timeMs([&] { oldDisplay(noisy1080, 1920, 1080); }, n); } },
        { "display path/old path, 720p", "as above",
            [&] { return decoderMs(display, ZOQ_FORMAT_MJPEG, 1280, 720, flat720, n); },
            [&] { return timeMs([&] { oldDisplay(flat720, 1280, 720); }, n); } },
        { "YUYV decoder/libyuv YUY2>ARGB>RGB565", "1080p full-size RGB565",
            [&] { return decoderMs(plain, ZOQ_FORMAT_YUYV, 1920, 1080, yuyv, n); },
            [&] {
                static std::vector<uint8_t> argb(size_t(1920) * 1080 * 4), out(size_t(1920) * 1080 * 2);
                return timeMs(
                    [&] {
                        libyuv::YUY2ToARGB(yuyv.data(), 1920 * 2, argb.data(), 1920 * 4, 1920, 1080);
                        libyuv::ARGBToRGB565(argb.data(), 1920 * 4, out.data(), 1920 * 2, 1920, 1080);
                    },
                    n);
            } },
    };
    for (const Pair &p : pairs)
        report(p, rounds);
    tjDestroy(tj);
    return 0;
}
