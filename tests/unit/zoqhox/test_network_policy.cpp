// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The network policy of the extras, shown by the library's answers only: an address outside
// loopback is refused before any socket exists, loopback addresses such as 127.0.0.2 connect. The
// policy is never turned on here. As a second guard, this program's own socket calls refuse any
// destination outside loopback, so no test in it can reach the network whatever the library does.
#include "scripted_peer.h"
#include "settings.h"
#include "zoq_hox.h"
#include "zoqhox_extra.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace {

std::atomic<int> socketsMade { 0 };
std::atomic<int> outsideLoopback { 0 };

bool loopbackDestination(const sockaddr *to)
{
    if (!to)
        return true; // a connected socket: its destination was checked at connect
    if (to->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in *>(to)->sin_addr.s_addr) >> 24) == 127;
    if (to->sa_family == AF_INET6)
        return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6 *>(to)->sin6_addr);
    return to->sa_family == AF_UNIX;
}

template <typename F> F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

// These take the place of the C library's for the library under test as well.
extern "C" int socket(int domain, int type, int protocol)
{
    static const auto next = real<int (*)(int, int, int)>("socket");
    ++socketsMade;
    return next(domain, type, protocol);
}

extern "C" int connect(int fd, const sockaddr *to, socklen_t length)
{
    static const auto next = real<int (*)(int, const sockaddr *, socklen_t)>("connect");
    if (!loopbackDestination(to)) {
        ++outsideLoopback;
        errno = ENETUNREACH;
        return -1;
    }
    return next(fd, to, length);
}

extern "C" ssize_t sendto(int fd, const void *data, size_t n, int flags, const sockaddr *to, socklen_t length)
{
    static const auto next = real<ssize_t (*)(int, const void *, size_t, int, const sockaddr *, socklen_t)>("sendto");
    if (!loopbackDestination(to)) {
        ++outsideLoopback;
        errno = ENETUNREACH;
        return -1;
    }
    return next(fd, data, n, flags, to, length);
}

extern "C" ssize_t sendmsg(int fd, const msghdr *message, int flags)
{
    static const auto next = real<ssize_t (*)(int, const msghdr *, int)>("sendmsg");
    if (!loopbackDestination(static_cast<const sockaddr *>(message->msg_name))) {
        ++outsideLoopback;
        errno = ENETUNREACH;
        return -1;
    }
    return next(fd, message, flags);
}

namespace {

class NetworkPolicy : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment's switch is never set here, and the program's stays off.
        ::unsetenv("ZOQHOX_NETWORK");
        ASSERT_EQ(0, ZOQHOX_SetNetworkPolicy(ZOQHOX_NETWORK_LOOPBACK));
    }
    void TearDown() override { EXPECT_EQ(0, outsideLoopback.load()) << "something tried to leave loopback"; }
};

TEST_F(NetworkPolicy, LoopbackOnlyUntilTheProgramSaysOtherwise)
{
    EXPECT_EQ(ZOQHOX_NETWORK_LOOPBACK, ZOQHOX_NetworkPolicy());
}

TEST_F(NetworkPolicy, AnUnknownPolicyIsRefusedAndChangesNothing)
{
    for (int unknown : { -1, 2, 99, 0x7fffffff }) {
        EXPECT_EQ(ZOQ_ERR_FAILED, ZOQHOX_SetNetworkPolicy(unknown)) << unknown;
        EXPECT_EQ(ZOQHOX_NETWORK_LOOPBACK, ZOQHOX_NetworkPolicy()) << unknown;
    }
}

// Texts of documentation and private networks, and the form's own default: never dialled.
TEST_F(NetworkPolicy, OutsideLoopbackIsRefusedBeforeAnySocketExists)
{
    for (const char *address : { "192.0.2.1", "198.51.100.7:6200", "10.1.2.3", "192.168.100.254", "255.255.255.255" }) {
        DeviceHandle h = 77;
        const int before = socketsMade.load();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_ConnectDevice(&h, address)) << address;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200)) << address;
        EXPECT_EQ(before, socketsMade.load()) << address << ": a socket was made";
        EXPECT_EQ(77u, h) << address;
    }
}

TEST_F(NetworkPolicy, EveryLoopbackAddressConnects)
{
    for (const char *host : { "127.0.0.1", "127.0.0.2", "127.1.2.3" }) {
        ScriptedPeer peer(host);
        DeviceHandle h = 0;
        EXPECT_EQ(0, ZOQ_HOX_ConnectDevice(&h, peer.address().c_str())) << peer.address();
        EXPECT_NE(0u, h);
        EXPECT_TRUE(peer.waitConnected());
        EXPECT_EQ(0, ZOQ_HOX_Disconnect(h));
    }
}

// What discovery would probe, computed only: no socket is involved.
TEST(DiscoveryTargets, TheNetworkIsProbedOnlyWhenAllowed)
{
    ::unsetenv("ZOQHOX_SCAN_PORTS");
    ::setenv("ZOQHOX_PORT", "6301", 1);
    const auto loopbackOnly = zoqhox::scanTargets(false);
    ASSERT_EQ(1u, loopbackOnly.size());
    EXPECT_EQ(0x7F000001u, loopbackOnly[0].address);
    EXPECT_EQ(6301, loopbackOnly[0].port);
    const auto withNetwork = zoqhox::scanTargets(true);
    ASSERT_EQ(2u, withNetwork.size());
    EXPECT_EQ(0x7F000001u, withNetwork[0].address);
    EXPECT_EQ(0xFFFFFFFFu, withNetwork[1].address) << "everyone on the local network";
    EXPECT_EQ(6301, withNetwork[1].port);

    ::setenv("ZOQHOX_SCAN_PORTS", "6400,127.0.0.5:6401,192.0.2.9:6402", 1);
    const auto listed = zoqhox::scanTargets(false);
    ASSERT_EQ(2u, listed.size()) << "the address outside loopback is dropped";
    EXPECT_EQ(0x7F000005u, listed[1].address);
    EXPECT_EQ(3u, zoqhox::scanTargets(true).size());
    ::unsetenv("ZOQHOX_SCAN_PORTS");
    ::unsetenv("ZOQHOX_PORT");
}

} // namespace
