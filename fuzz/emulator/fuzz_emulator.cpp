// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Bytes from a client into the emulator's real session, in one process over a socket pair: the
// request reader, every request handler, the replies, pictures, video, audio and serial bytes that
// follow, and the fault switches that the first byte turns on (and whether the client waits for a
// video frame before it hangs up). Whatever comes in, everything the
// module sends must decode as whole messages, a reply must answer a request that was sent, and the
// session must end once its client has hung up.
#include "emulator.h"
#include "options.h"
#include "wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

void fail(const char *why)
{
    std::fprintf(stderr, "fuzz_emulator: %s\n", why);
    std::abort();
}

// The first byte picks faults that still let a session end when its client hangs up.
emu::Options optionsFrom(uint8_t choice)
{
    emu::Options o;
    o.video.resolution = emu::resolutionCode(320, 240); // small pictures keep each input quick
    o.video.fps = 30;
    o.channel2 = choice & 0x01;
    if (choice & 0x02)
        o.faults.stallMidMessageAfter = 2;
    if (choice & 0x04)
        o.faults.stopAnsweringAfter = 3;
    if (choice & 0x08)
        o.faults.corruptJpegEvery = o.faults.shortYuyvEvery = 2;
    if (choice & 0x10)
        o.faults.unknownFormatEvery = o.faults.unknownChannelEvery = 3;
    if (choice & 0x20)
        o.faults.timestampStart = emu::NearWrapStart;
    return o;
}

// The requests in what the client sends, read as the module reads them.
struct Requests {
    std::set<uint32_t> seqs;
    bool videoBegin = false;
};

Requests requestsIn(const uint8_t *data, size_t size)
{
    Requests r;
    zoqwire::StreamReader reader;
    reader.feed(data, size);
    zoqwire::Message m;
    while (reader.next(m) == zoqwire::Error::Ok) {
        r.seqs.insert(m.seq);
        r.videoBegin = r.videoBegin || m.type == zoqwire::MsgType::VideoBegin;
    }
    return r;
}

// What the module sent: whole messages, each reply to a request that was made. True when a video
// frame was among them.
bool check(zoqwire::StreamReader &back, const Requests &requests)
{
    zoqwire::Message m;
    zoqwire::Error e;
    bool frame = false;
    while ((e = back.next(m)) == zoqwire::Error::Ok) {
        if (m.type == zoqwire::MsgType::Reply && !requests.seqs.count(m.seq))
            fail("a reply to no request");
        frame = frame || m.type == zoqwire::MsgType::VideoFrame;
    }
    if (e != zoqwire::Error::NeedMore)
        fail("the module sent a malformed message");
    return frame;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const emu::Options options = optionsFrom(data[0]);
    const bool frameWanted = data[0] & 0x40;
    ++data;
    --size;
    const Requests requests = requestsIn(data, size);
    // Frames come from a worker thread a moment after the video starts; the session would end
    // before the first if the client hung up at once.
    const bool awaitFrame = frameWanted && requests.videoBegin;

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        fail("no socket pair");
    asio::io_context io(1);
    emu::Emulator module(io, options);
    asio::ip::tcp::socket socket(io);
    socket.assign(asio::ip::tcp::v4(), fds[0]);
    module.startSession(std::move(socket));

    zoqwire::StreamReader back(64u << 20);
    std::vector<uint8_t> chunk(1 << 16);
    size_t sent = 0;
    bool hungUp = false, ended = false, sawFrame = false;
    const auto start = std::chrono::steady_clock::now();
    while (!ended) {
        const auto now = std::chrono::steady_clock::now();
        if (now - start > std::chrono::seconds(20))
            fail("the session did not end after its client hung up");
        if (sent < size) {
            const ssize_t n = ::send(fds[1], data + sent, size - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<size_t>(n);
        } else if (!hungUp && (!awaitFrame || sawFrame || now - start > std::chrono::milliseconds(50))) {
            ::shutdown(fds[1], SHUT_WR);
            hungUp = true;
        }
        size_t progress = io.poll();
        for (ssize_t n; (n = ::recv(fds[1], chunk.data(), chunk.size(), 0)) != 0; progress += size_t(n)) {
            if (n < 0)
                break; // nothing more for now
            back.feed(chunk.data(), static_cast<size_t>(n));
            sawFrame = check(back, requests) || sawFrame;
        }
        ended = ::recv(fds[1], chunk.data(), 1, MSG_PEEK) == 0;
        if (!progress && !ended) {
            pollfd p { fds[1], POLLIN, 0 };
            ::poll(&p, 1, 1); // a worker thread is still making a frame
        }
    }
    module.shutdown();
    io.restart();
    io.poll();
    ::close(fds[1]);
    return 0;
}
