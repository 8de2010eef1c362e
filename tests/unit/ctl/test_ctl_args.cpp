// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The argument rules of zoqhox-ctl: what each value accepts, and the words of each refusal.
#include "args.h"
#include "zoqhox_extra.h"

#include <gtest/gtest.h>

namespace {

using namespace ctl;

// `want` is signed and wider than a byte, so -1 can mark a refusal without colliding with a value
// that parseHex may return.
struct HexCase {
    const char *text;
    unsigned max;
    long long want; // -1: refused
};

class HexTest : public ::testing::TestWithParam<HexCase> { };

TEST_P(HexTest, Value)
{
    const HexCase &c = GetParam();
    // The sign of `want` picks the check. The text is streamed into both branches because the
    // generated row names carry only an index.
    if (c.want < 0)
        EXPECT_THROW(parseHex(c.text, c.max, "byte"), UsageError) << c.text;
    else
        EXPECT_EQ(parseHex(c.text, c.max, "byte"), static_cast<unsigned>(c.want)) << c.text;
}

// The prefix is optional and either case is accepted. The limit is inclusive and applies to the
// value, not the digit count: 0x0000ff passes with max 0xff, while 0x100 does not. Signs and
// surrounding spaces are refused, and twelve f digits must be refused too, not cut down to a value
// that fits.
INSTANTIATE_TEST_SUITE_P(Table, HexTest,
    ::testing::Values(HexCase { "0x50", 0x7f, 0x50 }, HexCase { "50", 0x7f, 0x50 }, HexCase { "0X7f", 0x7f, 0x7f },
        HexCase { "7F", 0x7f, 0x7f }, HexCase { "0x80", 0x7f, -1 }, HexCase { "ff", 0xff, 0xff },
        HexCase { "0x100", 0xff, -1 }, HexCase { "0x0000ff", 0xff, 0xff }, HexCase { "", 0xff, -1 },
        HexCase { "0x", 0xff, -1 }, HexCase { "zz", 0xff, -1 }, HexCase { "1g", 0xff, -1 }, HexCase { "-1", 0xff, -1 },
        HexCase { " 1", 0xff, -1 }, HexCase { "+1", 0xff, -1 }, HexCase { "0x1 ", 0xff, -1 },
        HexCase { "ffffffffffff", 0xff, -1 }));

TEST(CtlArgs, MessagesNameTheValueAndTheLimit)
{
    // Turns a refusal into its text. A call that accepts its input yields "no refusal", so the
    // comparison fails instead of passing unnoticed.
    auto message = [](auto f) {
        try {
            f();
        } catch (const UsageError &e) {
            return std::string(e.what());
        }
        return std::string("no refusal");
    };
    EXPECT_EQ(message([] { parseHex("0x80", 0x7f, "chip address"); }), "chip address 0x80 is over 0x7f");
    EXPECT_EQ(message([] { parseHex("q", 0xff, "byte"); }), "byte 'q' is not a hexadecimal number");
    EXPECT_EQ(message([] { parseGpioLine("5"); }), "GPIO line '5' is not one of 0 to 4");
    EXPECT_EQ(message([] { parseCount("0", 1, 128, "byte count"); }), "byte count 0 is outside 1 to 128");
}

TEST(CtlArgs, CountsTakeDecimalOrPrefixedHex)
{
    // The prefix decides the base: "16" and "0x10" both give 16. Without it "1a" is refused,
    // unlike parseHex, which reads a bare "50" as 0x50.
    EXPECT_EQ(parseCount("16", 1, 128, "n"), 16u);
    EXPECT_EQ(parseCount("0x10", 1, 128, "n"), 16u);
    EXPECT_EQ(parseCount("128", 1, 128, "n"), 128u);
    EXPECT_THROW(parseCount("129", 1, 128, "n"), UsageError);
    EXPECT_THROW(parseCount("1a", 1, 128, "n"), UsageError);
    EXPECT_THROW(parseCount("-3", 1, 128, "n"), UsageError);
}

TEST(CtlArgs, GpioLinesAndLevels)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(parseGpioLine(std::to_string(i)), i);
    // The whole text must be a number, so "01x" fails despite its valid start, and a number too
    // large for 32 bits must not wrap into the range.
    for (const char *bad : { "5", "-1", "", "1.0", "01x", "99999999999" })
        EXPECT_THROW(parseGpioLine(bad), UsageError) << bad;
    EXPECT_EQ(parseLevel("0"), 0);
    EXPECT_EQ(parseLevel("1"), 1);
    // "-0" is refused although its numeric value would be a valid level.
    for (const char *bad : { "2", "on", "", "-0" })
        EXPECT_THROW(parseLevel(bad), UsageError) << bad;
}

