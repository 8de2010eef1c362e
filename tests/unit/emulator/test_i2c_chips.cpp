// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The chips on the emulated I2C bus: each its own registers, wrapping where the chip ends; the
// sensor's reading drifts slowly, the clock runs and takes a new time.
#include "i2c_chips.h"
#include "module_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace emu;

// 2026-03-04 05:06:07 UTC, a Wednesday.
constexpr int64_t kStartMs = 1772600767000;

// Puts an I2cBus on a clock the test moves by hand, and wraps transfers in read() and write() so a
// test deals only in chip, register and bytes. Time stands still until a test changes nowMs, which
// is why exact readings can be compared. The tests check which addresses answer, that the chips do
// not share registers, how the temperature and the clock follow nowMs, and that a refused time
// changes nothing. The last one reaches the same chips through ModuleState.
struct Bus {
    int64_t nowMs = kStartMs;
    // The lambda looks up nowMs through this object, so a new value applies from the next
    // transfer. A copied Bus would go on reading the time of the one it was copied from.
    I2cBus bus { [this] { return nowMs; } };

    // A failed transfer gives an empty vector; pass status to get the return code itself.
    std::vector<uint8_t> read(uint8_t chip, uint8_t reg, uint8_t count, int *status = nullptr)
    {
        I2CTransfer t {};
        t.address = chip;
        t.subAddress = reg;
        t.count = count;
        t.withStop = 1;
        const int rc = bus.read(t);
        if (status)
            *status = rc;
        return rc == 0 ? std::vector<uint8_t>(t.data, t.data + count) : std::vector<uint8_t> {};
    }
    int write(uint8_t chip, uint8_t reg, std::vector<uint8_t> bytes)
    {
        I2CTransfer t {};
        t.address = chip;
        t.subAddress = reg;
        t.count = static_cast<uint8_t>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), t.data);
        return bus.write(t);
    }
};

TEST(I2cBus, ThreeChipsAndNothingElse)
{
    Bus b;
    int found = 0;
    // Covers the whole 7-bit address range, so an extra chip is noticed as well as a missing one.
    for (int a = 0; a < 128; ++a) {
        int rc = 0;
        b.read(static_cast<uint8_t>(a), 0, 1, &rc);
        found += rc == 0;
        EXPECT_EQ(rc == 0, a == 0x48 || a == 0x50 || a == 0x68) << a;
    }
    EXPECT_EQ(found, 3);
    EXPECT_EQ(b.write(0x51, 0, { 1 }), -1);
    I2CTransfer big {};
    big.address = 0x48;
    // One byte more than a transfer may carry, sent to an address that does answer, so only the
    // count can be the reason for the refusal.
    big.count = ZOQ_I2C_MAX_DATA + 1;
    EXPECT_EQ(b.bus.read(big), -1);
    EXPECT_EQ(b.bus.write(big), -1);
}

TEST(I2cBus, EachChipKeepsItsOwnRegisters)
{
    Bus b;
    ASSERT_EQ(b.write(0x50, 0x02, { 0xaa, 0xbb }), 0);
    // Register 2 was just written on another chip. With shared storage this write would replace
    // those bytes and the first check below would fail.
    ASSERT_EQ(b.write(0x48, 0x02, { 0x60, 0xa0 }), 0);
    ASSERT_EQ(b.write(0x68, 0x08, { 0x11, 0x22 }), 0);
    EXPECT_EQ(b.read(0x50, 0x02, 2), (std::vector<uint8_t> { 0xaa, 0xbb }));
    EXPECT_EQ(b.read(0x48, 0x02, 2), (std::vector<uint8_t> { 0x60, 0xa0 }));
    EXPECT_EQ(b.read(0x68, 0x08, 2), (std::vector<uint8_t> { 0x11, 0x22 }));
    // Registers of this chip start out holding their own number, so 08 09 shows that the bytes
    // written to the clock chip at 0x08 did not land here.
    EXPECT_EQ(b.read(0x50, 0x08, 2), (std::vector<uint8_t> { 0x08, 0x09 })) << "the register file is untouched";
}

TEST(TemperatureSensor, ReadingDriftsSlowlyAroundTwentyFourDegrees)
{
    Bus b;
    double lowest = 100, highest = -100, previous = 0;
    for (int s = 0; s <= 600; s += 5) {
        b.nowMs = kStartMs + s * 1000LL;
        const auto r = b.read(0x48, 0x00, 2);
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[1] & 0x0f, 0) << "sixteenths in the upper nibble only";
        // The first byte is the signed whole degrees and the upper nibble of the second adds
        // sixteenths: 0x18 0x40 is 24 + 4/16 = 24.25.
        const double c = static_cast<int8_t>(r[0]) + (r[1] >> 4) / 16.0;
        // Rounding to the nearest sixteenth is off by at most half a step, 1/32; the tiny extra
        // covers floating point.
        EXPECT_NEAR(c, TemperatureSensor::celsiusAt(b.nowMs), 1.0 / 32 + 1e-9);
        if (s > 0) {
            // At most 0.08 C in 5 s, and one step of 1/16 C of rounding.
            EXPECT_LE(std::abs(c - previous), 0.08 + 1.0 / 16) << "moves slowly";
        }
        previous = c;
        lowest = std::min(lowest, c);
        highest = std::max(highest, c);
    }
    // The limits are 1.5 degrees either side of 24, and 0.07 leaves room for a little over one
    // step of 1/16.
    EXPECT_GE(lowest, 22.5 - 0.07);
    EXPECT_LE(highest, 25.5 + 0.07);
    EXPECT_GT(highest - lowest, 2.5) << "it does move over ten minutes";
}

