// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "io_backends.h"

#include <fcntl.h>
#include <gpiod.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace emu {

namespace {
    // Drives real GPIO lines through libgpiod and a real I2C bus through the kernel's i2c-dev
    // interface. Each class has an open() that returns a ready object, or null with the reason in
    // `error`, and a destructor that gives the hardware back. Transfers and line accesses check
    // their arguments first and return 0 on success or -1 on failure.
    const char kConsumer[] = "zoqhox-emu";
}

std::unique_ptr<GpiodLines> GpiodLines::open(
    const std::string &chip, const std::array<unsigned, ZOQ_GPIO_LINES> &offsets, std::string &error)
{
    // The object owns the chip from here on, so an early return releases whatever has been taken
    // so far through the destructor.
    std::unique_ptr<GpiodLines> g(new GpiodLines);
    g->chip_ = ::gpiod_chip_open(chip.c_str());
    if (!g->chip_) {
        error = "cannot open GPIO chip " + chip + ": " + std::strerror(errno);
        return nullptr;
    }
    for (size_t i = 0; i < offsets.size(); ++i) {
        gpiod_line *line = ::gpiod_chip_get_line(g->chip_, offsets[i]);
        if (!line || ::gpiod_line_request_input(line, kConsumer) != 0) {
            error = "cannot take line " + std::to_string(offsets[i]) + " of GPIO chip " + chip + ": "
                + std::strerror(errno);
            return nullptr;
        }
        // Stored only once the request has succeeded, so the destructor releases just the lines
        // held here.
        g->lines_[i] = line;
    }
    return g;
}

// The lines belong to the chip, so they are released before it is closed.
GpiodLines::~GpiodLines()
{
    for (gpiod_line *l : lines_)
        if (l)
            ::gpiod_line_release(l);
    if (chip_)
        ::gpiod_chip_close(chip_);
}

int GpiodLines::get(int line, int32_t &level)
{
    if (line < 0 || line >= ZOQ_GPIO_LINES)
        return -1;
    const int v = ::gpiod_line_get_value(lines_[static_cast<size_t>(line)]);
    if (v < 0)
        return -1;
    level = v;
    return 0;
}

// The first set of a line turns it into an output, and later ones only change its value. The old
// level is read beforehand, as an input or as an output: a line pulled up to 1 and set to 0
// reports a change, and setting it to 0 again does not.
int GpiodLines::set(int line, int32_t level, bool *changed)
{
    if (line < 0 || line >= ZOQ_GPIO_LINES || (level != 0 && level != 1))
        return -1;
    gpiod_line *l = lines_[static_cast<size_t>(line)];
    const int before = ::gpiod_line_get_value(l);
    if (!driven_[static_cast<size_t>(line)]) {
        // From input to output: the line is requested again in its new direction.
        ::gpiod_line_release(l);
        // The level goes in with the request, so the line starts driving at the wanted value.
        if (::gpiod_line_request_output(l, kConsumer, level) != 0)
            return -1;
        driven_[static_cast<size_t>(line)] = true;
    } else if (::gpiod_line_set_value(l, level) != 0) {
        return -1;
    }
    if (changed)
        *changed = before != level;
    return 0;
}

std::unique_ptr<I2cDevBus> I2cDevBus::open(const std::string &path, std::string &error)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open I2C bus " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    unsigned long funcs = 0;
    if (::ioctl(fd, I2C_FUNCS, &funcs) != 0 || !(funcs & I2C_FUNC_I2C)) {
        ::close(fd);
        error = path + " is not an I2C bus that takes plain transfers";
        return nullptr;
    }
    std::unique_ptr<I2cDevBus> bus(new I2cDevBus);
    bus->fd_ = fd;
    return bus;
}

I2cDevBus::~I2cDevBus()
{
    if (fd_ >= 0)
        ::close(fd_);
}

int I2cDevBus::read(I2CTransfer &t)
{
    // Addresses are 7 bits wide, and the count must fit the transfer's data array.
    if (t.address > 0x7f || t.count > ZOQ_I2C_MAX_DATA)
        return -1;
    uint8_t reg = t.subAddress;
    i2c_msg msgs[2] = {
        { t.address, 0, 1, &reg },
        { t.address, I2C_M_RD, t.count, t.data },
    };
    // The register's address, then the data: with a stop between them as two transfers, else as
    // one with a repeated start.
    if (!t.withStop) {
        i2c_rdwr_ioctl_data both { msgs, 2 };
        // I2C_RDWR returns the number of messages carried out, so success is 2 here and 1 for each
        // single transfer below.
        return ::ioctl(fd_, I2C_RDWR, &both) == 2 ? 0 : -1;
    }
    i2c_rdwr_ioctl_data first { &msgs[0], 1 }, second { &msgs[1], 1 };
    // The data is read only if the register address went through.
    return ::ioctl(fd_, I2C_RDWR, &first) == 1 && ::ioctl(fd_, I2C_RDWR, &second) == 1 ? 0 : -1;
}

int I2cDevBus::write(const I2CTransfer &t)
{
    if (t.address > 0x7f || t.count > ZOQ_I2C_MAX_DATA)
        return -1;
    // The register address and the data must travel as one message, so they are joined here: 3
    // data bytes make a message of 4.
    uint8_t buf[ZOQ_I2C_MAX_DATA + 1];
    buf[0] = t.subAddress;
    std::memcpy(buf + 1, t.data, t.count);
    i2c_msg msg { t.address, 0, static_cast<uint16_t>(t.count + 1), buf };
    i2c_rdwr_ioctl_data one { &msg, 1 };
    return ::ioctl(fd_, I2C_RDWR, &one) == 1 ? 0 : -1;
}

} // namespace emu
