// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Discovery against UDP responders on loopback: listing, checks on answers, expiry, the 20-record
// limit, and floods of answers from hundreds of senders that must not hide the modules that answer.
#include "scripted_peer.h"
#include "wire.h"
#include "zoq_hox.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace zoqwire;

namespace {

// Tests the library's discovery by answering its probes from UDP sockets on loopback and reading
// back the list of modules. Each Responder or Flood has its own thread that decodes a probe,
// builds an answer around its nonce and sends it back; atomic flags let the tests switch them on
// and off. main creates them all, puts their ports into the environment and starts discovery once.
// The tests then share those objects and the library's table, so they depend on the order they are
// written in: a later one starts from what an earlier one left behind.
enum class Mode { Good, WrongNonce, LongAlias, ZeroInAlias, OtherAddress, OtherPort, Garbage, NoId };

// One simulated module. While active it answers each probe it can decode, with the fault of its
// Mode built in. The thread raises the counters and the tests wait on them instead of guessing at
// times; probes are counted even while it is silent.
class Responder {
public:
    // Port 0 lets the kernel pick a free port, which getsockname then reads back; a given port
    // lets two responders share a number on different hosts. The thread starts last, because run()
    // needs the bound socket and puts port_ into its answers.
    Responder(Mode mode, uint32_t id, std::string alias, std::string host = "127.0.0.1", uint16_t port = 0)
        : mode_(mode)
        , id_(id)
        , alias_(std::move(alias))
        , host_(std::move(host))
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, host_.c_str(), &a.sin_addr);
        a.sin_port = htons(port);
        ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        // The receive gives up after 50 ms, so that run() looks at stop_ again even when no probe
        // arrives and the destructor's join can return.
        timeval tv { 0, 50000 };
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        thread_ = std::thread([this] { run(); });
    }
    ~Responder()
    {
        // The thread must have ended before its socket is closed, or run() could still use a
        // descriptor number that has been given to something else.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    uint16_t port() const { return port_; }
    void setActive(bool a) { active_ = a; }
    int probes() const { return probes_; }
    int answers() const { return answers_; }

private:
    void run()
    {
        uint8_t buf[2048];
        while (!stop_) {
            sockaddr_in from {};
            socklen_t len = sizeof from;
            ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
            if (n <= 0)
                continue;
            Message probe;
            uint32_t nonce = 0;
            if (decode(buf, static_cast<size_t>(n), probe) != Error::Ok || probe.type != MsgType::Probe
                || !probe.getU32(Tag::Nonce, nonce))
                continue;
            ++probes_;
            if (!active_)
                continue;
            Message a(MsgType::Answer);
            a.addU32(Tag::Nonce, mode_ == Mode::WrongNonce ? nonce + 1 : nonce);
            if (mode_ != Mode::NoId)
                a.addU32(Tag::Id, id_);
            // Twenty bytes is one more than the 19 that the responder other gets listed with. The
            // zero case passes its length of 5, as a plain C string would end after "ab".
            if (mode_ == Mode::LongAlias)
                a.addText(Tag::Alias, std::string(20, 'L'));
            else if (mode_ == Mode::ZeroInAlias)
                a.addBytes(Tag::Alias, "ab\0cd", 5);
            else
                a.addText(Tag::Alias, alias_);
            // Only the text of the answer changes; the datagram still leaves from host_ and port_,
            // so the named address and the real sender disagree.
            a.addText(Tag::Address, mode_ == Mode::OtherAddress ? "127.0.0.9" : host_);
            a.addU32(Tag::Port, mode_ == Mode::OtherPort ? port_ + 1u : port_);
            auto bytes = a.encode();
            if (mode_ == Mode::Garbage)
                bytes.resize(bytes.size() - 3);
            ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&from), len);
            ++answers_;
        }
    }
    Mode mode_;
    uint32_t id_;
    std::string alias_;
    std::string host_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_ { false }, active_ { true };
    std::atomic<int> probes_ { 0 }, answers_ { 0 };
    std::thread thread_;
};

