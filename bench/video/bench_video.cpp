// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Decoder cost per frame beside bare TurboJPEG, and the YUYV conversion beside libyuv.
#include "imagedecoder.h"
#include "video_fixtures.h"
#include "yuyv.h"

#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#ifdef OSTREL_COUNT_ALLOCS
extern "C" {
extern std::atomic_int bench_alloc_counting;
extern std::atomic_long bench_alloc_count;
extern std::atomic_long bench_alloc_bytes;
}
#endif

namespace {

// makeFrame gets its memory from malloc, so the frame has to go back through free, not delete.
struct FrameDeleter {
    void operator()(ZOQ_VIDEO_FRAME_S *f) const { std::free(f); }
};
using FramePtr = std::unique_ptr<ZOQ_VIDEO_FRAME_S, FrameDeleter>;

// Header and payload share one allocation: the payload is copied to data, behind the header
// fields, and length records its size. The vector can go away afterwards.
FramePtr makeFrame(int format, int w, int h, const std::vector<uint8_t> &payload)
{
    auto *f = static_cast<ZOQ_VIDEO_FRAME_S *>(std::malloc(sizeof(ZOQ_VIDEO_FRAME_S) + payload.size()));
    f->channel = 1;
    f->format = format;
    // Width in the upper 16 bits, height in the lower: 1920x1080 becomes 0x07800438. Both must fit
    // in 16 bits.
    f->resolution = static_cast<ResolutionCode>((uint32_t(w) << 16) | uint32_t(h));
    f->fps = 30;
    f->byteRate = 0;
    f->timestamp = 0;
    f->length = static_cast<uint32_t>(payload.size());
    std::memcpy(f->data, payload.data(), payload.size());
    return FramePtr(f);
}

// One JPEG per size and content, made once and shared by the paired benchmarks.
const std::vector<uint8_t> &jpegFor(int w, int h, bool noisy)
{
    // A map keeps its elements in place when others are inserted, so the returned reference stays
    // valid while later sizes are added.
    static std::map<std::tuple<int, int, bool>, std::vector<uint8_t>> cache;
    auto key = std::make_tuple(w, h, noisy);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.emplace(key, videofix::compress(videofix::pattern(w, h, noisy), w, h, TJSAMP_422, 85)).first;
    return it->second;
}

#ifdef OSTREL_COUNT_ALLOCS
// Counts the allocations between its construction and report(). Construct it right before the
// timed loop, after buffers and warm-up, or their allocations are counted too.
struct AllocWindow {
    // The counters run on from one benchmark to the next, so the starting values are kept and
    // subtracted. These initialisers run before the constructor body switches counting on.
    long allocs0 = bench_alloc_count, bytes0 = bench_alloc_bytes;
    AllocWindow() { bench_alloc_counting = 1; }
    void report(benchmark::State &state)
    {
        // Switched off first, because adding the counters below may itself allocate. With 500 at
        // the start, 800 now and 100 iterations, the figure is 3 per frame.
        bench_alloc_counting = 0;
        const double n = double(state.iterations());
        state.counters["allocs_per_frame"] = double(bench_alloc_count - allocs0) / n;
        state.counters["alloc_bytes_per_frame"] = double(bench_alloc_bytes - bytes0) / n;
    }
};
#else
// Same interface without the counting, so the benchmarks need no #ifdef of their own.
struct AllocWindow {
    void report(benchmark::State &) { }
};
#endif

// Runs one payload through the decoder again and again, changing only the timestamp, and checks
// that each timed frame came out as an image.
void decoderPath(benchmark::State &state, int format, const std::vector<uint8_t> &payload, int w, int h)
{
    ImageDecoder decoder(nullptr);
    long shown = 0;
    // Connected without a context object, so the slot runs directly inside the emit. It owns the
    // image and must delete it, or each frame would leak one.
    QObject::connect(&decoder, &ImageDecoder::imagetoDisplay, [&shown](QImage *image, int, int, int, int, int) {
        benchmark::DoNotOptimize(image->constBits());
        delete image;
        ++shown;
    });
    FramePtr frame = makeFrame(format, w, h, payload);
    uint32_t ts = 1000;
    // The gate is shared by all decoders, and timestamps start again at 1040 in each run, so what
    // an earlier run left in it has to be cleared.
    ImageDecoder::gate.reset();
    frame->timestamp = (ts += 40);
    decoder.imageDecode(1, frame.get()); // warm-up: the work buffer's pages, the allocator
    // The warm-up image must not count, or it would hide one dropped frame in the check after the
    // loop.
    shown = 0;
    AllocWindow allocs;
    for (auto _ : state) {
        frame->timestamp = (ts += 40);
        decoder.imageDecode(1, frame.get());
    }
    allocs.report(state);
    // A dropped frame costs far less than a decoded one, so 99 images from 100 iterations would
    // make the average look too good.
    if (shown < state.iterations())
        state.SkipWithError("a frame was not shown");
    state.counters["payload_bytes"] = double(payload.size());
}

void BM_DecoderMjpeg(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    decoderPath(state, ZOQ_FORMAT_MJPEG, jpegFor(w, h, state.range(2) != 0), w, h);
}

void BM_BareTjDecompress2(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const std::vector<uint8_t> &jpeg = jpegFor(w, h, state.range(2) != 0);
    std::vector<uint8_t> out(size_t(w) * h * 3);
    tjhandle tj = tjInitDecompress();
    // An untimed first decode, matching the warm-up in decoderPath, so both sides start with
    // touched output pages.
    tjDecompress2(tj, jpeg.data(), jpeg.size(), out.data(), w, 3 * w, h, TJPF_RGB, 0);
    AllocWindow allocs;
    for (auto _ : state) {
        if (tjDecompress2(tj, jpeg.data(), jpeg.size(), out.data(), w, 3 * w, h, TJPF_RGB, 0) < 0)
            state.SkipWithError("tjDecompress2 failed");
        benchmark::DoNotOptimize(out.data());
    }
    allocs.report(state);
    tjDestroy(tj);
    state.counters["payload_bytes"] = double(jpeg.size());
}

void mjpegArgs(benchmark::internal::Benchmark *b)
{
    // Six runs: three sizes, each plain and noisy. Both JPEG benchmarks take the same list, so
    // their rows pair up.
    for (int noisy : { 0, 1 }) {
        b->Args({ 640, 480, noisy });
        b->Args({ 1280, 720, noisy });
        b->Args({ 1920, 1080, noisy });
    }
    b->ArgNames({ "w", "h", "noisy" })->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_DecoderMjpeg)->Apply(mjpegArgs);
BENCHMARK(BM_BareTjDecompress2)->Apply(mjpegArgs);

constexpr int kYw = 1920, kYh = 1080;

const std::vector<uint8_t> &yuyvFrame()
{
    static const std::vector<uint8_t> f = videofix::yuyv(kYw, kYh);
    return f;
}

void BM_DecoderYuyv(benchmark::State &state)
{
    decoderPath(state, ZOQ_FORMAT_YUYV, yuyvFrame(), kYw, kYh);
}

void yuyvThroughput(benchmark::State &state)
{
    // Input bytes, two per YUYV pixel: 4,147,200 per frame. Call this after the loop, when the
    // iteration count is final.
    state.SetBytesProcessed(int64_t(state.iterations()) * kYw * kYh * 2);
    // kIsRate divides by the elapsed time: 500 frames of 2.0736 Mpixel in one second give 1036.8.
    state.counters["Mpixel/s"]
        = benchmark::Counter(double(state.iterations()) * kYw * kYh / 1e6, benchmark::Counter::kIsRate);
}

void BM_YuyvToRgb565(benchmark::State &state)
{
    std::vector<uint8_t> out(size_t(kYw) * kYh * 2);
    AllocWindow allocs;
    for (auto _ : state) {
        yuyvToRgb565(yuyvFrame().data(), out.data(), size_t(kYw) * kYh);
        benchmark::DoNotOptimize(out.data());
    }
    allocs.report(state);
    yuyvThroughput(state);
}

void BM_YuyvToRgb565Scalar(benchmark::State &state)
{
    std::vector<uint8_t> out(size_t(kYw) * kYh * 2);
    for (auto _ : state) {
        yuyvToRgb565Scalar(yuyvFrame().data(), out.data(), size_t(kYw) * kYh);
        benchmark::DoNotOptimize(out.data());
    }
    yuyvThroughput(state);
}

// How many pixels a libyuv route gives differently from the formula (its coefficients are its own).
double differingPixels(const std::vector<uint8_t> &out)
{
    std::vector<uint8_t> exact(out.size());
    yuyvToRgb565(yuyvFrame().data(), exact.data(), size_t(kYw) * kYh);
    // RGB565 takes two bytes per pixel, hence the step of 2. A pixel counts once whether one or
    // both of its bytes differ.
    size_t differ = 0;
    for (size_t i = 0; i < out.size(); i += 2)
        differ += (out[i] != exact[i] || out[i + 1] != exact[i + 1]);
    return double(differ);
}

void BM_LibyuvViaArgb(benchmark::State &state)
{
    std::vector<uint8_t> argb(size_t(kYw) * kYh * 4), out(size_t(kYw) * kYh * 2);
    for (auto _ : state) {
        libyuv::YUY2ToARGB(yuyvFrame().data(), kYw * 2, argb.data(), kYw * 4, kYw, kYh);
        libyuv::ARGBToRGB565(argb.data(), kYw * 4, out.data(), kYw * 2, kYw, kYh);
        benchmark::DoNotOptimize(out.data());
    }
    yuyvThroughput(state);
    // Compared after the loop, so the check adds nothing to the time.
    state.counters["pixels_not_exact"] = differingPixels(out);
}

void BM_LibyuvViaI422(benchmark::State &state)
{
    // 4:2:2 planes: U and V have half the width but the full height, 960x1080 each beside
    // 1920x1080 for Y.
    std::vector<uint8_t> y(size_t(kYw) * kYh), u(size_t(kYw / 2) * kYh), v(size_t(kYw / 2) * kYh),
        out(size_t(kYw) * kYh * 2);
    for (auto _ : state) {
        libyuv::YUY2ToI422(yuyvFrame().data(), kYw * 2, y.data(), kYw, u.data(), kYw / 2, v.data(), kYw / 2, kYw, kYh);
        libyuv::I422ToRGB565(y.data(), kYw, u.data(), kYw / 2, v.data(), kYw / 2, out.data(), kYw * 2, kYw, kYh);
        benchmark::DoNotOptimize(out.data());
    }
    yuyvThroughput(state);
    state.counters["pixels_not_exact"] = differingPixels(out);
}

BENCHMARK(BM_DecoderYuyv)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_YuyvToRgb565)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_YuyvToRgb565Scalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibyuvViaArgb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibyuvViaI422)->Unit(benchmark::kMicrosecond);

// Frames the gate drops cost only the gate and the release.
void BM_GateDrop(benchmark::State &state)
{
    ImageDecoder decoder(nullptr);
    FramePtr frame = makeFrame(ZOQ_FORMAT_MJPEG, 1920, 1080, jpegFor(1920, 1080, false));
    ImageDecoder::gate.reset();
    // Takes 1000, so a frame at 1010 comes too soon. The timestamp stays fixed in the loop, unlike
    // the steps of 40 in decoderPath, so each iteration repeats the drop.
    ImageDecoder::gate.take(1000);
    frame->timestamp = 1010;
    for (auto _ : state)
        decoder.imageDecode(1, frame.get());
    state.SetLabel("dropped frame");
}
BENCHMARK(BM_GateDrop);

} // namespace

BENCHMARK_MAIN();
