// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "format_names.h"

#include <gtest/gtest.h>

#include <string>

// Both wrappers are defined in a C source, so they need C linkage here for the names to match at
// link time.
extern "C" const char *format_name_from_c(int32_t format);
extern "C" int32_t format_code_from_c(const char *text);

namespace {

struct NameCase {
    int32_t code;
    const char *name;
};

// Holds one row per named format; the count check in the first test depends on that.
const NameCase kNamed[] = { { ZOQ_FORMAT_YUYV, "YUYV" }, { ZOQ_FORMAT_MJPEG, "MJPEG" }, { ZOQ_FORMAT_H264, "H264" } };

} // namespace

TEST(FormatNames, EveryCodeHasItsNameBothWays)
{
    for (const NameCase &c : kNamed) {
        EXPECT_EQ(std::string(zoq_format_name(c.code)), c.name);
        EXPECT_EQ(std::string(format_name_from_c(c.code)), c.name);
        EXPECT_EQ(zoq_format_code(c.name), c.code);
        EXPECT_EQ(format_code_from_c(c.name), c.code);
    }
    // Treats the codes as a range without gaps: three rows mean LAST - FIRST + 1 must be 3, so
    // extending the range without a new row fails here.
    EXPECT_EQ(ZOQ_FORMAT_LAST - ZOQ_FORMAT_FIRST + 1, int(std::size(kNamed)));
}

TEST(FormatNames, CodesWithoutANameHaveNone)
{
    for (int32_t code : { int32_t(ZOQ_FORMAT_NONE), int32_t(ZOQ_FORMAT_LAST + 1), int32_t(-1), int32_t(7) }) {
        // A code without a name gives a null pointer, not an empty string, so a caller has to test
        // it before building a std::string.
        EXPECT_EQ(zoq_format_name(code), nullptr) << code;
        EXPECT_EQ(format_name_from_c(code), nullptr) << code;
    }
}

TEST(FormatNames, NamesAreReadWhateverTheirCase)
{
    // Case is ignored but the whole name must match: "MJPE" is one letter short and "MJPEGX" one
    // too long, and both give ZOQ_FORMAT_NONE.
    const struct {
        const char *text;
        int32_t code;
    } cases[] = { { "mjpeg", ZOQ_FORMAT_MJPEG }, { "Yuyv", ZOQ_FORMAT_YUYV }, { "h264", ZOQ_FORMAT_H264 },
        { "", ZOQ_FORMAT_NONE }, { "MJPE", ZOQ_FORMAT_NONE }, { "MJPEGX", ZOQ_FORMAT_NONE },
        { "H.264", ZOQ_FORMAT_NONE }, { "jpeg", ZOQ_FORMAT_NONE } };
    for (const auto &c : cases) {
        EXPECT_EQ(zoq_format_code(c.text), c.code) << c.text;
        EXPECT_EQ(format_code_from_c(c.text), c.code) << c.text;
    }
    EXPECT_EQ(zoq_format_code(nullptr), ZOQ_FORMAT_NONE);
}

// The table is usable where a constant is needed.
static_assert(zoq_format_code("MJPEG") == ZOQ_FORMAT_MJPEG, "read at compile time");