// Senders on <net>.x.y that answer a probe as well-formed modules would, each from the address and
// port it names. The probe reaches them through one target port, as a broadcast would: none of them
// is at an address the library probes itself.
class Flood {
public:
    explicit Flood(int senders, const std::string &net)
    {
        target_ = bound("127.0.0.1", port_);
        timeval tv { 0, 50000 };
        ::setsockopt(target_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        for (int i = 0; i < senders; ++i) {
            // Spreads the senders over 250 addresses per third byte: i = 0 gives net.0.1, i = 249
            // gives net.0.250 and i = 399 gives net.1.150. Linux accepts a bind to such 127.x.y.z
            // addresses without setting them up first.
            const std::string host = net + "." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
            uint16_t port = 0;
            senders_.push_back({ bound(host.c_str(), port), host, port });
        }
        thread_ = std::thread([this] { run(); });
    }
    ~Flood()
    {
        stop_ = true;
        thread_.join();
        ::close(target_);
        for (const Sender &s : senders_)
            ::close(s.fd);
    }
    uint16_t port() const { return port_; }
    // Every sender answers every probe from now on, or stops (0).
    void answerEveryProbe(bool on) { every_ = on; }
    // The next probe is answered once by every sender.
    void answerOnce() { once_ = true; }
    int rounds() const { return rounds_; }
    std::set<std::string> ips() const
    {
        std::set<std::string> out;
        for (const Sender &s : senders_)
            out.insert(s.host + ":" + std::to_string(s.port));
        return out;
    }

private:
    struct Sender {
        int fd;
        std::string host;
        uint16_t port;
    };
    static int bound(const char *host, uint16_t &port)
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, host, &a.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        return fd;
    }
    void run()
    {
        uint8_t buf[2048];
        while (!stop_) {
            sockaddr_in from {};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(target_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
            Message probe;
            uint32_t nonce = 0;
            if (n <= 0 || decode(buf, static_cast<size_t>(n), probe) != Error::Ok || !probe.getU32(Tag::Nonce, nonce))
                continue;
            // While every_ is on, the right side is not evaluated and a pending once_ is kept.
            // Otherwise exchange takes the request and clears it in one step, so one request gives
            // one wave of answers.
            if (!every_ && !once_.exchange(false))
                continue;
            for (size_t i = 0; i < senders_.size(); ++i) {
                const Sender &s = senders_[i];
                const auto bytes = Message(MsgType::Answer)
                                       .addU32(Tag::Nonce, nonce)
                                       .addU32(Tag::Id, static_cast<uint32_t>(9000 + i))
                                       .addText(Tag::Alias, "flood")
                                       .addText(Tag::Address, s.host)
                                       .addU32(Tag::Port, s.port)
                                       .encode();
                ::sendto(s.fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&from), len);
                // Paced a little, so that the library's socket buffer takes them all.
                if (i % 20 == 19)
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
            // Raised only when the whole wave has been sent; a test that sees the number grow
            // knows that the loop has been through all senders.
            ++rounds_;
        }
    }
    int target_ = -1;
    uint16_t port_ = 0;
    std::vector<Sender> senders_;
    std::atomic<bool> stop_ { false }, every_ { false }, once_ { false };
    std::atomic<int> rounds_ { 0 };
    std::thread thread_;
};

struct Listing {
    int count = -1;
    std::vector<ScanDeviceInfo> rows;
};

// Takes one listing. The buffer has one record more than the limit and is filled with 0xEE, so a
// 21st record written by the library would show up as changed bytes in the guard loop. The rows
// copied stop at the limit even if the count is higher.
Listing list()
{
    Listing l;
    ScanDeviceInfo buf[ZOQ_SCAN_MAX_DEVICES + 1];
    std::memset(buf, 0xEE, sizeof buf);
    int count = 0;
    EXPECT_EQ(0, ZOQ_HOX_Scan_GetDeviceInfo(buf, &count));
    l.count = count;
    for (int i = 0; i < std::min(count, ZOQ_SCAN_MAX_DEVICES); ++i)
        l.rows.push_back(buf[i]);
    // Never more than 20 records written.
    const unsigned char *guard = reinterpret_cast<const unsigned char *>(&buf[ZOQ_SCAN_MAX_DEVICES]);
    for (size_t i = 0; i < sizeof(ScanDeviceInfo); ++i)
        EXPECT_EQ(0xEE, guard[i]);
    return l;
}

// Polls f every 50 ms and returns as soon as it holds. The call after the deadline catches a
// condition that came true during the last sleep, and means that f runs at least once even with ms
// at 0.
template <typename F> bool eventually(F f, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (f())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return f();
}

// Everything is set up before discovery starts, as its targets are read once.
std::unique_ptr<Responder> home, other, second, third, late;
std::vector<std::unique_ptr<Responder>> bad, crowd;
std::unique_ptr<Flood> flood, lan;
// Probes a module may miss and still count as answering (the library forgives a few lost answers).
constexpr int kMissedProbes = 2;
// A module one can connect to: a TCP peer and a discovery responder on the same port number.
std::unique_ptr<ScriptedPeer> mine;
std::unique_ptr<Responder> mineAnswers;

// Keeps the order of the listing, because several tests check which rows an address may take; a
// set made from part of it then ignores the order within that part.
std::vector<std::string> ipsOf(const Listing &l)
{
    std::vector<std::string> ips;
    for (const ScanDeviceInfo &r : l.rows)
        ips.emplace_back(r.ip);
    return ips;
}

// The modules that answer from the start. home and second are bare because main makes home's port
// the default and gives second the same number; other and third carry their own ports.
std::set<std::string> firstFour()
{
    return { "127.0.0.1", "127.0.0.1:" + std::to_string(other->port()), "127.0.0.2",
        "127.0.0.3:" + std::to_string(third->port()) };
}

} // namespace