TEST(CtlArgs, SerialHexBytesSplitAtSpacesAndCommas)
{
    // Arguments and the pieces inside them flatten into one list in order, so two arguments give
    // four bytes here.
    EXPECT_EQ(parseHexBytes({ "12 34", "0x56,ab" }), (std::vector<uint8_t> { 0x12, 0x34, 0x56, 0xab }));
    EXPECT_EQ(parseHexBytes({ "  12  " }), (std::vector<uint8_t> { 0x12 }));
    // Separators alone give an empty list, not a refusal.
    EXPECT_TRUE(parseHexBytes({ " " }).empty());
    // One bad piece refuses the whole call: 345 does not fit a byte, even though 12 before it is
    // good.
    EXPECT_THROW(parseHexBytes({ "12 345" }), UsageError);
    EXPECT_THROW(parseHexBytes({ "12 x5" }), UsageError);
}

TEST(CtlArgs, Resolutions)
{
    const Resolution r = parseResolution("1920x1080");
    EXPECT_EQ(r.width, 1920u);
    EXPECT_EQ(r.height, 1080u);
    // Width sits in the upper 16 bits and height in the lower, so 1920x1080 becomes 0x07800438.
    EXPECT_EQ(resolutionCode(r), (1920u << 16) | 1080u);
    EXPECT_EQ(resolutionText(resolutionCode(parseResolution("640X480"))), "640x480");
    EXPECT_EQ(resolutionText(0xFFFFFFFFu), "65535x65535");
    // Each side must fit its 16-bit half, hence 65536 is refused. "0x480" splits at the x into a
    // width of 0 and is not taken as a hexadecimal number.
    for (const char *bad : { "640", "x480", "640x", "0x480", "65536x1", "640x480x2", "-640x480", "640 x480" })
        EXPECT_THROW(parseResolution(bad), UsageError) << bad;
}

TEST(CtlArgs, NamesOfFormatsControlsParityAndStatuses)
{
    EXPECT_EQ(parseFormat("mjpeg"), 2);
    EXPECT_EQ(parseFormat("YUYV"), 1);
    EXPECT_EQ(parseFormat("H264"), 3);
    EXPECT_THROW(parseFormat("h265"), UsageError);
    // Going from code to name does not throw: an unlisted code still gets a printable word.
    EXPECT_EQ(formatName(7), "unknown");

    EXPECT_EQ(controlNames().size(), 10u);
    EXPECT_EQ(parseControlName("brightness"), 0);
    EXPECT_EQ(parseControlName("White-Balance"), 4);
    EXPECT_EQ(parseControlName("exposure"), 9);
    EXPECT_THROW(parseControlName("zoom"), UsageError);

    // Parity is held as a letter. Full words and the initial are accepted, in either case.
    EXPECT_EQ(parseParity("none"), 'N');
    EXPECT_EQ(parseParity("EVEN"), 'E');
    EXPECT_EQ(parseParity("o"), 'O');
    EXPECT_THROW(parseParity("x"), UsageError);
    EXPECT_EQ(parityName('S'), "space");

    EXPECT_EQ(parityName('M'), "mark");
    // A letter with no name is shown as its decimal character code, 88 for X.
    EXPECT_EQ(parityName('X'), "88");
    EXPECT_EQ(parityNames(), (std::vector<std::string> { "none", "odd", "even", "space", "mark" }));
}

TEST(CtlArgs, StatusWordsAreTheLibrarys)
{
    // The expected words come from the library itself, so the tool's wording cannot drift from it.
    for (int status : { 0, -1, -2, -3, -4, -6, 7 })
        EXPECT_EQ(statusName(status), ZOQHOX_StatusName(status)) << status;
    EXPECT_STREQ(statusFailure("reading", -3).what(), "reading: connection failed (-3)");
    EXPECT_STREQ(statusFailure("reading", -6).what(), "reading: module disconnected (-6)");
    // The number follows the words because a status without a name of its own could not be told
    // apart otherwise.
    EXPECT_STREQ(statusFailure("reading", -4).what(), "reading: unknown status (-4)");
    // The exception also carries the raw status, so a caller need not parse the message.
    EXPECT_EQ(statusFailure("reading", -3).status, -3);
}

// A frame has one or two stop bits; the design's dialog offers 7 and 8 data bits, the module's
// UART takes 5 to 8.
TEST(CtlArgs, SerialFramingTables)
{
    EXPECT_EQ(serialStopBits(), (std::vector<int> { 1, 2 }));
    EXPECT_EQ(serialDataBits(), (std::vector<int> { 5, 6, 7, 8 }));
    EXPECT_EQ(serialSpeeds().front(), 300);
    EXPECT_EQ(serialSpeeds().back(), 230400);
    EXPECT_EQ(serialSpeeds().size(), 10u);
}

// Zero can mark a refusal because zero seconds is itself not an accepted duration.
struct SecondsCase {
    const char *text;
    double want; // 0: refused
};

class SecondsTest : public ::testing::TestWithParam<SecondsCase> { };

