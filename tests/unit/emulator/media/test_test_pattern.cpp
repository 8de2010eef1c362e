// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "test_pattern.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using media::ImageControls;
using media::Rect;
using media::Rgb;
using media::TestPattern;

namespace {

// Reads one pixel from a packed frame of three bytes per pixel with no padding between rows, so
// width must be the real frame width. At width 320, pixel (2, 1) starts at byte (320 + 2) * 3 =
// 966. Coordinates are not checked.
Rgb pixel(const uint8_t *frame, int width, int x, int y)
{
    const uint8_t *p = frame + (static_cast<size_t>(y) * width + x) * 3;
    return { p[0], p[1], p[2] };
}

std::string str(Rgb c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// Integer brightness with weights that add up to 1000, so a grey maps to its own level. Division
// truncates: yellow gives 225930 / 1000 = 225 and blue gives 29.
int luma(Rgb c)
{
    return (299 * c.r + 587 * c.g + 114 * c.b) / 1000;
}
// Distance between the strongest and weakest channel: 0 for any grey, 255 for each of the six
// coloured default bars.
int spread(Rgb c)
{
    return std::max({ c.r, c.g, c.b }) - std::min({ c.r, c.g, c.b });
}

struct Size {
    int width, height;
};

class PatternSizes : public ::testing::TestWithParam<Size> { };

// Walks the bars from left to right, carrying the expected start in expectedX, so a gap or an
// overlap shows up at the bar where it begins.
TEST_P(PatternSizes, BarsAreExactAtDefaultsAndTileTheWidth)
{
    const Size s = GetParam();
    TestPattern pattern(s.width, s.height);
    ASSERT_EQ(pattern.width(), s.width);
    ASSERT_EQ(pattern.height(), s.height);
    const uint8_t *frame = pattern.render(123456, 7);

    int expectedX = 0;
    for (int i = 0; i < TestPattern::kBarCount; ++i) {
        const Rect bar = pattern.barRect(i);
        SCOPED_TRACE("bar " + std::to_string(i));
        EXPECT_EQ(bar.x, expectedX);
        EXPECT_EQ(bar.y, 0);
        // Bars must start on even columns. With width 17 the odd pixel therefore has to end up in
        // the last bar.
        EXPECT_EQ(bar.x % 2, 0);
        // The one-row allowance lets the split be rounded down. At height 2 the bound is 2 * 3 / 4
        // - 1 = 0.
        EXPECT_GE(bar.height, s.height * 3 / 4 - 1);
        // Within two pixels of an equal share.
        EXPECT_NEAR(bar.width, s.width / 8.0, 2.0);
        expectedX = bar.x + bar.width;
        EXPECT_EQ(pattern.barColour(i), TestPattern::barColours()[i]);
        // FAIL returns from the test, so only the first wrong pixel is reported instead of
        // thousands.
        for (int y = bar.y; y < bar.y + bar.height; ++y)
            for (int x = bar.x; x < bar.x + bar.width; ++x)
                if (pixel(frame, s.width, x, y) != TestPattern::barColours()[i])
                    FAIL() << "pixel " << x << "," << y << " is " << str(pixel(frame, s.width, x, y));
    }
    // The bars must end exactly at the right edge, and the strip must start where they stop and
    // reach the last row, so that no part of the frame is left uncovered.
    EXPECT_EQ(expectedX, s.width);
    EXPECT_EQ(pattern.stripRect().y, pattern.barRect(0).height);
    EXPECT_EQ(pattern.stripRect().y + pattern.stripRect().height, s.height);
}

// Besides common sizes, this covers a width that does not divide by 8 (642), odd sides (17 x 9)
// and a frame only two rows high.
INSTANTIATE_TEST_SUITE_P(Sizes, PatternSizes,
    ::testing::Values(Size { 640, 480 }, Size { 1280, 720 }, Size { 1920, 1080 }, Size { 642, 480 }, Size { 320, 240 },
        Size { 17, 9 }, Size { 64, 2 }));

TEST(Pattern, StandardBarValues)
{
    const std::vector<Rgb> expected = { { 255, 255, 255 }, { 255, 255, 0 }, { 0, 255, 255 }, { 0, 255, 0 },
        { 255, 0, 255 }, { 255, 0, 0 }, { 0, 0, 255 }, { 0, 0, 0 } };
    for (int i = 0; i < TestPattern::kBarCount; ++i)
        EXPECT_EQ(TestPattern::barColours()[i], expected[i]) << i;
}

// A refused setSize returns false and must leave both sides as they were, even when only one of
// them was bad. A valid size afterwards must still be accepted.
TEST(Pattern, RefusesBadSizesAndKeepsTheOldOne)
{
    TestPattern pattern(320, 240);
    for (Size bad : { Size { 0, 240 }, Size { 320, 0 }, Size { -5, 10 }, Size { TestPattern::kMaxSide + 1, 10 } }) {
        EXPECT_FALSE(pattern.setSize(bad.width, bad.height)) << bad.width << "x" << bad.height;
        EXPECT_EQ(pattern.width(), 320);
        EXPECT_EQ(pattern.height(), 240);
    }
    EXPECT_TRUE(pattern.setSize(160, 120));
    EXPECT_EQ(pattern.frameBytes(), 160u * 120u * 3u);
    // Row 0 at the middle of the last bar, red byte only: black there shows that layout and buffer
    // both follow the new size.
    EXPECT_EQ(pattern.render(0, 0)[pattern.barRect(7).centreX() * 3], 0);
}

// The box runs from the left edge to the right in 2000 time units and back in another 2000. Its
// position depends only on the time stamp modulo 4000: 4000 * 7 + 500 leaves 500, a quarter of the
// way out, hence travel / 4.
TEST(Pattern, BoxSweepsWithTheTimeStamp)
{
    TestPattern pattern(640, 480);
    const Rect strip = pattern.stripRect();
    struct Case {
        uint32_t ts;
        int expectedX;
    };
    // The left edge of the box can move only this far before its right edge meets the frame's.
    const int travel = 640 - pattern.movingBox(0).width;
    const Case cases[] = {
        { 0, 0 },
        { 1000, travel / 2 },
        { 2000, travel },
        { 3000, travel / 2 },
        { 4000, 0 },
        { 4000 * 7 + 500, travel / 4 },
    };
    // Each position is checked twice, as reported by movingBox and as actually drawn by render, so
    // the two cannot drift apart.
    for (const Case &c : cases) {
        SCOPED_TRACE("ts " + std::to_string(c.ts));
        const Rect box = pattern.movingBox(c.ts);
        EXPECT_EQ(box.x, c.expectedX);
        EXPECT_EQ(box.y, strip.y);
        EXPECT_GT(box.width, 8);
        const uint8_t *frame = pattern.render(c.ts, 0);
        EXPECT_EQ(pixel(frame, 640, box.centreX(), box.centreY()), TestPattern::kBoxColour);
        // Beside the box the lane is strip colour.
        const int beside = box.x > travel / 2 ? box.x - 4 : box.x + box.width + 4;
        EXPECT_EQ(pixel(frame, 640, beside, box.centreY()), TestPattern::kStripColour);
    }
}

TEST(Pattern, TimeChangesOnlyTheStrip)
{
    TestPattern pattern(320, 240);
    // The iterators come from two render calls, so the range relies on both returning the same
    // buffer. The bytes are copied so that the later renders cannot change what is compared.
    const std::vector<uint8_t> a(pattern.render(100, 1), pattern.render(100, 1) + pattern.frameBytes());
    const std::vector<uint8_t> b(pattern.render(1700, 2), pattern.render(1700, 2) + pattern.frameBytes());
    // Byte offset of the first strip row. Everything before it belongs to the bars and must match,
    // although both time stamp and frame number differ.
    const size_t stripStart = static_cast<size_t>(pattern.stripRect().y) * pattern.stride();
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + stripStart, b.begin()));
    EXPECT_FALSE(std::equal(a.begin() + stripStart, a.end(), b.begin() + stripStart));
}

