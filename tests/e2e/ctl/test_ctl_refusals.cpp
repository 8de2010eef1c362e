// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Bad input to zoqhox-ctl, command by command: exit status 2, one line on standard error, nothing on
// standard output, and the module exactly as it was (serial settings, GPIO, the registers of every
// I2C chip, controls, video settings, clocks), also where the check had to read the module first.
// Every number a command takes refuses NaN, infinity, negatives and overflow. And the UART
// settings the tool takes are the ones the module takes.
#include "ctl_runner.h"
#include "emulator_process.h"
#include "module_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// Splits on newlines. The newline that ends the text opens no further element, so "error\n" counts
// as one line, while a blank line in the middle counts as a line of its own: "a\n\nb" gives three.
// Empty text gives none. The check for exactly one line on standard error rests on this count.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);)
        out.push_back(l);
    return out;
}

// The emulator, its address and the scratch directory belong to the suite, while the connection h_
// belongs to one test. Module state therefore carries over from one test to the next within a
// suite, and a test that needs a known starting point has to set it itself. The parameterised
// fixtures below inherit this set-up, so each of their instantiations starts an emulator of its
// own.
class CtlRefusalTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        emu_ = new EmulatorProcess(QStringList {});
        ASSERT_TRUE(emu_->start());
        address_ = emu_->address().toStdString();
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal. The result points into the array and is copied into dir_
        // before the array goes out of scope.
        char tmpl[] = "/tmp/zoqhox-ctl-refusal-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
    }
    static void TearDownTestSuite()
    {
        delete emu_;
        emu_ = nullptr;
        std::filesystem::remove_all(dir_);
    }
    void SetUp() override
    {
        // The emulator outlives single tests, so one that died during an earlier case is noticed
        // here. A fatal failure in SetUp keeps the test body from running.
        ASSERT_TRUE(emu_ && emu_->running());
        ASSERT_EQ(ZOQ_HOX_ConnectDevice(&h_, address_.c_str()), 0);
    }
    void TearDown() override { ZOQ_HOX_Disconnect(h_); }

    // Runs the tool with FILE standing for a path that must not appear.
    CtlResult ctl(std::vector<std::string> args)
    {
        // Only an argument that is exactly FILE is replaced, not one that merely contains it.
        std::replace(args.begin(), args.end(), std::string("FILE"), dir_ + "/never");
        // The device option goes in front of the command word. An empty args therefore still runs
        // the tool with an address, but with no command.
        args.insert(args.begin(), { "-d", address_ });
        return runCtl(std::move(args));
    }

    // The message is looked for as a substring, so a table may give just the telling part of it.
    // The two snapshots go through the test's own connection, one on each side of the tool's run.
    // A failed ASSERT leaves only this helper; the calling test carries on, which lets a loop go
    // on to its next value.
    void expectRefusedAndUnchanged(const std::vector<std::string> &args, const std::string &message)
    {
        std::string shown;
        // Built before ctl fills in the path, so a failure shows the words as they stand in the
        // table, FILE included.
        for (const std::string &a : args)
            shown += a + " ";
        const ModuleSnapshot before = ModuleSnapshot::take(h_);
        // A snapshot with gaps proves nothing when compared, so the tool is not even run.
        ASSERT_TRUE(before.complete);
        const CtlResult r = ctl(args);
        EXPECT_EQ(r.exitCode, 2) << shown << r.err;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(lines(r.err).size(), 1u) << shown << r.err;
        EXPECT_NE(r.err.find(message), std::string::npos) << shown << r.err;
        EXPECT_EQ(before.differences(ModuleSnapshot::take(h_)), "") << shown;
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/never")) << shown;
    }

    // Static because googletest builds a new fixture object for each test, and the suite-level
    // set-up and tear-down are static functions with no object to store into.
    static EmulatorProcess *emu_;
    static std::string address_;
    static std::string dir_;
    DeviceHandle h_ = 0;
};

EmulatorProcess *CtlRefusalTest::emu_ = nullptr;
std::string CtlRefusalTest::address_;
std::string CtlRefusalTest::dir_;

struct Refusal {
    std::vector<std::string> args;
    const char *message;
};

// googletest finds this overload through the namespace of Refusal and prints the command words
// with it instead of a dump of the object's bytes.
void PrintTo(const Refusal &c, std::ostream *os)
{
    for (const std::string &a : c.args)
        *os << a << ' ';
}

