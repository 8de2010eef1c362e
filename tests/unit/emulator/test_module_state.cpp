// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "module_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace emu;

namespace {

// Exercises ModuleState, which holds the settings of the emulated module: video format and
// controls, serial port, GPIO, I2C, clock and transport. Nearly all setters follow one rule that
// the tests rely on: 0 means stored, -1 means refused with the old value kept. The video settings
// also depend on each other and on the current capability list, so changing the format, the list
// or the frame rate ceiling can move the others to values that fit. Each test builds its own
// ModuleState and therefore starts from the defaults.
struct ParamCase {
    const char *name;
    int32_t format;
    uint32_t resolution;
    uint32_t fps;
    int expected;
};

class VideoParamTest : public ::testing::TestWithParam<ParamCase> { };

TEST_P(VideoParamTest, SetParamsChecksCapabilities)
{
    ModuleState s;
    // Taken before the change, because a refused row is compared with it as a whole.
    const VideoParams before = s.params();
    const ParamCase &c = GetParam();
    VideoParams p { c.format, c.resolution, c.fps };
    EXPECT_EQ(s.setParams(p), c.expected);
    if (c.expected == 0)
        EXPECT_EQ(s.params(), p);
    else
        EXPECT_EQ(s.params(), before) << "a refused change must leave the settings alone";
}

// The two yuyv_720 rows sit on either side of the limit: 10 fps is accepted and 11 is refused. The
// rows expecting -1 otherwise have one thing wrong each, so it is clear what caused the refusal.
INSTANTIATE_TEST_SUITE_P(Cases, VideoParamTest,
    ::testing::Values(ParamCase { "mjpeg_vga", ZOQ_FORMAT_MJPEG, resolutionCode(640, 480), 30, 0 },
        ParamCase { "mjpeg_1080", ZOQ_FORMAT_MJPEG, resolutionCode(1920, 1080), 30, 0 },
        ParamCase { "yuyv_720_at_max", ZOQ_FORMAT_YUYV, resolutionCode(1280, 720), 10, 0 },
        ParamCase { "yuyv_720_above_max", ZOQ_FORMAT_YUYV, resolutionCode(1280, 720), 11, -1 },
        ParamCase { "h264_720", ZOQ_FORMAT_H264, resolutionCode(1280, 720), 25, 0 },
        ParamCase { "h264_has_no_qvga", ZOQ_FORMAT_H264, resolutionCode(320, 240), 30, -1 },
        ParamCase { "fps_zero", ZOQ_FORMAT_MJPEG, resolutionCode(640, 480), 0, -1 },
        ParamCase { "unknown_format", 4, resolutionCode(640, 480), 30, -1 },
        ParamCase { "format_zero", 0, resolutionCode(640, 480), 30, -1 },
        ParamCase { "odd_size", ZOQ_FORMAT_MJPEG, resolutionCode(641, 480), 30, -1 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ModuleStateVideo, DefaultsAreHeldByTheCapabilities)
{
    ModuleState s;
    EXPECT_EQ(s.params().format, ZOQ_FORMAT_MJPEG);
    EXPECT_EQ(s.params().resolution, resolutionCode(640, 480));
    EXPECT_EQ(s.params().fps, 30u);
    // The defaults have to be a combination the module itself would accept, or a client could not
    // set back what it had just read.
    EXPECT_TRUE(s.holds(s.params().format, s.params().resolution));
}

TEST(ModuleStateVideo, SingleSettersRefuseWhatIsNotOffered)
{
    ModuleState s;
    EXPECT_EQ(s.setFormat(7), -1);
    EXPECT_EQ(s.setResolution(resolutionCode(800, 600)), -1);
    EXPECT_EQ(s.setFps(31), -1);
    EXPECT_EQ(s.setFps(0), -1);
    // A default VideoParams equals the module's starting values, so this shows that none of the
    // four refused calls left anything behind.
    EXPECT_EQ(s.params(), VideoParams {});
    EXPECT_EQ(s.setFps(15), 0);
    EXPECT_EQ(s.params().fps, 15u);
}

// Follows one module through a chain of changes, so each step starts from what the one before
// left.
TEST(ModuleStateVideo, FormatChangeKeepsFittingSettingsAndClampsTheRest)
{
    ModuleState s;
    ASSERT_EQ(s.setResolution(resolutionCode(1920, 1080)), 0);
    ASSERT_EQ(s.setFormat(ZOQ_FORMAT_YUYV), 0);
    EXPECT_EQ(s.params().resolution, resolutionCode(1920, 1080));
    EXPECT_EQ(s.params().fps, 5u) << "YUYV 1080p allows only 5 fps";

    ASSERT_EQ(s.setResolution(resolutionCode(320, 240)), 0);
    // The rate stays at the 5 it was clamped to; it does not climb back to the earlier 30 when the
    // smaller size would allow more.
    EXPECT_EQ(s.params().fps, 5u) << "a resolution change keeps a frame rate that still fits";
    ASSERT_EQ(s.setFormat(ZOQ_FORMAT_H264), 0);
    // H264 has no 320x240: the next size up is taken.
    EXPECT_EQ(s.params().resolution, resolutionCode(640, 480));
    EXPECT_TRUE(s.holds(s.params().format, s.params().resolution));
}

TEST(ModuleStateVideo, AbilityRecordMatchesTheCapabilityList)
{
    ModuleState s;
    VideoAbilityInfo a;
    // Filled with junk first, so an entry that fillAbility() does not write shows up as nonzero in
    // the checks below.
    std::memset(&a, 0xEE, sizeof a);
    s.fillAbility(a);
    std::set<int32_t> formats;
    std::set<uint32_t> mjpegSizes;
    for (const auto &f : a.formats) {
        // A zero format ends the list, and a zero resolution ends the sizes of one format.
        if (!f.format)
            break;
        formats.insert(f.format);
        for (const auto &r : f.resolutions) {
            if (!r.resolution)
                break;
            EXPECT_GT(r.maxFps, 0u);
            // The record and the setters must agree: whatever is advertised here has to be
            // accepted by holds().
            EXPECT_TRUE(s.holds(f.format, static_cast<uint32_t>(r.resolution)));
            if (f.format == ZOQ_FORMAT_MJPEG)
                mjpegSizes.insert(static_cast<uint32_t>(r.resolution));
        }
    }
    EXPECT_EQ(formats, (std::set<int32_t> { ZOQ_FORMAT_YUYV, ZOQ_FORMAT_MJPEG, ZOQ_FORMAT_H264 }));
    for (uint32_t want : { resolutionCode(640, 480), resolutionCode(1280, 720), resolutionCode(1920, 1080) })
        EXPECT_TRUE(mjpegSizes.count(want));
    // Three formats are offered, so index 3 is the first unused entry; without the zero there a
    // reader would run on into junk.
    EXPECT_EQ(a.formats[3].format, 0) << "unused entries are zeroed";
}

TEST(ModuleStateVideo, CapabilityToggleMovesParametersThatNoLongerFit)
{
    ModuleState s;
    // Chosen because the other capability set has no H264, so the toggle is forced to move the
    // parameters.
    ASSERT_EQ(s.setParams({ ZOQ_FORMAT_H264, resolutionCode(1920, 1080), 30 }), 0);
    // The return value tells whether the parameters had to change, not which set is now active.
    EXPECT_TRUE(s.toggleCapabilities());
    EXPECT_TRUE(s.alternateCapabilities());
    EXPECT_EQ(s.findFormat(ZOQ_FORMAT_H264), nullptr);
    EXPECT_TRUE(s.holds(s.params().format, s.params().resolution));
    // The default set refuses 800x600, so this size shows that the other list is really in use.
    EXPECT_TRUE(s.holds(ZOQ_FORMAT_MJPEG, resolutionCode(800, 600)));
    EXPECT_FALSE(s.toggleCapabilities()) << "MJPEG 640x480 fits both sets";
    EXPECT_NE(s.findFormat(ZOQ_FORMAT_H264), nullptr);
}

TEST(ModuleStateControls, TenControlsWithOneUnsupportedAndSomeAutomatic)
{
    ModuleState s;
    int supported = 0, automatic = 0;
    for (int i = 0; i < CtrlCount; ++i) {
        VideoCtrlInfo c;
        ASSERT_EQ(s.getControl(i, c), 0);
        // An unsupported control is still returned with 0 and marks itself in the record, so its
        // range is not checked.
        if (c.supported != 1)
            continue;
        ++supported;
        automatic += c.autoAvailable != 0;
        EXPECT_LE(c.minimum, c.value);
        EXPECT_LE(c.value, c.maximum);
        EXPECT_GT(c.step, 0);
    }
    EXPECT_EQ(supported, CtrlCount - 1);
    // A lower bound only: more controls may gain an automatic mode without breaking this test.
    EXPECT_GE(automatic, 2);
    VideoCtrlInfo c;
    // Both ends are tried: one below the first index, and the count itself, one past the last.
    EXPECT_EQ(s.getControl(-1, c), -1);
    EXPECT_EQ(s.getControl(CtrlCount, c), -1);
}

// The stored value counts only when the call is expected to succeed; in refused rows it is just a
// filler.
struct ControlCase {
    const char *name;
    int index;
    int32_t value;
    int32_t autoOn;
    int expected;
    int32_t stored;
};

class ControlSetTest : public ::testing::TestWithParam<ControlCase> { };

TEST_P(ControlSetTest, Set)
{
    ModuleState s;
    const ControlCase &c = GetParam();
    EXPECT_EQ(s.setControl(c.index, c.value, c.autoOn), c.expected);
    if (c.expected == 0) {
        // Compared with the stored value and not the one passed in, since a value between two
        // steps is rounded: 3004 is kept as 3000.
        EXPECT_EQ(s.control(c.index).value, c.stored);
        EXPECT_EQ(s.control(c.index).autoOn, c.autoOn != 0);
    } else {
        // Looks at all controls, so a refused call that changed a different one would be caught
        // too.
        EXPECT_TRUE(s.controlsAtDefaults());
    }
}

// Brightness and contrast are tried at a limit and one past it: -64 is taken and -65 refused, 64
// is taken and 65 refused. Hue is refused for its automatic flag, although it is given an ordinary
// value.
INSTANTIATE_TEST_SUITE_P(Cases, ControlSetTest,
    ::testing::Values(ControlCase { "brightness_min", CtrlBrightness, -64, 0, 0, -64 },
        ControlCase { "brightness_below", CtrlBrightness, -65, 0, -1, 0 },
        ControlCase { "contrast_max", CtrlContrast, 64, 0, 0, 64 },
        ControlCase { "contrast_above", CtrlContrast, 65, 0, -1, 0 },
        ControlCase { "white_balance_snaps_to_step", CtrlWhiteBalance, 3004, 0, 0, 3000 },
        ControlCase { "white_balance_auto", CtrlWhiteBalance, 4600, 1, 0, 4600 },
        ControlCase { "hue_no_auto_mode", CtrlHue, 10, 1, -1, 0 },
        ControlCase { "backlight_unsupported", CtrlBacklight, 0, 0, -1, 0 },
        ControlCase { "index_out_of_range", CtrlCount, 0, 0, -1, 0 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ModuleStateControls, ResetRestoresDefaults)
{
    ModuleState s;
    ASSERT_EQ(s.setControl(CtrlBrightness, 20, 0), 0);
    // Exposure is automatic by default, and the last argument turns that off, so the reset has
    // both a value and a mode to restore.
    ASSERT_EQ(s.setControl(CtrlExposure, 300, 0), 0);
    EXPECT_FALSE(s.controlsAtDefaults());
    s.resetControls();
    EXPECT_TRUE(s.controlsAtDefaults());
    EXPECT_EQ(s.control(CtrlBrightness).value, 0);
    EXPECT_TRUE(s.control(CtrlExposure).autoOn);
}

// Each good value is followed by a bad one, so the record read at the end would show any refused
// value that was stored after all.
TEST(ModuleStateSerial, SettersStoreValidValuesOnly)
{
    ModuleState s;
    EXPECT_EQ(s.setSerialSpeed(9600), 0);
    EXPECT_EQ(s.setSerialSpeed(12345), -1);
    EXPECT_EQ(s.setSerialDataBits(7), 0);
    EXPECT_EQ(s.setSerialDataBits(9), -1);
    EXPECT_EQ(s.setSerialStopBits(0), 0);
    EXPECT_EQ(s.setSerialStopBits(3), -1);
    EXPECT_EQ(s.setSerialParity('E'), 0);
    EXPECT_EQ(s.setSerialParity('X'), -1);
    EXPECT_EQ(s.setSerialTimeout(20), 0);
    EXPECT_EQ(s.setSerialTimeout(-1), -1);
    SerialParamInfo p;
    s.fillSerial(p);
    EXPECT_EQ(p.speed, 9600);
    EXPECT_EQ(p.dataBits, 7);
    EXPECT_EQ(p.stopBits, 0);
    EXPECT_EQ(p.parity, 'E');
    // The timeout has no field of its own in the record and travels in the reserved one.
    EXPECT_EQ(p.reserved, 20);
}

TEST(ModuleStateGpio, FiveLinesReportChanges)
{
    ModuleState s;
    bool changed = false;
    // Starts at a value that is no valid level, so a read that fails to write its result is
    // noticed.
    int32_t level = -1;
    EXPECT_EQ(s.setGpio(4, 1, &changed), 0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(s.setGpio(4, 1, &changed), 0);
    EXPECT_FALSE(changed) << "the same level again is no change";
    EXPECT_EQ(s.gpio(4, level), 0);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(s.gpio(0, level), 0);
    EXPECT_EQ(level, 0);
    // Valid lines are 0 to 4 and valid levels 0 and 1; the three refused writes each break one of
    // these bounds. They also leave out the change flag, which is optional.
    EXPECT_EQ(s.setGpio(5, 1), -1);
    EXPECT_EQ(s.setGpio(-1, 1), -1);
    EXPECT_EQ(s.setGpio(0, 2), -1);
    EXPECT_EQ(s.gpio(5, level), -1);
}

TEST(ModuleStateI2c, RegisterFileAutoIncrementsAndWraps)
{
    ModuleState s;
    I2CTransfer w {};
    w.address = 0x50;
    // Four bytes from 0xFE fill 0xFE and 0xFF and go on at 0x00 and 0x01, so the register number
    // wraps at 256.
    w.subAddress = 0xFE;
    w.count = 4;
    w.data[0] = 0x11;
    w.data[1] = 0x22;
    w.data[2] = 0x33;
    w.data[3] = 0x44;
    ASSERT_EQ(s.i2cWrite(w), 0);
    EXPECT_EQ(s.i2cRegister(0xFE), 0x11);
    EXPECT_EQ(s.i2cRegister(0xFF), 0x22);
    EXPECT_EQ(s.i2cRegister(0x00), 0x33);
    EXPECT_EQ(s.i2cRegister(0x01), 0x44);

    I2CTransfer r {};
    r.address = 0x50;
    // Starts on the last register, so the read has to wrap by itself and does not just repeat the
    // write's path.
    r.subAddress = 0xFF;
    r.count = 3;
    r.withStop = 0;
    ASSERT_EQ(s.i2cRead(r), 0);
    EXPECT_EQ(r.data[0], 0x22);
    EXPECT_EQ(r.data[1], 0x33);
    EXPECT_EQ(r.data[2], 0x44);
}

TEST(ModuleStateI2c, OtherAddressesAndOversizedCountsFail)
{
    ModuleState s;
    I2CTransfer t {};
    t.count = 1;
    // 0xA0 is 0x50 shifted left by one, the form that includes the read/write bit. It must fail,
    // since the address field takes the plain 7-bit address.
    for (int addr : { 0x00, 0x51, 0xA0, 0xFF }) {
        t.address = static_cast<uint8_t>(addr);
        EXPECT_EQ(s.i2cRead(t), -1) << addr;
        EXPECT_EQ(s.i2cWrite(t), -1) << addr;
    }
    // Back to an address that answers, so that the count alone causes the failure.
    t.address = 0x50;
    t.count = 129;
    EXPECT_EQ(s.i2cRead(t), -1);
    EXPECT_EQ(s.i2cWrite(t), -1);
}

TEST(ModuleStateClock, WeekdaysOfKnownDates)
{
    EXPECT_EQ(weekdayOf(2024, 2, 3), 6); // Saturday
    EXPECT_EQ(weekdayOf(1970, 1, 1), 4); // Thursday
    EXPECT_EQ(weekdayOf(2000, 2, 29), 2); // Tuesday
    // Weeks run from Monday as 1 to Sunday as 7; this date would catch a calculation that gives
    // Sunday as 0.
    EXPECT_EQ(weekdayOf(2026, 12, 27), 7); // Sunday
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    // 2100 divides by 100 but not by 400, so it is no leap year, while 2000 above is one.
    EXPECT_EQ(daysInMonth(2100, 2), 28);
}

TEST(ModuleStateClock, SetClockRunsOnFromTheHostClock)
{
    ModuleState s;
    const int64_t host = 1700000000;
    ClockTime t;
    t.year = 2024;
    t.month = 2;
    t.day = 3;
    t.hour = 9;
    t.minute = 5;
    t.second = 7;
    t.weekday = 1; // wrong on purpose: the date decides
    ASSERT_EQ(s.setClock(t, host), 0);
    // One day and three seconds of host time later, the clock set to 3 February 09:05:07 shows 4
    // February 09:05:10. The weekday is 7 because it comes from the date, not from the 1 passed
    // in.
    ClockTime now = s.clock(host + 60 * 60 * 24 + 3);
    EXPECT_EQ(now.year, 2024);
    EXPECT_EQ(now.month, 2);
    EXPECT_EQ(now.day, 4);
    EXPECT_EQ(now.weekday, 7);
    EXPECT_EQ(now.hour, 9);
    EXPECT_EQ(now.minute, 5);
    EXPECT_EQ(now.second, 10);
}

TEST(ModuleStateClock, InvalidDatesAreRefused)
{
    ModuleState s;
    const ClockTime good = s.clock(0);
    // The fields are year, month, day, weekday, hour, minute and second. The rows hold 29 February
    // in a common year, month 13, hour 24, day 0 and minute 60.
    for (auto bad : { ClockTime { 2023, 2, 29, 1, 0, 0, 0 }, ClockTime { 2024, 13, 1, 1, 0, 0, 0 },
             ClockTime { 2024, 1, 1, 1, 24, 0, 0 }, ClockTime { 2024, 1, 0, 1, 0, 0, 0 },
             ClockTime { 2024, 1, 1, 1, 0, 60, 0 } }) {
        EXPECT_EQ(s.setClock(bad, 0), -1);
    }
    // Both readings use the same host time, so they differ only if a refused date moved the clock.
    EXPECT_EQ(toEpochSeconds(s.clock(0)), toEpochSeconds(good));
}

TEST(ModuleStateSettings, BuffersTransportAndIdentity)
{
    ModuleState s(0x01020304, "cam");
    EXPECT_EQ(s.peerFrames(), 100u);
    EXPECT_EQ(s.setPeerFrames(0), -1);
    EXPECT_EQ(s.setPeerFrames(5), 0);
    EXPECT_EQ(s.peerFrames(), 5u);
    EXPECT_EQ(s.setLocalFrames(-3), -1);
    EXPECT_EQ(s.setLocalFrames(7), 0);
    EXPECT_EQ(s.localFrames(), 7u);
    EXPECT_EQ(s.setTransportMode(1), 0);
    EXPECT_EQ(s.transportMode(), 1);
    EXPECT_EQ(s.setTransportMode(2), -1);
    EXPECT_EQ(s.transportMode(), 1);
    // The lowest byte of the number passed to the constructor, 0x04, ends up as the last byte of
    // the MAC address.
    EXPECT_EQ(s.mac()[5], 0x04);
    // The lowest bit of the first byte marks a multicast address, so it has to be clear.
    EXPECT_EQ(s.mac()[0] & 0x01, 0) << "unicast";
    EXPECT_FALSE(s.company().empty());
    EXPECT_LT(s.company().size(), 100u);
}

} // namespace

namespace {

// The ceiling replaces the rate of each advertised size, and it has to hold for both capability
// sets.
TEST(ModuleStateVideo, MaxFpsRaisesEveryCeilingAndSurvivesAbilityChanges)
{
    ModuleState s;
    s.setMaxFps(60);
    // The first round looks at the default set, the second at the alternate one; the second toggle
    // brings the default set back for the checks after the loop.
    for (int round = 0; round < 2; ++round) {
        VideoAbilityInfo a;
        s.fillAbility(a);
        int sizes = 0;
        for (const auto &f : a.formats)
            for (const auto &r : f.resolutions)
                if (r.resolution) {
                    EXPECT_EQ(r.maxFps, 60u);
                    ++sizes;
                }
        // Keeps the test from passing on an empty list, in which case no rate would have been
        // compared at all.
        EXPECT_GT(sizes, 4);
        s.toggleCapabilities();
    }
    VideoParams p;
    // The format is left at its default, MJPEG, whose table limit of 30 fps at this size would
    // refuse 60.
    p.resolution = resolutionCode(1920, 1080);
    p.fps = 60;
    EXPECT_EQ(s.setParams(p), 0);
    s.setMaxFps(0); // back to the table: 60 no longer fits and is clamped
    // Lifting the ceiling acts on the current parameters at once, without another call to
    // setParams().
    EXPECT_EQ(s.params().fps, 30u);
}

} // namespace
