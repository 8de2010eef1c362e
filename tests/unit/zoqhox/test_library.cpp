// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The device library against a scripted module over loopback.
#include "scripted_peer.h"

#include "zoq_hox.h"
#include "zoqhox_extra.h"

#include <dirent.h>
#include <fcntl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace zoqwire;
using Clock = std::chrono::steady_clock;

namespace {

// Counts whole milliseconds, rounded down, so 299.9 ms reads as 299. The steady clock does not
// jump when the system time is set, which keeps the time limits in these tests meaningful.
long msSince(Clock::time_point t)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Binds a socket to port 0, which makes the kernel pick a free port, reads the number back with
// getsockname and closes the socket. The socket never listens, so a connection to that port is
// refused rather than left waiting. The port is not reserved after the return, so it should be
// used right away.
uint16_t closedPort()
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-filling leaves sin_port at 0, and that is the request for a port of the kernel's
    // choice.
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// Puts the six describing fields first and the payload last; FrameFieldsInAnyOrder covers other
// orders. Width goes in the upper 16 bits of the resolution and height in the lower. `n` may be 0,
// which still adds a payload field but an empty one. Tests tell frames apart by `ts`, and
// sometimes by `n` or `fill`.
Message frameMsg(uint32_t ts, size_t n, uint8_t fill = 0x5A, MsgType type = MsgType::VideoFrame)
{
    std::vector<uint8_t> data(n, fill);
    Message m(type);
    m.addI32(Tag::Channel, 1).addI32(Tag::Format, ZOQ_FORMAT_MJPEG).addI32(Tag::Resolution, (640 << 16) | 480);
    m.addU32(Tag::Fps, 30).addU32(Tag::ByteRate, 1000).addU32(Tag::Timestamp, ts);
    m.addBytes(Tag::Data, data.data(), data.size());
    return m;
}

// Polls until `want` events arrived or `ms` passed; returns the types seen (-6 recorded as -6).
std::vector<int> pollEvents(DeviceHandle h, size_t want, int ms = 5000)
{
    std::vector<int> got;
    auto start = Clock::now();
    // The limit is looked at between polls of up to 100 ms, so a call can overrun `ms` by about
    // that much. Asking for more events than are due makes the loop run its full time, which is
    // how tests show that nothing extra arrives: pollEvents(h, 2, 600) returning one event means
    // no second one came in 600 ms.
    while (got.size() < want && msSince(start) < ms) {
        // A value that no test expects, so a poll that reported success without setting the type
        // would show up as -100 in the list.
        int type = -100;
        int rc = ZOQ_HOX_Poll(h, &type, 0, 100);
        if (rc == 0)
            got.push_back(type);
        else if (rc == ZOQ_ERR_REMOTE_DISCONNECT)
            got.push_back(-6);
    }
    return got;
}

// A request whose reply comes after everything the peer sent before it: a barrier on the stream.
void sync(DeviceHandle h)
{
    unsigned n;
    // The answer comes from the handler installed in Library::SetUp. A fatal assertion returns
    // from this helper alone, so the calling test carries on after a failure here, though it is
    // still marked as failed.
    ASSERT_EQ(0, ZOQ_HOX_Video_GetPeerMaxFrameNum(h, &n));
}

// Gives each test a fresh peer and handle. Connecting is left to the test body, through connect().
// A test that closes the handle itself sets `h` back to 0 so that TearDown does not close it
// again. TearDown runs before the members are destroyed, so the peer is still there when the
// connection is closed.
class Library : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A handler adds its fields to the reply and returns true to have it sent; returning false
        // leaves the request unanswered, which other tests use to provoke time-outs. sync() relies
        // on this answer, and EveryOperationRoundTrips expects the 7.
        peer.on(MsgType::VideoGetPeerMax, [](const Message &, Message &r) {
            r.addU32(Tag::Value, 7);
            return true;
        });
    }
    void TearDown() override
    {
        if (h)
            ZOQ_HOX_Disconnect(h);
        // The count takes no handle and is read after the disconnect. Closing a connection does
        // not take loans back, so a record that a test forgot to release still counts here.
        EXPECT_EQ(0, ZOQ_HOX_LentRecordCount()) << "a record was not given back";
    }
    void connect()
    {
        // The assertions end this helper but not the test that called it. A handle of 0 stands for
        // "not connected" in TearDown, hence the check that a successful connect never yields it.
        ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&h, peer.address().c_str()));
        ASSERT_NE(0u, h);
        ASSERT_TRUE(peer.waitConnected());
    }
    ScriptedPeer peer;
    DeviceHandle h = 0;
};

// ---- connect ----

struct BadAddress {
    // Becomes the last part of the test's name, so it must be unique in the list and hold just
    // letters, digits and underscores, as GoogleTest demands.
    const char *name;
    const char *text;
};

// Does not build on Library: these texts must be turned down before a connection exists, so no
// peer is needed.
class ConnectRefusesAddress : public ::testing::TestWithParam<BadAddress> { };

TEST_P(ConnectRefusesAddress, AtOnceWithMinusOne)
{
    // Non-loopback texts are refused only while the network setting is off: make sure it is, so
    // that nothing is ever sent to them.
    ::unsetenv("ZOQHOX_NETWORK");
    // An arbitrary non-zero start value. Finding 77 afterwards shows that a refused address leaves
    // the caller's handle untouched, rather than setting it to 0.
    DeviceHandle h = 77;
    auto t = Clock::now();
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_ConnectDevice(&h, GetParam().text));
    // A bad text has to be rejected by looking at it. Waiting out a connection attempt first would
    // take longer than this allows.
    EXPECT_LT(msSince(t), 2000);
    EXPECT_EQ(77u, h);
}

// The port cases guard against lenient number parsing: 70000 would become 4464 if cut to 16 bits,
// and "+80" is a form that strtol accepts. The last three texts are well-formed addresses that are
// not loopback, so they are refused because of what they name and not how they are written.
INSTANTIATE_TEST_SUITE_P(Texts, ConnectRefusesAddress,
    ::testing::Values(BadAddress { "empty", "" }, BadAddress { "word", "abc" },
        BadAddress { "three_parts", "127.0.0.1.5x" }, BadAddress { "short", "127.1" },
        BadAddress { "port_zero", "127.0.0.1:0" }, BadAddress { "port_big", "127.0.0.1:70000" },
        BadAddress { "port_empty", "127.0.0.1:" }, BadAddress { "port_sign", "127.0.0.1:+80" },
        BadAddress { "any", "0.0.0.0" }, BadAddress { "lan_without_setting", "10.1.2.3" },
        BadAddress { "form_default", "192.168.100.254" }),
    [](const auto &i) { return std::string(i.param.name); });

// The address is fine but nobody listens there, so the status is ZOQ_ERR_CONNECTION and not the
// ZOQ_ERR_FAILED that a bad text gives. Loopback answers a refused connect immediately, so the
// call has no reason to run into its time-out.
TEST(Connect, RefusedPortIsAConnectionErrorAtOnce)
{
    DeviceHandle h = 0;
    const std::string addr = "127.0.0.1:" + std::to_string(closedPort());
    auto t = Clock::now();
    EXPECT_EQ(ZOQ_ERR_CONNECTION, ZOQ_HOX_ConnectDevice(&h, addr.c_str()));
    EXPECT_LT(msSince(t), 2000);
    EXPECT_EQ(0u, h);
}

// No answer at all gives ZOQ_ERR_TIMEOUT, while a peer that closes gives ZOQ_ERR_CONNECTION, as
// the next test shows. The lower bound proves that the library really waited for the greeting's
// reply; the upper bound keeps the wait tolerable for a caller that blocks on it.
TEST(Connect, SilentModuleTimesOutWithinAFewSeconds)
{
    ScriptedPeer peer;
    peer.setSilent(true);
    DeviceHandle h = 0;
    auto t = Clock::now();
    EXPECT_EQ(ZOQ_ERR_TIMEOUT, ZOQ_HOX_ConnectDevice(&h, peer.address().c_str()));
    const long ms = msSince(t);
    EXPECT_GE(ms, 1000);
    EXPECT_LT(ms, 10000);
    EXPECT_EQ(0u, h);
}

TEST(Connect, ModuleClosingBeforeItAnswersIsAConnectionError)
{
    ScriptedPeer peer;
    peer.setCloseOnAccept(true);
    DeviceHandle h = 0;
    // The connection was never established from the caller's view, so the result is
    // ZOQ_ERR_CONNECTION. ZOQ_ERR_REMOTE_DISCONNECT is what a drop gives after a successful
    // connect.
    EXPECT_EQ(ZOQ_ERR_CONNECTION, ZOQ_HOX_ConnectDevice(&h, peer.address().c_str()));
}

TEST(Connect, ModuleRefusingTheGreetingFails)
{
    ScriptedPeer peer;
    peer.status(MsgType::Hello, -1);
    DeviceHandle h = 0;
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_ConnectDevice(&h, peer.address().c_str()));
    // The comparison yields false, which equals 0, when the poll does not succeed. If the poll
    // returned 0, the right side would be true and the check would fail. The handle is the one the
    // failed connect left behind.
    EXPECT_EQ(0, ZOQ_HOX_Poll(h, nullptr, 0, 0) == 0);
}

