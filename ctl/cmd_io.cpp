// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// gpio, i2c and serial.
#include "args.h"
#include "commands.h"
#include "device.h"

#include <CLI/CLI.hpp>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

namespace ctl {

namespace {

    using Clock = std::chrono::steady_clock;

    // Zero or a negative number means no time limit, which is how an omitted --seconds runs until
    // stopped. The clock is steady, so setting the system time neither shortens nor extends a run.
    // With 1.5 seconds, an elapsed 1.4 s still passes and 1.6 s does not.
    bool withinSeconds(Clock::time_point start, double seconds)
    {
        return seconds <= 0 || Clock::now() - start < std::chrono::duration<double>(seconds);
    }

    // The mask keeps the result at two digits whatever is passed: 5 gives "05" and 0x1a3 gives
    // "a3".
    std::string hex2(unsigned v)
    {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02x", v & 0xffu);
        return buf;
    }

    // ---- GPIO ----

    int readLine(const Device &dev, int line)
    {
        // Starts at 0 and is filled in through the pointer. The return below reduces it to 0 or 1,
        // so readings can be compared directly.
        int level = 0;
        dev.check(ZOQ_HOX_Gpio_GetStatus(dev.handle(), line, &level), "reading GPIO line " + std::to_string(line));
        return level != 0 ? 1 : 0;
    }

    // One call per line, in ascending order; levels[i] belongs to line i, which gpioWatch uses
    // when it names the line that changed.
    std::array<int, ZOQ_GPIO_LINES> readLines(const Device &dev)
    {
        std::array<int, ZOQ_GPIO_LINES> levels {};
        for (int i = 0; i < ZOQ_GPIO_LINES; ++i)
            levels[static_cast<size_t>(i)] = readLine(dev, i);
        return levels;
    }

    // The separator is added once the text has content, so there is none at either end: "0 1 0 0
    // 1".
    std::string levelsText(const std::array<int, ZOQ_GPIO_LINES> &levels)
    {
        std::string t;
        for (int v : levels)
            t += (t.empty() ? "" : " ") + std::to_string(v);
        return t;
    }

    // Keeps the last known levels and reports differences against them. The stop flag and the time
    // limit are looked at between polls, so the watch ends when the current pollOnce returns, not
    // in the middle of it.
    void gpioWatch(const Context &ctx, double seconds)
    {
        Device dev(ctx.address);
        // This reading is both the first output and the baseline for the first comparison, so a
        // change is always reported relative to something already printed.
        auto levels = readLines(dev);
        emit(ctx, { { "time", localTimeText() }, { "lines", levels } }, "lines " + levelsText(levels));
        const auto start = Clock::now();
        while (!stopRequested && withinSeconds(start, seconds)) {
            if (dev.pollOnce(250) != POLL_GPIO_CHANGED)
                continue;
            // Several lines may differ after a single event, so the loop goes through them all and
            // emits an entry for each. Each entry takes its own time, so two entries from one
            // event may carry different times.
            const auto next = readLines(dev);
            for (size_t i = 0; i < next.size(); ++i) {
                if (next[i] == levels[i])
                    continue;
                const std::string now = localTimeText();
                if (ctx.json)
                    emitLine(jsonLine({ { "time", now }, { "line", i }, { "level", next[i] } }));
                else
                    emitLine(now + " line " + std::to_string(i) + " " + std::to_string(levels[i]) + " -> "
                        + std::to_string(next[i]));
            }
            levels = next;
        }
    }

    // ---- I2C ----

    struct I2cTarget {
        unsigned chip = 0;
        unsigned reg = 0;
    };

    // Chip addresses stop at 0x7f because I2C addresses here have 7 bits; registers use the full
    // byte. Both then fit the uint8_t fields of I2CTransfer.
    I2cTarget parseTarget(const std::string &chip, const std::string &reg)
    {
        return { parseHex(chip, 0x7f, "chip address"), parseHex(reg, 0xff, "register") };
    }

    // Reads up to count bytes starting at reg. count must be limited by the caller, since it is
    // narrowed to 8 bits; get uses parseCount for this and dump passes 128.
    std::vector<uint8_t> i2cRead(const Device &dev, unsigned chip, unsigned reg, unsigned count, bool stop)
    {
        I2CTransfer t;
        // Clears the whole struct, data included, so the call never sees leftover stack contents
        // in what is not assigned below.
        std::memset(&t, 0, sizeof t);
        t.address = static_cast<uint8_t>(chip);
        t.subAddress = static_cast<uint8_t>(reg);
        t.withStop = stop ? 1 : 0;
        t.count = static_cast<uint8_t>(count);
        char what[64];
        std::snprintf(what, sizeof what, "reading chip 0x%02x register 0x%02x", chip, reg);
        dev.check(ZOQ_HOX_I2C_GetValue(dev.handle(), &t), what);
        // The call receives the struct by pointer and its count is read again afterwards, so a
        // short answer yields a short vector. The minimum guards the copy against a count beyond
        // the data limit.
        const unsigned got = std::min<unsigned>(t.count, ZOQ_I2C_MAX_DATA);
        return std::vector<uint8_t>(t.data, t.data + got);
    }

