// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// zoqhox-ctl serial term in a real terminal (a tmux pane): keys typed in, the screen read back,
// against the emulator's UART echo and against its pseudo-terminal, whose far end the test holds.
// Also the same command with standard input from a pipe.
#include "ctl_runner.h"
#include "emulator_process.h"
#include "tmux_pane.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>

#include <filesystem>
#include <regex>

namespace {

template <typename Pred> bool waitFor(Pred pred, int timeoutMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string ctlCommand(const EmulatorProcess &emu, const std::string &args)
{
    return std::string(ZOQHOX_CTL_PATH) + " -d " + emu.address().toStdString() + " serial term " + args;
}

class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/zoqhox-ctl-term-XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The far end of the emulator's UART, raw.
class PtyEnd {
public:
    explicit PtyEnd(EmulatorProcess &emu)
    {
        std::smatch m;
        std::string log;
        if (!waitFor([&] {
                log = emu.errorOutput().toStdString();
                return std::regex_search(log, m, std::regex("serial-pty (\\S+)"));
            }))
            return;
        fd_ = ::open(m[1].str().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio {};
        if (fd_ >= 0 && ::tcgetattr(fd_, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(fd_, TCSANOW, &tio);
        }
    }
    ~PtyEnd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool open() const { return fd_ >= 0; }
    void write(const std::string &bytes) const
    {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // Everything that arrives until `want` bytes have, or the time is up.
    std::string read(size_t want, int timeoutMs = 10000)
    {
        waitFor(
            [&] {
                char buf[256];
                const ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n > 0)
                    got_.append(buf, static_cast<size_t>(n));
                return got_.size() >= want;
            },
            timeoutMs);
        std::string out = got_;
        got_.clear();
        return out;
    }

private:
    int fd_ = -1;
    std::string got_;
};

const std::regex stampedLine(const std::string &text)
{
    return std::regex("(^|\n)\\[[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9]{3}\\] " + text + "(\n|$)");
}

TEST(CtlTerm, TypedLinesComeBackStampedFromTheEcho)
{
    EmulatorProcess emu(QStringList {});
    ASSERT_TRUE(emu.start());
    TempDir dir;
    const std::string log = dir / "term.log";
    TmuxPane pane("stty -g > " + dir / "before" + "; " + ctlCommand(emu, "--timestamps --map ICRNL --log " + log)
        + "; echo \"exit $?\"; stty -g > " + dir / "after");
    ASSERT_TRUE(pane.started());
    ASSERT_TRUE(pane.waitForText("Ctrl-T q quits")) << pane.screen();
    EXPECT_TRUE(std::regex_search(pane.screen(), std::regex(R"(UART 115200 8N1, Ctrl-T q quits, Ctrl-T \? lists)")))
        << pane.screen();

    pane.type("hello");
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitForScreen([](const std::string &s) { return std::regex_search(s, stampedLine("hello")); }))
        << pane.screen();
    pane.type("second line");
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitForScreen([](const std::string &s) {
        return std::regex_search(s, stampedLine("second line"));
    })) << pane.screen();
    // The keys' help, then the exit key.
    pane.keys("C-t ?");
    ASSERT_TRUE(pane.waitForText("Ctrl-T e local echo on/off")) << pane.screen();
    pane.keys("C-t q");
    ASSERT_TRUE(pane.waitForText("exit 0")) << pane.screen();
    ASSERT_TRUE(pane.waitForEnd());
    EXPECT_NE(pane.screen().find("end of the session"), std::string::npos);
    // The terminal is as it was.
    EXPECT_EQ(CtlProcess::readFile(dir / "before"), CtlProcess::readFile(dir / "after"));
    ASSERT_FALSE(CtlProcess::readFile(dir / "before").empty());

    // The log holds what was received, stamped, and nothing of the session's own lines.
    const std::string logged = CtlProcess::readFile(log);
    EXPECT_TRUE(std::regex_match(logged, std::regex(R"(\[[0-9:.]{12}\] hello\n\[[0-9:.]{12}\] second line\n)")))
        << logged;
    if (const char *keep = std::getenv("OSTREL_TERM_SCREEN"))
        std::ofstream(keep) << pane.screen();
}

TEST(CtlTerm, KeysReachThePseudoTerminalAndItsBytesTheScreen)
{
    EmulatorProcess emu({ "--serial-pty", "--verbose" });
    ASSERT_TRUE(emu.start());
    PtyEnd far(emu);
    ASSERT_TRUE(far.open());
    TmuxPane pane(ctlCommand(emu, "--hex --map OCRNL,ONLCRNL") + "; echo \"exit $?\"");
    ASSERT_TRUE(pane.waitForText("Ctrl-T q quits")) << pane.screen();
    ASSERT_TRUE(waitFor([&] { return emu.errorOutput().contains("connection from"); }));

    // Enter goes out as CR LF; Ctrl-C is a byte for the module, not a stop; Ctrl-T Ctrl-T is one Ctrl-T.
    pane.type("AT");
    pane.keys("Enter C-c C-t C-t");
    EXPECT_EQ(far.read(6), std::string("AT\r\n\x03\x14"));

    far.write(std::string("\x01\xfeok\n", 5));
    ASSERT_TRUE(pane.waitForText("01 fe 6f 6b 0a")) << pane.screen();
    // Hex off: text as it arrives.
    pane.keys("C-t h");
    ASSERT_TRUE(pane.waitForText("hex off")) << pane.screen();
    far.write("plain text\n");
    ASSERT_TRUE(pane.waitForScreen([](const std::string &s) {
        return std::regex_search(s, std::regex("(^|\n)plain text(\n|$)"));
    })) << pane.screen();

    // Local echo shows what is sent; nothing comes back from this far end.
    pane.keys("C-t e");
    ASSERT_TRUE(pane.waitForText("local echo on")) << pane.screen();
    pane.type("typed");
    EXPECT_EQ(far.read(5), "typed");
    ASSERT_TRUE(pane.waitForScreen([](const std::string &s) {
        return std::regex_search(s, std::regex("(^|\n)typed(\n|$)"));
    })) << pane.screen();

    pane.keys("C-t q");
    ASSERT_TRUE(pane.waitForText("exit 0")) << pane.screen();
}

TEST(CtlTerm, QuietLeavesOutTheSessionLines)
{
    EmulatorProcess emu(QStringList {});
    ASSERT_TRUE(emu.start());
    TmuxPane pane(ctlCommand(emu, "-q") + "; echo \"exit $?\"");
    pane.type("x");
    pane.keys("Enter");
    ASSERT_TRUE(pane.waitForText("x")) << pane.screen();
    pane.keys("C-t q");
    ASSERT_TRUE(pane.waitForText("exit 0")) << pane.screen();
    EXPECT_EQ(pane.screen().find("[zoqhox-ctl]"), std::string::npos) << pane.screen();
}

// Standard input from a pipe: what it holds is sent, mapped, and the command ends after its end
// with what came back shown.
TEST(CtlTerm, PipedInputIsSentAndEndsTheSession)
{
    EmulatorProcess echo(QStringList {});
    ASSERT_TRUE(echo.start());
    FILE *p = ::popen(("printf 'one\\ntwo\\n' | " + ctlCommand(echo, "--timestamps") + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    EXPECT_EQ(WEXITSTATUS(::pclose(p)), 0);
    EXPECT_TRUE(std::regex_match(out, std::regex(R"(\[[0-9:.]{12}\] one\n\[[0-9:.]{12}\] two\n)"))) << out;

    EmulatorProcess emu({ "--serial-pty", "--verbose" });
    ASSERT_TRUE(emu.start());
    PtyEnd far(emu);
    ASSERT_TRUE(far.open());
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system(("printf 'a\\nb' | " + ctlCommand(emu, "--map ONLCRNL -q") + " >/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(far.read(4), "a\r\nb");
}

} // namespace
