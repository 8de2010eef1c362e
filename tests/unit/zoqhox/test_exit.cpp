// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A program that exits with discovery flooded by answers and a connection still open: its exit
// must be clean (under the sanitizers: no report), run after run.
#include "scripted_peer.h"

#include "zoq_hox.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Runs this same program again as a child, up to twenty times, and checks that each run ends
// without a complaint. The child starts discovery and a connection and returns from main with both
// still going, while the parent's Flood thread keeps sending answers at it. The parent waits for
// it to end, then judges its exit status and the text caught from its stderr. The variable
// ZOQHOX_SCAN_PORTS points the child's discovery at the flood.
extern char **environ;

using namespace zoqwire;

namespace {

std::string self;

// Answers the first probe of every new sender with answers as fast as it can send them.
class Flood {
public:
    Flood()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
        thread_ = std::thread([this] { run(); });
    }
    ~Flood()
    {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    uint16_t port() const { return port_; }
    long sent() const { return sent_; }

private:
    void run()
    {
        // Both outlive a pass of the loop: one probe is enough for endless bursts, and a later
        // probe replaces both, which turns the stream to the next child. The socket does not
        // block, so each pass reads at most one probe and goes straight on to 64 sends.
        std::vector<uint8_t> answer;
        sockaddr_in to {};
        while (!stop_) {
            uint8_t buf[2048];
            sockaddr_in from {};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
            Message probe;
            uint32_t nonce;
            if (n > 0 && decode(buf, static_cast<size_t>(n), probe) == Error::Ok && probe.type == MsgType::Probe
                && probe.getU32(Tag::Nonce, nonce)) {
                Message a(MsgType::Answer);
                a.addU32(Tag::Nonce, nonce).addU32(Tag::Id, 5).addText(Tag::Alias, "flood");
                a.addText(Tag::Address, "127.0.0.1").addU32(Tag::Port, port_);
                answer = a.encode();
                to = from;
            }
            if (answer.empty()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            for (int i = 0; i < 64; ++i)
                if (::sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) > 0)
                    ++sent_;
        }
    }
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_ { false };
    std::atomic<long> sent_ { 0 };
    std::thread thread_;
};

// The child: discovery and a connection running, then an ordinary return from main.
int child(const char *address)
{
    // The return value tells the parent which step failed: 3 for discovery, 4 for the connection,
    // 5 for a list that did not come to exactly one module.
    if (ZOQ_HOX_ScanDevice_Init(2) != 0)
        return 3;
    DeviceHandle h = 0;
    if (ZOQ_HOX_ConnectDevice(&h, address) != 0)
        return 4;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    ScanDeviceInfo list[ZOQ_SCAN_MAX_DEVICES];
    int count = 0;
    while (count == 0 && std::chrono::steady_clock::now() < end) {
        ZOQ_HOX_Scan_GetDeviceInfo(list, &count);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // All flood answers name the same address and port, so one row is expected however many
    // arrive. The connection is left open on purpose, as the exit has to cope with it.
    return count == 1 ? 0 : 5;
}

} // namespace

TEST(Exit, IsCleanWhileDiscoveryIsFloodedAndAConnectionIsOpen)
{
    Flood flood;
    ScriptedPeer peer;
    std::vector<std::string> env;
    // An inherited value is dropped, so that the child sees only the entry added below; 18 is the
    // length of the name with its equals sign.
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "ZOQHOX_SCAN_PORTS=", 18) != 0)
            env.push_back(*e);
    env.push_back("ZOQHOX_SCAN_PORTS=" + std::to_string(flood.port()));
    // These pointers reach into the strings of env, so env must not change until the last spawn.
    std::vector<char *> envp;
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string address = peer.address();
    char stderrPath[] = "/tmp/zoqhox-exit-XXXXXX";
    const int err = ::mkstemp(stderrPath);
    ASSERT_GE(err, 0);
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(0, ::ftruncate(err, 0));
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, err, 2);
        std::vector<char *> argv { self.data(), const_cast<char *>("--child"), const_cast<char *>(address.c_str()),
            nullptr };
        pid_t pid;
        ASSERT_EQ(0, posix_spawn(&pid, self.c_str(), &fa, nullptr, argv.data(), envp.data()));
        posix_spawn_file_actions_destroy(&fa);
        int status = 0;
        ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
        std::ifstream in(stderrPath);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << text.str();
        // The text is searched as well as the status, because the undefined behaviour sanitizer
        // can report an error and still let the program end with 0.
        EXPECT_EQ(std::string::npos, text.str().find("runtime error")) << text.str();
        EXPECT_EQ(std::string::npos, text.str().find("Sanitizer")) << text.str();
        if (HasFailure())
            break;
    }
    ::close(err);
    ::unlink(stderrPath);
    EXPECT_GT(flood.sent(), 1000) << "the answers did flood";
}

int main(int argc, char **argv)
{
    // Decided before GoogleTest starts, so the child runs no tests and spawns no children of its
    // own.
    if (argc == 3 && std::string(argv[1]) == "--child")
        return child(argv[2]);
    self = "/proc/self/exe";
    // readlink adds no terminator; the zeroed buffer and the byte held back keep path a proper
    // string.
    char path[4096] = {};
    if (::readlink("/proc/self/exe", path, sizeof path - 1) > 0)
        self = path;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
