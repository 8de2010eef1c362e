// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "discovery.h"

#include "wire.h"

#include <pthread.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <tuple>

namespace zoqhox {

using zoqwire::Message;
using zoqwire::MsgType;
using zoqwire::Tag;

Discovery::Discovery()
    : sock_(io_)
    , timer_(io_)
{
}

Discovery::~Discovery()
{
    stop();
}

void Discovery::stop()
{
    std::thread t;
    {
        std::lock_guard<std::mutex> lk(m_);
        started_ = true; // a later start must not bring the thread back
        t = std::move(thread_);
    }
    if (t.joinable()) {
        io_.stop();
        t.join();
    }
}

int Discovery::start()
{
    std::lock_guard<std::mutex> lk(m_);
    if (started_)
        return ZOQ_OK;
    defaultPort_ = defaultPort();
    envLan_ = lanByEnvironment();
    nonce_ = std::random_device {}();
    if (!openSocket(envLan_ || lanPolicy()))
        return ZOQ_ERR_FAILED;
    started_ = true;
    receive();
    asio::post(io_, [this] { probe(); });
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "zoqhox-disc");
        io_.run();
    });
    return ZOQ_OK;
}

bool Discovery::openSocket(bool lan)
{
    asio::error_code ec;
    if (sock_.is_open())
        sock_.close(ec); // a receive still waiting on it ends as aborted
    // Opened here rather than by asio so that no child process inherits it.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        ec = asio::error_code(errno, asio::system_category());
    else
        sock_.assign(asio::ip::udp::v4(), fd, ec);
    if (!ec) {
        // Without the network allowed the probes can only leave through loopback.
        const auto local = lan ? asio::ip::address_v4::any() : asio::ip::address_v4::loopback();
        sock_.bind(asio::ip::udp::endpoint(local, 0), ec);
        // Room for a burst of answers, so that a flood loses fewer of the real ones.
        if (!ec)
            sock_.set_option(asio::socket_base::receive_buffer_size(1 << 20), ec);
        if (!ec && lan)
            sock_.set_option(asio::socket_base::broadcast(true), ec);
    }
    if (ec) {
        asio::error_code ignored;
        sock_.close(ignored);
        return false;
    }
    lan_ = lan;
    targets_ = scanTargets(lan);
    return true;
}

void Discovery::followPolicy()
{
    const bool lan = envLan_ || lanPolicy();
    if ((lan == lan_ && sock_.is_open()) || !openSocket(lan))
        return; // unchanged, or no socket now: the next probe tries again
    if (!lan) {
        // Modules that are no longer allowed are not listed either.
        std::lock_guard<std::mutex> lk(m_);
        entries_.erase(
            std::remove_if(entries_.begin(), entries_.end(), [](const Entry &e) { return !isLoopback(e.address); }),
            entries_.end());
    }
    receive();
}

void Discovery::probe()
{
    // The program may allow or forbid the network at any moment; each probe follows its choice.
    followPolicy();
    const auto bytes = Message(MsgType::Probe).addU32(Tag::Nonce, nonce_).encode();
    for (const Target &t : targets_) {
        asio::error_code ec;
        sock_.send_to(asio::buffer(bytes), asio::ip::udp::endpoint(asio::ip::address_v4(t.address), t.port), 0, ec);
    }
    {
        std::lock_guard<std::mutex> lk(m_);
        ++round_;
        const auto now = std::chrono::steady_clock::now();
        for (auto it = entries_.begin(); it != entries_.end();)
            it = now - it->seen > std::chrono::milliseconds(kExpiryMs) ? entries_.erase(it) : it + 1;
    }
    timer_.expires_after(std::chrono::milliseconds(kProbeIntervalMs));
    timer_.async_wait([this](const asio::error_code &ec) {
        if (!ec)
            probe();
    });
}

void Discovery::receive()
{
    sock_.async_receive_from(asio::buffer(buf_), from_, [this](const asio::error_code &ec, size_t n) {
        if (ec == asio::error::operation_aborted)
            return;
        if (!ec)
            onAnswer(n);
        receive();
    });
}

