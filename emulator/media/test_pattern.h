// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Generated camera picture: colour bars, a moving box and the frame number and time stamp.
#pragma once

#include "image_controls.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool empty() const { return width <= 0 || height <= 0; }
};

// RGB888 frames, 3 bytes a pixel (red, green, blue), rows packed without gaps.
//
// The top three quarters hold eight vertical bars of equal width (edges on even columns),
// white, yellow, cyan, green, magenta, red, blue, black, at full 8-bit values. The bottom
// quarter is a dark strip: its upper half carries a white box that sweeps left and right with
// the time stamp, its lower half the text "F<frame> T<time stamp>". Pictures under 4 rows are
// bars only.
class TestPattern {
public:
    static constexpr int kBarCount = 8;
    static constexpr int kMaxSide = 8192;
    static constexpr uint32_t kSweepPeriodMs = 4000; // left to right and back
    static const std::array<Rgb, kBarCount> &barColours(); // at default controls
    static constexpr Rgb kStripColour { 40, 40, 40 };
    static constexpr Rgb kBoxColour { 255, 255, 255 };
    static constexpr Rgb kTextColour { 255, 255, 255 };

    TestPattern(int width = 640, int height = 480);

    // False, and the size stays, for a side under 1 or over kMaxSide.
    bool setSize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return width_ * 3; }
    size_t frameBytes() const { return static_cast<size_t>(stride()) * height_; }

    void setControls(const ImageControls &controls);
    const ImageControls &controls() const { return controls_; }
    void setTextOverlay(bool on) { text_ = on; }
    // Fine texture and noise over the bars, so encoders work as hard as on a real scene.
    void setDetail(bool on);
    bool detail() const { return detail_; }

    Rect barRect(int index) const; // empty for an index outside 0..7
    Rgb barColour(int index) const; // as drawn, controls applied
    Rect stripRect() const; // empty when the picture has no strip
    Rect movingBox(uint32_t timestampMs) const; // empty when the picture has no strip
    Rgb stripColour() const { return stripColour_; }

    // Draws the frame for this time stamp; the pointer stays valid until the next call
    // to render, setSize or setControls.
    const uint8_t *render(uint32_t timestampMs, uint32_t frameNumber);
    const uint8_t *data() const { return pixels_.data(); }

private:
    void paintStatic();
    void sharpenBars();
    void fillRect(const Rect &r, Rgb c);
    void drawText(const char *text, int x, int y, int scale, Rgb c);

    int width_ = 0, height_ = 0;
    int barsHeight_ = 0;
    std::array<int, kBarCount + 1> edges_ {};
    ImageControls controls_;
    std::array<Rgb, kBarCount> bars_ {};
    Rgb stripColour_, boxColour_, textColour_;
    bool text_ = true;
    bool detail_ = false;
    std::vector<uint8_t> pixels_;
    std::vector<uint8_t> stripRow_;
};

} // namespace media
