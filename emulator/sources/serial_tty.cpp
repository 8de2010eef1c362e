// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "serial_tty.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace emu {

namespace {

    // Opens a tty and translates client settings into termios form. open() only takes the device
    // and leaves its settings alone; apply() reads the current ones, has toTermios() rewrite them
    // and writes them back, so it needs a successful open() first. A speed outside the table
    // becomes B0, which toTermios() refuses.
    speed_t speedCode(int32_t speed)
    {
        switch (speed) {
        case 300:
            return B300;
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        default:
            return B0;
        }
    }

    tcflag_t sizeFlag(int32_t bits)
    {
        switch (bits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        // toTermios() lets only 5 to 8 through, so this stands for 8.
        default:
            return CS8;
        }
    }

} // namespace

SerialTty::~SerialTty()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool SerialTty::open(const std::string &path, std::string &error)
{
    // O_NOCTTY keeps the device from becoming the process's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open serial device " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!::isatty(fd)) {
        ::close(fd);
        error = "serial device " + path + " is not a terminal";
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

// Needs no device. `t` may be partly changed when the result is false, so the caller must then
// discard it.
bool SerialTty::toTermios(const SerialSettings &s, termios &t)
{
    const speed_t speed = speedCode(s.speed);
    if (speed == B0 || s.dataBits < 5 || s.dataBits > 8 || s.timeout < 0 || s.timeout > 255)
        return false;
    ::cfmakeraw(&t);
    // Must follow cfmakeraw(), which sets 8 bits without parity itself. The size is a multi-bit
    // field and has to be cleared first: CS7 merely ORed onto CS8 would still read as CS8.
    t.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    // CREAD turns the receiver on, and CLOCAL ignores the modem control lines.
    t.c_cflag |= CREAD | CLOCAL | sizeFlag(s.dataBits);
    if (s.stopBits == 2)
        t.c_cflag |= CSTOPB;
    switch (s.parity) {
    case 'N':
        break;
    case 'O':
        t.c_cflag |= PARENB | PARODD;
        break;
    case 'E':
        t.c_cflag |= PARENB;
        break;
    case 'M': // parity bit always 1
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case 'S': // parity bit always 0
        t.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        return false;
    }
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // The time-out is in 100 ms units, as VTIME's are; reads never wait for a byte count.
    t.c_cc[VMIN] = 0;
    // A time-out of 5 is half a second. The field is one byte, hence the limit of 255, or 25.5 s.
    t.c_cc[VTIME] = static_cast<cc_t>(s.timeout);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    return true;
}

bool SerialTty::apply(const SerialSettings &s, std::string &error)
{
    // Starting from the device's own settings keeps the fields that toTermios() does not touch.
    termios t {};
    if (::tcgetattr(fd_, &t) != 0) {
        error = "cannot read the settings of " + path_ + ": " + std::strerror(errno);
        return false;
    }
    if (!toTermios(s, t)) {
        error = "settings the device cannot take";
        return false;
    }
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
        error = "cannot set " + path_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace emu
