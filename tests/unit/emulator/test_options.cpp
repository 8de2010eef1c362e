// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "options.h"

#include <gtest/gtest.h>

using namespace emu;

namespace {

ParseResult parse(std::vector<std::string> args, Options &o, std::string *err = nullptr)
{
    std::string e;
    const ParseResult r = parseOptions(args, o, e);
    if (err)
        *err = e;
    return r;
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
    EXPECT_FALSE(o.faults.any());
    EXPECT_EQ(o.video.fps, 30u);
    EXPECT_EQ(o.maxFps, 0u);
    EXPECT_EQ(o.jpegQuality, 85);
    EXPECT_FALSE(o.detailedPattern);
}

TEST(Options, MaxFpsOpensHigherRatesAtEveryResolution)
{
    Options o;
    ASSERT_EQ(parse({ "--resolution", "1920x1080", "--fps", "60", "--max-fps", "60" }, o), ParseResult::Ok);
    EXPECT_EQ(o.video.fps, 60u);
    ASSERT_EQ(parse({ "--format", "YUYV", "--resolution", "1920x1080", "--fps", "60", "--max-fps", "60" }, o),
        ParseResult::Ok);
    EXPECT_EQ(o.video.fps, 60u);
    EXPECT_EQ(parse({ "--resolution", "1920x1080", "--fps", "61", "--max-fps", "60" }, o), ParseResult::Error);
}

TEST(Options, EveryOptionIsParsedAndDocumented)
{
    Options o;
    const std::vector<std::string> args = { "--address", "127.0.0.2", "--port", "0", "--id", "42", "--alias", "bench",
        "--channel2", "--format", "yuyv", "--resolution", "1280x720", "--fps", "10", "--ability-change-every", "2.5",
        "--serial-pty", "--verbose", "--drop-after-frames", "5", "--drop-after-seconds", "1.5",
        "--stop-answering-after", "3", "--stop-reading-after", "11", "--stall-mid-message-after=0",
        "--corrupt-jpeg-every", "4", "--oversize-every", "6", "--short-yuyv-every", "7", "--unknown-format-every", "8",
        "--unknown-channel-every", "9", "--event-burst", "10", "--event-burst-interval=200", "--timestamp-start", "123",
        "--max-fps", "60", "--jpeg-quality", "95", "--detailed-pattern", "--burst-ms", "150" };
    ASSERT_EQ(parse(args, o), ParseResult::Ok);
    EXPECT_EQ(o.address, "127.0.0.2");
    EXPECT_EQ(o.port, 0);
    EXPECT_EQ(o.id, 42u);
    EXPECT_EQ(o.alias, "bench");
    EXPECT_TRUE(o.channel2);
    EXPECT_EQ(o.video.format, ZOQ_FORMAT_YUYV);
    EXPECT_EQ(o.video.resolution, resolutionCode(1280, 720));
    EXPECT_EQ(o.video.fps, 10u);
    EXPECT_EQ(o.abilityChangeMs, 2500u);
    EXPECT_TRUE(o.serialPty);
    EXPECT_EQ(o.faults.dropAfterFrames, 5u);
    EXPECT_EQ(o.faults.dropAfterMs, 1500u);
    EXPECT_EQ(o.faults.stopAnsweringAfter, 3);
    EXPECT_EQ(o.faults.stopReadingAfter, 11);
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

    const std::string help = helpText();
    for (const auto &a : args) {
        if (a.rfind("--", 0) == 0) {
            EXPECT_NE(help.find(a.substr(0, a.find('='))), std::string::npos) << a;
        }
    }
    for (const char *flag : { "--allow-lan", "--timestamp-near-wrap", "--help" })
        EXPECT_NE(help.find(flag), std::string::npos) << flag;
}

TEST(Options, Help)
{
    Options o;
    EXPECT_EQ(parse({ "--port", "1", "--help" }, o), ParseResult::Help);
}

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
        BadCase { "quality_too_big", { "--jpeg-quality", "101" } }, BadCase { "trailing_junk", { "--id", "12abc" } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Options, LanNeedsExplicitPermission)
{
    Options o;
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
    EXPECT_EQ(o.video.fps, 5u) << "the default rate is clamped to what the size allows";
    ASSERT_EQ(parse({ "--timestamp-near-wrap" }, o), ParseResult::Ok);
    EXPECT_EQ(o.faults.timestampStart, NearWrapStart);
}

} // namespace