TEST_P(SecondsTest, Value)
{
    const SecondsCase &c = GetParam();
    if (c.want == 0)
        EXPECT_THROW(parseSeconds(c.text, "--seconds"), UsageError) << c.text;
    else
        EXPECT_DOUBLE_EQ(parseSeconds(c.text, "--seconds"), c.want) << c.text;
}

// 31536000 is the inclusive upper limit. 1e400 is beyond a double's range and 1e-400 is too small
// for one, so neither may slip through as infinity or zero.
INSTANTIATE_TEST_SUITE_P(Table, SecondsTest,
    ::testing::Values(SecondsCase { "1", 1 }, SecondsCase { "0.5", 0.5 }, SecondsCase { ".25", 0.25 },
        SecondsCase { "1e2", 100 }, SecondsCase { "31536000", 31536000 }, SecondsCase { "nan", 0 },
        SecondsCase { "NaN", 0 }, SecondsCase { "inf", 0 }, SecondsCase { "infinity", 0 }, SecondsCase { "-inf", 0 },
        SecondsCase { "-1", 0 }, SecondsCase { "0", 0 }, SecondsCase { "0.0", 0 }, SecondsCase { "-0", 0 },
        SecondsCase { "1e400", 0 }, SecondsCase { "31536000.5", 0 }, SecondsCase { "1e-400", 0 },
        SecondsCase { "0x10", 0 }, SecondsCase { " 1", 0 }, SecondsCase { "+1", 0 }, SecondsCase { "1s", 0 },
        SecondsCase { "", 0 }, SecondsCase { "1..2", 0 }));

TEST(CtlArgs, WholeNumbersOf32Bits)
{
    EXPECT_EQ(parseWhole("0", "value"), 0);
    EXPECT_EQ(parseWhole("-64", "value"), -64);
    EXPECT_EQ(parseWhole("2147483647", "value"), 2147483647);
    EXPECT_EQ(parseWhole("-2147483648", "value"), INT32_MIN);
    // The first two entries lie one step past each end of the range. A minus sign is allowed, a
    // plus sign is not.
    for (const char *bad :
        { "2147483648", "-2147483649", "99999999999", "1.5", "nan", "inf", " 5", "+5", "5 ", "-", "", "0x10", "1e3" })
        EXPECT_THROW(parseWhole(bad, "value"), UsageError) << bad;
}

TEST(CtlArgs, GpioAssignmentsAreAllCheckedAndKeepTheirOrder)
{
    // Flattens the result to text, so one comparison covers line, level and order.
    auto lines = [](std::vector<std::string> words) {
        std::string t;
        for (const GpioAssignment &a : parseGpioAssignments(words))
            t += std::to_string(a.line) + "=" + std::to_string(a.level) + " ";
        return t;
    };
    // Two bare words form a single line and level pair; otherwise each word must be its own
    // line=level.
    EXPECT_EQ(lines({ "2", "1" }), "2=1 ");
    EXPECT_EQ(lines({ "0=1", "2=0" }), "0=1 2=0 ");
    EXPECT_EQ(lines({ "4=0", "0=1", "3=1" }), "4=0 0=1 3=1 ");
    EXPECT_EQ(lines({ "1=1" }), "1=1 ");
    // A good first word does not rescue a bad later one, and naming the same line twice is
    // refused.
    for (std::vector<std::string> bad : std::vector<std::vector<std::string>> { { "0=1", "5=0" }, { "0=1", "2=2" },
             { "0=1", "0=0" }, { "0=1", "2" }, { "1" }, { "1", "1", "1" }, { "=1" }, { "1=" }, { "1=1=1" } })
        EXPECT_THROW(parseGpioAssignments(bad), UsageError) << bad[0];
    // Unlike assignments, a plain list of lines may repeat one, and the repeat is kept.
    EXPECT_EQ(parseGpioLines({ "4", "0", "4" }), (std::vector<int> { 4, 0, 4 }));
    EXPECT_THROW(parseGpioLines({ "1", "5" }), UsageError);
}

TEST(CtlArgs, I2cRanges)
{
    const I2cRange d;
    EXPECT_EQ(d.first, 0x03u);
    EXPECT_EQ(d.last, 0x77u);
    // The second bound is hexadecimal even without a prefix.
    const I2cRange r = parseI2cRange("0x40-4f");
    EXPECT_EQ(r.first, 0x40u);
    EXPECT_EQ(r.last, 0x4fu);
    EXPECT_EQ(parseI2cRange("0x00-0x7f").last, 0x7fu);
    // Both ends are inclusive, so equal bounds give a range of one address, while reversed bounds
    // are refused.
    EXPECT_EQ(parseI2cRange("50-50").first, 0x50u);
    for (const char *bad : { "0x50", "0x50-0x10", "0x00-0x80", "-0x10", "0x10-", "a-b-c", "nan-inf" })
        EXPECT_THROW(parseI2cRange(bad), UsageError) << bad;
}

} // namespace