// WithParamInterface adds only GetParam. TestWithParam would bring in a second ::testing::Test
// base beside the one from CtlRefusalTest.
class CtlRefusal : public CtlRefusalTest, public ::testing::WithParamInterface<Refusal> { };

TEST_P(CtlRefusal, NothingChanges)
{
    // A line set by an earlier word of the same call would show here.
    for (int line = 0; line < ZOQ_GPIO_LINES; ++line)
        ASSERT_EQ(ZOQ_HOX_Gpio_SetStatus(h_, line, 0), 0);
    expectRefusedAndUnchanged(GetParam().args, GetParam().message);
}

// Most of the bad words follow a good one, to catch partial work. For "0=1 0=0" the snapshots
// alone could not tell, since carrying out both words ends at 0 again; there the exit status and
// message decide.
INSTANTIATE_TEST_SUITE_P(Gpio, CtlRefusal,
    ::testing::Values(Refusal { { "gpio", "set", "0=1", "5=0" }, "GPIO line '5' is not one of 0 to 4" },
        Refusal { { "gpio", "set", "0=1", "2=2" }, "GPIO level '2' is not 0 or 1" },
        Refusal { { "gpio", "set", "0=1", "0=0" }, "GPIO line 0 is given twice" },
        Refusal { { "gpio", "set", "1=1", "3" }, "'3' is not LINE=LEVEL" },
        Refusal { { "gpio", "set", "1" }, "give LINE LEVEL, or LINE=LEVEL" },
        Refusal { { "gpio", "set", "1", "1", "1" }, "give LINE LEVEL, or LINE=LEVEL" },
        Refusal { { "gpio", "get", "0", "9" }, "GPIO line '9' is not one of 0 to 4" },
        Refusal { { "gpio" }, "gpio: a subcommand is required (subcommands: get, set, watch)" },
        Refusal { { "gpio", "blink" }, "unknown subcommand 'blink' of gpio (subcommands: get, set, watch)" }));

// In the first case 0x01 is a valid byte and 0x100 is one past the largest, so a tool writing byte
// by byte could already have changed a register. 0x80 is likewise the first value beyond a 7-bit
// address. In 0x10-0x08 both ends are valid addresses and only their order is wrong.
INSTANTIATE_TEST_SUITE_P(I2c, CtlRefusal,
    ::testing::Values(Refusal { { "i2c", "set", "0x50", "0x00", "0x01", "0x100" }, "byte 0x100 is over 0xff" },
        Refusal { { "i2c", "set", "0x68", "0x00", "0x59", "zz" }, "byte 'zz' is not a hexadecimal number" },
        Refusal { { "i2c", "set", "0x80", "0x00", "0x01" }, "chip address 0x80 is over 0x7f" },
        Refusal { { "i2c", "set", "0x48", "0x100", "0x01" }, "register 0x100 is over 0xff" },
        Refusal { { "i2c", "get", "0x48", "0x00", "0" }, "byte count 0 is outside 1 to 128" },
        Refusal { { "i2c", "dump", "0x80" }, "chip address 0x80 is over 0x7f" },
        Refusal { { "i2c", "detect", "--range", "0x10-0x08" }, "range 0x10-0x08 ends before it starts" },
        Refusal { { "i2c", "detect", "--range", "0x00-0x80" }, "last address 0x80 is over 0x7f" },
        Refusal { { "i2c", "detect", "--range", "0x50" }, "is not FIRST-LAST" },
        Refusal { { "i2c" }, "i2c: a subcommand is required (subcommands: get, set, dump, detect)" }));

