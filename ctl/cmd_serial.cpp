// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// serial: send, listen, get and set; the terminal is in serial_term.cpp.
#include "args.h"
#include "commands.h"
#include "device.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace ctl {

namespace {

    // The loop variable is unsigned so that bytes from 0x80 up do not turn negative. Bytes are
    // parted by one space, with none at either end; empty input gives empty text.
    std::string chunkHex(const std::string &bytes)
    {
        std::string t;
        for (unsigned char c : bytes)
            t += (t.empty() ? "" : " ") + hexByte(c);
        return t;
    }

    // Prints what the UART receives until the time is up or Ctrl-C; returns the byte count.
    size_t listen(const Context &ctx, Device &dev, double seconds, bool hex)
    {
        size_t total = 0;
        const auto start = std::chrono::steady_clock::now();
        while (!stopRequested && withinSeconds(start, seconds)) {
            // The short poll hands control back even when nothing arrives, so the loop can look at
            // the stop flag and the time limit again.
            if (dev.pollOnce(100) != POLL_SERIAL_DATA)
                continue;
            const std::string chunk = dev.takeSerial();
            // An empty chunk would otherwise print an empty line or an event with no bytes.
            if (chunk.empty())
                continue;
            total += chunk.size();
            // JSON comes first and carries both forms, so hex makes no difference there. Plain
            // output is written by length, so zero bytes pass through, and flushed at once, so a
            // prompt without a line feed still shows.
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

    // Used by get, and by set after its changes, so both print what the module reports.
    SerialParamInfo readSerial(const Device &dev)
    {
        SerialParamInfo p {};
        dev.check(ZOQ_HOX_Serial_GetParam(dev.handle(), &p), "reading the serial settings");
        return p;
    }

    void emitSerial(const Context &ctx, const SerialParamInfo &p)
    {
        json j = { { "speed", p.speed }, { "data_bits", p.dataBits }, { "stop_bits", p.stopBits },
            { "parity", parityName(p.parity) } };
        emit(ctx, j,
            std::to_string(p.speed) + " baud, " + std::to_string(p.dataBits) + " data bits, "
                + std::to_string(p.stopBits) + " stop bits, parity " + parityName(p.parity));
    }

    // For help texts: 5, 6, 7 gives "5, 6 or 7", and 1, 2 gives "1 or 2". A single value stands
    // alone and an empty list gives empty text.
    std::string listText(const std::vector<int> &values)
    {
        std::string t;
        for (size_t i = 0; i < values.size(); ++i)
            t += (i == 0 ? "" : i + 1 == values.size() ? " or " : ", ") + std::to_string(values[i]);
        return t;
    }

    // The defaults mean "not given": 0 for the numbers, empty for the parity. The time-out uses
    // -1, because 0 is a value the user may ask for.
    struct SerialChange {
        int speed = 0;
        int dataBits = 0;
        int stopBits = 0;
        std::string parity;
        int timeoutMs = -1;

        // Everything is checked here, before the first setting is sent.
        int parityCode() const
        {
            // The library call takes the time-out in units of 100 ms, so 250 is refused here and
            // not rounded; 300 passes.
            if (timeoutMs >= 0 && timeoutMs % 100 != 0)
                throw UsageError("--timeout-ms " + std::to_string(timeoutMs) + " is not a multiple of 100");
            if (!speed && !dataBits && !stopBits && parity.empty() && timeoutMs < 0)
                throw UsageError("serial set: give at least one of --speed, --data-bits, --stop-bits, --parity, "
                                 "--timeout-ms");
            // The result 0 stands for "no parity given", and apply() sends no parity for it.
            return parity.empty() ? 0 : parseParity(parity);
        }

        // Each setting is a call of its own and there is no way back: when a later one fails, the
        // earlier ones have already been sent.
        void apply(const Device &dev) const
        {
            const int parityValue = parityCode();
            const DeviceHandle h = dev.handle();
            if (speed)
                dev.check(ZOQ_HOX_Serial_SetSpeed(h, speed), "setting the speed");
            if (dataBits)
                dev.check(ZOQ_HOX_Serial_SetDataBit(h, dataBits), "setting the data bits");
            if (stopBits)
                dev.check(ZOQ_HOX_Serial_SetStopBit(h, stopBits), "setting the stop bits");
            if (parityValue)
                dev.check(ZOQ_HOX_Serial_SetParity(h, parityValue), "setting the parity");
            // Turns milliseconds into units: 300 becomes 3, and the largest accepted value, 25500,
            // becomes 255.
            if (timeoutMs >= 0)
                dev.check(ZOQ_HOX_Serial_SetTimeout(h, timeoutMs / 100), "setting the time-out");
        }
    };

    // DATA is turned into bytes and checked in full before the Device is made, so a mistyped
    // argument does not touch the module.
    void addSend(CLI::App *cmd, Context &ctx)
    {
        auto *send = cmd->add_subcommand("send", "Send DATA: text as given, or hexadecimal bytes with --hex");
        auto hex = std::make_shared<bool>(false);
        auto newline = std::make_shared<bool>(false);
        auto wait = std::make_shared<double>(0);
        auto data = std::make_shared<std::vector<std::string>>();
        send->add_flag("--hex", *hex, "DATA is hexadecimal bytes separated by spaces or commas (12 34 0a)");
        send->add_flag("-n,--newline", *newline, "Append a line feed to text DATA");
        send->add_option("--wait", *wait, "Then print what the UART receives for this many seconds");
        send->add_option("DATA", *data, "Text, or bytes with --hex")->required();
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
                // The shell has split the text into words; they are joined again with one space
                // each. "hello" and "world" with -n make 12 bytes: 11 of text and the line feed.
                for (const std::string &d : *data)
                    bytes += (bytes.empty() ? "" : " ") + d;
                if (*newline)
                    bytes += '\n';
            }
            Device dev(ctx.address);
            // Stays in place until the callback ends, so it also covers the listening below.
            // Declared after dev, it is destroyed before it.
            SerialPassthrough passthrough(dev);
            dev.check(ZOQ_HOX_Serial_SendData(dev.handle(), reinterpret_cast<const unsigned char *>(bytes.data()),
                          static_cast<int>(bytes.size())),
                "sending to the UART");
            if (ctx.json)
                emitLine(jsonLine({ { "sent", bytes.size() } }));
            // The default of 0 means no listening. In JSON mode the output is then one line for
            // the bytes sent, one for each chunk and one for the total received.
            if (*wait > 0) {
                const size_t got = listen(ctx, dev, *wait, *hex);
                if (ctx.json)
                    emitLine(jsonLine({ { "received", got } }));
            }
        });
    }

    void addSet(CLI::App *cmd, Context &ctx)
    {
        auto *set = cmd->add_subcommand("set", "Change the UART settings, then print them");
        auto change = std::make_shared<SerialChange>();
        // The help text and the check take their values from the same function, so they cannot
        // drift apart.
        set->add_option("--speed", change->speed, "Baud rate: " + listText(serialSpeeds()))
            ->check(CLI::IsMember(serialSpeeds()));
        set->add_option("--data-bits", change->dataBits, "Data bits: " + listText(serialDataBits()))
            ->check(CLI::IsMember(serialDataBits()));
        set->add_option("--stop-bits", change->stopBits, "Stop bits: " + listText(serialStopBits()))
            ->check(CLI::IsMember(serialStopBits()));
        set->add_option("--parity", change->parity, "none, odd, even, space or mark");
        set->add_option("--timeout-ms", change->timeoutMs, "Receive time-out, 0 to 25500 ms in steps of 100")
            ->check(CLI::Range(0, 25500));
        set->callback([&ctx, change] {
            // Called for its checks alone, so that bad arguments fail before the Device is made.
            // apply() calls it again for the value.
            change->parityCode();
            Device dev(ctx.address);
            change->apply(dev);
            // Read back from the module, not repeated from the arguments, so settings that were
            // not asked for are shown too.
            emitSerial(ctx, readSerial(dev));
        });
    }

} // namespace

