// Throughput and added latency of the device library for 1920x1080 MJPEG-sized frames, each beside the
// same bytes read from a plain loopback TCP socket in the same run.
#include "wire.h"
#include "zoq_hox.h"
#include "zoqhox_extra.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace zoqwire;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kPayload = 300 * 1024;

double secondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

int listenLoopback(uint16_t &port)
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(s, 4);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    return s;
}

bool writeAll(int fd, const uint8_t *p, size_t n)
{
    while (n) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// One encoded frame message; its frame number sits in the first payload bytes.
struct FrameBytes {
    std::vector<uint8_t> bytes;
    size_t numberOffset = 0;
};

FrameBytes makeFrame()
{
    std::vector<uint8_t> payload(kPayload);
    std::mt19937 rng(1);
    for (auto &b : payload)
        b = static_cast<uint8_t>(rng());
    payload[0] = 0xFF; // looks like a JPEG to anyone who checks
    payload[1] = 0xD8;
    Message m(MsgType::VideoFrame);
    m.addI32(Tag::Channel, 1).addI32(Tag::Format, ZOQ_FORMAT_MJPEG).addI32(Tag::Resolution, (1920 << 16) | 1080);
    m.addU32(Tag::Fps, 30).addU32(Tag::ByteRate, 30 * kPayload).addU32(Tag::Timestamp, 0);
    m.addBytes(Tag::Data, payload.data(), payload.size());
    FrameBytes f;
    f.bytes = m.encode();
    // Locate the payload inside the message by its marker run.
    for (size_t i = 0; i + 4 < f.bytes.size(); ++i) {
        if (f.bytes[i] == 0xFF && f.bytes[i + 1] == 0xD8 && std::memcmp(&f.bytes[i], payload.data(), 16) == 0) {
            f.numberOffset = i + 2;
            break;
        }
    }
    return f;
}

// Sends `count` frames, back to back (fps 0) or paced; records each frame's send time.
void sendFrames(int fd, std::mutex &wm, FrameBytes frame, int count, int fps, std::vector<Clock::time_point> &sent)
{
    sent.assign(static_cast<size_t>(count), Clock::time_point());
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (fps > 0)
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * i / fps));
        uint32_t n = static_cast<uint32_t>(i);
        std::memcpy(&frame.bytes[frame.numberOffset], &n, 4);
        sent[static_cast<size_t>(i)] = Clock::now();
        std::lock_guard<std::mutex> lk(wm);
        if (!writeAll(fd, frame.bytes.data(), frame.bytes.size()))
            return;
    }
}