TEST(Pattern, TextShowsFrameAndTimeAndCanBeSwitchedOff)
{
    TestPattern pattern(640, 480);
    const Rect box = pattern.movingBox(0);
    // The text is looked for in the rows below the box, over the full width, so the box itself
    // never counts as a difference.
    const Rect textLane { 0, box.y + box.height, 640, 480 - (box.y + box.height) };
    auto textPixels = [&](uint32_t ts, uint32_t frameNo) {
        const uint8_t *f = pattern.render(ts, frameNo);
        std::vector<uint8_t> lane;
        int lit = 0;
        for (int y = textLane.y; y < textLane.y + textLane.height; ++y)
            for (int x = 0; x < 640; ++x) {
                const Rgb p = pixel(f, 640, x, y);
                // One channel is enough to compare two lanes, while lit counts exact matches with
                // the text colour.
                lane.push_back(p.r);
                lit += p == TestPattern::kTextColour;
            }
        return std::make_pair(lit, lane);
    };
    const auto one = textPixels(4000, 1);
    const auto two = textPixels(4000, 2);
    // 4000 and 8000 are both whole sweeps, so the box is at the left edge in both frames and the
    // difference has to come from the printed time.
    const auto later = textPixels(8000, 1);
    EXPECT_GT(one.first, 100);
    EXPECT_NE(one.second, two.second);
    EXPECT_NE(one.second, later.second);
    pattern.setTextOverlay(false);
    EXPECT_EQ(textPixels(4000, 1).first, 0);
}