// The valid --speed 9600 ahead of a bad option is there to catch settings applied one by one. The
// bad values sit just outside the accepted ones: 0 and 3 stop bits around 1 to 2, 4 and 9 data
// bits around 5 to 8, and a timeout of 150 between two multiples of 100.
INSTANTIATE_TEST_SUITE_P(Serial, CtlRefusal,
    ::testing::Values(Refusal { { "serial", "set", "--speed", "9600", "--stop-bits", "0" }, "--stop-bits: 0 not in" },
        Refusal { { "serial", "set", "--speed", "9600", "--stop-bits", "3" }, "--stop-bits: 3 not in" },
        Refusal { { "serial", "set", "--speed", "9600", "--data-bits", "9" }, "--data-bits: 9 not in" },
        Refusal { { "serial", "set", "--speed", "9600", "--data-bits", "4" }, "--data-bits: 4 not in" },
        Refusal { { "serial", "set", "--speed", "9600", "--parity", "weird" }, "parity 'weird'" },
        Refusal { { "serial", "set", "--speed", "9600", "--timeout-ms", "150" }, "is not a multiple of 100" },
        Refusal { { "serial", "set", "--speed", "1234" }, "--speed: 1234 not in" },
        Refusal { { "serial", "set" }, "give at least one" },
        Refusal { { "serial", "send", "--hex", "12 zz" }, "byte 'zz' is not a hexadecimal number" },
        Refusal { { "serial", "send", "--hex", "-n", "12" }, "--newline applies to text" },
        Refusal { { "serial", "term", "--map", "CRLF" }, "--map 'CRLF' is not one of" },
        Refusal { { "serial", "term", "--map", "INLCR,INLCRNL" }, "contradict each other" },
        Refusal { { "serial" }, "serial: a subcommand is required (subcommands: send, listen, get, set, term)" }));

// A name the tool knows but this camera lacks (backlight) and a name it does not know (nosuch,
// zoom) get different messages. In "get gain zoom" the first name is good, so the empty standard
// output also shows that no value was printed before the second was checked.
INSTANTIATE_TEST_SUITE_P(Controls, CtlRefusal,
    ::testing::Values(Refusal { { "controls", "set", "brightness", "1000" }, "brightness 1000 is outside -64 to 64" },
        Refusal { { "controls", "set", "white-balance", "100" }, "white-balance 100 is outside 2800 to 6500" },
        Refusal { { "controls", "set", "backlight", "1" }, "the camera has no control backlight" },
        Refusal { { "controls", "set", "nosuch", "1" }, "control 'nosuch' is not one of" },
        Refusal { { "controls", "set", "gain", "1.5" }, "value '1.5' is not a whole number" },
        Refusal { { "controls", "auto", "brightness", "on" }, "has no automatic mode" },
        Refusal { { "controls", "auto", "exposure", "maybe" }, "'maybe' is not on or off" },
        Refusal { { "controls", "get", "gain", "zoom" }, "control 'zoom' is not one of" },
        Refusal { { "controls", "get", "backlight" }, "the camera has no control backlight" },
        Refusal { { "controls", "frob" }, "unknown subcommand 'frob' of controls" }));

// The case with no words reaches the tool as the device option alone, because ctl adds that to
// whatever it is given.
INSTANTIATE_TEST_SUITE_P(ClockListInfo, CtlRefusal,
    ::testing::Values(Refusal { { "clock", "set" }, "unknown subcommand 'set' of clock (subcommands: get, sync)" },
        Refusal { { "clock", "sync", "now" }, "not expected: now" },
        Refusal { { "clock", "sync", "--seconds", "1" }, "--seconds" },
        Refusal { { "info", "extra" }, "not expected: extra" }, Refusal { { "list", "--wait-ms", "99" }, "--wait-ms" },
        Refusal { {},
            "a command is required (commands: list, info, snapshot, record, stream, gpio, i2c, serial, "
            "controls, clock)" },
        Refusal { { "-q", "-v", "info" }, "--quiet excludes --verbose" }));

// Every number a command takes, with each value that is not one: refused before anything is sent.
struct NumberCase {
    std::vector<std::string> args; // NUM stands for the value
    bool negativeTaken = false; // a control's value may be below 0, though not below 32 bits
};

class CtlNumbers : public CtlRefusalTest, public ::testing::WithParamInterface<NumberCase> { };

TEST_P(CtlNumbers, NanInfinityNegativeAndOverflowAreRefused)
{
    // 1e400 is beyond the largest double, about 1.8e308, and 99999999999 does not fit 32 bits. The
    // last two would look harmless after wrapping: 18446744073709551617 is 2^64 + 1 and becomes 1
    // in 64 bits, and -2147483649 is one below the 32-bit minimum and becomes 2147483647.
    for (const char *value :
        { "nan", "inf", "-inf", "-1", "1e400", "99999999999", "18446744073709551617", "-2147483649" }) {
        // Brightness runs from -64 to 64, so -1 is a proper value there and would be carried out.
        // The other negatives still apply to it.
        if (GetParam().negativeTaken && std::string(value) == "-1")
            continue;
        // A fresh copy for each value: the parameter is const, and the NUM placeholder is needed
        // again on the next round.
        std::vector<std::string> args = GetParam().args;
        std::replace(args.begin(), args.end(), std::string("NUM"), std::string(value));
        expectRefusedAndUnchanged(args, "");
    }
}