TEST(Connect, DefaultPortComesFromTheEnvironment)
{
    ScriptedPeer peer;
    setenv("ZOQHOX_PORT", std::to_string(peer.port()).c_str(), 1);
    DeviceHandle h = 0;
    const int rc = ZOQ_HOX_ConnectDevice(&h, "127.0.0.1");
    // Cleared before the first assertion, because a failing ASSERT_EQ returns at once and would
    // otherwise leave the variable set for the tests that follow in the same process.
    unsetenv("ZOQHOX_PORT");
    ASSERT_EQ(0, rc);
    EXPECT_TRUE(peer.waitReceived(MsgType::Hello));
    EXPECT_EQ(0, ZOQ_HOX_Disconnect(h));
}

TEST(Connect, HandlesAreNonZeroAndDistinct)
{
    ScriptedPeer a, b;
    DeviceHandle ha = 0, hb = 0, hc = 0;
    ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&ha, a.address().c_str()));
    ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&hb, b.address().c_str()));
    EXPECT_NE(0u, ha);
    EXPECT_NE(0u, hb);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(0, ZOQ_HOX_Disconnect(ha));
    // Connects to the same peer whose handle was just closed, which is the likeliest moment for a
    // number to be reused. A reused number would let code still holding the old handle act on the
    // new connection.
    ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&hc, a.address().c_str()));
    EXPECT_NE(ha, hc) << "a closed handle must not come back for another connection";
    EXPECT_EQ(0, ZOQ_HOX_Disconnect(hb));
    EXPECT_EQ(0, ZOQ_HOX_Disconnect(hc));
}

// ---- descriptors ----

std::set<int> openDescriptors()
{
    // Each entry of /proc/self/fd is named by a descriptor number; "." and ".." are skipped. The
    // set also holds the descriptor that opendir itself used, which is closed by the time the set
    // is returned, so callers must cope with one stale number.
    std::set<int> fds;
    if (DIR *d = ::opendir("/proc/self/fd")) {
        while (dirent *e = ::readdir(d))
            if (e->d_name[0] != '.')
                fds.insert(std::atoi(e->d_name));
        ::closedir(d);
    }
    return fds;
}

// Returns 0 for a descriptor that is not a socket, since getsockname fails on it, and for a socket
// of another family than IPv4. A listening peer is never at port 0, so such descriptors are not
// mistaken for the peer's.
uint16_t localPort(int fd)
{
    sockaddr_in a {};
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0 || a.sin_family != AF_INET)
        return 0;
    return ntohs(a.sin_port);
}

TEST_F(Library, NoDescriptorOfTheLibraryReachesAChildProcess)
{
    // Taken before connecting, so that whatever the test process already had open is left out and
    // what remains was opened by connect() or by discovery.
    const std::set<int> before = openDescriptors();
    connect();
    ASSERT_EQ(0, ZOQ_HOX_ScanDevice_Init(2));
    int sockets = 0;
    for (int fd : openDescriptors()) {
        // The peer's end of the connection is the test's own, at the peer's port.
        if (before.count(fd) || localPort(fd) == peer.port())
            continue;
        // readlink does not add a terminating zero. The zero-filled buffer, together with passing
        // one byte less than its size, keeps the text terminated even when the link is cut short.
        char target[64] = {};
        if (::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1) <= 0)
            continue; // the listing's own descriptor, gone already
        SCOPED_TRACE(std::to_string(fd) + " " + target);
        // Adds 1 for a socket and 0 for anything else. The count guards against an empty success:
        // if the loop had skipped every descriptor, the flag checks would pass without having
        // looked at anything.
        sockets += std::strncmp(target, "socket:", 7) == 0;
        const int flags = ::fcntl(fd, F_GETFD);
        ASSERT_GE(flags, 0);
        // With this flag the kernel closes the descriptor on exec, so a program started by the
        // process does not inherit it and cannot keep the connection open.
        EXPECT_TRUE(flags & FD_CLOEXEC);
    }
    EXPECT_GE(sockets, 2) << "the connection and discovery";
}

// ---- closed and unknown handles ----

TEST_F(Library, ClosedAndUnknownHandlesFailHarmlessly)
{
    connect();
    const DeviceHandle old = h;
    EXPECT_EQ(0, ZOQ_HOX_Disconnect(h));
    EXPECT_TRUE(peer.waitReceived(MsgType::Bye));
    // Keeps TearDown from closing the handle a second time; the old value lives on in `old` for
    // the checks below.
    h = 0;
    // Three different ways to be invalid: a handle that was valid and is closed, the zero that
    // means no connection, and a number that has not been given out here.
    for (DeviceHandle x : { old, DeviceHandle(0), DeviceHandle(0xFFFFFFF0u) }) {
        SCOPED_TRACE(x);
        int type = 42;
        auto t = Clock::now();
        // Ten polls that each waited out their 250 ms would take 2.5 s: "nothing" must come at once.
        for (int i = 0; i < 10; ++i) {
            int rc = ZOQ_HOX_Poll(x, &type, 0, 250);
            EXPECT_NE(0, rc);
            // A disconnect status would tell the caller that a live connection was lost. For a
            // handle that is not open there is nothing to lose, so the poll must fail in another
            // way.
            EXPECT_NE(ZOQ_ERR_REMOTE_DISCONNECT, rc);
        }
        EXPECT_LT(msSince(t), 2000);
        EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Disconnect(x));
        EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Video_Begin(x));
        VideoParamInfo p;
        EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Video_GetParam(x, &p));
        ZOQ_VIDEO_FRAME_S *f = nullptr;
        EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Video_RequestVideoData(x, &f));
        unsigned n;
        EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Video_GetLocalMaxFrameNum(x, &n));
        EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_Begin(x, "never.avi"));
    }
}

// ---- request statuses ----

TEST_F(Library, ModuleStatusIsPassedOn)
{
    // Every status of ours comes back unchanged; anything else the module sends is a plain failure.
    const struct {
        int32_t sent;
        int returned;
    } cases[] = {
        { 0, ZOQ_OK },
        { -1, ZOQ_ERR_FAILED },
        { -2, ZOQ_ERR_TIMEOUT },
        { -3, ZOQ_ERR_CONNECTION },
        { -6, ZOQ_ERR_REMOTE_DISCONNECT },
        { -4, ZOQ_ERR_FAILED },
        { -5, ZOQ_ERR_FAILED },
        { 1, ZOQ_ERR_FAILED },
        { 12345, ZOQ_ERR_FAILED },
    };
    connect();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sent);
        peer.status(MsgType::VideoSetFormat, c.sent);
        EXPECT_EQ(c.returned, ZOQ_HOX_Video_SetFormat(h, 9));
    }
    // The connection is still good after every status above, even after the module sent -6 as a
    // status. A status travels inside a well-formed reply, so passing it on must not be confused
    // with the stream being dropped.
    EXPECT_EQ(0, ZOQ_HOX_Video_SetResolu(h, ZOQ_Video_GroupResolu(640, 480)));
}

// Both an undefined negative number and a positive one must get the fallback text, so the function
// cannot index a table with the status unchecked.
TEST(StatusName, NamesEveryStatusAndOnlyThose)
{
    const struct {
        int status;
        const char *name;
    } cases[] = {
        { ZOQ_OK, "success" },
        { ZOQ_ERR_FAILED, "operation failed" },
        { ZOQ_ERR_TIMEOUT, "timed out" },
        { ZOQ_ERR_CONNECTION, "connection failed" },
        { ZOQ_ERR_REMOTE_DISCONNECT, "module disconnected" },
        { -4, "unknown status" },
        { 7, "unknown status" },
    };
    for (const auto &c : cases)
        EXPECT_STREQ(c.name, ZOQHOX_StatusName(c.status)) << c.status;
}

TEST_F(Library, AfterAnUnansweredRequestTheNextFailAtOnceUntilTheModuleAnswers)
{
    connect();
    // Returning false means no reply is ever sent, so the first ZOQ_HOX_Video_Begin has to wait
    // out its full request time.
    peer.on(MsgType::VideoBegin, [](const Message &, Message &) { return false; });
    // The keep-alive is what tells the library the module is back; hold its answer for a while.
    std::atomic<bool> answerKeepAlive { false };
    // The flag is atomic because the test thread changes it while the peer may be reading it to
    // answer a keep-alive.
    peer.on(MsgType::KeepAlive, [&](const Message &, Message &) { return answerKeepAlive.load(); });
    auto t = Clock::now();
    EXPECT_EQ(ZOQ_ERR_TIMEOUT, ZOQ_HOX_Video_Begin(h));
    EXPECT_GE(msSince(t), 1000);
    EXPECT_LT(msSince(t), 10000);
    t = Clock::now();
    // Five calls share a limit of one second, while the first call alone had to take at least that
    // long. So none of them can have waited for the module again.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ZOQ_ERR_TIMEOUT, ZOQ_HOX_Video_End(h));
    EXPECT_LT(msSince(t), 1000) << "no second wait for a module that does not answer";
    EXPECT_TRUE(peer.waitReceived(MsgType::KeepAlive));
    EXPECT_EQ(0, peer.count(MsgType::VideoEnd)) << "nothing is sent while the module is not answering";
    answerKeepAlive = true;
    t = Clock::now();
    int rc = ZOQ_ERR_TIMEOUT;
    // The library does not learn of the recovery at the moment the flag changes but when a
    // keep-alive is answered. The loop therefore retries every 50 ms for up to 8 s and stops at
    // the first result other than a time-out.
    while (rc == ZOQ_ERR_TIMEOUT && msSince(t) < 8000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        rc = ZOQ_HOX_Video_End(h);
    }
    EXPECT_EQ(0, rc) << "usable again once the module answers";
    int type;
    // An unanswered request is not a drop: the connection stayed up throughout, so no disconnect
    // event may be waiting.
    EXPECT_NE(ZOQ_ERR_REMOTE_DISCONNECT, ZOQ_HOX_Poll(h, &type, 0, 0));
}

