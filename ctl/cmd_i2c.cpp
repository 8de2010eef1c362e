// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// i2c: get, set, dump and detect, in the manner of i2c-tools.
#include "args.h"
#include "commands.h"
#include "device.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace ctl {

namespace {

    // A register address on the bus, already range-checked when it comes from parseTarget.
    struct I2cTarget {
        unsigned chip = 0;
        unsigned reg = 0;
    };

    // The limits are what make the later casts to uint8_t in transferOf lossless: 7 bits for the
    // chip, 8 for the register.
    I2cTarget parseTarget(const std::string &chip, const std::string &reg)
    {
        return { parseHex(chip, 0x7f, "chip address"), parseHex(reg, 0xff, "register") };
    }

    // Builds the context for error messages, such as "reading chip 0x50 register 0x10". snprintf
    // cuts an overlong verb short instead of overrunning the buffer.
    std::string registerText(const char *verb, unsigned chip, unsigned reg)
    {
        char what[64];
        std::snprintf(what, sizeof what, "%s chip 0x%02x register 0x%02x", verb, chip, reg);
        return what;
    }

    // Shared by reads, writes and probes. The struct is zeroed first so that data and any field
    // not set here start out as 0. count is narrowed to 8 bits, so callers must limit it
    // beforehand: 256 would become 0.
    I2CTransfer transferOf(unsigned chip, unsigned reg, unsigned count, bool stop)
    {
        I2CTransfer t;
        std::memset(&t, 0, sizeof t);
        t.address = static_cast<uint8_t>(chip);
        t.subAddress = static_cast<uint8_t>(reg);
        t.withStop = stop ? 1 : 0;
        t.count = static_cast<uint8_t>(count);
        return t;
    }

    // May return fewer bytes than asked for: the length comes from t.count as it stands after the
    // call, not from the count argument. Callers that need an exact length must check it, as dump
    // does.
    std::vector<uint8_t> i2cRead(const Device &dev, unsigned chip, unsigned reg, unsigned count, bool stop)
    {
        I2CTransfer t = transferOf(chip, reg, count, stop);
        dev.check(ZOQ_HOX_I2C_GetValue(dev.handle(), &t), registerText("reading", chip, reg));
        // The cap keeps the copy within ZOQ_I2C_MAX_DATA bytes even if the count that comes back
        // is larger.
        const unsigned got = std::min<unsigned>(t.count, ZOQ_I2C_MAX_DATA);
        return std::vector<uint8_t>(t.data, t.data + got);
    }

    // Lays out 16 registers per row, taking the index in regs as the register number, so regs must
    // start at register 0.
    std::string dumpTable(const std::vector<uint8_t> &regs)
    {
        std::ostringstream out;
        out << "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n";
        for (size_t row = 0; row < regs.size(); row += 16) {
            out << hexByte(static_cast<unsigned>(row)) << ":";
            std::string ascii;
            for (size_t i = row; i < row + 16 && i < regs.size(); ++i) {
                const uint8_t b = regs[i];
                out << " " << hexByte(b);
                // 0x00 and 0xff show as a dot, other bytes outside printable ASCII as a question
                // mark. The bytes 41 00 0a ff read "A.?.".
                ascii += (b == 0x00 || b == 0xff) ? '.' : (b < 32 || b >= 127) ? '?' : static_cast<char>(b);
            }
            out << "    " << ascii << "\n";
        }
        return out.str();
    }

    // i2cdetect's grid: every row of the bus, blanks outside the range, "--" where nothing answered.
    std::string detectGrid(const I2cRange &range, const std::vector<unsigned> &found)
    {
        std::string out = "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n";
        for (unsigned row = 0; row < 0x80; row += 16) {
            out += hexByte(row) + ": ";
            for (unsigned a = row; a < row + 16; ++a) {
                // All three branches add three characters, which keeps the columns under the
                // heading. With the range 0x03 to 0x77, the first row begins with three blank
                // cells and the last ends with eight.
                if (a < range.first || a > range.last)
                    out += "   ";
                else if (std::find(found.begin(), found.end(), a) != found.end())
                    out += hexByte(a) + " ";
                else
                    out += "-- ";
            }
            out += "\n";
        }
        return out;
    }

    // The grid and the JSON are emitted after the whole scan, so a scan that is broken off prints
    // no partial result.
    void i2cDetect(const Context &ctx, const std::string &rangeText)
    {
        const I2cRange range = rangeText.empty() ? I2cRange {} : parseI2cRange(rangeText);
        Device dev(ctx.address);
        std::vector<unsigned> found;
        for (unsigned a = range.first; a <= range.last; ++a) {
            // A one-byte read of register 0: a chip that is not there fails, anything else is the link's.
            I2CTransfer t = transferOf(a, 0, 1, true);
            // The status is examined here rather than passed to dev.check, because a failed read
            // is a normal outcome of a probe. Only ZOQ_ERR_FAILED counts as an empty address; any
            // other error ends the scan, since carrying on would report chips as absent when the
            // link is at fault.
            const int rc = ZOQ_HOX_I2C_GetValue(dev.handle(), &t);
            if (rc == ZOQ_OK)
                found.push_back(a);
            else if (rc != ZOQ_ERR_FAILED)
                throw statusFailure(registerText("probing", a, 0), rc);
        }
        emit(ctx, { { "first", range.first }, { "last", range.last }, { "found", found } }, detectGrid(range, found));
    }

} // namespace

