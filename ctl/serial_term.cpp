// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// serial term: the module's UART as an interactive terminal, in the manner of tio.
#include "args.h"
#include "commands.h"
#include "device.h"
#include "term_text.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ctl {

namespace {

    using SystemClock = std::chrono::system_clock;
    using Steady = std::chrono::steady_clock;

    // After piped input ends: what still arrives is shown until this much quiet, or at most the
    // second figure, so that an answer under way is not cut off.
    constexpr auto quietAfterInput = std::chrono::milliseconds(500);
    // Counted from the end of input, not from the last byte. If input ends at 0 s and the last
    // answer comes at 0.3 s, the session ends at about 0.8 s; a module that never stops talking is
    // cut off at about 5 s.
    constexpr auto longestAfterInput = std::chrono::seconds(5);

    // Filled by the option parser and read when the command runs.
    struct TermOptions {
        bool timestamps = false;
        bool hex = false;
        bool localEcho = false;
        std::string map;
        std::string logPath;
    };

    // The local terminal without line editing, echo or signal keys, for the life of a session;
    // output still turns a line feed into a new line.
    class RawTerminal {
    public:
        // The descriptor must be a terminal, otherwise the settings cannot be read and this
        // throws. Nothing has been changed at that point, so nothing needs restoring.
        explicit RawTerminal(int fd)
            : fd_(fd)
        {
            if (::tcgetattr(fd, &saved_) != 0)
                throw Failure(std::string("cannot read the terminal's settings: ") + std::strerror(errno));
            termios raw = saved_;
            ::cfmakeraw(&raw);
            // cfmakeraw() turns output processing off. Without these flags each new line would
            // start below the end of the previous one instead of at the left edge. Signal keys
            // stay off, so Ctrl-C is read as a byte and sent to the module.
            raw.c_oflag |= OPOST | ONLCR;
            if (::tcsetattr(fd, TCSANOW, &raw) != 0)
                throw Failure(std::string("cannot set the terminal raw: ") + std::strerror(errno));
        }
        // Also runs when an exception unwinds the session, so the shell gets its settings back
        // before main() prints the error.
        ~RawTerminal() { ::tcsetattr(fd_, TCSANOW, &saved_); }
        RawTerminal(const RawTerminal &) = delete;
        RawTerminal &operator=(const RawTerminal &) = delete;

    private:
        int fd_;
        termios saved_ {};
    };

    // Appends to a log that is never truncated: an earlier session's log stays.
    class LogFile {
    public:
        // An empty path means no log: fd_ stays -1 and write() does nothing.
        explicit LogFile(const std::string &path)
        {
            if (path.empty())
                return;
            fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
            if (fd_ < 0)
                throw Failure("cannot open the log " + path + ": " + std::strerror(errno));
            path_ = path;
        }
        ~LogFile()
        {
            if (fd_ >= 0)
                ::close(fd_);
        }
        LogFile(const LogFile &) = delete;
        LogFile &operator=(const LogFile &) = delete;
        void write(const std::string &text) const
        {
            if (fd_ >= 0 && !writeAll(fd_, text))
                throw Failure("cannot write the log " + path_ + ": " + std::strerror(errno));
        }
        // Repeats until everything is out, since write() may accept only a part: if 4 of 10 bytes
        // are taken, the next call starts at offset 4 with 6 left.
        static bool writeAll(int fd, const std::string &text)
        {
            size_t done = 0;
            while (done < text.size()) {
                const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
                // A signal during the write is no failure; the same bytes are tried again.
                if (n < 0 && errno == EINTR)
                    continue;
                // A result of 0 also counts as failure, otherwise the loop might never end.
                if (n <= 0)
                    return false;
                done += static_cast<size_t>(n);
            }
            return true;
        }

    private:
        int fd_ = -1;
        std::string path_;
    };

    // Output that cannot be written ends the session through Failure, whereas terminalNote()
    // ignores a failed write.
    void show(const std::string &text)
    {
        if (!LogFile::writeAll(STDOUT_FILENO, text))
            throw Failure(std::string("cannot write to standard output: ") + std::strerror(errno));
    }