// ---- image controls ----

struct ControlCase {
    const char *name;
    int id;
    int value;
    // Checks one bar's colour after the change against its default colour.
    std::function<void(int bar, Rgb before, Rgb after)> check;
};

// Applies one control at a time and hands each bar to the case's own check. Cases state only what
// is special to them; the agreement between render and barColour is checked here for all.
class PatternControls : public ::testing::TestWithParam<ControlCase> { };

TEST_P(PatternControls, ChangeThePictureAsExpected)
{
    const ControlCase &c = GetParam();
    TestPattern pattern(320, 240);
    ImageControls controls;
    ASSERT_TRUE(controls.set(c.id, c.value));
    pattern.setControls(controls);
    const uint8_t *frame = pattern.render(0, 0);
    // Many checks use "at least" or "at most" and would pass if the control did nothing. This flag
    // demands that at least one bar really changes.
    bool anyChanged = false;
    for (int i = 0; i < TestPattern::kBarCount; ++i) {
        SCOPED_TRACE(std::string(c.name) + " bar " + std::to_string(i));
        const Rect bar = pattern.barRect(i);
        const Rgb after = pixel(frame, 320, bar.centreX(), bar.centreY());
        EXPECT_EQ(after, pattern.barColour(i));
        anyChanged |= after != TestPattern::barColours()[i];
        c.check(i, TestPattern::barColours()[i], after);
    }
    EXPECT_TRUE(anyChanged);

    // Back to defaults gives the exact bars again.
    pattern.setControls(ImageControls {});
    // The frame has to be rendered again after setControls, as the earlier call drew it with the
    // old settings.
    frame = pattern.render(0, 0);
    for (int i = 0; i < TestPattern::kBarCount; ++i)
        EXPECT_EQ(pixel(frame, 320, pattern.barRect(i).centreX(), 10), TestPattern::barColours()[i]);
}