void addI2cCommand(CLI::App &app, Context &ctx)
{
    auto *cmd = app.add_subcommand("i2c",
        "The I2C bus, with i2c-tools conventions: CHIP (0x00 to 0x7f), REG and bytes in hexadecimal, with or "
        "without 0x");
    cmd->require_subcommand(1);
    // One flag serves both get and dump. They cannot disturb each other, as require_subcommand(1)
    // admits a single subcommand per run.
    auto noStop = std::make_shared<bool>(false);

    auto *get = cmd->add_subcommand("get", "Read COUNT bytes (default 1, at most 128) from REG of CHIP");
    auto chip = std::make_shared<std::string>();
    auto reg = std::make_shared<std::string>();
    // Holds the default as text, so an omitted COUNT takes the same path through parseCount as a
    // typed one.
    auto count = std::make_shared<std::string>("1");
    get->add_option("CHIP", *chip, "Chip address, 0x00 to 0x7f")->required();
    get->add_option("REG", *reg, "Register, 0x00 to 0xff")->required();
    get->add_option("COUNT", *count, "Bytes to read, 1 to 128");
    get->add_flag("--no-stop", *noStop, "Read without a stop condition between addressing and reading");
    get->callback([&ctx, chip, reg, count, noStop] {
        const I2cTarget t = parseTarget(*chip, *reg);
        const unsigned n = parseCount(*count, 1, ZOQ_I2C_MAX_DATA, "byte count");
        Device dev(ctx.address);
        // The option is negative and the parameter positive, hence the inversion: without
        // --no-stop, withStop is 1.
        const std::vector<uint8_t> bytes = i2cRead(dev, t.chip, t.reg, n, !*noStop);
        std::string text;
        for (uint8_t b : bytes)
            text += (text.empty() ? "0x" : " 0x") + hexByte(b);
        emit(ctx, { { "chip", t.chip }, { "register", t.reg }, { "bytes", bytes } }, text);
    });

    auto *set = cmd->add_subcommand("set", "Write the bytes (at most 128) from REG of CHIP on");
    auto setChip = std::make_shared<std::string>();
    auto setReg = std::make_shared<std::string>();
    auto bytes = std::make_shared<std::vector<std::string>>();
    set->add_option("CHIP", *setChip, "Chip address, 0x00 to 0x7f")->required();
    set->add_option("REG", *setReg, "Register, 0x00 to 0xff")->required();
    set->add_option("BYTE", *bytes, "Bytes, 0x00 to 0xff each")->required();
    set->callback([&ctx, setChip, setReg, bytes] {
        const I2cTarget t = parseTarget(*setChip, *setReg);
        // Must come before transferOf and the loop: it keeps the count within its 8-bit field and
        // the index within the data the transfer can carry.
        if (bytes->size() > ZOQ_I2C_MAX_DATA)
            throw UsageError("at most " + std::to_string(ZOQ_I2C_MAX_DATA) + " bytes fit one write");
        I2CTransfer tr = transferOf(t.chip, t.reg, static_cast<unsigned>(bytes->size()), true);
        // Every byte is parsed before the device is opened, so a bad one means nothing is written.
        // "set 50 10 de ad" gives address 0x50, subAddress 0x10, count 2 and data de ad.
        for (size_t i = 0; i < bytes->size(); ++i)
            tr.data[i] = static_cast<uint8_t>(parseHex((*bytes)[i], 0xff, "byte"));
        Device dev(ctx.address);
        dev.check(ZOQ_HOX_I2C_SetValue(dev.handle(), &tr), registerText("writing", t.chip, t.reg));
        emit(ctx, { { "chip", t.chip }, { "register", t.reg }, { "written", bytes->size() } }, "");
    });

    auto *dump = cmd->add_subcommand("dump", "Print the 256 registers of CHIP as an i2cdump table");
    auto dumpChip = std::make_shared<std::string>();
    dump->add_option("CHIP", *dumpChip, "Chip address, 0x00 to 0x7f")->required();
    dump->add_flag("--no-stop", *noStop, "Read without a stop condition between addressing and reading");
    dump->callback([&ctx, dumpChip, noStop] {
        const unsigned c = parseHex(*dumpChip, 0x7f, "chip address");
        Device dev(ctx.address);
        // One transfer carries at most 128 bytes, so the 256 registers take two reads, from 0x00
        // and from 0x80.
        std::vector<uint8_t> regs = i2cRead(dev, c, 0x00, 128, !*noStop);
        const std::vector<uint8_t> upper = i2cRead(dev, c, 0x80, 128, !*noStop);
        regs.insert(regs.end(), upper.begin(), upper.end());
        // A short first half would move the upper registers to wrong places in the table: with 100
        // bytes below, register 0x80 would show up as 0x64. The total can be 256 only if both
        // halves are complete.
        if (regs.size() != 256)
            throw Failure("chip answered " + std::to_string(regs.size()) + " of 256 registers");
        emit(ctx, { { "chip", c }, { "registers", regs } }, dumpTable(regs));
    });

    auto *detect = cmd->add_subcommand("detect",
        "Scan the bus as i2cdetect does: a grid of the addresses that answer a one-byte read of register 0x00");
    auto range = std::make_shared<std::string>();
    detect->add_option("--range", *range, "The addresses to probe, FIRST-LAST in hexadecimal (default 0x03-0x77)");
    // An omitted --range leaves the string empty, which i2cDetect takes as the default I2cRange.
    detect->callback([&ctx, range] { i2cDetect(ctx, *range); });
}

} // namespace ctl