struct Result {
    double fps = 0;
    std::vector<double> latencyUs;
    int received = 0;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Plain socket reader: counts whole messages of a known size as they complete.
Result rawRun(const FrameBytes &frame, int count, int fps)
{
    uint16_t port;
    int ls = listenLoopback(port);
    std::mutex wm;
    std::vector<Clock::time_point> sent;
    int server = -1;
    std::thread acceptor([&] { server = ::accept(ls, nullptr, nullptr); });
    int c = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ::connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
    acceptor.join();
    int one = 1;
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    Result r;
    const auto start = Clock::now();
    std::thread sender([&] { sendFrames(server, wm, frame, count, fps, sent); });
    std::vector<uint8_t> buf(1 << 20);
    const size_t size = frame.bytes.size();
    size_t total = 0;
    std::vector<Clock::time_point> done(static_cast<size_t>(count));
    while (total < size * static_cast<size_t>(count)) {
        ssize_t n = ::recv(c, buf.data(), buf.size(), 0);
        if (n <= 0)
            break;
        const size_t before = total / size;
        total += static_cast<size_t>(n);
        const auto now = Clock::now();
        for (size_t i = before; i < total / size && i < done.size(); ++i)
            done[i] = now;
    }
    r.fps = static_cast<double>(total / size) / secondsSince(start);
    sender.join();
    r.received = static_cast<int>(total / size);
    for (int i = 0; i < r.received; ++i)
        r.latencyUs.push_back(
            std::chrono::duration<double, std::micro>(done[static_cast<size_t>(i)] - sent[static_cast<size_t>(i)])
                .count());
    ::close(c);
    ::close(server);
    ::close(ls);
    return r;
}

// The library against a module that answers every request with success and sends the frames.
Result libraryRun(const FrameBytes &frame, int count, int fps, long long &dropped)
{
    uint16_t port;
    int ls = listenLoopback(port);
    std::mutex wm;
    std::atomic<int> server { -1 };
    std::thread module([&] {
        int fd = ::accept(ls, nullptr, nullptr);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        server = fd;
        auto readSome = [fd](void *d, size_t n) -> long { return ::recv(fd, d, n, 0); };
        Message req;
        while (readMessage(readSome, req) == Error::Ok) {
            if (req.type == MsgType::Bye)
                break;
            auto reply = Message(MsgType::Reply, req.seq).addI32(Tag::Status, 0).encode();
            std::lock_guard<std::mutex> lk(wm);
            writeAll(fd, reply.data(), reply.size());
        }
    });
    DeviceHandle h = 0;
    const std::string addr = "127.0.0.1:" + std::to_string(port);
    if (ZOQ_HOX_ConnectDevice(&h, addr.c_str()) != 0) {
        std::fprintf(stderr, "connect failed\n");
        std::exit(1);
    }
    ZOQ_HOX_Video_SetLocalMaxFrameNum(h, 1000);

    Result r;
    std::vector<Clock::time_point> sent;
    std::vector<Clock::time_point> got(static_cast<size_t>(count));
    const auto start = Clock::now();
    std::thread sender([&] { sendFrames(server, wm, frame, count, fps, sent); });
    // Poll thread hands frames to a "decoder" thread that releases them, as the program does.
    std::mutex qm;
    std::vector<ZOQ_VIDEO_FRAME_S *> handed;
    std::atomic<bool> stop { false };
    std::thread decoder([&] {
        for (;;) {
            std::vector<ZOQ_VIDEO_FRAME_S *> take;
            {
                std::lock_guard<std::mutex> lk(qm);
                take.swap(handed);
            }
            for (auto *f : take)
                ZOQ_HOX_Video_ReleaseVideoData(h, f);
            if (take.empty()) {
                if (stop)
                    return;
                std::this_thread::yield();
            }
        }
    });
    int idle = 0;
    while (r.received < count && idle < 20) {
        int type;
        if (ZOQ_HOX_Poll(h, &type, 0, 250) != 0) {
            ++idle;
            continue;
        }
        idle = 0;
        ZOQ_VIDEO_FRAME_S *f;
        if (type != POLL_VIDEO_FRAME || ZOQ_HOX_Video_RequestVideoData(h, &f) != 0)
            continue;
        uint32_t n;
        std::memcpy(&n, f->data + 2, 4);
        if (n < got.size())
            got[n] = Clock::now();
        ++r.received;
        std::lock_guard<std::mutex> lk(qm);
        handed.push_back(f);
    }
    stop = true;
    decoder.join();
    r.fps = r.received / secondsSince(start);
    sender.join();
    dropped = ZOQHOX_DroppedCount(h, 0);
    for (int i = 0; i < count; ++i)
        if (got[static_cast<size_t>(i)] != Clock::time_point())
            r.latencyUs.push_back(
                std::chrono::duration<double, std::micro>(got[static_cast<size_t>(i)] - sent[static_cast<size_t>(i)])
                    .count());
    ZOQ_HOX_Disconnect(h);
    module.join();
    ::close(server);
    ::close(ls);
    if (ZOQ_HOX_LentRecordCount() != 0)
        std::fprintf(stderr, "records still lent: %d\n", ZOQ_HOX_LentRecordCount());
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    const int burst = argc > 1 ? std::atoi(argv[1]) : 600;
    const int paced = argc > 2 ? std::atoi(argv[2]) : 300;
    const int pacedFps = argc > 3 ? std::atoi(argv[3]) : 60;
    const FrameBytes frame = makeFrame();
    std::printf("frame message %zu bytes (payload %zu)\n", frame.bytes.size(), kPayload);

    // Warm-up, then the measured runs alternating so both see the same machine state.
    long long dropped = 0;
    rawRun(frame, 50, 0);
    libraryRun(frame, 50, 0, dropped);

    // Rounds alternate between the two so both see the same machine; the best round of each counts.
    const int rounds = 3;
    Result raw, lib, rawP, libP;
    long long droppedP = 0;
    int libReceived = burst, libPReceived = paced;
    for (int r = 0; r < rounds; ++r) {
        long long d = 0;
        Result a = rawRun(frame, burst, 0);
        Result b = libraryRun(frame, burst, 0, d);
        dropped += d;
        libReceived = std::min(libReceived, b.received);
        if (a.fps > raw.fps)
            raw = a;
        if (b.fps > lib.fps)
            lib = b;
    }
    for (int r = 0; r < rounds; ++r) {
        long long d = 0;
        Result a = rawRun(frame, paced, pacedFps);
        Result b = libraryRun(frame, paced, pacedFps, d);
        droppedP += d;
        libPReceived = std::min(libPReceived, b.received);
        if (r == 0 || percentile(a.latencyUs, 0.5) < percentile(rawP.latencyUs, 0.5))
            rawP = a;
        if (r == 0 || percentile(b.latencyUs, 0.5) < percentile(libP.latencyUs, 0.5))
            libP = b;
    }
    std::printf("throughput, %d frames back to back (best of %d):\n", burst, rounds);
    std::printf("  raw TCP      %8.1f frames/s\n", raw.fps);
    std::printf("  library      %8.1f frames/s (every round: %d of %d received, %lld dropped in all)\n", lib.fps,
        libReceived, burst, dropped);
    std::printf("  ratio        %8.2f\n", lib.fps / raw.fps);
    std::printf("latency, %d frames at %d fps, send to Poll+Request (best median of %d, microseconds):\n", paced,
        pacedFps, rounds);
    std::printf(
        "  raw TCP      median %7.1f  p99 %7.1f\n", percentile(rawP.latencyUs, 0.5), percentile(rawP.latencyUs, 0.99));
    std::printf("  library      median %7.1f  p99 %7.1f  (every round: %d of %d received, %lld dropped in all)\n",
        percentile(libP.latencyUs, 0.5), percentile(libP.latencyUs, 0.99), libPReceived, paced, droppedP);
    std::printf("  added        median %7.1f  ratio %5.2f\n",
        percentile(libP.latencyUs, 0.5) - percentile(rawP.latencyUs, 0.5),
        percentile(libP.latencyUs, 0.5) / percentile(rawP.latencyUs, 0.5));
    return (dropped || droppedP || libReceived != burst || libPReceived != paced) ? 1 : 0;
}