TEST(Discovery, ListsGoodAnswersOnlyWithUsableAddresses)
{
    auto t = std::chrono::steady_clock::now();
    ASSERT_TRUE(eventually([] { return list().count >= 4; }, 5000));
    EXPECT_LT(std::chrono::steady_clock::now() - t, std::chrono::seconds(2)) << "listed within two seconds";
    // Give the bad responders time to have answered too.
    ASSERT_TRUE(eventually(
        [] {
            // A second probe counted by a responder means that its loop has finished with the
            // first one, answer included. Only then does the absence of the bad ones from the list
            // mean something.
            for (auto &b : bad)
                if (b->probes() < 2)
                    return false;
            return true;
        },
        5000));
    Listing l = list();
    ASSERT_EQ(4, l.count);
    std::set<std::string> ips;
    for (const ScanDeviceInfo &r : l.rows) {
        ASSERT_NE(nullptr, std::memchr(r.ip, 0, sizeof r.ip));
        ASSERT_NE(nullptr, std::memchr(r.alias, 0, sizeof r.alias));
        ips.insert(r.ip);
        if (std::string(r.ip) == "127.0.0.1") {
            EXPECT_EQ(11u, r.id);
            EXPECT_STREQ("home", r.alias);
        } else if (std::string(r.ip).rfind("127.0.0.2", 0) == 0) {
            EXPECT_EQ(33u, r.id);
        } else if (std::string(r.ip).rfind("127.0.0.3", 0) == 0) {
            EXPECT_EQ(44u, r.id);
        } else {
            EXPECT_EQ(22u, r.id);
            EXPECT_EQ(std::string(19, 'n'), r.alias) << "19 bytes is the longest alias";
        }
    }
    // Other loopback hosts: bare at the default port, with their port otherwise.
    EXPECT_EQ((std::set<std::string> { "127.0.0.1", "127.0.0.1:" + std::to_string(other->port()), "127.0.0.2",
                  "127.0.0.3:" + std::to_string(third->port()) }),
        ips);

    // The listed address can be fed back to connect (nothing listens on TCP there: refused, not -1).
    DeviceHandle h = 0;
    EXPECT_EQ(ZOQ_ERR_CONNECTION, ZOQ_HOX_ConnectDevice(&h, ("127.0.0.1:" + std::to_string(other->port())).c_str()));
}