const ControlCase kControlCases[] = {
    { "brighter", media::kBrightness, 40,
        [](int bar, Rgb before, Rgb after) {
            EXPECT_GE(after.r, before.r);
            EXPECT_GE(after.g, before.g);
            EXPECT_GE(after.b, before.b);
            // White is already at full scale and cannot get brighter, so the strict comparison
            // skips it.
            if (bar != 0) {
                EXPECT_GT(luma(after), luma(before));
            }
            if (bar == 7) { // black lifts by 2 x 40 levels
                EXPECT_NEAR(luma(after), 80, 2);
            }
        } },
    { "darker", media::kBrightness, -40,
        [](int bar, Rgb before, Rgb after) {
            EXPECT_LE(after.r, before.r);
            EXPECT_LE(after.g, before.g);
            EXPECT_LE(after.b, before.b);
            // Black cannot get darker, the mirror image of white in the case above.
            if (bar != 7) {
                EXPECT_LT(luma(after), luma(before));
            }
            // White drops by 2 x 40 levels: 255 - 80 = 175.
            if (bar == 0) {
                EXPECT_NEAR(luma(after), 175, 2);
            }
        } },
    { "no contrast", media::kContrast, 0,
        [](int bar, Rgb, Rgb after) {
            // Luma collapses to mid grey; what is left is chroma (clipped at the gamut's edge).
            EXPECT_NEAR(luma(after), 128, 20);
            // White and black carry no chroma, so they must land on mid grey itself, within
            // rounding.
            if (bar == 0 || bar == 7) {
                EXPECT_NEAR(after.r, 128, 1);
                EXPECT_LE(spread(after), 1);
            }
        } },
    { "more contrast", media::kContrast, 64,
        [](int, Rgb before, Rgb after) {
            // Contrast pushes away from mid grey, so bright bars may only rise and dark ones only
            // fall. The band around 128 is left out, but no default bar lies in it: the nearest
            // are green at 149 and magenta at 105.
            if (luma(before) > 140) {
                EXPECT_GE(luma(after), luma(before));
            }
            if (luma(before) < 116) {
                EXPECT_LE(luma(after), luma(before));
            }
        } },
    { "no saturation", media::kSaturation, 0,
        [](int, Rgb before, Rgb after) {
            // Without chroma a bar becomes a grey of the same luma; the small tolerances are for
            // rounding.
            EXPECT_LE(spread(after), 1);
            EXPECT_NEAR(luma(after), luma(before), 2);
        } },
    { "half saturation", media::kSaturation, 32,
        [](int, Rgb before, Rgb after) {
            // White and black have no spread to lose. For a coloured bar the limit is 255 * 3 / 4
            // = 191.
            if (spread(before) > 0) {
                EXPECT_LT(spread(after), spread(before) * 3 / 4);
            }
            EXPECT_NEAR(luma(after), luma(before), 2);
        } },
    { "hue half turn", media::kHue, 180,
        [](int bar, Rgb before, Rgb after) {
            EXPECT_NEAR(luma(after), luma(before), 40);
            if (bar == 5) { // red turns towards cyan
                EXPECT_LT(after.r, after.g);
                EXPECT_LT(after.r, after.b);
            }
            // Turning the hue of a colour without chroma must change nothing, so equality is exact
            // here.
            if (bar == 0 || bar == 7) {
                EXPECT_EQ(after, before);
            }
        } },
    { "long exposure", media::kExposure, 5000,
        [](int bar, Rgb before, Rgb after) {
            // Full-value bars clip, as with gain; the grey strip shows the lift.
            EXPECT_GE(luma(after), luma(before));
            // Black stays at zero, unlike with brightness, which lifts it to about 80.
            if (bar == 7) {
                EXPECT_EQ(after, before);
            }
        } },
    { "short exposure", media::kExposure, 1,
        [](int bar, Rgb before, Rgb after) {
            // Black is excluded because 0 < 0 would fail. The tightest case is blue: 29 / 4 = 7,
            // so its luma must be 6 or less.
            if (bar != 7) {
                EXPECT_LT(luma(after), luma(before) / 4);
            }
        } },
    { "warm white balance", media::kWhiteBalance, 6500,
        [](int, Rgb before, Rgb after) {
            // One level of rounding is allowed either way. Bars with red at 255 or blue at 0
            // cannot move further, so no strict change is asked of them.
            EXPECT_GE(after.r + 1, before.r);
            EXPECT_LE(after.b, before.b + 1);
        } },
};

// GoogleTest does not accept spaces in parameter names, so "no saturation" becomes
// "no_saturation". Names must also stay unique within the suite.
INSTANTIATE_TEST_SUITE_P(Controls, PatternControls, ::testing::ValuesIn(kControlCases), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (ch == ' ')
            ch = '_';
    return n;
});

// Sharpness works across the bars' edges and leaves their middles alone.
TEST(Controls, SharpnessSoftensOrOvershootsTheBarEdges)
{
    const int w = 320, h = 240;
    // The pattern lives only for this call, so the frame is copied out. The checks use EXPECT
    // because ASSERT needs a function returning void, and this one returns the pixels.
    auto render = [&](int sharpness) {
        TestPattern pattern(w, h);
        ImageControls controls;
        EXPECT_TRUE(controls.set(media::kBrightness, -40)); // off full scale, so overshoot shows
        EXPECT_TRUE(controls.set(media::kSharpness, sharpness));
        pattern.setControls(controls);
        const uint8_t *f = pattern.render(0, 0);
        return std::vector<uint8_t>(f, f + pattern.frameBytes());
    };
    // Used only for its geometry, which is the same for the three rendered frames of this size.
    TestPattern layout(w, h);
    const int edge = layout.barRect(1).x; // white | yellow: blue falls from high to low here
    const int y = layout.barRect(0).centreY();
    const auto plain = render(3), soft = render(0), sharp = render(6);
    // Brightness -40 brings white down to about 175, which leaves room above it for the sharpened
    // edge.
    const Rgb whiteMid = pixel(plain.data(), w, layout.barRect(0).centreX(), y);
    const Rgb whiteEdge = pixel(plain.data(), w, edge - 1, y);
    EXPECT_EQ(whiteEdge, whiteMid); // the default keeps the edge hard
    EXPECT_LT(pixel(soft.data(), w, edge - 1, y).b, whiteMid.b); // smeared into the yellow
    EXPECT_GT(pixel(sharp.data(), w, edge - 1, y).b, whiteMid.b); // overshoots before the drop
    // The middle of the bar lies about 20 pixels from its edges, out of the filter's reach, so it
    // must match the plain frame exactly.
    for (const auto *frame : { &soft, &sharp })
        EXPECT_EQ(pixel(frame->data(), w, layout.barRect(0).centreX(), y), whiteMid);
}