void Discovery::onAnswer(size_t n)
{
    Message m;
    if (zoqwire::decode(buf_, n, m, sizeof buf_) != zoqwire::Error::Ok || m.type != MsgType::Answer)
        return;
    uint32_t nonce, id, port;
    std::string alias, address;
    if (!m.getU32(Tag::Nonce, nonce) || nonce != nonce_ || !m.getU32(Tag::Id, id)
        || !m.getText(Tag::Alias, alias, zoqwire::kMaxShortText)
        || !m.getText(Tag::Address, address, zoqwire::kMaxShortText) || !m.getU32(Tag::Port, port))
        return;
    // The sender must be who it says it is, and somewhere we are allowed to connect to.
    Target claimed;
    if (!from_.address().is_v4() || !parseTarget(address, defaultPort_, claimed)
        || address.find(':') != std::string::npos)
        return;
    const uint32_t sender = from_.address().to_v4().to_uint();
    if (claimed.address != sender || port != from_.port() || (!isLoopback(sender) && !lan_))
        return;
    std::string ip = port == defaultPort_ ? address : address + ":" + std::to_string(port);
    if (ip.size() >= ZOQ_SCAN_TEXT_LEN)
        return;

    std::lock_guard<std::mutex> lk(m_);
    const auto now = std::chrono::steady_clock::now();
    for (Entry &e : entries_) {
        if (e.address == sender && e.port == port) {
            if (!answersNow(e))
                e.since = round_; // back after a gap: its standing starts again
            e.id = id;
            e.alias = alias;
            e.seen = now;
            e.lastRound = round_;
            return;
        }
    }
    const auto p16 = static_cast<uint16_t>(port);
    add(Entry { sender, p16, id, alias, ip, now, round_, round_, isTarget(sender, p16) });
}

// A full table takes a newcomer in place of the entry heard from longest ago among those that
// stopped answering; a module at a target address, failing that, in place of the newest-standing
// of those found otherwise. Otherwise the newcomer waits.
void Discovery::add(Entry e)
{
    if (entries_.size() < kMaxDiscovered) {
        entries_.push_back(std::move(e));
        return;
    }
    // Lower gives way first.
    auto worth = [&](const Entry &old) {
        const bool answering = answersNow(old);
        return std::make_tuple(answering, answering ? ~old.since : 0, old.seen);
    };
    auto victim = entries_.end();
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->direct || isLastConnected(*it) || (answersNow(*it) && !e.direct))
            continue;
        if (victim == entries_.end() || worth(*it) < worth(*victim))
            victim = it;
    }
    if (victim != entries_.end())
        *victim = std::move(e);
}

bool Discovery::isTarget(uint32_t address, uint16_t port) const
{
    for (const Target &t : targets_)
        if (t.address == address && t.port == port)
            return true;
    return false;
}

bool Discovery::isLastConnected(const Entry &e) const
{
    return e.address == lastConnected_.address && e.port == lastConnected_.port;
}

void Discovery::noteConnected(const Target &t)
{
    std::lock_guard<std::mutex> lk(m_);
    lastConnected_ = t;
}

int Discovery::list(ScanDeviceInfo *out, int room)
{
    std::lock_guard<std::mutex> lk(m_);
    const auto now = std::chrono::steady_clock::now();
    std::vector<const Entry *> shown;
    for (const Entry &e : entries_)
        if (now - e.seen <= std::chrono::milliseconds(kExpiryMs))
            shown.push_back(&e);
    // Last connected, then answering now (probed directly, then longest-standing first), then the
    // rest (latest first); the address settles ties, so the order holds from one listing to the next.
    auto rank = [&](const Entry *e) {
        const bool answering = answersNow(*e);
        return std::make_tuple(!isLastConnected(*e), !answering, answering && !e->direct,
            answering ? e->since : ~e->lastRound, e->address, e->port);
    };
    std::sort(shown.begin(), shown.end(), [&](const Entry *a, const Entry *b) { return rank(a) < rank(b); });
    const int count = std::max(0, std::min(room, static_cast<int>(shown.size())));
    for (int i = 0; i < count; ++i) {
        const Entry &e = *shown[static_cast<size_t>(i)];
        ScanDeviceInfo &d = out[i];
        std::memset(&d, 0, sizeof d);
        d.id = e.id;
        std::memcpy(d.alias, e.alias.data(), e.alias.size());
        std::memcpy(d.ip, e.ip.data(), e.ip.size());
    }
    return count;
}

} // namespace zoqhox
