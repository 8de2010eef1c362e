// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Cost of one emulated frame: drawing the pattern and each encoder, at the usual sizes.
#include "encoders.h"
#include "test_pattern.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Registers three runs of the benchmark it is applied to. Each pair arrives as range(0) for the
// width and range(1) for the height, so the order within a pair matters.
void sizes(benchmark::internal::Benchmark *b)
{
    b->Args({ 640, 480 })->Args({ 1280, 720 })->Args({ 1920, 1080 })->Unit(benchmark::kMillisecond);
}

void BM_Render(benchmark::State &state)
{
    media::TestPattern pattern(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    uint32_t ts = 0;
    for (auto _ : state) {
        // The clock moves 33 per frame, so ts / 33 numbers the frames from 1: 33 gives 1, 66 gives
        // 2.
        ts += 33;
        benchmark::DoNotOptimize(pattern.render(ts, ts / 33));
    }
}
BENCHMARK(BM_Render)->Apply(sizes);

// Reference: copying the RGB picture once, to read the encoders' figures against.
void BM_CopyRgb(benchmark::State &state)
{
    media::TestPattern pattern(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Drawn once before the loop, so only the memcpy is timed.
    pattern.render(0, 0);
    std::vector<uint8_t> out(pattern.frameBytes());
    for (auto _ : state) {
        std::memcpy(out.data(), pattern.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_CopyRgb)->Apply(sizes);

// Timed loop shared by the encoder benchmarks. The caller builds the encoder, so its construction
// stays outside the timing and one encoder sees the whole sequence of frames.
template <class Encoder> void encodeLoop(benchmark::State &state, Encoder &enc)
{
    media::TestPattern pattern(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<uint8_t> out;
    uint32_t ts = 0;
    size_t bytes = 0, frames = 0;
    for (auto _ : state) {
        // Drawing is kept out of the encoder's figure; BM_Render measures it on its own.
        state.PauseTiming();
        ts += 33;
        pattern.render(ts, ts / 33);
        state.ResumeTiming();
        const media::RgbFrame in { pattern.data(), pattern.width(), pattern.height(), pattern.stride() };
        if (!enc.encode(in, out))
            state.SkipWithError("encode failed");
        bytes += out.size();
        ++frames;
    }
    // Average output size per frame; the check avoids dividing by zero when no frame ran.
    state.counters["bytes/frame"] = frames ? static_cast<double>(bytes) / frames : 0;
}

void BM_Yuyv(benchmark::State &state)
{
    media::YuyvEncoder enc;
    encodeLoop(state, enc);
}
BENCHMARK(BM_Yuyv)->Apply(sizes);

void BM_Jpeg(benchmark::State &state)
{
    media::JpegEncoder enc(85);
    encodeLoop(state, enc);
}
BENCHMARK(BM_Jpeg)->Apply(sizes);

void BM_H264(benchmark::State &state)
{
    media::H264Encoder enc; // ultrafast, zero latency, one thread
    encodeLoop(state, enc);
}
BENCHMARK(BM_H264)->Apply(sizes);

} // namespace

BENCHMARK_MAIN();
