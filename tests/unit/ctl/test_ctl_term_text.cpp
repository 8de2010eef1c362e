// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The text side of "serial term": line-ending maps, the view of received bytes, the Ctrl-T keys.
#include "args.h"
#include "term_text.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using namespace ctl;
using std::chrono::system_clock;

struct MapCase {
    const char *flags;
    const char *received; // what arrives -> what is shown
    const char *shown;
    const char *typed; // what is typed -> what is sent
    const char *sent;
};

class LineMapTest : public ::testing::TestWithParam<MapCase> { };

TEST_P(LineMapTest, InAndOut)
{
    const MapCase &c = GetParam();
    const LineMap m = LineMap::parse(c.flags);
    EXPECT_EQ(m.received(c.received), c.shown) << c.flags;
    EXPECT_EQ(m.sent(c.typed), c.sent) << c.flags;
}

INSTANTIATE_TEST_SUITE_P(Table, LineMapTest,
    ::testing::Values(MapCase { "IGNCR", "a\r\nb\r", "a\nb", "x\r", "x\r" },
        MapCase { "ICRNL", "a\rb\r\n", "a\nb\n\n", "x\r", "x\r" },
        MapCase { "INLCR", "a\nb\r", "a\rb\r", "x\n", "x\n" },
        MapCase { "INLCRNL", "a\nb\r\n", "a\r\nb\r\r\n", "x\n", "x\n" },
        // A device that ends lines with CR alone, shown one line each.
        MapCase { "ICRNL,INLCRNL", "a\rb\r", "a\r\nb\r\n", "x", "x" },
        MapCase { "OCRNL", "a\r", "a\r", "x\ry\n", "x\ny\n" },
        MapCase { "ONLCRNL", "a\n", "a\n", "x\ny\r", "x\r\ny\r" },
        // The Enter key sent as CR LF.
        MapCase { "ocrnl,onlcrnl", "a\r\n", "a\r\n", "x\r", "x\r\n" },
        MapCase { "IGNCR,INLCRNL,OCRNL", "a\r\n", "a\r\n", "\r\r", "\n\n" }));

TEST(LineMap, UnknownAndContradictoryFlagsAreRefused)
{
    for (const char *bad : { "", "CRLF", "IGNCR,", ",ICRNL", "IGNCR,,ICRNL", "IGNCR,ICRNL", "INLCR,INLCRNL" })
        EXPECT_THROW(LineMap::parse(bad), UsageError) << bad;
    EXPECT_EQ(LineMap::names().size(), 6u);
    for (const std::string &n : LineMap::names())
        EXPECT_NO_THROW(LineMap::parse(n)) << n;
    const LineMap none;
    EXPECT_EQ(none.received("a\r\n\rb"), "a\r\n\rb");
    EXPECT_EQ(none.sent("a\r\n"), "a\r\n");
}

system_clock::time_point localTime(int hour, int minute, int second, int ms)
{
    std::tm tm {};
    tm.tm_year = 126;
    tm.tm_mon = 0;
    tm.tm_mday = 15;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(ms);
}

TEST(ReceiveView, StampsEveryLineWhereItsFirstByteArrives)
{
    const auto t1 = localTime(9, 5, 7, 42), t2 = localTime(9, 5, 8, 999);
    EXPECT_EQ(stampText(t1), "[09:05:07.042] ");
    ReceiveView v(false, true);
    EXPECT_EQ(v.show("hel", t1), "[09:05:07.042] hel");
    // The rest of a line gets no stamp; the next line gets the time its first byte came.
    EXPECT_EQ(v.show("lo\r\n", t2), "lo\r\n");
    EXPECT_EQ(v.show("", t2), "");
    EXPECT_EQ(v.show("a\nb\n", t2), "[09:05:08.999] a\n[09:05:08.999] b\n");
    v.setTimestamps(false);
    EXPECT_EQ(v.show("c\n", t2), "c\n");

    ReceiveView plain(false, false);
    EXPECT_EQ(plain.show(std::string("a\0b\n", 4), t1), std::string("a\0b\n", 4));
}

TEST(ReceiveView, HexBreaksAfterLineFeedsAndSixteenBytes)
{
    const auto t = localTime(23, 59, 59, 0);
    ReceiveView v(true, false);
    EXPECT_EQ(v.show("AB\n", t), "41 42 0a \n");
    std::string sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += "78 ";
    EXPECT_EQ(v.show(std::string(17, 'x'), t), sixteen + "\n78 ");
    // Back to text: the hex line under way is ended first.
    EXPECT_EQ(v.setHex(false), "\n");
    EXPECT_EQ(v.show("ok", t), "ok");
    EXPECT_EQ(v.setHex(true), "\n");

    ReceiveView stamped(true, true);
    EXPECT_EQ(stamped.show("\x01\n\x02", t), "[23:59:59.000] 01 0a \n[23:59:59.000] 02 ");
}

TEST(LocalEcho, ALoneCarriageReturnAlsoStartsANewLine)
{
    EXPECT_EQ(localEchoText("ab"), "ab");
    EXPECT_EQ(localEchoText("ab\r"), "ab\r\n");
    EXPECT_EQ(localEchoText("ab\r\n"), "ab\r\n");
    EXPECT_EQ(localEchoText("\r\rx\n"), "\r\n\r\nx\n");
    EXPECT_EQ(localEchoText(""), "");
}

TEST(KeyCommands, CtrlTThenALetter)
{
    KeyCommands k;
    using A = KeyCommands::Action;
    unsigned char byte = 0;
    EXPECT_EQ(k.feed('a', byte), A::Send);
    EXPECT_EQ(byte, 'a');
    EXPECT_EQ(k.feed(0x03, byte), A::Send) << "Ctrl-C goes to the module, as tio sends it";
    EXPECT_EQ(byte, 0x03);
    const struct {
        unsigned char key;
        A action;
    } table[] = { { 'q', A::Quit }, { 'e', A::ToggleEcho }, { 't', A::ToggleTimestamps }, { 'h', A::ToggleHex },
        { '?', A::Help }, { 'x', A::None } };
    for (const auto &row : table) {
        EXPECT_EQ(k.feed(KeyCommands::prefix, byte), A::None);
        EXPECT_EQ(k.feed(row.key, byte), row.action) << row.key;
    }
    // Ctrl-T twice sends one; a plain q is only a q.
    byte = 0;
    EXPECT_EQ(k.feed(KeyCommands::prefix, byte), A::None);
    EXPECT_EQ(k.feed(KeyCommands::prefix, byte), A::Send);
    EXPECT_EQ(byte, KeyCommands::prefix);
    EXPECT_EQ(k.feed('q', byte), A::Send);
    EXPECT_EQ(byte, 'q');
    EXPECT_NE(KeyCommands::help().find("Ctrl-T q"), std::string::npos);
}

} // namespace
