// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The termios form of the UART settings a client sets.
#include "serial_tty.h"

#include <gtest/gtest.h>

using emu::SerialSettings;
using emu::SerialTty;

namespace {

// Checks how SerialSettings become termios flags and which paths SerialTty agrees to open. A table
// row pairs the settings with the speed, the character size and the flags that must be on or off,
// and the parameterised test converts it over a termios with leftover flags. Further tests cover
// settings that are refused and paths that are no terminal.
struct FramingCase {
    const char *name;
    SerialSettings settings;
    speed_t speed;
    tcflag_t size;
    tcflag_t set; // parity and stop flags that must be on
    tcflag_t clear; // and off
};

// The settings read speed, data bits, stop bits, parity and timeout. Mark and space parity both
// need CMSPAR; PARODD on makes it mark, off makes it space.
const FramingCase kFramings[] = {
    { "115200_8N1", { 115200, 8, 1, 'N', 1 }, B115200, CS8, 0, PARENB | CSTOPB | CMSPAR },
    { "9600_7E2", { 9600, 7, 2, 'E', 5 }, B9600, CS7, PARENB | CSTOPB, PARODD | CMSPAR },
    { "300_5O1", { 300, 5, 1, 'O', 0 }, B300, CS5, PARENB | PARODD, CSTOPB | CMSPAR },
    { "230400_6M1", { 230400, 6, 1, 'M', 255 }, B230400, CS6, PARENB | PARODD | CMSPAR, CSTOPB },
    { "57600_8S2", { 57600, 8, 2, 'S', 10 }, B57600, CS8, PARENB | CMSPAR | CSTOPB, PARODD },
};

class Framing : public ::testing::TestWithParam<FramingCase> { };

TEST_P(Framing, MapsToRawTermios)
{
    const FramingCase &c = GetParam();
    termios t {};
    t.c_lflag = ICANON | ECHO; // whatever the device had is replaced
    t.c_iflag = IXON;
    ASSERT_TRUE(SerialTty::toTermios(c.settings, t));
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    EXPECT_EQ(t.c_cflag & c.set, c.set);
    EXPECT_EQ(t.c_cflag & c.clear, 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
    // With VMIN at 0, a read returns after at most VTIME tenths of a second even if nothing came.
    // VTIME is one byte, so 255 is the largest timeout and 256 is refused below.
    EXPECT_EQ(t.c_cc[VTIME], c.settings.timeout);
    EXPECT_EQ(t.c_cc[VMIN], 0);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Framing, ::testing::ValuesIn(kFramings), [](const auto &info) { return std::string(info.param.name); });

TEST(SerialTtyTest, RefusesWhatNoDeviceTakes)
{
    // One setting is wrong per row: the speed, the data bits, the parity letter, then the timeout.
    for (const SerialSettings &s : { SerialSettings { 777, 8, 1, 'N', 1 }, SerialSettings { 9600, 9, 1, 'N', 1 },
             SerialSettings { 9600, 8, 1, 'X', 1 }, SerialSettings { 9600, 8, 1, 'N', 256 } }) {
        termios t {};
        EXPECT_FALSE(SerialTty::toTermios(s, t)) << s.speed << " " << s.dataBits << " " << s.parity;
    }
}

TEST(SerialTtyTest, OpeningSomethingThatIsNoTerminalFails)
{
    SerialTty tty;
    std::string error;
    // This path opens but isn't a terminal, while the next can't be opened at all, so the two
    // messages come from different steps.
    EXPECT_FALSE(tty.open("/dev/null", error));
    EXPECT_EQ(error, "serial device /dev/null is not a terminal");
    EXPECT_FALSE(tty.open("/nonexistent/ttyS9", error));
    EXPECT_EQ(error, "cannot open serial device /nonexistent/ttyS9: No such file or directory");
}

} // namespace
