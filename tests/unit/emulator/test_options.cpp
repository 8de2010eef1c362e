// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

using namespace emu;

namespace {

// Feeds argument lists to parseOptions and checks the ParseResult, the filled Options and the text
// handed back. The parse helper lets a test leave that text out; help, version and error text all
// come through the same string. Accepted lines, repeated options and "off" have tests of their
// own, while a table of bad command lines runs one refusal per row. The README is read at run
// time, so that the options it names and the help can't drift apart. Several tests reuse one
// Options object and rely on a parse starting again from the defaults.
ParseResult parse(std::vector<std::string> args, Options &o, std::string *err = nullptr)
{
    std::string e;
    const ParseResult r = parseOptions(args, o, e);
    if (err)
        *err = e;
    return r;
}

// The help arrives in the same string as error messages. EXPECT is used, not ASSERT, because
// gtest's ASSERT macros return without a value and so can't stand in a function that returns a
// string.
std::string helpText()
{
    Options o;
    std::string help;
    EXPECT_EQ(parse({ "--help" }, o, &help), ParseResult::Help);
    return help;
}

// The options the top README's emulator section names.
std::set<std::string> readmeOptions()
{
    std::ifstream in(OSTREL_README);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t start = all.find("## Module emulator");
    // The section ends at the next second-level heading. If it is the last one, end is npos and
    // substr simply runs to the end of the text.
    const size_t end = all.find("\n## ", start + 1);
    const std::string section = all.substr(start, end - start);
    std::set<std::string> names;
    // A letter must follow the two dashes, so a table rule made of dashes alone is no match. The
    // match stops at "=" or a blank, so "--port=0" gives "--port", and the set drops repeats.
    const std::regex option("--[a-z][a-z0-9-]*");
    for (auto it = std::sregex_iterator(section.begin(), section.end(), option); it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    return names;
}

TEST(Options, Defaults)
{
    Options o;
    ASSERT_EQ(parse({}, o), ParseResult::Ok);
    EXPECT_EQ(o.address, "127.0.0.1");
    EXPECT_EQ(o.port, 6200);
    EXPECT_FALSE(o.allowLan);
    EXPECT_FALSE(o.channel2);
    EXPECT_EQ(o.video.format, ZOQ_FORMAT_MJPEG);
    // With no switch given, no fault may be armed; the "off" test below expects the same state
    // after switches were set and taken back.
    EXPECT_FALSE(o.faults.any());
    EXPECT_EQ(o.video.fps, 30u);
    // Zero means that no limit was given. It can't be typed, since the max_fps_zero case refuses
    // "--max-fps 0".
    EXPECT_EQ(o.maxFps, 0u);
    EXPECT_EQ(o.jpegQuality, 85);
    EXPECT_FALSE(o.detailedPattern);
}

TEST(Options, MaxFpsOpensHigherRatesAtEveryResolution)
{
    Options o;
    // Here --max-fps follows --fps, so the rate can't be judged while the options are still being
    // read. Without it the same 60 is refused (fps_60_without_max).
    ASSERT_EQ(parse({ "--resolution", "1920x1080", "--fps", "60", "--max-fps", "60" }, o), ParseResult::Ok);
    EXPECT_EQ(o.video.fps, 60u);
    ASSERT_EQ(parse({ "--format", "YUYV", "--resolution", "1920x1080", "--fps", "60", "--max-fps", "60" }, o),
        ParseResult::Ok);
    EXPECT_EQ(o.video.fps, 60u);
    // The given limit is inclusive: 60 passed above and 61 is one too many.
    EXPECT_EQ(parse({ "--resolution", "1920x1080", "--fps", "61", "--max-fps", "60" }, o), ParseResult::Error);
}

TEST(Options, EveryOptionIsParsed)
{
    Options o;
    // The line mixes "--name value" with "--name=value". The fault values differ from one another,
    // so a number stored in the wrong field shows up below. Options with no expectation of their
    // own, such as --verbose or --gpio-lines, are covered by the Ok result alone.
    const std::vector<std::string> args = { "--address", "127.0.0.2", "--port", "0", "--id", "42", "--alias", "bench",
        "--channel2", "--format", "yuyv", "--resolution", "1280x720", "--fps", "10", "--ability-change-every", "2.5",
        "--serial-pty", "--verbose", "--drop-after-frames", "5", "--drop-after-seconds", "1.5",
        "--stop-answering-after", "3", "--stop-reading-after", "11", "--stall-mid-message-after=0",
        "--corrupt-jpeg-every", "4", "--oversize-every", "6", "--short-yuyv-every", "7", "--unknown-format-every", "8",
        "--unknown-channel-every", "9", "--event-burst", "10", "--event-burst-interval=200", "--timestamp-start", "123",
        "--max-fps", "60", "--jpeg-quality", "95", "--detailed-pattern", "--burst-ms", "150", "--refuse-for-seconds",
        "0.25", "--control", "7000", "--video-source", "lavfi:testsrc", "--audio-source", "lavfi:sine", "--gpio-chip",
        "/dev/gpiochip9", "--gpio-lines", "9,8,7,6,1023", "--i2c-bus", "/dev/i2c-9", "--allow-lan" };
    ASSERT_EQ(parse(args, o), ParseResult::Ok);
    EXPECT_EQ(o.address, "127.0.0.2");
    EXPECT_EQ(o.port, 0);
    EXPECT_EQ(o.id, 42u);
    EXPECT_EQ(o.alias, "bench");
    EXPECT_TRUE(o.channel2);
    EXPECT_EQ(o.video.format, ZOQ_FORMAT_YUYV);
    EXPECT_EQ(o.video.resolution, resolutionCode(1280, 720));
    EXPECT_EQ(o.video.fps, 10u);
    // Seconds on the command line are kept as whole milliseconds: 2.5 becomes 2500, and further
    // down 1.5 becomes 1500.
    EXPECT_EQ(o.abilityChangeMs, 2500u);
    EXPECT_TRUE(o.serialPty);
    EXPECT_EQ(o.faults.dropAfterFrames, 5u);
    EXPECT_EQ(o.faults.dropAfterMs, 1500u);
    EXPECT_EQ(o.faults.stopAnsweringAfter, 3);
    EXPECT_EQ(o.faults.stopReadingAfter, 11);
    // Zero is a real setting for this switch, whereas --drop-after-frames refuses it
    // (zero_frames).
    EXPECT_EQ(o.faults.stallMidMessageAfter, 0);
    EXPECT_EQ(o.faults.corruptJpegEvery, 4u);
    EXPECT_EQ(o.faults.oversizeEvery, 6u);
    EXPECT_EQ(o.faults.shortYuyvEvery, 7u);
    EXPECT_EQ(o.faults.unknownFormatEvery, 8u);
    EXPECT_EQ(o.faults.unknownChannelEvery, 9u);
    EXPECT_EQ(o.faults.eventBurst, 10u);
    EXPECT_EQ(o.faults.eventBurstIntervalMs, 200u);
    EXPECT_EQ(o.faults.timestampStart, 123u);
    EXPECT_EQ(o.faults.linkBurstMs, 150u);
    EXPECT_EQ(o.maxFps, 60u);
    EXPECT_EQ(o.jpegQuality, 95);
    EXPECT_TRUE(o.detailedPattern);
}

// The comparison runs one way, from the README to the help: an option that the help lists and the
// README lacks doesn't fail here.
TEST(Options, HelpIsMadeFromTheTableAndListsEveryOptionTheReadmeNames)
{
    const std::string help = helpText();
    const std::set<std::string> names = readmeOptions();
    // Without a lower bound, a nearly empty set would let the loop below pass while checking next
    // to nothing.
    ASSERT_GE(names.size(), 30u) << "the README's emulator section was not found";
    // The pattern asks for a blank and a capital, two blanks or a line end after the name. That
    // keeps --event-burst from being satisfied by the line of --event-burst-interval.
    for (const std::string &name : names) {
        // An option line of the help: two spaces (or "-h,"), the name, then its value or the text.
        const std::regex line("\n  (-[a-zA-Z],)?" + name + "( [A-Z]|  |\n)");
        EXPECT_TRUE(std::regex_search(help, line)) << name;
    }
    for (const char *more : { "--control N", "--video-source SOURCE", "--gpio-lines A,B,C,D,E", "-V,--version" })
        EXPECT_NE(help.find(more), std::string::npos) << more;
    // Searching backwards from position 0 can match at the very start alone, so a result of 0
    // means that the help begins with this text.
    EXPECT_EQ(help.rfind("Usage: zoqhox-emu", 0), 0u);
    std::istringstream lines(help);
    for (std::string l; std::getline(lines, l);)
        EXPECT_LE(l.size(), 100u) << l;
}

TEST(Options, VersionAndHelpAreAnswersNotErrors)
{
    for (const char *flag : { "--version", "-V" }) {
        Options o;
        std::string text;
        // An ordinary option stands before the flag, so the flag has to win over a line that has
        // already begun to set things.
        EXPECT_EQ(parse({ "--port", "1", flag }, o, &text), ParseResult::Version) << flag;
        // regex_match must cover the whole text: the name, three numbers and one newline, with
        // nothing before or after.
        EXPECT_TRUE(std::regex_match(text, std::regex("zoqhox-emu [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << text;
    }
    for (const char *flag : { "--help", "-h" }) {
        Options o;
        EXPECT_EQ(parse({ "--port", "1", flag }, o), ParseResult::Help) << flag;
    }
}

TEST(Options, FaultSwitchesTakeOffAndTheLastOfTwoCounts)
{
    Options o;
    // An "off" after a number takes the number back: 3 and then off leaves --stop-answering-after
    // unset. The "=off" form does the same, and --oversize-every accepts 0 as off.
    ASSERT_EQ(parse({ "--stop-answering-after", "3", "--stop-answering-after", "off", "--drop-after-frames", "4",
                        "--drop-after-frames=off", "--drop-after-seconds", "off", "--refuse-for-seconds", "off",
                        "--stop-reading-after", "off", "--stall-mid-message-after", "off", "--corrupt-jpeg-every",
                        "off", "--oversize-every", "0", "--short-yuyv-every", "off", "--unknown-format-every", "off",
                        "--unknown-channel-every", "off", "--event-burst", "off", "--burst-ms", "off",
                        "--timestamp-start", "off" },
                  o),
        ParseResult::Ok);
    EXPECT_FALSE(o.faults.any());
    // Off is stored as -1, a number the command line can't supply because negative_requests
    // refuses it.
    EXPECT_EQ(o.faults.stopAnsweringAfter, -1);
    ASSERT_EQ(
        parse({ "--port", "1", "--port", "2", "--alias", "a", "--alias", "b", "--control", "0" }, o), ParseResult::Ok);
    EXPECT_EQ(o.port, 2);
    EXPECT_EQ(o.alias, "b");
    EXPECT_EQ(o.controlPort, 0);
    // The object still holds control port 0 from the parse before. Getting -1 back shows that the
    // defaults are restored, and that 0 and "not asked for" stay apart.
    ASSERT_EQ(parse({}, o), ParseResult::Ok);
    EXPECT_EQ(o.controlPort, -1) << "no control port unless asked for";
}

TEST(Options, Help)
{
    Options o;
    EXPECT_EQ(parse({ "--port", "1", "--help" }, o), ParseResult::Help);
}

// The name becomes part of the gtest test name, so it must be unique in the table and hold nothing
// but letters, digits and underscores.
struct BadCase {
    const char *name;
    std::vector<std::string> args;
};

class BadOptionsTest : public ::testing::TestWithParam<BadCase> { };

TEST_P(BadOptionsTest, Refused)
{
    Options o;
    std::string err;
    EXPECT_EQ(parse(GetParam().args, o, &err), ParseResult::Error);
    // A refusal must explain itself, but the wording is left open.
    EXPECT_FALSE(err.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadOptionsTest,
    ::testing::Values(BadCase { "unknown", { "--frobnicate" } }, BadCase { "missing_value", { "--port" } },
        BadCase { "port_too_big", { "--port", "65536" } }, BadCase { "port_negative", { "--port", "-1" } },
        BadCase { "lan_address", { "--address", "192.0.2.10" } }, BadCase { "any_address", { "--address", "0.0.0.0" } },
        BadCase { "host_name", { "--address", "localhost" } },
        BadCase { "alias_too_long", { "--alias", "abcdefghijklmnopqrstu" } },
        BadCase { "bad_format", { "--format", "VP8" } },
        BadCase { "resolution_not_offered", { "--resolution", "800x600" } },
        BadCase { "fps_above_max", { "--format", "YUYV", "--resolution", "1920x1080", "--fps", "6" } },
        BadCase { "h264_qvga", { "--format", "H264", "--resolution", "320x240" } },
        BadCase { "zero_seconds", { "--drop-after-seconds", "0" } },
        BadCase { "zero_frames", { "--drop-after-frames", "0" } }, BadCase { "burst_too_short", { "--burst-ms", "5" } },
        BadCase { "burst_too_long", { "--burst-ms", "2001" } },
        BadCase { "fps_60_without_max", { "--resolution", "1920x1080", "--fps", "60" } },
        BadCase { "max_fps_zero", { "--max-fps", "0" } }, BadCase { "max_fps_too_big", { "--max-fps", "241" } },
        BadCase { "quality_zero", { "--jpeg-quality", "0" } },
        BadCase { "quality_too_big", { "--jpeg-quality", "101" } }, BadCase { "trailing_junk", { "--id", "12abc" } },
        BadCase { "hexadecimal", { "--port", "0x10" } }, BadCase { "leading_blank", { "--id", " 5" } },
        BadCase { "plus_sign", { "--fps", "+5" } }, BadCase { "negative_requests", { "--stop-answering-after", "-1" } },
        BadCase { "id_too_big", { "--id", "4294967296" } },
        BadCase { "seconds_nan", { "--drop-after-seconds", "nan" } },
        BadCase { "seconds_infinite", { "--refuse-for-seconds", "inf" } },
        BadCase { "interval_off", { "--event-burst-interval", "off" } },
        BadCase { "interval_too_short", { "--event-burst-interval", "9" } },
        BadCase { "port_off", { "--port", "off" } }, BadCase { "four_gpio_lines", { "--gpio-lines", "0,1,2,3" } },
        BadCase { "gpio_line_too_big", { "--gpio-lines", "0,1,2,3,1024" } },
        BadCase { "control_too_big", { "--control", "65536" } },
        BadCase { "pty_and_device", { "--serial-pty", "--serial-device", "/dev/null" } },
        BadCase { "empty_source", { "--video-source", "" } }, BadCase { "positional", { "stray" } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Options, LanNeedsExplicitPermission)
{
    Options o;
    // The same address without --allow-lan is the lan_address case and is refused.
    ASSERT_EQ(parse({ "--address", "192.0.2.10", "--allow-lan" }, o), ParseResult::Ok);
    EXPECT_EQ(o.address, "192.0.2.10");
    EXPECT_TRUE(isLoopbackAddress("127.3.4.5"));
    EXPECT_TRUE(isLoopbackAddress("::1"));
    EXPECT_FALSE(isLoopbackAddress("128.0.0.1"));
    EXPECT_FALSE(isLoopbackAddress("::"));
}

TEST(Options, FormatDefaultsFitTheChosenFormat)
{
    Options o;
    ASSERT_EQ(parse({ "--format", "YUYV", "--resolution", "1920x1080" }, o), ParseResult::Ok);
    // The default 30 is lowered to 5 because no rate was asked for. An explicit rate above the
    // limit is an error instead, as fps_above_max shows with 6.
    EXPECT_EQ(o.video.fps, 5u) << "the default rate is clamped to what the size allows";
    ASSERT_EQ(parse({ "--timestamp-near-wrap" }, o), ParseResult::Ok);
    EXPECT_EQ(o.faults.timestampStart, NearWrapStart);
}

} // namespace