TEST_F(Library, EachConnectionWaitsForItsOwnRequestTimeOut)
{
    connect();
    ScriptedPeer other;
    DeviceHandle h2 = 0;
    ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&h2, other.address().c_str()));
    for (ScriptedPeer *p : { &peer, &other })
        p->on(MsgType::VideoBegin, [](const Message &, Message &) { return false; });
    for (int bad : { 0, -1, 60001 })
        EXPECT_EQ(ZOQ_ERR_FAILED, ZOQHOX_SetRequestTimeout(h, bad)) << bad;
    // The sum is larger than either handle in use, so it cannot name one of the two open
    // connections.
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQHOX_SetRequestTimeout(h + h2 + 1000, 500)) << "an unknown handle";
    ASSERT_EQ(0, ZOQHOX_SetRequestTimeout(h, 300));
    ASSERT_EQ(0, ZOQHOX_SetRequestTimeout(h2, 900));
    long waited[2] = {};
    // Both requests wait at the same time, on two threads. With one shared setting the later
    // value, 900 ms, would apply to both, and the first wait would break its limit of 800 ms. With
    // one connection's wait blocking the other, the times would add up instead.
    std::thread second([&] {
        const auto t = Clock::now();
        EXPECT_EQ(ZOQ_ERR_TIMEOUT, ZOQ_HOX_Video_Begin(h2));
        waited[1] = msSince(t);
    });
    const auto t = Clock::now();
    EXPECT_EQ(ZOQ_ERR_TIMEOUT, ZOQ_HOX_Video_Begin(h));
    waited[0] = msSince(t);
    // The join must come before waited[1] is read: the array is not atomic, and the join is what
    // makes the other thread's write visible here.
    second.join();
    // The lower bounds sit 10 ms under the configured 300 and 900 to leave room for rounding and
    // timer granularity.
    EXPECT_GE(waited[0], 290);
    EXPECT_LT(waited[0], 800);
    EXPECT_GE(waited[1], 890);
    EXPECT_LT(waited[1], 2000);
    EXPECT_EQ(0, ZOQ_HOX_Disconnect(h2));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQHOX_SetRequestTimeout(h2, 500)) << "a closed handle";
}

TEST_F(Library, DropReportsMinusSixOnceThenNothing)
{
    connect();
    peer.on(MsgType::VideoBegin, [](const Message &, Message &) { return false; });
    // Starts at 1, which is not one of the library's statuses, so a value the thread never wrote
    // would be noticed.
    std::atomic<int> inFlight { 1 };
    std::thread caller([&] { inFlight = ZOQ_HOX_Video_Begin(h); });
    // Waiting until the peer has the request makes sure the call is in flight when the connection
    // drops. Without this, the drop could come first and the test would cover a call made on a
    // dead connection instead.
    ASSERT_TRUE(peer.waitReceived(MsgType::VideoBegin));
    peer.drop();
    caller.join();
    // The caller is released by the drop with the disconnect status and does not sit out its
    // time-out.
    EXPECT_EQ(ZOQ_ERR_REMOTE_DISCONNECT, inFlight.load());

    auto events = pollEvents(h, 1);
    ASSERT_EQ(std::vector<int> { -6 }, events);
    // The drop is an event that is handed out once. Later polls fail like any poll with nothing to
    // report, so a program that reacts to -6 does so a single time.
    for (int i = 0; i < 5; ++i) {
        int type;
        int rc = ZOQ_HOX_Poll(h, &type, 0, 50);
        EXPECT_NE(0, rc);
        EXPECT_NE(ZOQ_ERR_REMOTE_DISCONNECT, rc);
    }
    // Polling falls silent, but requests keep returning the disconnect status while the handle is
    // open. The handle still has to be closed by the caller, and after that it behaves as an
    // unknown one.
    EXPECT_EQ(ZOQ_ERR_REMOTE_DISCONNECT, ZOQ_HOX_Video_End(h));
    EXPECT_EQ(0, ZOQ_HOX_Disconnect(h));
    int type;
    EXPECT_NE(ZOQ_ERR_REMOTE_DISCONNECT, ZOQ_HOX_Poll(h, &type, 0, 0));
    h = 0;
}

TEST_F(Library, DataReceivedBeforeADropIsStillDelivered)
{
    connect();
    peer.send(frameMsg(1, 100));
    // Makes sure the frame is in the library's queue before the drop; otherwise it might still be
    // on its way when the connection goes.
    sync(h);
    peer.drop();
    auto events = pollEvents(h, 2);
    // The drop takes its place behind what had already arrived, so the frame's event is reported
    // first and its data can still be fetched afterwards.
    ASSERT_EQ((std::vector<int> { POLL_VIDEO_FRAME, -6 }), events);
    ZOQ_VIDEO_FRAME_S *f = nullptr;
    ASSERT_EQ(0, ZOQ_HOX_Video_RequestVideoData(h, &f));
    EXPECT_EQ(100u, f->length);
    EXPECT_EQ(0, ZOQ_HOX_Disconnect(h));
    h = 0;
    // Passing handle 0 works because the pointer identifies the loan. The memory stays valid after
    // the disconnect until this call.
    EXPECT_EQ(0, ZOQ_HOX_Video_ReleaseVideoData(0, f)) << "a loan outlives its connection";
}

TEST_F(Library, NothingToReportWaitsForTheTimeOut)
{
    connect();
    int type;
    auto t = Clock::now();
    int rc = ZOQ_HOX_Poll(h, &type, 0, 250);
    EXPECT_NE(0, rc);
    EXPECT_NE(ZOQ_ERR_REMOTE_DISCONNECT, rc);
    // Set below the 250 ms asked for, to allow for timer slack, but well above an immediate
    // return.
    EXPECT_GE(msSince(t), 200);
    // An event arriving during the wait ends it early.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        peer.send(Message(MsgType::Notice).addI32(Tag::Event, POLL_GPIO_CHANGED));
    });
    t = Clock::now();
    // The notice is sent about 100 ms into a wait of 5 s. Returning in under 4 s shows that the
    // poll is woken by the arrival and does not just look again when its time is up.
    ASSERT_EQ(0, ZOQ_HOX_Poll(h, &type, 0, 5000));
    EXPECT_EQ(POLL_GPIO_CHANGED, type);
    EXPECT_LT(msSince(t), 4000);
    later.join();
}

// ---- every operation carries its arguments and results ----