    // The session's own lines go to standard error, so that standard output holds only what arrived.
    void terminalNote(const std::string &text)
    {
        if (!quiet())
            LogFile::writeAll(STDERR_FILENO, text);
    }

    std::string framingText(const SerialParamInfo &p)
    {
        // The parity field holds a character code: speed 115200, 8 data bits, parity 78 ('N') and
        // 1 stop bit give "115200 8N1". Values outside 1 to 127 are shown as '?'.
        const char parity = p.parity > 0 && p.parity < 128 ? static_cast<char>(p.parity) : '?';
        return std::to_string(p.speed) + " " + std::to_string(p.dataBits) + parity + std::to_string(p.stopBits);
    }

    class TermSession {
    public:
        // Keeps references to the device, map and log, so the caller must keep all three alive
        // longer than the session. Whether standard input is a terminal is decided once, here.
        TermSession(Device &dev, const TermOptions &o, const LineMap &map, const LogFile &log)
            : dev_(dev)
            , map_(map)
            , log_(log)
            , view_(o.hex, o.timestamps)
            , echo_(o.localEcho)
            , keys_(::isatty(STDIN_FILENO) == 1)
        {
        }

        // One thread serves both directions in turn: a look at the input that does not wait, then
        // up to 20 ms for an event from the module. That wait also paces the loop and limits how
        // long a key press or a stop request goes unnoticed.
        void run()
        {
            bool inputOpen = true;
            Steady::time_point inputEnd {}, lastReceived {};
            while (!stopRequested && !quit_) {
                if (inputOpen && !readInput()) {
                    // Input is not read again after its end; from here the loop only waits for the
                    // rest of the answer.
                    inputOpen = false;
                    inputEnd = Steady::now();
                }
                if (dev_.pollOnce(20) == POLL_SERIAL_DATA && receive())
                    lastReceived = Steady::now();
                if (!inputOpen) {
                    const auto now = Steady::now();
                    // The later of the two times counts, so data received before the input ended
                    // does not shorten the quiet period. With nothing received, lastReceived is
                    // the clock's zero and inputEnd decides.
                    if (now - std::max(inputEnd, lastReceived) >= quietAfterInput
                        || now - inputEnd >= longestAfterInput)
                        break;
                }
            }
        }

    private:
        // Reads what is waiting on standard input; false at its end.
        bool readInput()
        {
            pollfd p { STDIN_FILENO, POLLIN, 0 };
            // A timeout of 0 returns at once. No input, or an interrupted call, means the input is
            // still open.
            if (::poll(&p, 1, 0) <= 0)
                return true;
            char buf[4096];
            const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            // An interrupted or not yet ready read is tried again on the next pass; other errors
            // are treated as the end of input.
            if (n < 0)
                return errno == EINTR || errno == EAGAIN;
            if (n == 0)
                return false;
            std::string out;
            for (ssize_t i = 0; i < n; ++i) {
                const auto c = static_cast<unsigned char>(buf[i]);
                // Piped data passes unchanged, so a Ctrl-T byte in a file is sent and not taken as
                // a command.
                if (!keys_) {
                    out += static_cast<char>(c);
                    continue;
                }
                unsigned char byte = c;
                const KeyCommands::Action a = commands_.feed(c, byte);
                command(a, out, byte);
                // Keys typed before the quit command are still sent below; those read after it are
                // dropped.
                if (quit_)
                    break;
            }
            send(out);
            return true;
        }

        // Only Send uses `byte`; the other actions change the session or print and add nothing to
        // `out`.
        void command(KeyCommands::Action a, std::string &out, unsigned char byte)
        {
            using A = KeyCommands::Action;
            switch (a) {
            case A::Send:
                out += static_cast<char>(byte);
                return;
            case A::Quit:
                quit_ = true;
                return;
            case A::ToggleEcho:
                echo_ = !echo_;
                status(std::string("local echo ") + (echo_ ? "on" : "off"));
                return;
            case A::ToggleTimestamps:
                view_.setTimestamps(!view_.timestamps());
                status(std::string("time stamps ") + (view_.timestamps() ? "on" : "off"));
                return;
            case A::ToggleHex:
                // setHex() returns a line feed when the change falls in the middle of a line, so
                // the two formats never share one.
                show(view_.setHex(!view_.hex()));
                status(std::string("hex ") + (view_.hex() ? "on" : "off"));
                return;
            case A::Help:
                status(KeyCommands::help());
                return;
            case A::None:
                return;
            }
        }