TEST(Discovery, AModuleThatStopsAnsweringLeavesTheList)
{
    ASSERT_TRUE(eventually([] { return list().count == 4; }, 5000));
    // home still receives probes but stays silent, so its row can only go by expiry. The two time
    // limits below check that a few misses are forgiven, but not for ever.
    home->setActive(false);
    auto t = std::chrono::steady_clock::now();
    ASSERT_TRUE(eventually([] { return list().count == 3; }, 8000));
    EXPECT_GE(std::chrono::steady_clock::now() - t, std::chrono::milliseconds(1500)) << "not at the first miss";
    for (const ScanDeviceInfo &r : list().rows)
        EXPECT_STRNE("127.0.0.1", r.ip);
    home->setActive(true);
    // Later tests expect home among the first four rows, so it is brought back and waited for
    // here.
    ASSERT_TRUE(eventually([] { return list().count == 4; }, 5000)) << "and comes back when it answers again";
}

TEST(Discovery, AfterAFloodNewModulesAreListedAtOnce)
{
    ASSERT_TRUE(eventually([] { return list().count == 4; }, 5000));
    // More one-time answers than the table holds, then three modules nobody heard of before.
    const int before = flood->rounds();
    flood->answerOnce();
    ASSERT_TRUE(eventually([&] { return flood->rounds() > before; }, 3000));
    ASSERT_TRUE(eventually([] { return list().count == ZOQ_SCAN_MAX_DEVICES; }, 2000)) << "the flood got in";
    lan->answerEveryProbe(true);
    const auto t = std::chrono::steady_clock::now();
    const auto lanIps = lan->ips();
    // Rows five to seven, indexes 4 to 6, as a set. With fewer than seven rows the result is
    // empty, which cannot equal the three lan addresses, and no iterator is moved past the end.
    auto rows5to7 = [] {
        const auto ips = ipsOf(list());
        return ips.size() < 7 ? std::set<std::string> {} : std::set<std::string>(ips.begin() + 4, ips.begin() + 7);
    };
    ASSERT_TRUE(eventually([&] { return rows5to7() == lanIps; }, 5000));
    // Within a few probes, while the flood's entries are still fresh (3 s): they took the places of
    // the oldest of them rather than waiting for them to go, and are listed before them.
    EXPECT_LT(std::chrono::steady_clock::now() - t, std::chrono::milliseconds(2700));
    const auto ips = ipsOf(list());
    ASSERT_EQ(static_cast<size_t>(ZOQ_SCAN_MAX_DEVICES), ips.size()) << "the flood is still there";
    EXPECT_EQ(firstFour(), std::set<std::string>(ips.begin(), ips.begin() + 4)) << "longest-standing first";
    const auto floodIps = flood->ips();
    for (size_t i = 7; i < ips.size(); ++i)
        EXPECT_EQ(1u, floodIps.count(ips[i])) << ips[i];
}

