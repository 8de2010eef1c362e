// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "i2c_chips.h"

#include "module_state.h"

#include <chrono>
#include <cmath>

namespace emu {

namespace {

    // Emulates three chips behind one I2C bus: a plain register file, a temperature sensor and a
    // real-time clock. I2cBus checks the transfer length, picks the chip by address and passes it
    // the sub-address, the data and, where time matters, one sample of the wall clock. Sensor and
    // clock keep no running state: readings are computed from that sample and laid over a copy of
    // the stored registers. Setting the clock therefore stores only an offset from the host's
    // time.
    uint8_t toBcd(unsigned v)
    {
        return static_cast<uint8_t>((v / 10) << 4 | (v % 10));
    }

    // -1 for a byte that is not two decimal digits.
    int fromBcd(uint8_t b)
    {
        // 0x59 gives 59, while 0x5a has a low digit of 10 and gives -1, which the clock's range
        // checks then refuse.
        const int hi = b >> 4, lo = b & 0x0f;
        return hi > 9 || lo > 9 ? -1 : hi * 10 + lo;
    }

    // Rounds towards minus infinity where C++ division truncates towards zero. For -1 ms over 1000
    // the quotient is 0 with a remainder and differing signs, so the result is -1, the second
    // before 1970.
    int64_t floorDiv(int64_t a, int64_t b)
    {
        return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
    }

} // namespace

int64_t hostWallClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

RegisterFile::RegisterFile()
{
    for (size_t i = 0; i < regs_.size(); ++i)
        regs_[i] = static_cast<uint8_t>(i);
}

void RegisterFile::read(uint8_t reg, uint8_t *out, unsigned count) const
{
    // The cast wraps the register number at 256: four bytes from 0xfe come from 0xfe, 0xff, 0x00
    // and 0x01.
    for (unsigned i = 0; i < count; ++i)
        out[i] = regs_[static_cast<uint8_t>(reg + i)];
}

void RegisterFile::write(uint8_t reg, const uint8_t *in, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        regs_[static_cast<uint8_t>(reg + i)] = in[i];
}

double TemperatureSensor::celsiusAt(int64_t wallMs)
{
    constexpr double periodSeconds = 600;
    // The phase runs from 0 to 1 over 600 seconds and depends on the given time alone: 150 seconds
    // in gives 25.5 C, 450 seconds in gives 22.5 C.
    const double phase = std::fmod(static_cast<double>(wallMs) / 1000.0, periodSeconds) / periodSeconds;
    return 24.0 + 1.5 * std::sin(2 * M_PI * phase);
}

void TemperatureSensor::read(uint8_t reg, uint8_t *out, unsigned count, int64_t wallMs) const
{
    // At 25.5 C this is 408, or 0x198, so register 0 reads 0x19 (25) and register 1 reads 0x80
    // (eight sixteenths).
    const long sixteenths = std::lround(celsiusAt(wallMs) * 16);
    std::array<uint8_t, Registers> now = regs_;
    now[0] = static_cast<uint8_t>((sixteenths >> 4) & 0xff);
    now[1] = static_cast<uint8_t>((sixteenths & 0x0f) << 4);
    for (unsigned i = 0; i < count; ++i)
        out[i] = now[(reg + i) % Registers];
}

void TemperatureSensor::write(uint8_t reg, const uint8_t *in, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        const unsigned r = (reg + i) % Registers;
        // A skipped byte still uses up its place: two bytes written from register 1 leave the
        // reading alone and put the second byte in register 2.
        if (r >= 2) // the reading is the sensor's own
            regs_[r] = in[i];
    }
}

ClockChip::ClockChip()
{
    regs_[7] = 0x03;
}

std::array<uint8_t, 7> ClockChip::timeRegisters(int64_t wallMs) const
{
    // All seven registers come from one converted instant, so a read cannot mix two different
    // seconds. The weekday needs no conversion, as a single digit is the same in BCD.
    const ClockTime t = fromEpochSeconds(floorDiv(wallMs, 1000) + offsetSeconds_);
    return { toBcd(t.second), toBcd(t.minute), toBcd(t.hour), t.weekday, toBcd(t.day), toBcd(t.month),
        toBcd(static_cast<unsigned>(t.year % 100)) };
}