TEST_F(Library, EveryOperationRoundTrips)
{
    connect();
    const uint8_t mac[6] = { 0, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e };
    peer.on(MsgType::GetMac, [&](const Message &, Message &r) {
        r.addBytes(Tag::Data, mac, 6);
        return true;
    });
    peer.on(MsgType::GetEncrypt, [](const Message &, Message &r) {
        // 99 characters is the longest text seen to be accepted; LibraryBadReply sends 100 and
        // that counts as a malformed reply.
        r.addText(Tag::Text, std::string(99, 'c'));
        return true;
    });
    DeviceTime clock { 2026, 12, 30, 3, 4, 5, 6 };
    peer.on(MsgType::GetSystemTime, [&](const Message &, Message &r) {
        r.addRecord(clock);
        return true;
    });
    VideoParamInfo param { ZOQ_FORMAT_MJPEG, ZOQ_Video_GroupResolu(1280, 720), 25 };
    peer.on(MsgType::VideoGetParam, [&](const Message &, Message &r) {
        r.addRecord(param);
        return true;
    });
    VideoAbilityInfo ab {};
    ab.formats[0].format = ZOQ_FORMAT_MJPEG;
    ab.formats[0].resolutions[0] = { ZOQ_Video_GroupResolu(1920, 1080), 30 };
    // An entry far into the table, so that a record copied or sent only in part does not compare
    // equal.
    ab.formats[3].resolutions[11] = { ZOQ_Video_GroupResolu(1, 2), 3 };
    peer.on(MsgType::VideoGetAbility, [&](const Message &, Message &r) {
        r.addRecord(ab);
        return true;
    });
    // Puts the requested index into the third member, `value`, so the result shows that the index
    // reached the module: asking for 9 gives back 9.
    peer.on(MsgType::VideoGetCtrl, [](const Message &q, Message &r) {
        int32_t i = -1;
        q.getI32(Tag::Index, i);
        VideoCtrlInfo c { 1, -10, i, 10, 1, 0, 1, 0 };
        r.addRecord(c);
        return true;
    });
    SerialParamInfo sp { 115200, 8, 1, 'N', 0 };
    peer.on(MsgType::SerialGetParam, [&](const Message &, Message &r) {
        r.addRecord(sp);
        return true;
    });
    peer.on(MsgType::GpioGet, [](const Message &q, Message &r) {
        int32_t i = -1;
        q.getI32(Tag::Index, i);
        r.addI32(Tag::Value, i == 3 ? 1 : 0);
        return true;
    });
    peer.on(MsgType::I2CGet, [](const Message &q, Message &r) {
        I2CTransfer t {};
        q.getRecord(t);
        // Fills each byte from the sub-address that was sent. With sub-address 0x10 and count 128
        // the last byte is 16 + 127 = 143, which still fits in a byte, so a block shifted or cut
        // short is noticed.
        for (int i = 0; i < t.count; ++i)
            t.data[i] = static_cast<uint8_t>(t.subAddress + i);
        r.addRecord(t);
        return true;
    });

    unsigned char gotMac[6] = {};
    ASSERT_EQ(0, ZOQ_HOX_GetMac(h, gotMac));
    EXPECT_EQ(0, std::memcmp(mac, gotMac, 6));
    char company[ZOQ_COMPANY_INFO_LEN];
    // Filled with a non-zero letter so that a length of 99 proves the library wrote the
    // terminating zero itself.
    std::memset(company, 'x', sizeof company);
    ASSERT_EQ(0, ZOQ_HOX_GetEncrypt(h, company));
    EXPECT_EQ(99u, std::strlen(company));
    DeviceTime t {};
    ASSERT_EQ(0, ZOQ_HOX_GetSystemTime(h, &t));
    EXPECT_EQ(0, std::memcmp(&clock, &t, sizeof t));
    VideoParamInfo p {};
    ASSERT_EQ(0, ZOQ_HOX_Video_GetParam(h, &p));
    EXPECT_EQ(0, std::memcmp(&param, &p, sizeof p));
    VideoAbilityInfo a {};
    ASSERT_EQ(0, ZOQ_HOX_Video_GetAbility(h, &a));
    EXPECT_EQ(0, std::memcmp(&ab, &a, sizeof a));
    VideoCtrlInfo c {};
    ASSERT_EQ(0, ZOQ_HOX_Video_GetVideoCtrl(h, 9, &c));
    EXPECT_EQ(9, c.value);
    // The peer's handler would answer whatever index it got, so this refusal is made by the
    // library. Index 9 is accepted above, while 10 and -1 are not.
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Video_GetVideoCtrl(h, 10, &c));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Video_GetVideoCtrl(h, -1, &c));
    SerialParamInfo s {};
    ASSERT_EQ(0, ZOQ_HOX_Serial_GetParam(h, &s));
    EXPECT_EQ(0, std::memcmp(&sp, &s, sizeof s));
    int level = -1;
    ASSERT_EQ(0, ZOQ_HOX_Gpio_GetStatus(h, 3, &level));
    EXPECT_EQ(1, level);
    I2CTransfer x { 0x50, 0x10, 1, 128, {} };
    ASSERT_EQ(0, ZOQ_HOX_I2C_GetValue(h, &x));
    EXPECT_EQ(0x10, x.data[0]);
    EXPECT_EQ(0x10 + 127, x.data[127]);
    unsigned peerMax = 0;
    ASSERT_EQ(0, ZOQ_HOX_Video_GetPeerMaxFrameNum(h, &peerMax));
    EXPECT_EQ(7u, peerMax);

    // Operations that only send: each arrives with its argument.
    struct Sent {
        const char *name;
        MsgType type;
        std::function<int()> call;
        // The field to check in the message that arrived. Tag::Status marks an operation without
        // an argument, for which just the arrival is checked.
        Tag tag;
        int32_t value;
    };
    DeviceTime setClock { 2030, 1, 2, 3, 4, 5, 6 };
    VideoCtrlInfo setCtrl { 0, 0, 42, 0, 0, 0, 0, 1 };
    I2CTransfer w { 0x50, 3, 0, 2, { 9, 8 } };
    // The zero in the middle shows that the given length decides what is sent, not the end of a
    // string.
    const unsigned char bytes[3] = { 'a', 0, 'c' };
    const std::vector<Sent> sent = {
        { "SetTransMode", MsgType::SetTransMode, [&] { return ZOQ_HOX_SetTransMode(h, 1); }, Tag::Value, 1 },
        { "Begin", MsgType::VideoBegin, [&] { return ZOQ_HOX_Video_Begin(h); }, Tag::Status, 0 },
        { "End", MsgType::VideoEnd, [&] { return ZOQ_HOX_Video_End(h); }, Tag::Status, 0 },
        { "SetFormat", MsgType::VideoSetFormat, [&] { return ZOQ_HOX_Video_SetFormat(h, 3); }, Tag::Value, 3 },
        { "SetResolu", MsgType::VideoSetResolu,
            [&] { return ZOQ_HOX_Video_SetResolu(h, ZOQ_Video_GroupResolu(1920, 1080)); }, Tag::Value,
            (1920 << 16) | 1080 },
        { "SetFPS", MsgType::VideoSetFps, [&] { return ZOQ_HOX_Video_SetFPS(h, 15); }, Tag::Value, 15 },
        { "SnapShot", MsgType::VideoSnapShot, [&] { return ZOQ_HOX_Video_SnapShot(h); }, Tag::Status, 0 },
        { "SnapShotResolu", MsgType::VideoSnapShotResolu,
            [&] { return ZOQ_HOX_Video_SnapShotResolu(h, ZOQ_Video_GroupResolu(640, 480)); }, Tag::Value,
            (640 << 16) | 480 },
        { "ResetVCtrl", MsgType::VideoResetCtrl, [&] { return ZOQ_HOX_Video_ResetVCtrl(h); }, Tag::Status, 0 },
        { "SetVideoCtrl", MsgType::VideoSetCtrl, [&] { return ZOQ_HOX_Video_SetVideoCtrl(h, 4, &setCtrl); }, Tag::Index,
            4 },
        { "SetPeerMax", MsgType::VideoSetPeerMax, [&] { return ZOQ_HOX_Video_SetPeerMaxFrameNum(h, 33); }, Tag::Value,
            33 },
        { "AudioBegin", MsgType::AudioBegin, [&] { return ZOQ_HOX_Audio_Begin(h); }, Tag::Status, 0 },
        { "AudioEnd", MsgType::AudioEnd, [&] { return ZOQ_HOX_Audio_End(h); }, Tag::Status, 0 },
        { "SerialBegin", MsgType::SerialBegin, [&] { return ZOQ_HOX_Serial_Begin(h); }, Tag::Status, 0 },
        { "SerialEnd", MsgType::SerialEnd, [&] { return ZOQ_HOX_Serial_End(h); }, Tag::Status, 0 },
        { "SetSpeed", MsgType::SerialSetSpeed, [&] { return ZOQ_HOX_Serial_SetSpeed(h, 9600); }, Tag::Value, 9600 },
        { "SetDataBit", MsgType::SerialSetDataBit, [&] { return ZOQ_HOX_Serial_SetDataBit(h, 7); }, Tag::Value, 7 },
        { "SetStopBit", MsgType::SerialSetStopBit, [&] { return ZOQ_HOX_Serial_SetStopBit(h, 2); }, Tag::Value, 2 },
        { "SetTimeout", MsgType::SerialSetTimeout, [&] { return ZOQ_HOX_Serial_SetTimeout(h, 50); }, Tag::Value, 50 },
        { "SetParity", MsgType::SerialSetParity, [&] { return ZOQ_HOX_Serial_SetParity(h, 'E'); }, Tag::Value, 'E' },
        { "GpioSet", MsgType::GpioSet, [&] { return ZOQ_HOX_Gpio_SetStatus(h, 2, 1); }, Tag::Index, 2 },
    };
    for (const Sent &c : sent) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0, c.call());
        // The call has returned 0 by now, so the module has already received the message and
        // last() can be read without waiting.
        Message m = peer.last(c.type);
        ASSERT_EQ(c.type, m.type);
        if (c.tag != Tag::Status) {
            // None of the expected values is -12345, so a field that was left unread cannot pass
            // for a right one.
            int32_t v = -12345;
            ASSERT_TRUE(m.getI32(c.tag, v));
            EXPECT_EQ(c.value, v);
        }
    }
    ASSERT_EQ(0, ZOQ_HOX_SetSystemTime(h, &setClock));
    DeviceTime gotClock {};
    ASSERT_TRUE(peer.last(MsgType::SetSystemTime).getRecord(gotClock));
    EXPECT_EQ(0, std::memcmp(&setClock, &gotClock, sizeof gotClock));
    VideoCtrlInfo gotCtrl {};
    ASSERT_TRUE(peer.last(MsgType::VideoSetCtrl).getRecord(gotCtrl));
    EXPECT_EQ(42, gotCtrl.value);
    EXPECT_EQ(1, gotCtrl.autoOn);
    ASSERT_EQ(0, ZOQ_HOX_I2C_SetValue(h, &w));
    I2CTransfer gotW {};
    ASSERT_TRUE(peer.last(MsgType::I2CSet).getRecord(gotW));
    EXPECT_EQ(0, std::memcmp(&w, &gotW, sizeof w));
    ASSERT_EQ(0, ZOQ_HOX_Serial_SendData(h, bytes, 3));
    const uint8_t *p2;
    size_t n2;
    // Kept in a named object because getBytes hands out a pointer and a length; a temporary
    // message would be gone before the bytes are compared.
    const Message sentBytes = peer.last(MsgType::SerialSend);
    ASSERT_TRUE(sentBytes.getBytes(Tag::Data, p2, n2));
    ASSERT_EQ(3u, n2);
    EXPECT_EQ(0, std::memcmp(bytes, p2, 3));
    // The table above checked the index of this message; here the second argument, the level, is
    // checked too.
    int32_t v;
    ASSERT_TRUE(peer.last(MsgType::GpioSet).getI32(Tag::Value, v));
    EXPECT_EQ(1, v);

    // Arguments the library can judge itself never reach the module.
    I2CTransfer tooMany { 0x50, 0, 0, 129, {} };
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_I2C_SetValue(h, &tooMany));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_I2C_GetValue(h, &tooMany));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Serial_SendData(h, bytes, -1));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_GetMac(h, nullptr));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Video_GetParam(h, nullptr));
}