// Gamma and gain leave full-value bars alone but lift the grey strip.
TEST(Controls, GammaAndGainLiftTheGreyStrip)
{
    struct Case {
        int id, value, expectedGrey;
    };
    for (const Case c : { Case { media::kGamma, 300, 138 }, Case { media::kGain, 100, 80 },
             Case { media::kGain, 50, 60 }, Case { media::kExposure, 5000, 226 } }) {
        SCOPED_TRACE(std::to_string(c.id) + "=" + std::to_string(c.value));
        TestPattern pattern(320, 240);
        ImageControls controls;
        ASSERT_TRUE(controls.set(c.id, c.value));
        pattern.setControls(controls);
        const uint8_t *frame = pattern.render(0, 0);
        const Rect strip = pattern.stripRect();
        // Samples near the right end of the strip's second row. At time stamp 0 the box is at the
        // far left, so this pixel shows plain strip colour.
        const Rgb grey = pixel(frame, 320, strip.width - 2, strip.y + 1);
        EXPECT_EQ(grey, pattern.stripColour());
        EXPECT_NEAR(grey.r, c.expectedGrey, 2);
        EXPECT_LE(spread(grey), 1);
        // White has no headroom and black has nothing to lift, so both must come through unchanged
        // in every case.
        EXPECT_EQ(pattern.barColour(0), TestPattern::barColours()[0]);
        EXPECT_EQ(pattern.barColour(7), TestPattern::barColours()[7]);
    }
}

// Control ids run without gaps from 0 to kControlCount - 1, and each must have a range. A value
// one step outside either end is refused and leaves the stored value alone, while the maximum
// itself is accepted.
TEST(Controls, RangesDefaultsAndRefusals)
{
    ImageControls controls;
    EXPECT_TRUE(controls.isDefault());
    for (int id = 0; id < media::kControlCount; ++id) {
        const media::ControlRange *r = media::controlRange(id);
        ASSERT_NE(r, nullptr);
        SCOPED_TRACE(id);
        EXPECT_LT(r->minimum, r->maximum);
        EXPECT_GT(r->step, 0);
        EXPECT_GE(r->defaultValue, r->minimum);
        EXPECT_LE(r->defaultValue, r->maximum);
        EXPECT_EQ(controls.get(id), r->defaultValue);
        EXPECT_FALSE(controls.set(id, r->maximum + 1));
        EXPECT_FALSE(controls.set(id, r->minimum - 1));
        EXPECT_EQ(controls.get(id), r->defaultValue);
        EXPECT_TRUE(controls.set(id, r->maximum));
        EXPECT_EQ(controls.get(id), r->maximum);
    }
    // The loop has left every control at its maximum, so this also gives reset something to undo.
    EXPECT_FALSE(controls.isDefault());
    controls.reset();
    EXPECT_TRUE(controls.isDefault());
    // The ids just outside both ends give no range, and set refuses such an id instead of storing
    // anything.
    EXPECT_EQ(media::controlRange(-1), nullptr);
    EXPECT_EQ(media::controlRange(media::kControlCount), nullptr);
    EXPECT_FALSE(controls.set(media::kControlCount, 0));
}

TEST(Controls, BacklightIsStoredOnlyAndSharpnessLeavesFlatColoursAlone)
{
    ImageControls controls;
    ASSERT_TRUE(controls.set(media::kBacklight, 2));
    // isDefault ignores the backlight, since that setting has no effect on the picture. Sharpness
    // does count, even though apply leaves a single colour unchanged: it needs neighbouring pixels
    // to act on.
    EXPECT_TRUE(controls.isDefault());
    ASSERT_TRUE(controls.set(media::kSharpness, 6));
    EXPECT_FALSE(controls.isDefault());
    for (const Rgb &c : TestPattern::barColours())
        EXPECT_EQ(controls.apply(c), c);
}

// Half a turn either way ends at the same hue, so the two results are compared with each other and
// not with the original colour. The limit of 3 is the sum over all channels and leaves room for
// rounding.
TEST(Controls, FullHueTurnIsNearlyIdentity)
{
    ImageControls a, b;
    ASSERT_TRUE(a.set(media::kHue, 180));
    ASSERT_TRUE(b.set(media::kHue, -180));
    for (const Rgb &c : TestPattern::barColours()) {
        const Rgb x = a.apply(c), y = b.apply(c);
        EXPECT_LE(std::abs(x.r - y.r) + std::abs(x.g - y.g) + std::abs(x.b - y.b), 3);
    }
}

} // namespace
