// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "image_controls.h"

#include <algorithm>
#include <cmath>

namespace media {

namespace {

    constexpr ControlRange kRanges[kControlCount] = {
        { -64, 64, 1, 0 }, // brightness
        { 0, 64, 1, 32 }, // contrast
        { 0, 128, 1, 64 }, // saturation
        { -180, 180, 1, 0 }, // hue
        { 2800, 6500, 10, 4600 }, // white balance
        { 72, 500, 1, 100 }, // gamma
        { 0, 100, 1, 0 }, // gain
        { 0, 6, 1, 3 }, // sharpness
        { 0, 2, 1, 1 }, // backlight compensation
        { 1, 5000, 1, 156 }, // exposure
    };

    constexpr double kPi = 3.14159265358979323846;

    uint8_t toByte(double v)
    {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
    }

} // namespace

const ControlRange *controlRange(int id)
{
    if (id < 0 || id >= kControlCount)
        return nullptr;
    return &kRanges[id];
}

ImageControls::ImageControls()
{
    reset();
}

void ImageControls::reset()
{
    for (int i = 0; i < kControlCount; ++i)
        values_[i] = kRanges[i].defaultValue;
}

bool ImageControls::set(int id, int value)
{
    const ControlRange *r = controlRange(id);
    if (!r || value < r->minimum || value > r->maximum)
        return false;
    values_[id] = value;
    return true;
}

int ImageControls::get(int id) const
{
    return controlRange(id) ? values_[id] : 0;
}

bool ImageControls::isDefault() const
{
    return coloursDefault() && values_[kSharpness] == kRanges[kSharpness].defaultValue;
}

bool ImageControls::coloursDefault() const
{
    for (int i : { kBrightness, kContrast, kSaturation, kHue, kWhiteBalance, kGamma, kGain, kExposure })
        if (values_[i] != kRanges[i].defaultValue)
            return false;
    return true;
}

double ImageControls::sharpening() const
{
    return (values_[kSharpness] - kRanges[kSharpness].defaultValue) / 3.0;
}

Rgb ImageControls::apply(Rgb in) const
{
    // The shortcut keeps the defaults bit-exact whatever the rounding below does.
    if (coloursDefault())
        return in;

    double r = in.r, g = in.g, b = in.b;

    // White balance: a simple tilt between the blue and the red channel.
    const double tilt = (values_[kWhiteBalance] - kRanges[kWhiteBalance].defaultValue) / 3700.0;
    r *= 1.0 + tilt;
    b *= 1.0 - tilt;

    const double exposure = std::sqrt(values_[kExposure] / double(kRanges[kExposure].defaultValue));
    const double gain = (1.0 + values_[kGain] / 100.0) * exposure;
    r *= gain;
    g *= gain;
    b *= gain;

    // Full-range BT.601 luma and chroma.
    double y = 0.299 * r + 0.587 * g + 0.114 * b;
    double cb = (b - y) * 0.564;
    double cr = (r - y) * 0.713;

    y = (y - 128.0) * (values_[kContrast] / 32.0) + 128.0 + 2.0 * values_[kBrightness];

    const double sat = values_[kSaturation] / 64.0;
    const double angle = values_[kHue] * kPi / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    const double cb2 = (cb * c - cr * s) * sat;
    const double cr2 = (cb * s + cr * c) * sat;

    r = y + 1.402 * cr2;
    g = y - 0.344136 * cb2 - 0.714136 * cr2;
    b = y + 1.772 * cb2;

    const double gamma = values_[kGamma] / 100.0;
    if (gamma != 1.0) {
        auto curve = [gamma](double v) { return 255.0 * std::pow(std::clamp(v, 0.0, 255.0) / 255.0, 1.0 / gamma); };
        r = curve(r);
        g = curve(g);
        b = curve(b);
    }
    return { toByte(r), toByte(g), toByte(b) };
}

} // namespace media
