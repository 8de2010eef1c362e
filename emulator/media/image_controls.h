// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Camera image controls applied to the generated picture.
#pragma once

#include <array>
#include <cstdint>

namespace media {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb &o) const { return !(*this == o); }
};

// Indices follow the order of the camera's ten controls.
enum ControlId : int {
    kBrightness = 0, // -64..64, adds 2 levels of luma per step
    kContrast, // 0..64, 32 = unchanged, scales luma around mid grey
    kSaturation, // 0..128, 64 = unchanged, 0 = grey
    kHue, // -180..180 degrees, rotates the chroma
    kWhiteBalance, // 2800..6500 K, 4600 = unchanged; lower is bluer, higher is redder
    kGamma, // 72..500, 100 = unchanged; higher lifts the mid tones
    kGain, // 0..100, 0 = unchanged; up to twice the signal
    kSharpness, // 0..6, 3 = unchanged; lower blurs edges, higher overshoots them (applied by the pattern)
    kBacklight, // 0..2, stored only: the module reports it unsupported
    kExposure, // 1..5000, 156 = unchanged; the light gathered grows with the square root
    kControlCount
};

struct ControlRange {
    int minimum;
    int maximum;
    int step;
    int defaultValue;
};

// Range of one control; nullptr for an index outside 0..kControlCount-1.
const ControlRange *controlRange(int id);

class ImageControls {
public:
    ImageControls(); // every control at its default

    // False (and nothing changes) for an unknown id or a value outside the range.
    bool set(int id, int value);
    int get(int id) const; // 0 for an unknown id
    void reset();
    bool isDefault() const; // only the controls that change the picture count
    // Weight of the unsharp mask across an edge: 0 at the default, negative blurs.
    double sharpening() const;

    // The colour as the camera would deliver it with these settings; exact at the defaults.
    Rgb apply(Rgb in) const;

    bool operator==(const ImageControls &o) const { return values_ == o.values_; }
    bool operator!=(const ImageControls &o) const { return !(*this == o); }

private:
    bool coloursDefault() const; // every control that apply() uses at its default

    std::array<int, kControlCount> values_ {};
};

} // namespace media