TEST(Resolution, GroupIsTheInverseOfTheSplit)
{
    // With 65535 for the width the top bit of the code is set, so the code is made unsigned before
    // shifting; a signed shift would drag the sign along. 640 x 480 gives 640 * 65536 + 480 =
    // 41943520.
    for (auto wh :
        std::vector<std::pair<int, int>> { { 640, 480 }, { 1920, 1080 }, { 65535, 65535 }, { 0, 0 }, { 1, 65535 } }) {
        const ResolutionCode c = ZOQ_Video_GroupResolu(wh.first, wh.second);
        EXPECT_EQ(wh.first, (static_cast<uint32_t>(c) >> 16) & 0xFFFF);
        EXPECT_EQ(wh.second, static_cast<uint32_t>(c) & 0xFFFF);
    }
    EXPECT_EQ(640 * 65536 + 480, ZOQ_Video_GroupResolu(640, 480));
}

// ---- malformed input from the module ----

struct Malformed {
    const char *name;
    // Builds the complete bytes for the wire, header included. The text is made when the test
    // runs, so one case can use helpers such as rawMessage without sharing data with another.
    std::function<std::vector<uint8_t>()> bytes;
};

// GoogleTest finds this through the argument's type and prints the case by name. Without it the
// object would be shown as a dump of its raw bytes.
void PrintTo(const Malformed &m, std::ostream *os)
{
    *os << m.name;
}

// Encodes an empty message and overwrites the parts to be falsified: the magic in bytes 0 to 3,
// the version in 4 and 5, and the body length in 12 to 15, both low byte first. The remaining
// header bytes stay as the encoder made them. The body is not added here, so `len` can promise
// bytes that the caller never appends.
std::vector<uint8_t> rawHeader(const char *magic, uint16_t ver, uint16_t type, uint32_t len)
{
    Message m(static_cast<MsgType>(type));
    auto b = m.encode();
    std::memcpy(b.data(), magic, 4);
    b[4] = static_cast<uint8_t>(ver);
    b[5] = static_cast<uint8_t>(ver >> 8);
    for (int i = 0; i < 4; ++i)
        b[12 + i] = static_cast<uint8_t>(len >> (8 * i));
    return b;
}

// A message of the type with these fields as they are, lengths and all; the header gives the body's
// length unless `length` says otherwise.
std::vector<uint8_t> rawMessage(
    uint16_t type, const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> &fields, long length = -1)
{
    // Each field takes a 2-byte tag, a 4-byte length, both low byte first, and then its data. A
    // field with 4 bytes of data therefore takes 10 bytes, the unit the case lengths below are
    // counted in.
    std::vector<uint8_t> body;
    for (const auto &f : fields) {
        const uint32_t n = static_cast<uint32_t>(f.second.size());
        const uint8_t head[6]
            = { static_cast<uint8_t>(f.first), static_cast<uint8_t>(f.first >> 8), static_cast<uint8_t>(n),
                  static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24) };
        body.insert(body.end(), head, head + 6);
        body.insert(body.end(), f.second.begin(), f.second.end());
    }
    // A negative `length` means "tell the truth". Otherwise the header announces the given number
    // while the whole body is still appended, so bytes past the announced end are really on the
    // wire.
    auto b
        = rawHeader("ZQHX", 1, type, length < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(length));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// The 32-bit number 1, low byte first, used as the data of field 7, which is read back as the
// frame's channel.
const std::vector<uint8_t> kChannel1 { 1, 0, 0, 0 };

class LibraryMalformed : public Library, public ::testing::WithParamInterface<Malformed> { };

TEST_P(LibraryMalformed, EndsTheConnectionAsADropAtOnce)
{
    connect();
    // A good frame goes ahead of the bad input and sync() waits until it is queued, so the test
    // can also show that a later fault does not cost what had already arrived.
    peer.send(frameMsg(1, 10));
    sync(h);
    const auto sent = Clock::now();
    peer.sendRaw(GetParam().bytes());
    // The queued frame still comes first, then exactly one -6, at once, while the module stays
    // connected and sends nothing more: a reader fallen out of step would wait for bytes instead.
    auto events = pollEvents(h, 2);
    const long took = msSince(sent);
    ASSERT_EQ((std::vector<int> { POLL_VIDEO_FRAME, -6 }), events);
    EXPECT_LE(took, 200) << "the fault was seen only " << took << " ms later";
    // A malformed stream ends the connection for good; the library does not quietly connect again.
    EXPECT_EQ(1, peer.connections());
    ZOQ_VIDEO_FRAME_S *f;
    ASSERT_EQ(0, ZOQ_HOX_Video_RequestVideoData(h, &f));
    EXPECT_EQ(0, ZOQ_HOX_Video_ReleaseVideoData(h, f));
    // After the fault the handle behaves exactly as after a real drop: queued data can be fetched,
    // but requests fail with the disconnect status.
    EXPECT_EQ(ZOQ_ERR_REMOTE_DISCONNECT, ZOQ_HOX_Video_Begin(h));
}

INSTANTIATE_TEST_SUITE_P(Inputs, LibraryMalformed,
    ::testing::Values(Malformed { "bad_magic", [] { return rawHeader("XXXX", 1, 0x80, 0); } },
        Malformed { "bad_version", [] { return rawHeader("ZQHX", 9, 0x80, 0); } },
        Malformed { "huge_body", [] { return rawHeader("ZQHX", 1, 0x80, 0xFFFFFFF0u); } },
        Malformed { "field_past_body",
            [] {
                // The header announces 6 bytes, just enough for a field's tag and length. That
                // length says 65535, so the payload would reach far beyond the body.
                auto b = rawHeader("ZQHX", 1, 0x80, 6);
                const uint8_t f[6] = { 5, 0, 0xFF, 0xFF, 0, 0 };
                b.insert(b.end(), f, f + 6);
                return b;
            } },
        Malformed {
            "frame_without_data", [] { return Message(MsgType::VideoFrame).addI32(Tag::Channel, 1).encode(); } },
        Malformed { "frame_with_two_payloads",
            [] {
                Message m(MsgType::VideoFrame);
                m.addBytes(Tag::Data, "abcd", 4).addI32(Tag::Channel, 1);
                auto b = m.encode();
                const uint8_t again[10] = { 5, 0, 4, 0, 0, 0, 'e', 'f', 'g', 'h' };
                b.insert(b.end(), again, again + 10);
                // The encoded length still describes the body without the second payload. It has
                // to grow from 20 to 30 bytes, or the extra field would be read as the start of
                // the next message and fail for a different reason.
                for (int i = 0; i < 4; ++i)
                    b[12 + i] = static_cast<uint8_t>((b.size() - zoqwire::kHeaderSize) >> (8 * i));
                return b;
            } },
        Malformed { "payload_past_body",
            [] {
                // The body has 10 bytes: 6 for the field's head and 4 of data, while the field
                // claims 5.
                auto b = rawHeader("ZQHX", 1, 0x80, 10);
                const uint8_t f[10] = { 5, 0, 5, 0, 0, 0, 1, 2, 3, 4 };
                b.insert(b.end(), f, f + 10);
                return b;
            } },
        // Lengths one past what is left of the body, though within the body as a whole.
        Malformed { "payload_one_more_than_left",
            [] {
                // The announced body is 19 bytes. The channel field uses 10 and the payload's head
                // 6, which leaves 3, but the payload claims 4. Checking the claim against the
                // whole body would let it through, since 4 is less than 19.
                return rawMessage(0x80, { { 7, kChannel1 }, { 5, { 1, 2, 3, 4 } } }, 10 + 6 + 3);
            } },
        Malformed { "field_one_more_than_left",
            [] {
                // The same sum with the payload first, so that the field after the payload is the
                // one that claims 4 bytes where 3 are left.
                return rawMessage(0x80, { { 5, { 1, 2, 3, 4 } }, { 7, kChannel1 } }, 10 + 6 + 3);
            } },
        Malformed { "field_header_one_more_than_left",
            [] {
                // The payload takes 10 of the 15 announced bytes. The 5 that remain are too few
                // for the 6 bytes of the next field's tag and length.
                return rawMessage(0x81, { { 5, { 1, 2, 3, 4 } }, { 7, kChannel1 } }, 10 + 5);
            } },
        Malformed { "field_after_an_empty_payload_past_the_end",
            [] {
                // The empty payload takes 6 bytes and the next field's head another 6, so nothing
                // is left of the 12 when that field claims 4 bytes.
                return rawMessage(0x80, { { 5, {} }, { 7, kChannel1 } }, 6 + 6);
            } },
        Malformed { "reply_field_one_more_than_left",
            [] {
                return rawMessage(0x02, { { 1, { 0, 0, 0, 0 } }, { 2, { 1, 2, 3, 4 } } }, 10 + 6 + 3);
            } },
        Malformed { "picture_cut_inside_a_field_header",
            [] {
                // The whole body is 3 bytes, half of what a single tag and length need.
                auto b = rawHeader("ZQHX", 1, 0x81, 3);
                const uint8_t f[3] = { 5, 0, 1 };
                b.insert(b.end(), f, f + 3);
                return b;
            } },
        Malformed { "frame_with_short_timestamp",
            [] {
                // frameMsg already added a proper timestamp; this adds another of 2 bytes. One
                // field of the wrong size spoils the message even when a good one of the same tag
                // came before it.
                auto m = frameMsg(1, 10);
                m.addBytes(Tag::Timestamp, "ab", 2);
                return m.encode();
            } },
        Malformed { "audio_with_bad_header",
            [] {
                // The record is 1 byte, where the lending test sends four 32-bit numbers, 16
                // bytes. A block with no record at all is accepted in
                // DisconnectFreesQueuedItemsButNotLoans, so the record may be absent but not of
                // the wrong size.
                return Message(MsgType::AudioBlock)
                    .addBytes(Tag::Data, "abcd", 4)
                    .addBytes(Tag::Record, "x", 1)
                    .encode();
            } },
        Malformed { "serial_without_data", [] { return Message(MsgType::SerialData).encode(); } },
        Malformed { "notice_without_event", [] { return Message(MsgType::Notice).encode(); } }),
    [](const auto &i) { return std::string(i.param.name); });