// Prints NUM as it stands; the value that failed appears in the messages of
// expectRefusedAndUnchanged.
void PrintTo(const NumberCase &c, std::ostream *os)
{
    for (const std::string &a : c.args)
        *os << a << ' ';
}

// Only the brightness row sets negativeTaken; the others keep the default of false. The snapshot
// and record rows name FILE, which gives the check for a stray output file something to catch.
INSTANTIATE_TEST_SUITE_P(Table, CtlNumbers,
    ::testing::Values(NumberCase { { "list", "--watch", "--seconds", "NUM" } },
        NumberCase { { "list", "--wait-ms", "NUM" } }, NumberCase { { "gpio", "watch", "--seconds", "NUM" } },
        NumberCase { { "serial", "listen", "--seconds", "NUM" } },
        NumberCase { { "serial", "send", "x", "--wait", "NUM" } }, NumberCase { { "serial", "set", "--speed", "NUM" } },
        NumberCase { { "serial", "set", "--data-bits", "NUM" } },
        NumberCase { { "serial", "set", "--stop-bits", "NUM" } },
        NumberCase { { "serial", "set", "--timeout-ms", "NUM" } },
        NumberCase { { "snapshot", "-o", "FILE", "--timeout-ms", "NUM" } },
        NumberCase { { "record", "-o", "FILE", "--seconds", "NUM" } }, NumberCase { { "stream", "--seconds", "NUM" } },
        NumberCase { { "stream", "--seconds", "1", "--fps", "NUM" } },
        NumberCase { { "i2c", "get", "0x50", "0x00", "NUM" } },
        NumberCase { { "controls", "set", "brightness", "NUM" }, true }));

// The framing the tool takes is the framing the module takes: each value is set and read back.
TEST_F(CtlRefusalTest, EverySerialValueTheToolTakesTheModuleTakes)
{
    struct Setting {
        const char *option;
        std::vector<const char *> values;
    };
    const Setting table[] = {
        { "--speed", { "300", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400" } },
        { "--data-bits", { "5", "6", "7", "8" } },
        { "--stop-bits", { "1", "2" } },
        { "--parity", { "none", "odd", "even", "space", "mark" } },
    };
    for (const Setting &s : table) {
        for (const char *v : s.values) {
            const CtlResult r = ctl({ "serial", "set", s.option, v, "--json" });
            ASSERT_EQ(r.exitCode, 0) << s.option << " " << v << ": " << r.err;
            SerialParamInfo p {};
            // Read over the test's own connection, so the comparison is with what the module holds
            // and not with what the tool reports.
            ASSERT_EQ(ZOQ_HOX_Serial_GetParam(h_, &p), 0);
            const std::string o = s.option;
            // For the three numeric options this is the module's value as text, compared with v
            // below. For parity the sides swap: this is the letter expected from v, its first
            // character in upper case ("none" gives N, "space" gives S), and the module's parity
            // character is on the other side. The five names start with different letters, so one
            // letter is enough.
            const std::string got = o == "--speed" ? std::to_string(p.speed)
                : o == "--data-bits"               ? std::to_string(p.dataBits)
                : o == "--stop-bits"               ? std::to_string(p.stopBits)
                                                   : std::string(1, static_cast<char>(std::toupper(v[0])));
            EXPECT_EQ(got, o == "--parity" ? std::string(1, static_cast<char>(p.parity)) : std::string(v)) << o;
        }
    }
    // The loop ends on unusual framing, and the emulator is shared with the other tests of the
    // suite, so the module is left at 115200 with 8 data bits, no parity and 1 stop bit. This also
    // checks that the four options are accepted together in one call.
    ASSERT_EQ(ctl({ "serial", "set", "--speed", "115200", "--data-bits", "8", "--stop-bits", "1", "--parity", "none" })
                  .exitCode,
        0);
}

} // namespace
