// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The module's five GPIO lines and its I2C bus, as the network front sees them: the generated
// ones (the module state's pretend lines and register file) or a board's real hardware.
#pragma once

#include "module_state.h"

#include <array>
#include <memory>
#include <string>

struct gpiod_chip;
struct gpiod_line;

namespace emu {

class GpioBackend {
public:
    virtual ~GpioBackend() = default;
    virtual int get(int line, int32_t &level) = 0;
    // `changed` tells whether the level moved, for the change notice.
    virtual int set(int line, int32_t level, bool *changed) = 0;
};

class I2cBackend {
public:
    virtual ~I2cBackend() = default;
    // Reads t.count bytes from register t.subAddress of chip t.address into t.data.
    virtual int read(I2CTransfer &t) = 0;
    virtual int write(const I2CTransfer &t) = 0;
};

// The generated lines and register file.
class StateGpio : public GpioBackend {
public:
    explicit StateGpio(ModuleState &s)
        : state_(s)
    {
    }
    int get(int line, int32_t &level) override { return state_.gpio(line, level); }
    int set(int line, int32_t level, bool *changed) override { return state_.setGpio(line, level, changed); }

private:
    ModuleState &state_;
};

class StateI2c : public I2cBackend {
public:
    explicit StateI2c(ModuleState &s)
        : state_(s)
    {
    }
    int read(I2CTransfer &t) override { return state_.i2cRead(t); }
    int write(const I2CTransfer &t) override { return state_.i2cWrite(t); }

private:
    ModuleState &state_;
};

// Five lines of a gpiochip (libgpiod), read as inputs until a client sets one, then driven.
class GpiodLines : public GpioBackend {
public:
    static std::unique_ptr<GpiodLines> open(
        const std::string &chip, const std::array<unsigned, ZOQ_GPIO_LINES> &offsets, std::string &error);
    ~GpiodLines() override;
    int get(int line, int32_t &level) override;
    int set(int line, int32_t level, bool *changed) override;

private:
    GpiodLines() = default;
    gpiod_chip *chip_ = nullptr;
    std::array<gpiod_line *, ZOQ_GPIO_LINES> lines_ {};
    std::array<bool, ZOQ_GPIO_LINES> driven_ {};
};

// An i2c-dev adapter (/dev/i2c-N), each transfer done with I2C_RDWR.
class I2cDevBus : public I2cBackend {
public:
    static std::unique_ptr<I2cDevBus> open(const std::string &path, std::string &error);
    ~I2cDevBus() override;
    int read(I2CTransfer &t) override;
    int write(const I2CTransfer &t) override;

private:
    I2cDevBus() = default;
    int fd_ = -1;
};

} // namespace emu
