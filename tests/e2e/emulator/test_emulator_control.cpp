// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The emulator's control port: fault switches set and cleared while a client is connected, spoken
// to with the wire format directly.
#include "emulator_process.h"
#include "wire_client.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <chrono>
#include <thread>

using zoqwire::Message;
using zoqwire::MsgType;
using zoqwire::Tag;
using Clock = std::chrono::steady_clock;

namespace {

// Starts the emulator as a child process, switches faults through its control port and checks over
// a separate wire connection what a client then experiences. The fixture's up() starts the
// process, connects and exchanges Hello, and say() sends one control line and returns the answer.
// Tests read INT32_MIN from request() as no reply in the given time. Time limits are measured on
// the steady clock in whole milliseconds, with some slack below the nominal delay. TearDown()
// closes the client before stopping the emulator, which must exit with code 0 even after the
// faults.
long msSince(Clock::time_point t)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// False both for a message without picture data and for a JPEG that fails to decode. The whole
// picture is decoded because damage behind an intact header would otherwise go unnoticed.
bool decodes(const Message &m)
{
    const uint8_t *p;
    size_t n;
    if (!m.getBytes(Tag::Data, p, n))
        return false;
    tjhandle t = tjInitDecompress();
    int w = 0, h = 0, sub, cs;
    bool ok = tjDecompressHeader3(t, p, static_cast<unsigned long>(n), &w, &h, &sub, &cs) == 0;
    if (ok) {
        // Three bytes per pixel, rows packed without padding: 320x240 needs 230400 bytes.
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        ok = tjDecompress2(t, p, static_cast<unsigned long>(n), rgb.data(), w, 0, h, TJPF_RGB, 0) == 0;
    }
    tjDestroy(t);
    return ok;
}

class Control : public ::testing::Test {
protected:
    void TearDown() override
    {
        client.close();
        if (emu && emu->running()) {
            emu->stop();
            EXPECT_EQ(emu->exitCode(), 0) << emu->errorOutput().toStdString();
        }
    }
    // Returns void because the ASSERT macros leave the function with a plain return.
    void up(QStringList args = {})
    {
        emu = std::make_unique<EmulatorProcess>(args);
        ASSERT_TRUE(emu->start());
        ASSERT_TRUE(client.connect(emu->port()));
        ASSERT_EQ(client.request(Message(MsgType::Hello)), 0);
    }
    std::string say(const char *line) { return emu->control(QString::fromLatin1(line)).toStdString(); }
    // An open port is not enough: Hello must also be answered within 2 seconds, so a module that
    // accepts but stays silent counts as unreachable.
    bool connectable()
    {
        WireClient c;
        return c.connect(emu->port()) && c.request(Message(MsgType::Hello), nullptr, 2000) == 0;
    }
    // The next `n` video frames, skipping other messages; fewer if the stream stops.
    std::vector<Message> frames(size_t n)
    {
        std::vector<Message> out;
        Message m;
        // The 5 seconds apply to each frame and not to the whole batch, so callers must check how
        // many came back.
        while (
            out.size() < n && client.waitFor(m, 5000, [](const Message &x) { return x.type == MsgType::VideoFrame; }))
            out.push_back(std::move(m));
        return out;
    }
    // Counts Notice messages for the given time and discards everything else that arrives. Reading
    // in slices of 50 ms keeps the end of the period close to the requested one.
    int notices(int ms)
    {
        int n = 0;
        Message m;
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end)
            if (client.next(m, 50) == WireClient::Read::Message)
                n += m.type == MsgType::Notice;
        return n;
    }
    std::unique_ptr<EmulatorProcess> emu;
    WireClient client;
};

TEST(ControlProgram, ListensOnLoopbackWhateverTheModuleAddress)
{
    struct Case {
        const char *address;
        const char *control;
    };
    for (const Case c : { Case { "127.0.0.2", "127\\.0\\.0\\.1" }, Case { "::1", "\\[::1\\]" } }) {
        QProcess p;
        p.start(EmulatorProcess::program(), { "--address", c.address, "--port", "0", "--control", "0" });
        ASSERT_TRUE(p.waitForStarted());
        QByteArray out;
        // Output can arrive in pieces, so reading goes on until two full lines are there or
        // nothing comes for 10 seconds.
        while (out.count('\n') < 2 && p.waitForReadyRead(10000))
            out += p.readAllStandardOutput();
        const auto lines = QString::fromUtf8(out).split('\n');
        ASSERT_GE(lines.size(), 2) << out.constData();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^control %1:\\d+$").arg(c.control)).match(lines[0]).hasMatch())
            << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("listening "))) << "the listening line comes last";
        // On Unix this sends SIGTERM, so exit code 0 means the program handles the signal and ends
        // in an orderly way.
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0);
    }
}

