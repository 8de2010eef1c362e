// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The chips on the emulated module's I2C bus, each with registers of its own. A transfer starts at
// its sub-address and counts up, wrapping at the end of the chip's registers, as small chips do.
#pragma once

#include "zoq_hox_records.h"

#include <array>
#include <cstdint>
#include <functional>

namespace emu {

// The host's wall clock in milliseconds since 1970, as the chips read it.
using WallClockMs = std::function<int64_t()>;
int64_t hostWallClockMs();

// An EEPROM-like file of 256 registers at 0x50; register i starts as i.
class RegisterFile {
public:
    static constexpr uint8_t Address = 0x50;
    RegisterFile();
    void read(uint8_t reg, uint8_t *out, unsigned count) const;
    void write(uint8_t reg, const uint8_t *in, unsigned count);
    uint8_t at(uint8_t reg) const { return regs_[reg]; }

private:
    std::array<uint8_t, 256> regs_ {};
};

// A temperature sensor at 0x48 in the manner of an LM75 or TMP102: eight byte registers, the
// reading (0-1, read-only: whole degrees, then sixteenths in the upper nibble), configuration
// (2-3), low limit (4-5, 75 C) and high limit (6-7, 80 C). The reading drifts slowly around
// 24 C, 1.5 C either way over ten minutes.
class TemperatureSensor {
public:
    static constexpr uint8_t Address = 0x48;
    static constexpr unsigned Registers = 8;
    static double celsiusAt(int64_t wallMs);
    void read(uint8_t reg, uint8_t *out, unsigned count, int64_t wallMs) const;
    void write(uint8_t reg, const uint8_t *in, unsigned count);

private:
    std::array<uint8_t, Registers> regs_ { 0, 0, 0, 0, 0x4b, 0, 0x50, 0 };
};

// A real-time clock at 0x68 in the manner of a DS1307: seconds, minutes, hours (24-hour),
// weekday (1 = Monday), date, month and year (2000-2099) in BCD at 0-6, a control byte at 7 and
// 56 bytes of RAM; 64 registers. It runs from the host's clock plus an offset of its own, which
// writing the time moves; a time that does not exist is refused and changes nothing.
class ClockChip {
public:
    static constexpr uint8_t Address = 0x68;
    static constexpr unsigned Registers = 64;
    ClockChip();
    void read(uint8_t reg, uint8_t *out, unsigned count, int64_t wallMs) const;
    int write(uint8_t reg, const uint8_t *in, unsigned count, int64_t wallMs);

private:
    std::array<uint8_t, 7> timeRegisters(int64_t wallMs) const;
    int64_t offsetSeconds_ = 0;
    std::array<uint8_t, Registers> regs_ {}; // control and RAM; 0-6 come from the time
};

// The bus: a transfer to an address where no chip sits fails (-1), as one over 128 bytes does.
class I2cBus {
public:
    explicit I2cBus(WallClockMs clock = hostWallClockMs)
        : clock_(std::move(clock))
    {
    }
    int read(I2CTransfer &t) const;
    int write(const I2CTransfer &t);
    const RegisterFile &registerFile() const { return file_; }

private:
    WallClockMs clock_;
    RegisterFile file_;
    TemperatureSensor sensor_;
    ClockChip clock68_;
};

} // namespace emu
