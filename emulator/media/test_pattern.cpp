// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "test_pattern.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace media {

namespace {

    // 5x7 glyphs, bit 4 is the leftmost column.
    struct Glyph {
        char ch;
        uint8_t rows[7];
    };
    constexpr Glyph kFont[] = {
        { '0', { 0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E } },
        { '1', { 0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E } },
        { '2', { 0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F } },
        { '3', { 0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E } },
        { '4', { 0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02 } },
        { '5', { 0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E } },
        { '6', { 0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E } },
        { '7', { 0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08 } },
        { '8', { 0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E } },
        { '9', { 0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C } },
        { 'F', { 0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10 } },
        { 'T', { 0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04 } },
    };

    const Glyph *findGlyph(char ch)
    {
        for (const Glyph &g : kFont)
            if (g.ch == ch)
                return &g;
        return nullptr; // drawn as a blank
    }

} // namespace

const std::array<Rgb, TestPattern::kBarCount> &TestPattern::barColours()
{
    static const std::array<Rgb, kBarCount> bars = { {
        { 255, 255, 255 }, // white
        { 255, 255, 0 }, // yellow
        { 0, 255, 255 }, // cyan
        { 0, 255, 0 }, // green
        { 255, 0, 255 }, // magenta
        { 255, 0, 0 }, // red
        { 0, 0, 255 }, // blue
        { 0, 0, 0 }, // black
    } };
    return bars;
}

TestPattern::TestPattern(int width, int height)
{
    if (!setSize(width, height))
        setSize(640, 480);
}

bool TestPattern::setSize(int width, int height)
{
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return false;
    width_ = width;
    height_ = height;
    barsHeight_ = height >= 4 ? height * 3 / 4 : height;
    edges_[0] = 0;
    for (int i = 1; i < kBarCount; ++i)
        edges_[i] = (i * width / kBarCount) & ~1; // even edges keep 4:2:2 chroma pairs inside one bar
    edges_[kBarCount] = width;
    pixels_.assign(frameBytes(), 0);
    stripRow_.resize(stride());
    paintStatic();
    return true;
}

void TestPattern::setControls(const ImageControls &controls)
{
    controls_ = controls;
    paintStatic();
}

Rect TestPattern::barRect(int index) const
{
    if (index < 0 || index >= kBarCount)
        return {};
    return { edges_[index], 0, edges_[index + 1] - edges_[index], barsHeight_ };
}

Rgb TestPattern::barColour(int index) const
{
    return index >= 0 && index < kBarCount ? bars_[index] : Rgb {};
}

Rect TestPattern::stripRect() const
{
    return { 0, barsHeight_, width_, height_ - barsHeight_ };
}

Rect TestPattern::movingBox(uint32_t timestampMs) const
{
    const Rect strip = stripRect();
    if (strip.empty())
        return {};
    const int lane = std::max(1, strip.height / 2);
    const int side = std::min(lane, width_);
    const int travel = width_ - side;
    const uint32_t half = kSweepPeriodMs / 2;
    const uint32_t phase = timestampMs % kSweepPeriodMs;
    const uint32_t along = phase < half ? phase : kSweepPeriodMs - phase;
    const int x = static_cast<int>(static_cast<uint64_t>(along) * travel / half);
    return { x, strip.y, side, lane };
}

void TestPattern::fillRect(const Rect &r, Rgb c)
{
    const int x0 = std::max(0, r.x), x1 = std::min(width_, r.x + r.width);
    const int y0 = std::max(0, r.y), y1 = std::min(height_, r.y + r.height);
    if (x0 >= x1 || y0 >= y1)
        return;
    uint8_t *first = &pixels_[static_cast<size_t>(y0) * stride() + x0 * 3];
    for (int x = 0; x < x1 - x0; ++x) {
        first[x * 3] = c.r;
        first[x * 3 + 1] = c.g;
        first[x * 3 + 2] = c.b;
    }
    const size_t n = static_cast<size_t>(x1 - x0) * 3;
    for (int y = y0 + 1; y < y1; ++y)
        std::memcpy(&pixels_[static_cast<size_t>(y) * stride() + x0 * 3], first, n);
}