TEST(TemperatureSensor, EightRegistersWrapAndTheReadingIsReadOnly)
{
    Bus b;
    // Sixteen bytes go round the eight registers twice, and as time stands still the reading must
    // be the same in both halves.
    const auto all = b.read(0x48, 0x00, 16);
    ASSERT_EQ(all.size(), 16u);
    EXPECT_EQ(
        std::vector<uint8_t>(all.begin() + 2, all.begin() + 8), (std::vector<uint8_t> { 0, 0, 0x4b, 0, 0x50, 0 }));
    EXPECT_EQ(std::vector<uint8_t>(all.begin(), all.begin() + 8), std::vector<uint8_t>(all.begin() + 8, all.end()));
    // The write succeeds although its first two bytes are dropped. The third still lands in
    // register 2, so the position moves on over the read-only bytes.
    ASSERT_EQ(b.write(0x48, 0x00, { 0x7f, 0xf0, 0x01 }), 0);
    const auto after = b.read(0x48, 0x00, 3);
    EXPECT_EQ(after[0], all[0]);
    EXPECT_EQ(after[1], all[1]);
    EXPECT_EQ(after[2], 0x01);
    EXPECT_EQ(b.read(0x48, 0x0a, 1), (std::vector<uint8_t> { 0x01 })) << "0x0a is register 2 again";
}

TEST(ClockChip, RunsInBcdFromTheHostClock)
{
    Bus b;
    // Two decimal digits per byte: 07 s, 06 min, 05 h, weekday 3 with Monday as 1, then day 04,
    // month 03 and year 26. The eighth byte is the control register.
    EXPECT_EQ(b.read(0x68, 0x00, 8), (std::vector<uint8_t> { 0x07, 0x06, 0x05, 0x03, 0x04, 0x03, 0x26, 0x03 }));
    b.nowMs += 61 * 1000;
    EXPECT_EQ(b.read(0x68, 0x00, 3), (std::vector<uint8_t> { 0x08, 0x07, 0x05 }));
    // 64 registers: 0x40 is the seconds again.
    EXPECT_EQ(b.read(0x68, 0x3f, 2), (std::vector<uint8_t> { 0x00, 0x08 }));
}

TEST(ClockChip, WritingTheTimeMovesTheClockAndKeepsItRunning)
{
    Bus b;
    // 2031-12-31 23:59:58, weekday as written.
    ASSERT_EQ(b.write(0x68, 0x00, { 0x58, 0x59, 0x23, 0x03, 0x31, 0x12, 0x31 }), 0);
    EXPECT_EQ(b.read(0x68, 0x00, 7), (std::vector<uint8_t> { 0x58, 0x59, 0x23, 0x03, 0x31, 0x12, 0x31 }));
    b.nowMs += 3000;
    // 23:59:58 plus three seconds passes midnight, so day, month and year roll over and the
    // weekday moves from 3 to 4.
    EXPECT_EQ(b.read(0x68, 0x00, 7), (std::vector<uint8_t> { 0x01, 0x00, 0x00, 0x04, 0x01, 0x01, 0x32 }));
    // Minutes alone.
    ASSERT_EQ(b.write(0x68, 0x01, { 0x30 }), 0);
    EXPECT_EQ(b.read(0x68, 0x01, 1), (std::vector<uint8_t> { 0x30 }));
}

TEST(ClockChip, ATimeThatDoesNotExistIsRefusedAndChangesNothing)
{
    Bus b;
    // All 64 registers are kept, and as the time does not move, the time bytes can be compared
    // along with the RAM.
    const auto before = b.read(0x68, 0x00, 0x40);
    // In order: 60 seconds, a digit that is not decimal, 80 seconds, 60 minutes, hour 24, weekdays
    // 8 and 0, 30 February, month 13, and 29 February 2027, which is no leap year.
    const std::vector<std::vector<uint8_t>> bad { { 0x60 }, { 0x5a }, { 0x80 }, { 0x00, 0x60 }, { 0x00, 0x00, 0x24 },
        { 0x00, 0x00, 0x00, 0x08 }, { 0x00, 0x00, 0x00, 0x00 }, { 0x00, 0x00, 0x00, 0x01, 0x30, 0x02 },
        { 0x00, 0x00, 0x00, 0x01, 0x01, 0x13 }, { 0x00, 0x00, 0x00, 0x01, 0x29, 0x02, 0x27 } };
    for (const auto &w : bad) {
        std::vector<uint8_t> withRam = w;
        // Stretches the write over the control byte into RAM, so storing byte by byte before
        // checking the time would leave 0xee behind.
        withRam.resize(9, 0xee); // and the RAM after the control byte
        EXPECT_EQ(b.write(0x68, 0x00, withRam), -1) << int(w.back());
        EXPECT_EQ(b.read(0x68, 0x00, 0x40), before);
    }
    EXPECT_EQ(b.write(0x68, 0x00, { 0x00, 0x00, 0x00, 0x01, 0x29, 0x02, 0x28 }), 0) << "2028 is a leap year";
}

TEST(ModuleStateI2c, TheModuleCarriesTheBus)
{
    ModuleState s;
    I2CTransfer t {};
    t.count = 1;
    // Only the address changes from turn to turn; the transfer is otherwise a one-byte read.
    for (uint8_t a : { 0x48, 0x50, 0x68 }) {
        t.address = a;
        EXPECT_EQ(s.i2cRead(t), 0) << int(a);
    }
}

} // namespace