TEST_F(Control, StopAnsweringNowThenAnswerAgain)
{
    up();
    ASSERT_EQ(say("stop-answering-after 0"), "ok");
    EXPECT_EQ(client.request(Message(MsgType::GetMac), nullptr, 600), INT32_MIN);
    WireClient later;
    // Connecting still succeeds during the fault; only the answer to Hello is missing.
    ASSERT_TRUE(later.connect(emu->port()));
    EXPECT_EQ(later.request(Message(MsgType::Hello), nullptr, 600), INT32_MIN) << "new connections too";
    ASSERT_EQ(say("stop-answering-after off"), "ok");
    EXPECT_EQ(client.request(Message(MsgType::GetMac)), 0);
    EXPECT_EQ(later.request(Message(MsgType::Hello)), 0);
    ASSERT_EQ(say("stop-answering-after 2"), "ok");
    EXPECT_EQ(client.request(Message(MsgType::GetMac)), 0);
    EXPECT_EQ(client.request(Message(MsgType::GetMac)), 0) << "two more, counted from the switch";
    EXPECT_EQ(client.request(Message(MsgType::GetMac), nullptr, 600), INT32_MIN);
}

TEST_F(Control, DropNowThenRefuseAsAReboot)
{
    up();
    ASSERT_EQ(client.request(Message(MsgType::VideoBegin)), 0);
    ASSERT_EQ(frames(1).size(), 1u);
    // Sets how long the port will stay closed after a drop, so it has to come before the drop
    // itself.
    ASSERT_EQ(say("refuse-for-seconds 1"), "ok");
    const auto t0 = Clock::now();
    ASSERT_EQ(say("drop"), "ok");
    Message m;
    WireClient::Read r;
    // Frames sent before the drop are still delivered, so they are read off until the close shows
    // up.
    while ((r = client.next(m, 3000)) == WireClient::Read::Message)
        ;
    EXPECT_EQ(r, WireClient::Read::Closed);
    WireClient refused;
    EXPECT_FALSE(refused.connect(emu->port())) << "the port is closed while it reboots";
    while (!connectable() && msSince(t0) < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The loop above also ends when its 5 seconds run out, so success is checked separately.
    EXPECT_TRUE(connectable());
    EXPECT_GE(msSince(t0), 900);
}

TEST_F(Control, RefuseLeavesOpenConnectionsAlone)
{
    up();
    const auto t0 = Clock::now();
    // Unlike the switch in the previous test, this one closes the port at once and needs no drop;
    // the client that is already connected keeps its service.
    ASSERT_EQ(say("refuse 0.5"), "ok");
    WireClient refused;
    EXPECT_FALSE(refused.connect(emu->port()));
    EXPECT_EQ(client.request(Message(MsgType::GetMac)), 0);
    while (!connectable() && msSince(t0) < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GE(msSince(t0), 400);
    EXPECT_LT(msSince(t0), 5000);
}

TEST_F(Control, DropAfterSecondsCountsFromTheSwitch)
{
    up();
    // Longer than the 0.3 seconds set below. Were the delay counted from the connection's start,
    // it would already be over and the close would come at once, failing the 250 ms check.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const auto t0 = Clock::now();
    ASSERT_EQ(say("drop-after-seconds 0.3"), "ok");
    Message m;
    EXPECT_EQ(client.next(m, 5000), WireClient::Read::Closed);
    EXPECT_GE(msSince(t0), 250) << "not counted from the connection's start";
}

TEST_F(Control, StopReadingThenReadWhatWaited)
{
    up();
    ASSERT_EQ(say("stop-reading-after 0"), "ok");
    // Sent without waiting, and the sequence number kept: a reply with this number later proves
    // that the original request was answered, as it is not sent again.
    const uint32_t seq = client.send(Message(MsgType::GetMac));
    Message m;
    auto replyTo = [seq](const Message &x) { return x.type == MsgType::Reply && x.seq == seq; };
    EXPECT_FALSE(client.waitFor(m, 600, replyTo));
    ASSERT_EQ(say("stop-reading-after off"), "ok");
    ASSERT_TRUE(client.waitFor(m, 3000, replyTo)) << "the request that waited is read and answered";
    // Starts at -1 so that a reply without a status can't pass for success.
    int32_t status = -1;
    EXPECT_TRUE(m.getI32(Tag::Status, status));
    EXPECT_EQ(status, 0);
}

TEST_F(Control, StallNowAndTheStalledConnectionStaysStalled)
{
    up();
    ASSERT_EQ(say("stall-mid-message-after 0"), "ok");
    EXPECT_EQ(client.request(Message(MsgType::GetEncrypt), nullptr, 800), INT32_MIN);
    // Size of the incomplete reply, kept to show below that nothing more is added to it.
    const size_t part = client.buffered();
    EXPECT_GE(part, zoqwire::kHeaderSize) << "half a reply came";
    ASSERT_EQ(say("clear"), "ok");
    // Clearing the fault must not revive this connection: any further bytes would be taken as the
    // rest of the half reply and put the client out of step.
    EXPECT_EQ(client.request(Message(MsgType::KeepAlive), nullptr, 600), INT32_MIN);
    EXPECT_EQ(client.buffered(), part);
    EXPECT_TRUE(connectable()) << "a new connection is served whole";
}

TEST_F(Control, FrameFaultsFromNowOn)
{
    up({ "--resolution", "320x240" });
    ASSERT_EQ(client.request(Message(MsgType::VideoBegin)), 0);
    // Shows that frames decode before the switch, so later failures come from the fault.
    for (const Message &f : frames(2))
        EXPECT_TRUE(decodes(f));
    ASSERT_EQ(say("corrupt-jpeg-every 1"), "ok");
    ASSERT_EQ(say("timestamp-start 1000"), "ok");
    // Frames queued before the switch may still be whole; the last ones are not.
    auto got = frames(10);
    ASSERT_EQ(got.size(), 10u);
    // The first five of the ten are skipped as possibly older; frames 5 to 9 must show the fault
    // and the new time base.
    for (size_t i = 5; i < got.size(); ++i) {
        EXPECT_FALSE(decodes(got[i])) << i;
        uint32_t stamp = 0;
        EXPECT_TRUE(got[i].getU32(Tag::Timestamp, stamp));
        EXPECT_GE(stamp, 1000u);
        EXPECT_LT(stamp, 1000u + 10000u);
    }
    ASSERT_EQ(say("corrupt-jpeg-every off"), "ok");
    got = frames(10);
    ASSERT_EQ(got.size(), 10u);
    for (size_t i = 5; i < got.size(); ++i)
        EXPECT_TRUE(decodes(got[i])) << i;
}

TEST_F(Control, EventBurstsOnAndOff)
{
    up();
    // The interval is set first so that it already applies when the bursts begin.
    ASSERT_EQ(say("event-burst-interval 100"), "ok");
    ASSERT_EQ(say("event-burst 3"), "ok");
    EXPECT_GE(notices(700), 15 * 3);
    ASSERT_EQ(say("event-burst off"), "ok");
    // Reads off notices that were already on their way, so that the count after it must be exactly
    // zero.
    notices(200);
    EXPECT_EQ(notices(500), 0);
}

TEST_F(Control, HeldLinkLetsGoWhenSwitchedOff)
{
    up();
    ASSERT_EQ(say("burst-ms 2000"), "ok");
    const uint32_t seq = client.send(Message(MsgType::GetMac));
    Message m;
    auto replyTo = [seq](const Message &x) { return x.type == MsgType::Reply && x.seq == seq; };
    // 800 ms is well inside the 2000 ms hold, so no reply may come yet.
    EXPECT_FALSE(client.waitFor(m, 800, replyTo)) << "held until the link's next release";
    const auto t0 = Clock::now();
    ASSERT_EQ(say("burst-ms off"), "ok");
    EXPECT_TRUE(client.waitFor(m, 1000, replyTo));
    // Counted from the switch, about 1200 ms of the hold would be left; a reply within 500 ms
    // shows that switching off releases the data at once.
    EXPECT_LT(msSince(t0), 500);
}

TEST_F(Control, RefusesWhatIsNoFaultSwitch)
{
    up();
    // rfind with position 0 can match only at the start, so comparing with 0 tests for a prefix.
    EXPECT_EQ(say("help").rfind("ok commands: drop", 0), 0u);
    // Covers an unknown word, start options that can't be changed at run time, a value of zero and
    // a missing value.
    for (const char *line : { "bogus", "address 192.0.2.1", "allow-lan", "port 1", "drop-after-frames 0", "refuse" })
        EXPECT_EQ(say(line).rfind("error: ", 0), 0u) << line;
    EXPECT_EQ(client.request(Message(MsgType::GetMac)), 0) << "nothing changed";

    // A line past the limit is answered and that control connection closed, without reading it whole.
    WireClient raw;
    ASSERT_TRUE(raw.connect(emu->controlPort()));
    // 4096 bytes without a line break: the answer has to come although the line never ends.
    ASSERT_TRUE(raw.sendRaw(std::vector<uint8_t>(4096, 'x')));
    std::string answer;
    char buf[256];
    ssize_t n;
    // Ends when the emulator closes the connection, so the comparison below covers everything it
    // sent.
    while ((n = ::recv(raw.fd(), buf, sizeof buf, 0)) > 0)
        answer.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(answer, "error: line too long\n");
    EXPECT_EQ(say("clear"), "ok") << "other control connections go on";
}

} // namespace

// QProcess and the control connection rely on a Qt application object, so one exists for the whole
// run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
