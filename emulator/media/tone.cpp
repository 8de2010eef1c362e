// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "tone.h"

#include <algorithm>
#include <cmath>

namespace media {

namespace {
    constexpr double kTwoPi = 6.28318530717958647692;
}

ToneGenerator::ToneGenerator()
    : ToneGenerator(Settings {})
{
}

ToneGenerator::ToneGenerator(const Settings &settings)
    : settings_(settings)
{
    settings_.sampleRate = std::max(1, settings_.sampleRate);
    settings_.amplitude = std::clamp(settings_.amplitude, 0.0, 1.0);
}

size_t ToneGenerator::framesPerBlock(int milliseconds) const
{
    const long long frames = static_cast<long long>(settings_.sampleRate) * std::max(0, milliseconds) / 1000;
    return static_cast<size_t>(std::max(1LL, frames));
}

int16_t ToneGenerator::sample(double hz, uint64_t n) const
{
    // The phase is reduced to one period before the sine, so it stays precise over days of audio.
    const double rate = settings_.sampleRate;
    const double phase = std::fmod(hz * static_cast<double>(n), rate) / rate;
    const double v = settings_.amplitude * 32767.0 * std::sin(kTwoPi * phase);
    return static_cast<int16_t>(std::lround(v));
}

void ToneGenerator::generate(size_t frames, std::vector<uint8_t> &out)
{
    out.resize(frames * kBytesPerFrame);
    uint8_t *o = out.data();
    for (size_t i = 0; i < frames; ++i, ++position_) {
        const int16_t l = sample(settings_.leftHz, position_);
        const int16_t r = sample(settings_.rightHz, position_);
        const uint16_t ul = static_cast<uint16_t>(l), ur = static_cast<uint16_t>(r);
        *o++ = static_cast<uint8_t>(ul & 0xFF);
        *o++ = static_cast<uint8_t>(ul >> 8);
        *o++ = static_cast<uint8_t>(ur & 0xFF);
        *o++ = static_cast<uint8_t>(ur >> 8);
    }
}

} // namespace media