void TestPattern::setDetail(bool on)
{
    if (on == detail_)
        return;
    detail_ = on;
    paintStatic();
}

void TestPattern::paintStatic()
{
    for (int i = 0; i < kBarCount; ++i) {
        bars_[i] = controls_.apply(barColours()[i]);
        fillRect(barRect(i), bars_[i]);
    }
    sharpenBars();
    if (detail_) {
        // A two-pixel weave plus independent noise in each channel: a JPEG of it is several
        // times the size of the flat bars, about what a camera sends of a busy scene.
        uint32_t seed = 0x9E3779B9u;
        for (int y = 0; y < barsHeight_; ++y) {
            uint8_t *p = &pixels_[static_cast<size_t>(y) * stride()];
            for (int x = 0; x < width_; ++x, p += 3) {
                const int weave = ((x >> 1) ^ (y >> 1)) & 1 ? 16 : -16;
                for (int c = 0; c < 3; ++c) {
                    seed ^= seed << 13;
                    seed ^= seed >> 17;
                    seed ^= seed << 5;
                    const int v = p[c] + weave + static_cast<int>(seed & 31) - 16;
                    p[c] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
                }
            }
        }
    }
    stripColour_ = controls_.apply(kStripColour);
    boxColour_ = controls_.apply(kBoxColour);
    textColour_ = controls_.apply(kTextColour);
    for (int x = 0; x < width_; ++x) {
        stripRow_[x * 3] = stripColour_.r;
        stripRow_[x * 3 + 1] = stripColour_.g;
        stripRow_[x * 3 + 2] = stripColour_.b;
    }
}

void TestPattern::sharpenBars()
{
    // A horizontal unsharp mask over the bars (they change only across columns): a higher
    // setting overshoots each edge, a lower one smears it over a few pixels.
    const double k = controls_.sharpening();
    if (k == 0.0 || barsHeight_ == 0 || width_ < 3)
        return;
    const uint8_t *row = pixels_.data();
    std::vector<uint8_t> out(static_cast<size_t>(stride()));
    for (int x = 0; x < width_; ++x) {
        const int l = std::max(x - 2, 0), r = std::min(x + 2, width_ - 1);
        for (int c = 0; c < 3; ++c) {
            const double centre = row[x * 3 + c];
            const double around = (row[l * 3 + c] + row[r * 3 + c] + 2.0 * centre) / 4.0;
            const double v = centre + k * (centre - around);
            out[static_cast<size_t>(x) * 3 + c] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5);
        }
    }
    for (int y = 0; y < barsHeight_; ++y)
        std::memcpy(&pixels_[static_cast<size_t>(y) * stride()], out.data(), out.size());
}

void TestPattern::drawText(const char *text, int x, int y, int scale, Rgb c)
{
    for (const char *p = text; *p && x + 5 * scale <= width_; ++p, x += 6 * scale) {
        const Glyph *g = findGlyph(*p);
        if (!g)
            continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (g->rows[row] & (0x10 >> col))
                    fillRect({ x + col * scale, y + row * scale, scale, scale }, c);
    }
}

const uint8_t *TestPattern::render(uint32_t timestampMs, uint32_t frameNumber)
{
    const Rect strip = stripRect();
    if (strip.empty())
        return pixels_.data();
    for (int y = strip.y; y < height_; ++y)
        std::memcpy(&pixels_[static_cast<size_t>(y) * stride()], stripRow_.data(), stripRow_.size());
    const Rect box = movingBox(timestampMs);
    fillRect(box, boxColour_);
    if (text_) {
        const int laneY = box.y + box.height;
        const int laneH = height_ - laneY;
        const int scale = laneH / 9;
        if (scale >= 1) {
            char text[32];
            std::snprintf(text, sizeof text, "F%u T%u", frameNumber, timestampMs);
            drawText(text, scale, laneY + scale, scale, textColour_);
        }
    }
    return pixels_.data();
}

} // namespace media