TEST(Discovery, AFloodThatKeepsAnsweringNeverHidesAModuleThatDoes)
{
    const auto lanIps = lan->ips();
    // Relies on the test before it, which leaves the list full and lan answering every probe.
    ASSERT_TRUE(eventually([] { return list().count == ZOQ_SCAN_MAX_DEVICES; }, 5000));
    // Long enough after the one-time flood that its senders count as new when they answer again.
    std::this_thread::sleep_for(std::chrono::milliseconds((kMissedProbes + 1) * 500));
    // Every flood sender answers every probe now: more than the table holds.
    flood->answerEveryProbe(true);
    const int start = flood->rounds();
    // Two waves must finish after start was read, for example from 4 to 6, so that the flood is
    // already repeating itself when late comes up.
    ASSERT_TRUE(eventually([&] { return flood->rounds() > start + 1; }, 3000));
    // A module at an address the library probes comes up in the middle of it.
    late->setActive(true);
    const std::string lateIp = "127.0.0.4:" + std::to_string(late->port());
    const auto t = std::chrono::steady_clock::now();
    ASSERT_TRUE(eventually(
        [&] {
            const auto ips = ipsOf(list());
            return std::find(ips.begin(), ips.end(), lateIp) != ips.end();
        },
        5000));
    EXPECT_LT(std::chrono::steady_clock::now() - t, std::chrono::milliseconds(1200));
    int listings = 0;
    const auto floodIps = flood->ips();
    std::set<std::string> floodListed;
    auto expectedHead = firstFour();
    expectedHead.insert(lateIp);
    // Lists again and again until 2.5 s after late came up, as a single look could miss a row that
    // drops out for a moment. Of the 20 rows, the first five are the four old modules and late,
    // the next three are lan, and flood senders may take the 12 left.
    while (std::chrono::steady_clock::now() - t < std::chrono::milliseconds(2500)) {
        const auto ips = ipsOf(list());
        ++listings;
        ASSERT_EQ(static_cast<size_t>(ZOQ_SCAN_MAX_DEVICES), ips.size());
        ASSERT_EQ(expectedHead, std::set<std::string>(ips.begin(), ips.begin() + 5)) << "listing " << listings;
        ASSERT_EQ(lanIps, std::set<std::string>(ips.begin() + 5, ips.begin() + 8)) << "listing " << listings;
        for (size_t i = 8; i < ips.size(); ++i)
            if (floodIps.count(ips[i]))
                floodListed.insert(ips[i]);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    flood->answerEveryProbe(false);
    lan->answerEveryProbe(false);
    late->setActive(false);
    EXPECT_GE(flood->rounds() - start, 5) << "the flood went on for several probes";
    EXPECT_FALSE(floodListed.empty()) << "the flood fills the rows left";
}

TEST(Discovery, TheModuleLastConnectedIsListedFirst)
{
    const std::string mineIp = "127.0.0.1:" + std::to_string(mine->port());
    mineAnswers->setActive(true);
    // Gives the index of mine in a fresh listing; when it is not there, find stops at the end and
    // the index equals the number of rows.
    auto rowOf = [&] {
        const auto ips = ipsOf(list());
        return std::find(ips.begin(), ips.end(), mineIp) - ips.begin();
    };
    ASSERT_TRUE(eventually([&] { return rowOf() < ZOQ_SCAN_MAX_DEVICES; }, 5000));
    EXPECT_GE(rowOf(), 4) << "the newest of the modules answering";
    DeviceHandle h = 0;
    // This needs the TCP peer behind the port that the discovery answers name; with a Responder
    // alone the connection would be refused, as in the first test.
    ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&h, mineIp.c_str()));
    EXPECT_EQ(0, rowOf());
    ASSERT_EQ(0, ZOQ_HOX_Disconnect(h));
    EXPECT_EQ(0, rowOf()) << "last connected, not only while connected";
    mineAnswers->setActive(false);
    ASSERT_TRUE(eventually([&] { return rowOf() == static_cast<long>(list().rows.size()); }, 5000))
        << "and it leaves the list like any other when it stops answering";
}