// Lengths at the edge that are right: the frame arrives whole and the reader stays in step, so the
// serial bytes sent right behind it in the same write arrive too.
struct FrameEdge {
    const char *name;
    // Pairs of tag and data, sent in the order they are written here; the order matters to the
    // cases.
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> fields;
    std::vector<uint8_t> payload;
};

void PrintTo(const FrameEdge &e, std::ostream *os)
{
    *os << e.name;
}

class LibraryFrameEdges : public Library, public ::testing::WithParamInterface<FrameEdge> { };

TEST_P(LibraryFrameEdges, ArriveWholeAndInStep)
{
    connect();
    // No length is passed, so the header states the true size of the body and the message is
    // correct to the last byte.
    auto bytes = rawMessage(0x80, GetParam().fields);
    const auto tail = Message(MsgType::SerialData).addBytes(Tag::Data, "tail", 4).encode();
    // If the reader took one byte too many or too few for the frame, it would not find a header at
    // the start of this message, and the connection would end instead of delivering "tail".
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    peer.sendRaw(bytes);
    ASSERT_EQ((std::vector<int> { POLL_VIDEO_FRAME, POLL_SERIAL_DATA }), pollEvents(h, 2));
    ZOQ_VIDEO_FRAME_S *f;
    ASSERT_EQ(0, ZOQ_HOX_Video_RequestVideoData(h, &f));
    EXPECT_EQ(GetParam().payload, std::vector<uint8_t>(f->data, f->data + f->length));
    EXPECT_EQ(1, f->channel);
    EXPECT_EQ(0, ZOQ_HOX_Video_ReleaseVideoData(h, f));
    unsigned char *serial;
    int count = 0;
    ASSERT_EQ(0, ZOQ_HOX_Serial_RequestData(h, &serial, &count));
    EXPECT_EQ("tail", std::string(reinterpret_cast<char *>(serial), static_cast<size_t>(count)));
    EXPECT_EQ(0, ZOQ_HOX_Serial_ReleaseData(h, serial));
}

// Field 5 is the payload and 7 the channel, while 0x7777 is a tag the library does not know. An
// unknown field is passed over, including when it is empty and when it is the last one, where the
// body ends right after its head.
INSTANTIATE_TEST_SUITE_P(Fields, LibraryFrameEdges,
    ::testing::Values(
        FrameEdge { "payload_last_exactly_what_is_left", { { 7, kChannel1 }, { 5, { 1, 2, 3 } } }, { 1, 2, 3 } },
        FrameEdge { "payload_first", { { 5, { 1, 2, 3 } }, { 7, kChannel1 } }, { 1, 2, 3 } },
        FrameEdge { "empty_payload", { { 7, kChannel1 }, { 5, {} } }, {} },
        FrameEdge { "empty_unknown_field_last", { { 5, { 9 } }, { 7, kChannel1 }, { 0x7777, {} } }, { 9 } },
        FrameEdge { "empty_unknown_field_first", { { 0x7777, {} }, { 7, kChannel1 }, { 5, { 9 } } }, { 9 } }),
    [](const auto &i) { return std::string(i.param.name); });

// One reply that carries a success status but whose content is unusable. `call` makes the request
// that gets this reply, with buffers of its own, since only the returned status is of interest.
struct BadReply {
    const char *name;
    MsgType type;
    std::function<void(Message &)> fill; // Status 0 is already there
    std::function<int(DeviceHandle)> call;
};

class LibraryBadReply : public Library, public ::testing::WithParamInterface<BadReply> { };

TEST_P(LibraryBadReply, IsADropNotAResult)
{
    connect();
    const BadReply &c = GetParam();
    peer.on(c.type, [&](const Message &, Message &r) {
        c.fill(r);
        return true;
    });
    // A reply that cannot be understood means the two sides no longer agree on the stream. So the
    // caller gets the disconnect status in place of a half-filled result, and the -6 event follows
    // as for a real drop.
    EXPECT_EQ(ZOQ_ERR_REMOTE_DISCONNECT, c.call(h));
    auto events = pollEvents(h, 1);
    EXPECT_EQ(std::vector<int> { -6 }, events);
}

// The first case swaps the prepared reply for an empty one but keeps its sequence number, so it
// still belongs to the waiting request and lacks nothing but the status.
INSTANTIATE_TEST_SUITE_P(Replies, LibraryBadReply,
    ::testing::Values(
        BadReply { "no_status", MsgType::VideoBegin, [](Message &r) { r = Message(MsgType::Reply, r.seq); },
            [](DeviceHandle h) { return ZOQ_HOX_Video_Begin(h); } },
        BadReply { "short_param", MsgType::VideoGetParam, [](Message &r) { r.addBytes(Tag::Record, "12345678", 8); },
            [](DeviceHandle h) {
                VideoParamInfo p;
                return ZOQ_HOX_Video_GetParam(h, &p);
            } },
        BadReply { "long_company_text", MsgType::GetEncrypt,
            [](Message &r) { r.addText(Tag::Text, std::string(100, 'c')); },
            [](DeviceHandle h) {
                char t[ZOQ_COMPANY_INFO_LEN];
                return ZOQ_HOX_GetEncrypt(h, t);
            } },
        BadReply { "short_mac", MsgType::GetMac, [](Message &r) { r.addBytes(Tag::Data, "abc", 3); },
            [](DeviceHandle h) {
                unsigned char m[6];
                return ZOQ_HOX_GetMac(h, m);
            } },
        BadReply { "i2c_count_over_128", MsgType::I2CGet,
            [](Message &r) {
                I2CTransfer t {};
                // More than the 128 bytes that a transfer may carry. A caller trusting the count
                // would read past the data.
                t.count = 200;
                r.addRecord(t);
            },
            [](DeviceHandle h) {
                I2CTransfer t { 0x50, 0, 1, 4, {} };
                return ZOQ_HOX_I2C_GetValue(h, &t);
            } },
        BadReply { "gpio_without_level", MsgType::GpioGet, [](Message &) {},
            [](DeviceHandle h) {
                int l;
                return ZOQ_HOX_Gpio_GetStatus(h, 0, &l);
            } }),
    [](const auto &i) { return std::string(i.param.name); });

TEST_F(Library, UnknownMessagesAndNoticesAreIgnored)
{
    connect();
    peer.send(Message(static_cast<MsgType>(0x7000)).addI32(Tag::Value, 1));
    peer.send(Message(MsgType::Notice).addI32(Tag::Event, POLL_RESERVED));
    peer.send(Message(MsgType::Notice).addI32(Tag::Event, 99));
    // Sent last on purpose: events keep their order, so when this is the first one polled, the
    // three messages before it have been read and passed over.
    peer.send(Message(MsgType::Notice).addI32(Tag::Event, POLL_PARAM_CHANGED));
    auto events = pollEvents(h, 1);
    EXPECT_EQ(std::vector<int> { POLL_PARAM_CHANGED }, events);
    EXPECT_EQ(0, ZOQ_HOX_Video_Begin(h));
}

// ---- short reads ----

TEST_F(Library, MessagesSplitIntoPiecesArriveWhole)
{
    connect();
    std::vector<uint8_t> stream;
    for (uint32_t i = 0; i < 3; ++i) {
        auto b = frameMsg(100 + i, 3000, static_cast<uint8_t>(i)).encode();
        stream.insert(stream.end(), b.begin(), b.end());
    }
    auto s = Message(MsgType::SerialData).addBytes(Tag::Data, "hello", 5).encode();
    stream.insert(stream.end(), s.begin(), s.end());
    // Writes of 7 bytes are shorter than a message header, whose length field alone ends at byte
    // 16. Headers, field heads and payloads are all cut across writes, and the reader has to
    // collect each before using it.
    peer.sendRaw(stream, 7);
    auto events = pollEvents(h, 4);
    ASSERT_EQ((std::vector<int> { 0, 0, 0, POLL_SERIAL_DATA }), events);
    for (uint32_t i = 0; i < 3; ++i) {
        ZOQ_VIDEO_FRAME_S *f;
        ASSERT_EQ(0, ZOQ_HOX_Video_RequestVideoData(h, &f));
        EXPECT_EQ(100 + i, f->timestamp);
        EXPECT_EQ(3000u, f->length);
        EXPECT_EQ(1, f->channel);
        EXPECT_EQ(ZOQ_FORMAT_MJPEG, f->format);
        EXPECT_EQ((640 << 16) | 480, f->resolution);
        EXPECT_EQ(30u, f->fps);
        EXPECT_EQ(1000u, f->byteRate);
        // The last byte holds the frame's own fill value, so the payload arrived to its end and
        // was not mixed with the next frame's.
        EXPECT_EQ(static_cast<uint8_t>(i), f->data[2999]);
        EXPECT_EQ(0, ZOQ_HOX_Video_ReleaseVideoData(h, f));
    }
    unsigned char *bytes;
    int count = 0;
    ASSERT_EQ(0, ZOQ_HOX_Serial_RequestData(h, &bytes, &count));
    ASSERT_EQ(5, count);
    EXPECT_EQ(0, std::memcmp(bytes, "hello", 5));
    EXPECT_EQ(0, ZOQ_HOX_Serial_ReleaseData(h, bytes));
}

