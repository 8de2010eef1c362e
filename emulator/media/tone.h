// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Stereo test tone for the module's audio stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

// Signed 16-bit little-endian stereo frames (left sample first), a steady sine on each channel.
// Each sample is computed from the running frame count, so the phase carries on exactly from one
// block to the next whatever the block sizes.
class ToneGenerator {
public:
    static constexpr int kChannels = 2;
    static constexpr int kBytesPerFrame = 4;

    struct Settings {
        int sampleRate = 8000;
        double leftHz = 440.0;
        double rightHz = 660.0;
        double amplitude = 0.5; // fraction of full scale, 0..1
    };

    ToneGenerator();
    explicit ToneGenerator(const Settings &settings);

    const Settings &settings() const { return settings_; }
    // Frames in a block of the given length, at least 1.
    size_t framesPerBlock(int milliseconds) const;

    // Replaces out with the next `frames` frames (frames * 4 bytes).
    void generate(size_t frames, std::vector<uint8_t> &out);
    uint64_t position() const { return position_; } // frames generated so far
    void reset() { position_ = 0; }
    void seek(uint64_t frame) { position_ = frame; } // carry on as if that many frames had gone

private:
    int16_t sample(double hz, uint64_t n) const;

    Settings settings_;
    uint64_t position_ = 0;
};

} // namespace media
