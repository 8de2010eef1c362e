// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "control_line.h"

#include <gtest/gtest.h>

#include <functional>

using namespace emu;
using Kind = ControlCommand::Kind;

namespace {

// Drives parseControlLine() with one text line at a time and checks the command it returns. Each
// table row gives the line, the expected kind and, where the kind alone says too little, a
// predicate on the rest of the result. Each parse starts from the settings of running(), so a row
// can tell a switch that was changed from one that was carried over. The separate test at the end
// checks that a refused line leaves no trace in a later parse.
struct LineCase {
    const char *name;
    std::string line;
    Kind kind;
    std::function<bool(const ControlCommand &)> holds; // on what the line gives; null: nothing more
};

class ControlLineTest : public ::testing::TestWithParam<LineCase> { };

// The emulator runs with these when the line comes.
FaultConfig running()
{
    // Both values differ from the FaultConfig defaults, so a parser that began from an empty
    // config instead of the one passed in would fail keepsTheOthers().
    FaultConfig f;
    f.corruptJpegEvery = 3;
    f.refuseForMs = 2000;
    return f;
}

TEST_P(ControlLineTest, Parses)
{
    const LineCase &c = GetParam();
    const ControlCommand got = parseControlLine(c.line, running());
    // The kinds are compared as ints so that a mismatch prints as numbers, and the text of the
    // result is shown beside them.
    EXPECT_EQ(static_cast<int>(got.kind), static_cast<int>(c.kind)) << got.text;
    if (c.kind == Kind::Error) {
        // A refused line has to say why: an empty text fails the row even when the kind is right.
        EXPECT_FALSE(got.text.empty());
    }
    // A row with nullptr gives an empty std::function; calling that would throw, so it is tested
    // first.
    if (c.holds) {
        EXPECT_TRUE(c.holds(got)) << got.text;
    }
}

// Holds only for lines that touch neither of the two preset switches. The row "off" clears one of
// them, so it spells out its own check.
bool keepsTheOthers(const ControlCommand &c)
{
    return c.faults.corruptJpegEvery == 3 && c.faults.refuseForMs == 2000;
}

// Times given in seconds are expected in milliseconds: "refuse 0.25" gives 250 and
// "drop-after-seconds 1.5" gives 1500. The first field of each row becomes the test name, so it
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, ControlLineTest,
    ::testing::Values(LineCase { "drop", "drop", Kind::Drop, nullptr },
        LineCase { "drop_with_crlf", "drop\r\n", Kind::Drop, nullptr },
        LineCase { "drop_takes_nothing", "drop now", Kind::Error, nullptr },
        LineCase { "refuse", "refuse 5", Kind::Refuse, [](const ControlCommand &c) { return c.refuseMs == 5000; } },
        LineCase {
            "refuse_decimals", "refuse 0.25", Kind::Refuse, [](const ControlCommand &c) { return c.refuseMs == 250; } },
        LineCase { "refuse_zero", "refuse 0", Kind::Error, nullptr },
        LineCase { "refuse_nan", "refuse nan", Kind::Error, nullptr },
        LineCase { "refuse_nothing", "refuse", Kind::Error, nullptr },
        LineCase { "clear", "clear", Kind::Faults, [](const ControlCommand &c) { return !c.faults.any(); } },
        LineCase { "help", "help", Kind::Help,
            [](const ControlCommand &c) {
                // Samples the help for two fault switches and one plain command, so rewording the
                // text is fine as long as these names stay in it.
                return c.text.find("stop-answering-after") != std::string::npos
                    && c.text.find("burst-ms") != std::string::npos && c.text.find("refuse") != std::string::npos;
            } },
        LineCase { "stop_answering_now", "stop-answering-after 0", Kind::Faults,
            [](const ControlCommand &c) { return c.faults.stopAnsweringAfter == 0 && keepsTheOthers(c); } },
        LineCase { "with_dashes_and_equals", "--burst-ms=150", Kind::Faults,
            [](const ControlCommand &c) { return c.faults.linkBurstMs == 150 && keepsTheOthers(c); } },
        LineCase { "off", "corrupt-jpeg-every off", Kind::Faults,
            [](const ControlCommand &c) { return c.faults.corruptJpegEvery == 0 && c.faults.refuseForMs == 2000; } },
        LineCase { "blanks_around", "  drop-after-seconds   1.5  ", Kind::Faults,
            [](const ControlCommand &c) { return c.faults.dropAfterMs == 1500; } },
        LineCase { "flag_switch", "timestamp-near-wrap", Kind::Faults,
            [](const ControlCommand &c) { return c.faults.timestampStart == NearWrapStart; } },
        LineCase { "timestamps_off", "timestamp-start off", Kind::Faults,
            [](const ControlCommand &c) { return !c.faults.timestampStart; } },
        LineCase { "unknown", "bogus 1", Kind::Error,
            [](const ControlCommand &c) { return c.text.find("unknown command bogus") != std::string::npos; } },
        // Only fault switches: nothing on the control port reaches the address or the network setting.
        LineCase { "not_the_address", "address 192.0.2.1", Kind::Error, nullptr },
        LineCase { "not_the_lan_setting", "allow-lan", Kind::Error, nullptr },
        LineCase { "not_the_port", "--port 1", Kind::Error, nullptr },
        LineCase { "missing_value", "stop-answering-after", Kind::Error, nullptr },
        LineCase { "bad_value", "stop-answering-after -1", Kind::Error, nullptr },
        LineCase { "out_of_range", "burst-ms 5", Kind::Error, nullptr },
        LineCase { "two_values", "stop-answering-after 1 2", Kind::Error, nullptr },
        LineCase { "empty", "", Kind::Error, nullptr }, LineCase { "blank", "  \r", Kind::Error, nullptr },
        LineCase { "too_long", "stop-answering-after " + std::string(MaxControlLine, '1'), Kind::Error,
            [](const ControlCommand &c) { return c.text == "line too long"; } }),
    [](const auto &info) { return std::string(info.param.name); });

// The first line is refused for its value. The second parse gets a fresh running(), so a burst
// value of 5 could only show up there if the parser kept state between calls.
TEST(ControlLine, AFailedLineChangesNothing)
{
    const ControlCommand c = parseControlLine("burst-ms 5", running());
    ASSERT_EQ(static_cast<int>(c.kind), static_cast<int>(Kind::Error));
    const ControlCommand again = parseControlLine("oversize-every 2", running());
    // Zero is the default here, since running() does not set this switch.
    EXPECT_EQ(again.faults.linkBurstMs, 0u);
    EXPECT_EQ(again.faults.oversizeEvery, 2u);
}

} // namespace