// The payload may stand anywhere among the fields, unknown fields are skipped, and each arrives whole.
TEST_F(Library, FrameFieldsInAnyOrder)
{
    connect();
    struct Case {
        MsgType type;
        int dataAt; // index among the fields where the payload goes
        bool extra; // an unknown field too
        size_t bytes;
    };
    const Case cases[] = { { MsgType::VideoFrame, 6, false, 3000 }, { MsgType::VideoFrame, 0, false, 70000 },
        { MsgType::VideoFrame, 3, true, 1 }, { MsgType::Picture, 2, false, 500000 },
        { MsgType::VideoFrame, 6, true, 0 } };
    std::vector<uint8_t> stream;
    // The data pattern depends on the position and on the case number `c`, so bytes that are lost,
    // shifted or taken from another case do not match.
    for (size_t c = 0; c < std::size(cases); ++c) {
        std::vector<uint8_t> data(cases[c].bytes);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 7 + c);
        Message m(cases[c].type);
        const uint32_t values[6] = { 2, ZOQ_FORMAT_YUYV, (320u << 16) | 240, 15, 77, static_cast<uint32_t>(900 + c) };
        const Tag tags[6] = { Tag::Channel, Tag::Format, Tag::Resolution, Tag::Fps, Tag::ByteRate, Tag::Timestamp };
        // Runs one step past the six fields so that position 6 can put the payload behind all of
        // them. Position 0 puts it in front of the first, where the library does not know the
        // frame's format yet.
        for (int f = 0; f <= 6; ++f) {
            if (f == cases[c].dataAt)
                m.addBytes(Tag::Data, data.data(), data.size());
            if (f < 6)
                m.addU32(tags[f], values[f]);
        }
        if (cases[c].extra)
            m.addBytes(static_cast<Tag>(0x7777), "future", 6);
        auto b = m.encode();
        stream.insert(stream.end(), b.begin(), b.end());
    }
    // An odd piece size lets the cuts fall at a different place in every message.
    peer.sendRaw(stream, 4093);
    for (size_t c = 0; c < std::size(cases); ++c) {
        const bool picture = cases[c].type == MsgType::Picture;
        ASSERT_EQ(std::vector<int> { picture ? POLL_PICTURE : POLL_VIDEO_FRAME }, pollEvents(h, 1)) << c;
        ZOQ_VIDEO_FRAME_S *f = nullptr;
        ASSERT_EQ(0, picture ? ZOQ_HOX_Video_RequestPicData(h, &f) : ZOQ_HOX_Video_RequestVideoData(h, &f));
        EXPECT_EQ(2, f->channel);
        EXPECT_EQ(ZOQ_FORMAT_YUYV, f->format);
        EXPECT_EQ(15u, f->fps);
        EXPECT_EQ(77u, f->byteRate);
        EXPECT_EQ(900 + c, f->timestamp);
        // Has to hold before the loop below, which walks f->length bytes and compares each.
        ASSERT_EQ(cases[c].bytes, f->length);
        size_t wrong = 0;
        // Mismatches are counted and checked once, so a broken picture of 500000 bytes gives one
        // failure instead of half a million.
        for (size_t i = 0; i < f->length; ++i)
            wrong += f->data[i] != static_cast<uint8_t>(i * 7 + c);
        EXPECT_EQ(0u, wrong) << c;
        EXPECT_EQ(0, ZOQ_HOX_Video_ReleaseVideoData(h, f));
    }
    EXPECT_EQ(0, ZOQ_HOX_Video_Begin(h)); // the stream stayed in step
}

// ---- lending ----

TEST_F(Library, EachKindIsLentOnceAndReleasedByItsOwnCall)
{
    connect();
    peer.send(frameMsg(1, 50));
    peer.send(frameMsg(2, 60, 1, MsgType::Picture));
    // Four 32-bit numbers, the record that comes along with an audio block; the third is read back
    // as header[2] below.
    uint32_t header[4] = { 1, 2, 3, 4 };
    peer.send(Message(MsgType::AudioBlock).addBytes(Tag::Data, "pcm!", 4).addRecord(header));
    peer.send(Message(MsgType::SerialData).addBytes(Tag::Data, "x", 1));
    auto events = pollEvents(h, 4);
    ASSERT_EQ((std::vector<int> { 0, 1, 2, 3 }), events);

    ZOQ_VIDEO_FRAME_S *f, *pic, *none;
    AudioPacket *a;
    unsigned char *s;
    int n;
    ASSERT_EQ(0, ZOQ_HOX_Video_RequestVideoData(h, &f));
    ASSERT_EQ(0, ZOQ_HOX_Video_RequestPicData(h, &pic));
    ASSERT_EQ(0, ZOQ_HOX_Audio_RequestData(h, &a));
    ASSERT_EQ(0, ZOQ_HOX_Serial_RequestData(h, &s, &n));
    // Each item is lent once. With the single frame out on loan the queue is empty, even though
    // its memory still exists.
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Video_RequestVideoData(h, &none)) << "one loan per item";
    EXPECT_EQ(4, ZOQ_HOX_LentRecordCount());
    EXPECT_EQ(60u, pic->length);
    EXPECT_EQ(4u, a->length);
    EXPECT_EQ(3u, a->header[2]);
    EXPECT_EQ(0, std::memcmp(a->data, "pcm!", 4));

    // Wrong release call, foreign pointers: refused, nothing freed.
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Audio_ReleaseData(h, reinterpret_cast<AudioPacket *>(f)));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Serial_ReleaseData(h, reinterpret_cast<unsigned char *>(a)));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Video_ReleaseVideoData(h, reinterpret_cast<ZOQ_VIDEO_FRAME_S *>(s)));
    // Aligned as a real record would be, so the pointer is refused because it was not lent and not
    // because of its alignment.
    alignas(8) unsigned char stack[64] = {};
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Video_ReleaseVideoData(h, reinterpret_cast<ZOQ_VIDEO_FRAME_S *>(stack)));
    // Points just behind a lent record. A release must match the address that was handed out, not
    // merely lie close to it.
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Video_ReleaseVideoData(h, f + 1));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Video_ReleaseVideoData(h, nullptr));
    EXPECT_EQ(4, ZOQ_HOX_LentRecordCount());

    EXPECT_EQ(0, ZOQ_HOX_Video_ReleaseVideoData(h, f));
    EXPECT_EQ(0, ZOQ_HOX_Video_ReleaseVideoData(h, pic)); // pictures go back the same way
    EXPECT_EQ(0, ZOQ_HOX_Audio_ReleaseData(h, a));
    EXPECT_EQ(0, ZOQ_HOX_Serial_ReleaseData(h, s));
    EXPECT_EQ(0, ZOQ_HOX_LentRecordCount());
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Video_ReleaseVideoData(h, f)) << "second release";
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Audio_ReleaseData(h, a));
}

TEST_F(Library, ReleasesFromOtherThreadsReturnEveryLoanOnce)
{
    connect();
    constexpr int kFrames = 400;
    // Deeper than the 400 frames sent, so no frame is dropped however far the polling falls
    // behind; the zero at the end of the test depends on it.
    ASSERT_EQ(0, ZOQ_HOX_Video_SetLocalMaxFrameNum(h, 1000));
    std::thread pusher([&] {
        for (int i = 0; i < kFrames; ++i)
            peer.send(frameMsg(static_cast<uint32_t>(i), 512 + i));
    });

    // Poll thread and GUI thread as the program has them, plus two decoder threads that release.
    std::mutex qm;
    std::condition_variable qcv;
    // One list for each decoder thread, both guarded by `qm`. Frames are split by odd and even
    // timestamp, so each decoder gets 200 of the 400.
    std::vector<ZOQ_VIDEO_FRAME_S *> handed[2];
    std::atomic<int> released { 0 }, refused { 0 }, done { 0 };
    std::vector<std::thread> decoders;
    for (int d = 0; d < 2; ++d) {
        decoders.emplace_back([&, d] {
            for (;;) {
                ZOQ_VIDEO_FRAME_S *f = nullptr;
                {
                    std::unique_lock<std::mutex> lk(qm);
                    // Being woken with an empty list means that `done` is set. The list is looked
                    // at before giving up, so frames handed over just before the end are still
                    // released.
                    qcv.wait(lk, [&] { return !handed[d].empty() || done; });
                    if (handed[d].empty())
                        return;
                    // Takes the newest first, so loans go back in another order than they were
                    // made.
                    f = handed[d].back();
                    handed[d].pop_back();
                }
                if (ZOQ_HOX_Video_ReleaseVideoData(h, f) == 0)
                    ++released;
                if (ZOQ_HOX_Video_ReleaseVideoData(h, f) != 0) // a second release must be refused
                    ++refused;
            }
        });
    }
    std::vector<uint32_t> seen;
    auto start = Clock::now();
    while (static_cast<int>(seen.size()) < kFrames && msSince(start) < 20000) {
        int type;
        if (ZOQ_HOX_Poll(h, &type, 0, 250) != 0)
            continue;
        ASSERT_EQ(POLL_VIDEO_FRAME, type);
        ZOQ_VIDEO_FRAME_S *f;
        ASSERT_EQ(0, ZOQ_HOX_Video_RequestVideoData(h, &f));
        // The pusher made frame i 512 + i bytes long, so a length paired with the wrong timestamp
        // is caught at once.
        ASSERT_EQ(512 + f->timestamp, f->length);
        seen.push_back(f->timestamp);
        {
            std::lock_guard<std::mutex> lk(qm);
            handed[f->timestamp % 2].push_back(f);
        }
        qcv.notify_all();
    }
    pusher.join();
    {
        std::lock_guard<std::mutex> lk(qm);
        // Set under the lock although it is atomic. Otherwise a decoder could test the condition,
        // miss the change and the wake-up that follows, and sleep for ever.
        done = 1;
    }
    qcv.notify_all();
    for (auto &t : decoders)
        t.join();
    ASSERT_EQ(static_cast<size_t>(kFrames), seen.size());
    for (int i = 0; i < kFrames; ++i)
        EXPECT_EQ(static_cast<uint32_t>(i), seen[static_cast<size_t>(i)]);
    EXPECT_EQ(kFrames, released.load());
    EXPECT_EQ(kFrames, refused.load());
    EXPECT_EQ(0, ZOQHOX_DroppedCount(h, 0));
}