void addSerialCommand(CLI::App &app, Context &ctx)
{
    auto *cmd = app.add_subcommand("serial", "The module's UART: send, listen, get, set, term");
    // Unlike clock, this command has no default action, so a bare "serial" is an error.
    cmd->require_subcommand(1);
    addSend(cmd, ctx);

    auto *listenCmd = cmd->add_subcommand("listen", "Print what the UART receives, until Ctrl-C");
    auto seconds = std::make_shared<double>(0);
    auto listenHex = std::make_shared<bool>(false);
    listenCmd->add_option("--seconds", *seconds, "Stop after this many seconds");
    listenCmd->add_flag("--hex", *listenHex, "Print each chunk as hexadecimal bytes on a line");
    listenCmd->callback([&ctx, seconds, listenHex] {
        // Same order as in send: the passthrough needs the Device and must be gone before it. A
        // limit of 0 seconds is the default and goes to listen() unchanged.
        Device dev(ctx.address);
        SerialPassthrough passthrough(dev);
        const size_t got = listen(ctx, dev, *seconds, *listenHex);
        if (ctx.json)
            emitLine(jsonLine({ { "received", got } }));
    });

    auto *get = cmd->add_subcommand("get", "Print the UART settings");
    get->callback([&ctx] {
        Device dev(ctx.address);
        emitSerial(ctx, readSerial(dev));
    });

    addSet(cmd, ctx);
    addSerialTermCommand(*cmd, ctx);
}

} // namespace ctl