    // The row label is the index in regs, so the caller must pass the registers from 0 upwards.
    // 256 bytes make 16 full rows; a partial last row would pull its text column to the left.
    std::string dumpTable(const std::vector<uint8_t> &regs)
    {
        std::ostringstream out;
        out << "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef\n";
        for (size_t row = 0; row < regs.size(); row += 16) {
            out << hex2(static_cast<unsigned>(row)) << ":";
            std::string ascii;
            for (size_t i = row; i < row + 16 && i < regs.size(); ++i) {
                const uint8_t b = regs[i];
                out << " " << hex2(b);
                // Zero and 0xff, the usual values of blank registers, get a dot so that they stand
                // apart from other unprintable bytes, which get a question mark. 48 69 00 07
                // becomes "Hi.?".
                ascii += (b == 0x00 || b == 0xff) ? '.' : (b < 32 || b >= 127) ? '?' : static_cast<char>(b);
            }
            out << "    " << ascii << "\n";
        }
        return out.str();
    }

    // ---- serial ----

    std::string chunkHex(const std::string &bytes)
    {
        std::string t;
        for (unsigned char c : bytes)
            t += (t.empty() ? "" : " ") + hex2(c);
        return t;
    }

    // Prints what the UART receives until the time is up or Ctrl-C; returns the byte count.
    size_t listen(const Context &ctx, Device &dev, double seconds, bool hex)
    {
        size_t total = 0;
        const auto start = Clock::now();
        while (!stopRequested && withinSeconds(start, seconds)) {
            // The short poll bounds how long a stop request or an expired time limit waits to be
            // noticed.
            if (dev.pollOnce(100) != POLL_SERIAL_DATA)
                continue;
            const std::string chunk = dev.takeSerial();
            // An empty chunk is skipped, or it would print an empty line or a JSON entry with
            // count 0.
            if (chunk.empty())
                continue;
            total += chunk.size();
            if (ctx.json)
                emitLine(jsonLine({ { "time", localTimeText() }, { "count", chunk.size() }, { "hex", chunkHex(chunk) },
                    { "text", chunk } }));
            else if (hex)
                emitLine(chunkHex(chunk));
            else
                std::cout.write(chunk.data(), static_cast<std::streamsize>(chunk.size())).flush();
        }
        return total;
    }

    // Used by get, and by set after its changes, so both report what the device returns.
    SerialParamInfo readSerial(const Device &dev)
    {
        SerialParamInfo p {};
        dev.check(ZOQ_HOX_Serial_GetParam(dev.handle(), &p), "reading the serial settings");
        return p;
    }

    // Both forms come from the same struct, so the JSON and the text cannot disagree. The receive
    // time-out is not among the values printed.
    void emitSerial(const Context &ctx, const SerialParamInfo &p)
    {
        json j = { { "speed", p.speed }, { "data_bits", p.dataBits }, { "stop_bits", p.stopBits },
            { "parity", parityName(p.parity) } };
        emit(ctx, j,
            std::to_string(p.speed) + " baud, " + std::to_string(p.dataBits) + " data bits, "
                + std::to_string(p.stopBits) + " stop bits, parity " + parityName(p.parity));
    }

    // Serial passthrough for the life of one command.
    class SerialSession {
    public:
        explicit SerialSession(Device &dev)
            : dev_(dev)
        {
            // If this throws, the object was never fully constructed and the destructor does not
            // run, so End is not called for a Begin that failed.
            dev.check(ZOQ_HOX_Serial_Begin(dev.handle()), "starting the serial passthrough");
        }
        // The status is dropped: a destructor that threw during unwinding would terminate the
        // program.
        ~SerialSession() { ZOQ_HOX_Serial_End(dev_.handle()); }
        // A copy would call End a second time, and would do so while the first session was still
        // in use.
        SerialSession(const SerialSession &) = delete;
        SerialSession &operator=(const SerialSession &) = delete;