        // Starts with a line feed because the cursor may stand in the middle of received text.
        static void status(const std::string &line) { terminalNote("\n[zoqhox-ctl] " + line + "\n"); }

        void send(const std::string &typed)
        {
            // A read that held nothing but command keys leaves nothing to send, and the library is
            // not called.
            if (typed.empty())
                return;
            const std::string bytes = map_.sent(typed);
            dev_.check(ZOQ_HOX_Serial_SendData(dev_.handle(), reinterpret_cast<const unsigned char *>(bytes.data()),
                           static_cast<int>(bytes.size())),
                "sending to the UART");
            // Echoes the bytes after mapping, so the user sees what went out. The echo is not
            // written to the log.
            if (echo_)
                show(localEchoText(bytes));
        }

        bool receive()
        {
            const std::string chunk = dev_.takeSerial();
            // False for an empty chunk, so that it does not prolong the quiet period in run().
            if (chunk.empty())
                return false;
            // Line endings are mapped first, because the view finds the start of a line by its
            // line feeds. The whole chunk shares one time.
            const std::string text = view_.show(map_.received(chunk), SystemClock::now());
            show(text);
            log_.write(text);
            return true;
        }

        Device &dev_;
        const LineMap &map_;
        const LogFile &log_;
        ReceiveView view_;
        bool echo_;
        bool keys_;
        KeyCommands commands_;
        bool quit_ = false;
    };

    void runTerm(const Context &ctx, const TermOptions &o)
    {
        // Parsed before the log is opened or a connection made, so a bad --map has no side
        // effects. parse() rejects an empty name, hence the separate case for no option.
        const LineMap map = o.map.empty() ? LineMap {} : LineMap::parse(o.map);
        const LogFile log(o.logPath);
        Device dev(ctx.address);
        SerialParamInfo p {};
        dev.check(ZOQ_HOX_Serial_GetParam(dev.handle(), &p), "reading the serial settings");
        // Declared after the device and so destroyed before it: the passthrough ends while the
        // connection is still open.
        SerialPassthrough passthrough(dev);
        TermSession session(dev, o, map, log);
        if (::isatty(STDIN_FILENO) != 1) {
            session.run();
            return;
        }
        // Set only now, so errors from connecting appear on a normal terminal.
        RawTerminal raw(STDIN_FILENO);
        terminalNote("[zoqhox-ctl] " + dev.address() + " UART " + framingText(p)
            + ", Ctrl-T q quits, Ctrl-T ? lists the keys\n");
        session.run();
        terminalNote("\n[zoqhox-ctl] end of the session\n");
    }

} // namespace

void addSerialTermCommand(CLI::App &serial, Context &ctx)
{
    auto *cmd = serial.add_subcommand("term",
        "A terminal on the UART, as tio: keys are sent as typed, what arrives is shown; Ctrl-T q quits. With "
        "standard input not a terminal, sends what it reads and ends after its end");
    // Shared with the callback below, because the options are written and read after this function
    // has returned.
    auto o = std::make_shared<TermOptions>();
    cmd->add_flag("--timestamps", o->timestamps, "A time stamp [HH:MM:SS.mmm] before every received line");
    cmd->add_flag("--hex", o->hex, "Show received bytes as hexadecimal pairs");
    cmd->add_flag("--local-echo", o->localEcho, "Show what is sent, too (Ctrl-T e switches it)");
    cmd->add_option("--map", o->map,
        "Line endings, a comma-separated list: IGNCR, ICRNL, INLCR, INLCRNL for received bytes, OCRNL, ONLCRNL "
        "for sent ones");
    cmd->add_option("--log", o->logPath, "Append what is received, as shown, to FILE");
    cmd->callback([&ctx, o] { runTerm(ctx, *o); });
}

} // namespace ctl