void ClockChip::read(uint8_t reg, uint8_t *out, unsigned count, int64_t wallMs) const
{
    std::array<uint8_t, Registers> now = regs_;
    const auto time = timeRegisters(wallMs);
    std::copy(time.begin(), time.end(), now.begin());
    for (unsigned i = 0; i < count; ++i)
        out[i] = now[(reg + i) % Registers];
}

int ClockChip::write(uint8_t reg, const uint8_t *in, unsigned count, int64_t wallMs)
{
    // The write goes to a full image of the current registers first, so a partial time write is
    // judged together with the fields it leaves alone. On 31 January, writing only month 2 is
    // refused, because 31 February does not exist; date and month have to come in one transfer.
    std::array<uint8_t, Registers> next = regs_;
    const auto time = timeRegisters(wallMs);
    std::copy(time.begin(), time.end(), next.begin());
    bool timeWritten = false;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned r = (reg + i) % Registers;
        next[r] = in[i];
        timeWritten = timeWritten || r < time.size();
    }
    if (timeWritten) {
        const int second = fromBcd(next[0]), minute = fromBcd(next[1]), hour = fromBcd(next[2]);
        const int day = fromBcd(next[4]), month = fromBcd(next[5]), year = fromBcd(next[6]);
        // The month is checked before daysInMonth is called with it. The weekday is only checked
        // for range and plays no part in the offset.
        if (second < 0 || second > 59 || minute < 0 || minute > 59 || hour < 0 || hour > 23 || month < 1 || month > 12
            || year < 0 || day < 1 || day > daysInMonth(2000 + year, month) || next[3] < 1 || next[3] > 7)
            return -1;
        ClockTime t;
        t.year = static_cast<uint16_t>(2000 + year);
        t.month = static_cast<uint8_t>(month);
        t.day = static_cast<uint8_t>(day);
        t.hour = static_cast<uint8_t>(hour);
        t.minute = static_cast<uint8_t>(minute);
        t.second = static_cast<uint8_t>(second);
        // Uses the same rounding as timeRegisters, so a read at the same instant gives back the
        // time written. With the host at 1000 s and 5000 s written, the offset is 4000, and two
        // seconds later the chip reads 5002.
        offsetSeconds_ = toEpochSeconds(t) - floorDiv(wallMs, 1000);
    }
    // Reached only once the time has passed its checks, so a refused transfer leaves the control
    // byte and RAM unchanged too.
    std::copy(
        next.begin() + static_cast<long>(time.size()), next.end(), regs_.begin() + static_cast<long>(time.size()));
    return 0;
}

int I2cBus::read(I2CTransfer &t) const
{
    if (t.count > ZOQ_I2C_MAX_DATA)
        return -1;
    switch (t.address) {
    case RegisterFile::Address:
        file_.read(t.subAddress, t.data, t.count);
        return 0;
    case TemperatureSensor::Address:
        sensor_.read(t.subAddress, t.data, t.count, clock_());
        return 0;
    case ClockChip::Address:
        clock68_.read(t.subAddress, t.data, t.count, clock_());
        return 0;
    default:
        return -1;
    }
}

int I2cBus::write(const I2CTransfer &t)
{
    if (t.count > ZOQ_I2C_MAX_DATA)
        return -1;
    switch (t.address) {
    case RegisterFile::Address:
        file_.write(t.subAddress, t.data, t.count);
        return 0;
    case TemperatureSensor::Address:
        sensor_.write(t.subAddress, t.data, t.count);
        return 0;
    case ClockChip::Address:
        // The one chip that can refuse a transfer of valid length, hence its result is passed on.
        return clock68_.write(t.subAddress, t.data, t.count, clock_());
    default:
        return -1;
    }
}

} // namespace emu
