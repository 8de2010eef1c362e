// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using media::ToneGenerator;

namespace {

std::vector<int16_t> channel(const std::vector<uint8_t> &bytes, int ch)
{
    std::vector<int16_t> s;
    for (size_t i = static_cast<size_t>(ch) * 2; i + 1 < bytes.size(); i += 4)
        s.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
    return s;
}

// Magnitude of one DFT bin at hz.
double magnitude(const std::vector<int16_t> &s, double hz, int rate)
{
    double re = 0, im = 0;
    for (size_t n = 0; n < s.size(); ++n) {
        const double a = 2 * M_PI * hz * n / rate;
        re += s[n] * std::cos(a);
        im -= s[n] * std::sin(a);
    }
    return std::hypot(re, im) / s.size();
}

// The strongest frequency in 10 Hz steps up to Nyquist.
double peak(const std::vector<int16_t> &s, int rate)
{
    double best = 0, bestHz = 0;
    for (double hz = 10; hz < rate / 2; hz += 10) {
        const double m = magnitude(s, hz, rate);
        if (m > best) {
            best = m;
            bestHz = hz;
        }
    }
    return bestHz;
}

struct ToneCase {
    int rate;
    double left, right, amplitude;
};

class Tones : public ::testing::TestWithParam<ToneCase> { };

TEST_P(Tones, EachChannelCarriesItsFrequency)
{
    const ToneCase c = GetParam();
    ToneGenerator gen({ c.rate, c.left, c.right, c.amplitude });
    std::vector<uint8_t> all, block;
    // One second in 20 ms blocks.
    const size_t frames = gen.framesPerBlock(20);
    EXPECT_EQ(frames, static_cast<size_t>(c.rate / 50));
    for (int i = 0; i < 50; ++i) {
        gen.generate(frames, block);
        ASSERT_EQ(block.size(), frames * ToneGenerator::kBytesPerFrame);
        all.insert(all.end(), block.begin(), block.end());
    }
    EXPECT_EQ(gen.position(), frames * 50);
    const auto left = channel(all, 0), right = channel(all, 1);
    EXPECT_EQ(peak(left, c.rate), c.left);
    EXPECT_EQ(peak(right, c.rate), c.right);
    // A pure sine: its own bin holds amplitude / 2 of full scale, the other channel's nearly nothing.
    const double full = 32767.0 * c.amplitude;
    EXPECT_NEAR(magnitude(left, c.left, c.rate), full / 2, full * 0.01);
    EXPECT_LT(magnitude(left, c.right, c.rate), full * 0.01);
    EXPECT_NEAR(magnitude(right, c.right, c.rate), full / 2, full * 0.01);
    EXPECT_LT(magnitude(right, c.left, c.rate), full * 0.01);
    int16_t top = 0;
    for (int16_t v : left)
        top = std::max<int16_t>(top, v);
    EXPECT_NEAR(top, full, full * 0.02 + 1);
}

INSTANTIATE_TEST_SUITE_P(Settings, Tones,
    ::testing::Values(
        ToneCase { 8000, 440, 660, 0.5 }, ToneCase { 8000, 1000, 250, 0.9 }, ToneCase { 16000, 440, 3000, 0.25 }));

TEST(Tone, DefaultsAreTheModulesFormat)
{
    ToneGenerator gen;
    EXPECT_EQ(gen.settings().sampleRate, 8000);
    EXPECT_EQ(gen.settings().leftHz, 440.0);
    EXPECT_EQ(gen.settings().rightHz, 660.0);
    EXPECT_EQ(ToneGenerator::kChannels, 2);
    EXPECT_EQ(gen.framesPerBlock(40), 320u);
    EXPECT_EQ(gen.framesPerBlock(0), 1u);
    std::vector<uint8_t> out;
    gen.generate(3, out);
    // Starts at phase 0; the second left sample is sin(2 pi 440 / 8000) * 0.5 full scale, low byte first.
    const int16_t expected = static_cast<int16_t>(std::lround(0.5 * 32767 * std::sin(2 * M_PI * 440 / 8000)));
    ASSERT_EQ(out.size(), 12u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[4], static_cast<uint8_t>(expected & 0xFF));
    EXPECT_EQ(out[5], static_cast<uint8_t>((expected >> 8) & 0xFF));
}

TEST(Tone, PhaseCarriesOnAcrossBlocksOfAnySize)
{
    ToneGenerator whole, pieces;
    std::vector<uint8_t> once, joined, block;
    whole.generate(160 + 240 + 320 + 7 + 1, once);
    for (size_t n : { 160u, 240u, 320u, 7u, 1u }) {
        pieces.generate(n, block);
        joined.insert(joined.end(), block.begin(), block.end());
    }
    EXPECT_EQ(joined, once);

    // No jump at a block boundary: the step between neighbours never exceeds the sine's steepest step.
    const auto left = channel(joined, 0);
    const double maxStep = 0.5 * 32767 * 2 * M_PI * 440 / 8000 + 2;
    for (size_t i = 1; i < left.size(); ++i)
        ASSERT_LE(std::abs(left[i] - left[i - 1]), maxStep) << i;

    pieces.reset();
    EXPECT_EQ(pieces.position(), 0u);
    pieces.generate(160, block);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), once.begin()));
}

TEST(Tone, StaysOnPitchAfterHoursOfAudio)
{
    ToneGenerator gen;
    std::vector<uint8_t> before, tail;
    // Ten hours in, the phase is still exact to the sample.
    const uint64_t tenHours = 8000ull * 3600 * 10;
    gen.seek(tenHours - 100);
    gen.generate(100, before);
    EXPECT_EQ(gen.position(), tenHours);
    gen.generate(8000, tail);
    const auto left = channel(tail, 0);
    EXPECT_EQ(peak(left, 8000), 440.0);
    // 440 Hz at 8000 Hz repeats every 200 samples, and ten hours is a whole number of periods.
    ToneGenerator fresh;
    std::vector<uint8_t> start;
    fresh.generate(8000, start);
    const auto ref = channel(start, 0);
    for (size_t i = 0; i < ref.size(); ++i)
        ASSERT_NEAR(left[i], ref[i], 1) << i;
    // And the last samples before that point lead into it smoothly: they are the last half period.
    const auto lead = channel(before, 0);
    for (size_t i = 0; i < lead.size(); ++i)
        ASSERT_NEAR(lead[i], ref[100 + i], 1) << i;
}

} // namespace