// ---- bounded queues ----

TEST_F(Library, FullFrameQueueDropsTheOldestUnlentFrames)
{
    connect();
    unsigned depth = 0;
    ASSERT_EQ(0, ZOQ_HOX_Video_GetLocalMaxFrameNum(h, &depth));
    EXPECT_EQ(100u, depth);
    // Accepted depths run from 1 to 1000: both ends are used in these tests, while 0 and 1001 are
    // refused. The following lines set 5 and read it back.
    for (int bad : { 0, -1, 1001 })
        EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Video_SetLocalMaxFrameNum(h, bad));
    ASSERT_EQ(0, ZOQ_HOX_Video_SetLocalMaxFrameNum(h, 5));
    ASSERT_EQ(0, ZOQ_HOX_Video_GetLocalMaxFrameNum(h, &depth));
    EXPECT_EQ(5u, depth);

    // One frame lent before the flood is not the library's to drop.
    peer.send(frameMsg(1000, 10));
    ASSERT_EQ(std::vector<int> { 0 }, pollEvents(h, 1));
    ZOQ_VIDEO_FRAME_S *held;
    // Once lent, the frame has left the queue. It neither takes up one of the 5 places nor can it
    // be dropped by the flood below.
    ASSERT_EQ(0, ZOQ_HOX_Video_RequestVideoData(h, &held));

    for (uint32_t i = 0; i < 20; ++i)
        peer.send(frameMsg(i, 10));
    peer.send(Message(MsgType::Notice).addI32(Tag::Event, POLL_VCTRL_CHANGED));
    sync(h);
    // 20 frames into 5 places: the oldest 15, numbers 0 to 14, go, and 15 to 19 stay.
    EXPECT_EQ(15, ZOQHOX_DroppedCount(h, 0));
    auto events = pollEvents(h, 6);
    // Dropped frames take their events with them, so there are five frame events and not twenty.
    // The notice is not a frame and keeps its place behind them.
    ASSERT_EQ((std::vector<int> { 0, 0, 0, 0, 0, POLL_VCTRL_CHANGED }), events);
    for (uint32_t i = 15; i < 20; ++i) {
        ZOQ_VIDEO_FRAME_S *f;
        ASSERT_EQ(0, ZOQ_HOX_Video_RequestVideoData(h, &f));
        EXPECT_EQ(i, f->timestamp);
        EXPECT_EQ(0, ZOQ_HOX_Video_ReleaseVideoData(h, f));
    }
    EXPECT_EQ(1000u, held->timestamp);
    EXPECT_EQ(0, ZOQ_HOX_Video_ReleaseVideoData(h, held));

    // Shrinking the depth drops at once, and takes the dropped frames' events along.
    for (uint32_t i = 0; i < 4; ++i)
        peer.send(frameMsg(i, 10));
    sync(h);
    ASSERT_EQ(0, ZOQ_HOX_Video_SetLocalMaxFrameNum(h, 1));
    // The new depth of 1 keeps the newest of the four frames and drops three. The count goes on
    // from before: 15 + 3 = 18.
    EXPECT_EQ(18, ZOQHOX_DroppedCount(h, 0));
    // Asks for two events on purpose and waits 600 ms, so that an event left over from a dropped
    // frame would be found.
    EXPECT_EQ(std::vector<int> { 0 }, pollEvents(h, 2, 600));
    ZOQ_VIDEO_FRAME_S *f;
    ASSERT_EQ(0, ZOQ_HOX_Video_RequestVideoData(h, &f));
    EXPECT_EQ(3u, f->timestamp);
    EXPECT_EQ(0, ZOQ_HOX_Video_ReleaseVideoData(h, f));
}

TEST_F(Library, RequestWithoutPollKeepsOneEventPerItem)
{
    connect();
    peer.send(frameMsg(1, 10));
    peer.send(frameMsg(2, 10));
    sync(h);
    ZOQ_VIDEO_FRAME_S *f;
    ASSERT_EQ(0, ZOQ_HOX_Video_RequestVideoData(h, &f));
    EXPECT_EQ(0, ZOQ_HOX_Video_ReleaseVideoData(h, f));
    // Fetching the first frame without polling also used up one event. Two frames had arrived, so
    // exactly one event is left for the second, and a poll never announces an item that is already
    // gone.
    EXPECT_EQ(std::vector<int> { 0 }, pollEvents(h, 2, 600));
    ASSERT_EQ(0, ZOQ_HOX_Video_RequestVideoData(h, &f));
    EXPECT_EQ(0, ZOQ_HOX_Video_ReleaseVideoData(h, f));
}

TEST_F(Library, NoticeBurstsAreBounded)
{
    connect();
    for (int i = 0; i < 1000; ++i)
        peer.send(Message(MsgType::Notice).addI32(Tag::Event, POLL_GPIO_CHANGED));
    sync(h);
    // The wanted 2000 can never be reached, so this collects for about 2 s and takes whatever was
    // kept. sync() answered after the burst, so dropping notices does not hold up replies.
    auto events = pollEvents(h, 2000, 2000);
    EXPECT_GE(events.size(), 100u);
    EXPECT_LE(events.size(), 256u);
}

TEST_F(Library, DisconnectFreesQueuedItemsButNotLoans)
{
    connect();
    peer.send(frameMsg(1, 10));
    peer.send(frameMsg(2, 10));
    peer.send(Message(MsgType::AudioBlock).addBytes(Tag::Data, "ab", 2));
    sync(h);
    ZOQ_VIDEO_FRAME_S *f;
    ASSERT_EQ(0, ZOQ_HOX_Video_RequestVideoData(h, &f));
    EXPECT_EQ(0, ZOQ_HOX_Disconnect(h));
    // The one lent frame is counted; the second frame and the audio block were still queued and
    // went with the connection.
    EXPECT_EQ(1, ZOQ_HOX_LentRecordCount());
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Video_RequestVideoData(h, &f)) << "closed";
    // The failed request above was given the same variable. That this still reads the first frame
    // shows both that the pointer was left alone and that the loan outlived the disconnect.
    EXPECT_EQ(1u, f->timestamp);
    EXPECT_EQ(0, ZOQ_HOX_Video_ReleaseVideoData(h, f));
    h = 0;
}

// ---- many threads at once ----

TEST_F(Library, ConcurrentCallersEachGetTheirOwnReply)
{
    connect();
    peer.on(MsgType::GpioGet, [](const Message &q, Message &r) {
        int32_t i = -1;
        q.getI32(Tag::Index, i);
        r.addI32(Tag::Value, i * 10);
        return true;
    });
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                int level = -1;
                // Threads 0 to 5 make 100 calls each, so the numbers 0 to 599 are each asked for
                // once and each has its own answer. Thread 3 at i = 42 asks for 342 and must get
                // 3420; a reply handed to the wrong caller cannot match.
                const int line = (t * 100 + i) % 1000;
                if (ZOQ_HOX_Gpio_GetStatus(h, line, &level) != 0 || level != line * 10)
                    ++wrong;
            }
        });
    }
    // Polls alongside the requests, since a program normally does both at once; what the polls
    // return does not matter here.
    std::thread poller([&] {
        for (int i = 0; i < 20; ++i) {
            int type;
            ZOQ_HOX_Poll(h, &type, 0, 10);
        }
    });
    for (auto &t : threads)
        t.join();
    poller.join();
    EXPECT_EQ(0, wrong.load());
}

TEST(Disconnect, WhileAnotherThreadWaitsForAReply)
{
    ScriptedPeer peer;
    peer.on(MsgType::VideoBegin, [](const Message &, Message &) { return false; });
    DeviceHandle h = 0;
    ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&h, peer.address().c_str()));
    std::atomic<int> rc { 1 };
    auto t = Clock::now();
    std::thread caller([&] { rc = ZOQ_HOX_Video_Begin(h); });
    // The call must be waiting for its reply when the handle is closed, so the test goes on only
    // after the peer has the request.
    ASSERT_TRUE(peer.waitReceived(MsgType::VideoBegin));
    EXPECT_EQ(0, ZOQ_HOX_Disconnect(h));
    caller.join();
    // This side closed the connection, so the waiting call ends with a plain failure. The
    // disconnect status is kept for drops caused by the module, as in
    // DropReportsMinusSixOnceThenNothing.
    EXPECT_EQ(ZOQ_ERR_FAILED, rc.load());
    EXPECT_LT(msSince(t), 2500) << "the waiting call ends with the connection";
}

} // namespace
