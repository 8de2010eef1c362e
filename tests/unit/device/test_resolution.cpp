// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "zoq_hox.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

struct SplitCase {
    int32_t code;
    int32_t width;
    int32_t height;
};

class AnalysisResolu : public ::testing::TestWithParam<SplitCase> { };

TEST_P(AnalysisResolu, SplitsIntoUnsignedHalves)
{
    const SplitCase c = GetParam();
    // No row expects -7, so a half that the call leaves unwritten shows up.
    int32_t w = -7, h = -7;
    ZOQ_Video_AnalysisResolu(c.code, &w, &h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
}

// The width is the upper 16 bits and the height the lower 16. For 0x80000001 the upper half is
// 0x8000, which must come out as 32768 and not as a negative number.
INSTANTIATE_TEST_SUITE_P(Codes, AnalysisResolu,
    ::testing::Values(SplitCase { 640 * 65536 + 480, 640, 480 }, SplitCase { -1, 65535, 65535 }, SplitCase { 0, 0, 0 },
        SplitCase { static_cast<int32_t>(0x80000001u), 32768, 1 }, SplitCase { 0x0000FFFF, 0, 65535 },
        SplitCase { 0x7FFF0000, 32767, 0 }));

TEST(GroupResolu, IsTheInverseOfTheSplit)
{
    // Widths from 32768 up set the sign bit of the packed code, so the round trip covers negative
    // codes too.
    const int sizes[][2] = { { 640, 480 }, { 1920, 1080 }, { 65535, 65535 }, { 1, 0 }, { 0, 1 }, { 32768, 32768 } };
    for (const auto &s : sizes) {
        int32_t w = 0, h = 0;
        ZOQ_Video_AnalysisResolu(ZOQ_Video_GroupResolu(s[0], s[1]), &w, &h);
        EXPECT_EQ(w, s[0]);
        EXPECT_EQ(h, s[1]);
    }
}

TEST(ResolutionText, LargestSizeFitsTwelveBytes)
{
    // Five digits, an x and five digits make 11 characters, and the terminator fills the twelfth
    // byte; snprintf returns the length without the terminator.
    char text[12];
    int32_t w = 0, h = 0;
    ZOQ_Video_AnalysisResolu(-1, &w, &h);
    int n = std::snprintf(text, sizeof text, "%dx%d", w, h);
    EXPECT_EQ(n, 11);
    EXPECT_STREQ(text, "65535x65535");
}