    private:
        Device &dev_;
    };

} // namespace

void addGpioCommand(CLI::App &app, Context &ctx)
{
    auto *cmd = app.add_subcommand("gpio", "The five GPIO lines, 0 to 4: get, set, watch");
    cmd->require_subcommand(1);

    auto *get = cmd->add_subcommand("get", "Print the level of LINE (0 or 1), or of all five lines");
    auto line = std::make_shared<std::string>();
    get->add_option("LINE", *line, "GPIO line, 0 to 4");
    get->callback([&ctx, line] {
        // The two forms differ in JSON: one line gives "line" and "level", all lines give a
        // "lines" array. The number is parsed before the device is opened.
        if (!line->empty()) {
            const int n = parseGpioLine(*line);
            Device dev(ctx.address);
            const int v = readLine(dev, n);
            emit(ctx, { { "line", n }, { "level", v } }, std::to_string(v));
            return;
        }
        Device dev(ctx.address);
        const auto levels = readLines(dev);
        emit(ctx, { { "lines", levels } }, levelsText(levels));
    });

    auto *set = cmd->add_subcommand("set", "Set LINE to LEVEL (0 or 1)");
    auto setLine = std::make_shared<std::string>();
    auto setLevel = std::make_shared<std::string>();
    set->add_option("LINE", *setLine, "GPIO line, 0 to 4")->required();
    set->add_option("LEVEL", *setLevel, "0 or 1")->required();
    set->callback([&ctx, setLine, setLevel] {
        // Both values are checked before the connection is made, so a wrong LEVEL cannot leave a
        // command half done.
        const int n = parseGpioLine(*setLine);
        const int v = parseLevel(*setLevel);
        Device dev(ctx.address);
        dev.check(ZOQ_HOX_Gpio_SetStatus(dev.handle(), n, v), "setting GPIO line " + std::to_string(n));
        emit(ctx, { { "line", n }, { "level", v } }, "");
    });

    auto *watch = cmd->add_subcommand("watch", "Print the five levels, then every change, until Ctrl-C");
    auto seconds = std::make_shared<double>(0);
    // The check applies to a value that is typed, not to the default, so 0 remains usable
    // internally as "no limit" while "--seconds 0" is refused.
    watch->add_option("--seconds", *seconds, "Stop after this many seconds")->check(CLI::PositiveNumber);
    watch->callback([&ctx, seconds] { gpioWatch(ctx, *seconds); });
}

void addI2cCommand(CLI::App &app, Context &ctx)
{
    auto *cmd = app.add_subcommand("i2c",
        "The I2C bus, with i2c-tools conventions: CHIP (0x00 to 0x7f), REG and bytes in hexadecimal, with or "
        "without 0x");
    cmd->require_subcommand(1);
    // Shared by get and dump, of which one at most runs. Like the other option storage, it is held
    // by shared_ptr because parsing writes to it after this function has returned.
    auto noStop = std::make_shared<bool>(false);

    auto *get = cmd->add_subcommand("get", "Read COUNT bytes (default 1, at most 128) from REG of CHIP");
    auto chip = std::make_shared<std::string>();
    auto reg = std::make_shared<std::string>();
    auto count = std::make_shared<std::string>("1");
    get->add_option("CHIP", *chip, "Chip address, 0x00 to 0x7f")->required();
    get->add_option("REG", *reg, "Register, 0x00 to 0xff")->required();
    get->add_option("COUNT", *count, "Bytes to read, 1 to 128");
    get->add_flag("--no-stop", *noStop, "Read without a stop condition between addressing and reading");
    get->callback([&ctx, chip, reg, count, noStop] {
        const I2cTarget t = parseTarget(*chip, *reg);
        // Bounding the count here is what makes the cast to uint8_t in i2cRead exact.
        const unsigned n = parseCount(*count, 1, ZOQ_I2C_MAX_DATA, "byte count");
        Device dev(ctx.address);
        const std::vector<uint8_t> bytes = i2cRead(dev, t.chip, t.reg, n, !*noStop);
        std::string text;
        for (uint8_t b : bytes)
            text += (text.empty() ? "0x" : " 0x") + hex2(b);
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
        // Guards the loop below, which writes to tr.data by index, and the narrowing of the count.
        // It has to stay ahead of both.
        if (bytes->size() > ZOQ_I2C_MAX_DATA)
            throw UsageError("at most " + std::to_string(ZOQ_I2C_MAX_DATA) + " bytes fit one write");
        I2CTransfer tr;
        std::memset(&tr, 0, sizeof tr);
        // Parsing finishes before the device is opened, so an invalid byte anywhere in the list
        // prevents the whole write instead of cutting it short.
        for (size_t i = 0; i < bytes->size(); ++i)
            tr.data[i] = static_cast<uint8_t>(parseHex((*bytes)[i], 0xff, "byte"));
        tr.address = static_cast<uint8_t>(t.chip);
        tr.subAddress = static_cast<uint8_t>(t.reg);
        tr.withStop = 1;
        tr.count = static_cast<uint8_t>(bytes->size());
        Device dev(ctx.address);
        char what[64];
        std::snprintf(what, sizeof what, "writing chip 0x%02x register 0x%02x", t.chip, t.reg);
        dev.check(ZOQ_HOX_I2C_SetValue(dev.handle(), &tr), what);
        emit(ctx, { { "chip", t.chip }, { "register", t.reg }, { "written", bytes->size() } }, "");
    });

    auto *dump = cmd->add_subcommand("dump", "Print the 256 registers of CHIP as an i2cdump table");
    auto dumpChip = std::make_shared<std::string>();
    dump->add_option("CHIP", *dumpChip, "Chip address, 0x00 to 0x7f")->required();
    dump->add_flag("--no-stop", *noStop, "Read without a stop condition between addressing and reading");
    dump->callback([&ctx, dumpChip, noStop] {
        const unsigned c = parseHex(*dumpChip, 0x7f, "chip address");
        Device dev(ctx.address);
        // The register space is read in two halves because a transfer is limited to 128 bytes.
        // Appending the upper half makes the vector index equal the register number, which
        // dumpTable requires.
        std::vector<uint8_t> regs = i2cRead(dev, c, 0x00, 128, !*noStop);
        const std::vector<uint8_t> upper = i2cRead(dev, c, 0x80, 128, !*noStop);
        regs.insert(regs.end(), upper.begin(), upper.end());
        // i2cRead may return less than asked. If the lower half came back with 120 bytes, the
        // total would be 248 and everything from 0x80 on would sit eight places too low, so an
        // incomplete dump is refused.
        if (regs.size() != 256)
            throw Failure("chip answered " + std::to_string(regs.size()) + " of 256 registers");
        emit(ctx, { { "chip", c }, { "registers", regs } }, dumpTable(regs));
    });
}

void addSerialCommand(CLI::App &app, Context &ctx)
{
    auto *cmd = app.add_subcommand("serial", "The module's UART: send, listen, get, set");
    cmd->require_subcommand(1);

    auto *send = cmd->add_subcommand("send", "Send DATA: text as given, or hexadecimal bytes with --hex");
    auto hex = std::make_shared<bool>(false);
    auto newline = std::make_shared<bool>(false);
    auto wait = std::make_shared<double>(0);
    auto data = std::make_shared<std::vector<std::string>>();
    send->add_flag("--hex", *hex, "DATA is hexadecimal bytes separated by spaces or commas (12 34 0a)");
    send->add_flag("-n,--newline", *newline, "Append a line feed to text DATA");
    send->add_option("--wait", *wait, "Then print what the UART receives for this many seconds")
        ->check(CLI::PositiveNumber);
    send->add_option("DATA", *data, "Text, or bytes with --hex")->required();
    // Builds the complete byte string first, then opens the device, so usage errors are raised
    // before anything is connected or sent.
    send->callback([&ctx, hex, newline, wait, data] {
        std::string bytes;
        if (*hex) {
            if (*newline)
                throw UsageError("--newline applies to text, not to --hex bytes");
            const std::vector<uint8_t> b = parseHexBytes(*data);
            if (b.empty())
                throw UsageError("no bytes to send");
            bytes.assign(b.begin(), b.end());
        } else {
            // The words are joined with single spaces, as the shell has already split them: "send
            // AT OK" sends the five bytes of "AT OK". Runs of spaces survive only if quoted. With
            // --newline, "hi" becomes 68 69 0a.
            for (const std::string &d : *data)
                bytes += (bytes.empty() ? "" : " ") + d;
            if (*newline)
                bytes += '\n';
        }
        Device dev(ctx.address);
        // Begins before the data is sent and lasts until the callback ends, so a reply is received
        // in the same session that sent the request.
        SerialSession session(dev);
        // The length is passed explicitly, so zero bytes given with --hex are sent like any
        // others.
        dev.check(ZOQ_HOX_Serial_SendData(dev.handle(), reinterpret_cast<const unsigned char *>(bytes.data()),
                      static_cast<int>(bytes.size())),
            "sending to the UART");
        if (ctx.json)
            emitLine(jsonLine({ { "sent", bytes.size() } }));
        // This test is needed because listen treats 0 as no time limit: without it, a plain send
        // would wait until Ctrl-C. The reply is shown in the same form as DATA, in hex if --hex
        // was given. JSON output is the sent count, the chunks, then the received count.
        if (*wait > 0) {
            const size_t got = listen(ctx, dev, *wait, *hex);
            if (ctx.json)
                emitLine(jsonLine({ { "received", got } }));
        }
    });

    auto *listenCmd = cmd->add_subcommand("listen", "Print what the UART receives, until Ctrl-C");
    auto seconds = std::make_shared<double>(0);
    auto listenHex = std::make_shared<bool>(false);
    listenCmd->add_option("--seconds", *seconds, "Stop after this many seconds")->check(CLI::PositiveNumber);
    listenCmd->add_flag("--hex", *listenHex, "Print each chunk as hexadecimal bytes on a line");
    listenCmd->callback([&ctx, seconds, listenHex] {
        Device dev(ctx.address);
        SerialSession session(dev);
        // Ctrl-C ends the loop through stopRequested rather than ending the program there, so the
        // total is still printed in JSON mode and the session is closed.
        const size_t got = listen(ctx, dev, *seconds, *listenHex);
        if (ctx.json)
            emitLine(jsonLine({ { "received", got } }));
    });

    auto *get = cmd->add_subcommand("get", "Print the UART settings");
    get->callback([&ctx] {
        Device dev(ctx.address);
        emitSerial(ctx, readSerial(dev));
    });

    auto *set = cmd->add_subcommand("set", "Change the UART settings, then print them");
    // These defaults mark options that were not given. 0 will do for speed and data bits, where it
    // is not a setting, but 0 is accepted for stop bits and the time-out, so those use -1.
    auto speed = std::make_shared<int>(0);
    auto dataBits = std::make_shared<int>(0);
    auto stopBits = std::make_shared<int>(-1);
    auto parity = std::make_shared<std::string>();
    auto timeoutMs = std::make_shared<int>(-1);
    set->add_option("--speed", *speed, "Baud rate")->check(CLI::IsMember(serialSpeeds()));
    set->add_option("--data-bits", *dataBits, "Data bits, 5 to 8")->check(CLI::Range(5, 8));
    set->add_option("--stop-bits", *stopBits, "Stop bits, 0 to 2")->check(CLI::Range(0, 2));
    set->add_option("--parity", *parity, "none, odd, even, space or mark");
    set->add_option("--timeout-ms", *timeoutMs, "Receive time-out, 0 to 25500 ms in steps of 100")
        ->check(CLI::Range(0, 25500));
    // All checks come before the device is opened, so a command with a faulty option changes no
    // setting.
    set->callback([&ctx, speed, dataBits, stopBits, parity, timeoutMs] {
        const int parityCode = parity->empty() ? 0 : parseParity(*parity);
        // The device call takes steps of 100 ms, so 1500 is sent as 15, while 1550 is refused
        // rather than rounded. The largest value, 25500, gives 255.
        if (*timeoutMs >= 0 && *timeoutMs % 100 != 0)
            throw UsageError("--timeout-ms " + std::to_string(*timeoutMs) + " is not a multiple of 100");
        // Uses the same markers as the calls below; an option added to this command must be added
        // to both places.
        if (*speed == 0 && *dataBits == 0 && *stopBits < 0 && parity->empty() && *timeoutMs < 0)
            throw UsageError("serial set: give at least one of --speed, --data-bits, --stop-bits, --parity, "
                             "--timeout-ms");
        Device dev(ctx.address);
        const DeviceHandle h = dev.handle();
        // Each given setting is its own call, in a fixed order regardless of the order typed.
        // There is no rollback, so settings made before a failing one stay in effect.
        if (*speed)
            dev.check(ZOQ_HOX_Serial_SetSpeed(h, *speed), "setting the speed");
        if (*dataBits)
            dev.check(ZOQ_HOX_Serial_SetDataBit(h, *dataBits), "setting the data bits");
        if (*stopBits >= 0)
            dev.check(ZOQ_HOX_Serial_SetStopBit(h, *stopBits), "setting the stop bits");
        if (parityCode)
            dev.check(ZOQ_HOX_Serial_SetParity(h, parityCode), "setting the parity");
        if (*timeoutMs >= 0)
            dev.check(ZOQ_HOX_Serial_SetTimeout(h, *timeoutMs / 100), "setting the time-out");
        // Reads the settings back instead of echoing the options, so values left alone are shown
        // too.
        emitSerial(ctx, readSerial(dev));
    });
}

} // namespace ctl