TEST(Discovery, CountIsTheRecordsFilledAtMostTwenty)
{
    // The 21 crowd responders join home, other, second and third, which makes 25 modules for 20
    // rows.
    for (auto &c : crowd)
        c->setActive(true);
    // 25 modules answer; once each has answered twice all of them are known to the library.
    const auto answeredTwice = [] {
        for (auto &c : crowd)
            if (c->answers() < 2)
                return false;
        return true;
    };
    ASSERT_TRUE(eventually(answeredTwice, 5000));
    Listing l = list();
    EXPECT_EQ(ZOQ_SCAN_MAX_DEVICES, l.count) << "the count says how many records were filled";
    ASSERT_EQ(static_cast<size_t>(ZOQ_SCAN_MAX_DEVICES), l.rows.size());
    std::set<std::string> ips;
    for (const ScanDeviceInfo &r : l.rows)
        ips.insert(r.ip);
    // A set drops repeats, so 20 entries prove that no address took two rows.
    EXPECT_EQ(static_cast<size_t>(ZOQ_SCAN_MAX_DEVICES), ips.size());
}

TEST(Discovery, ArgumentsAreChecked)
{
    int count = 0;
    ScanDeviceInfo buf[ZOQ_SCAN_MAX_DEVICES];
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Scan_GetDeviceInfo(nullptr, &count));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Scan_GetDeviceInfo(buf, nullptr));
    EXPECT_EQ(0, ZOQ_HOX_ScanDevice_Init(2)) << "a second start is harmless";
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The order follows the ports: second takes home's number and mineAnswers takes mine's, so
    // home and mine must exist first. Sharing a number works because the hosts differ in one case
    // and the protocols, UDP and TCP, in the other.
    home = std::make_unique<Responder>(Mode::Good, 11, "home");
    other = std::make_unique<Responder>(Mode::Good, 22, std::string(19, 'n'));
    second = std::make_unique<Responder>(Mode::Good, 33, "second", "127.0.0.2", home->port());
    third = std::make_unique<Responder>(Mode::Good, 44, "third", "127.0.0.3");
    late = std::make_unique<Responder>(Mode::Good, 55, "late", "127.0.0.4");
    late->setActive(false);
    mine = std::make_unique<ScriptedPeer>();
    mineAnswers = std::make_unique<Responder>(Mode::Good, 66, "mine", "127.0.0.1", mine->port());
    mineAnswers->setActive(false);
    flood = std::make_unique<Flood>(400, "127.1");
    lan = std::make_unique<Flood>(3, "127.2");
    for (Mode m : { Mode::WrongNonce, Mode::LongAlias, Mode::ZeroInAlias, Mode::OtherAddress, Mode::OtherPort,
             Mode::Garbage, Mode::NoId })
        bad.push_back(std::make_unique<Responder>(m, 99, "bad"));
    for (int i = 0; i < 21; ++i) {
        crowd.push_back(std::make_unique<Responder>(Mode::Good, 100 + i, "crowd" + std::to_string(i)));
        crowd.back()->setActive(false);
    }
    std::string ports = std::to_string(home->port()) + "," + std::to_string(other->port());
    for (auto &b : bad)
        ports += "," + std::to_string(b->port());
    for (auto &c : crowd)
        ports += ", " + std::to_string(c->port());
    ports += ",127.0.0.2:" + std::to_string(second->port()) + ",127.0.0.3:" + std::to_string(third->port());
    ports += "," + std::to_string(mineAnswers->port());
    ports += ",127.0.0.4:" + std::to_string(late->port()) + "," + std::to_string(flood->port()) + ","
        + std::to_string(lan->port());
    // Entries that the tests expect no extra row from: a word, port zero, home a second time in
    // its long form, and an address outside loopback. The first test's exact count of four depends
    // on it.
    ports += ",junk,0,127.0.0.1:" + std::to_string(home->port()) + ",10.0.0.1:6200";
    setenv("ZOQHOX_SCAN_PORTS", ports.c_str(), 1);
    setenv("ZOQHOX_PORT", std::to_string(home->port()).c_str(), 1);
    if (ZOQ_HOX_ScanDevice_Init(2) != 0)
        return 1;
    const int rc = RUN_ALL_TESTS();
    flood.reset();
    lan.reset();
    mineAnswers.reset();
    mine.reset();
    crowd.clear();
    bad.clear();
    late.reset();
    home.reset();
    other.reset();
    second.reset();
    third.reset();
    return rc;
}
