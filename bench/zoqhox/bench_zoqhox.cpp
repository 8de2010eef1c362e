// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Throughput and added latency of the device library for camera-sized 1080p MJPEG frames (400 KB), each
// beside the same bytes read from a plain loopback TCP socket in the same run. Throughput is timed on
// both sides from the first frame's send to the last frame's delivery, over bursts of seconds. Rounds interleave the
// two (alternating which goes first); every ratio is printed as its median with the lowest and highest round. The
// library runs at its default local depth, its consumer sleeps in Poll, and a second thread releases the frames as the
// program's decoders do.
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
#include <condition_variable>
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

// Times bursts and paced streams of one prebuilt frame message over two paths, a bare TCP reader
// and the device library talking to a small in-process module. Both paths share sendFrames, which
// rewrites the frame number in place and stamps each send, so a delivery can be matched to its
// send by number. rawRun and libraryRun each return a Result, and main turns each round's pair
// into ratios that spread reduces to a median and range. Several threads cooperate in a run, and
// the send times may be read only after the sender has been joined.
constexpr size_t kPayload = 400 * 1024;

// The port is left at zero, so the kernel picks a free one, and getsockname reads it back for the
// caller. Listening starts before the return, so a client may connect before anyone has called
// accept.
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

// send may take only part of the buffer, so the loop advances until nothing is left. MSG_NOSIGNAL
// makes a closed peer an ordinary error instead of a SIGPIPE that would end the benchmark.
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
    // Index in bytes where sendFrames writes the four-byte frame number, just after the two marker
    // bytes.
    size_t numberOffset = 0;
};

FrameBytes makeFrame()
{
    std::vector<uint8_t> payload(kPayload);
    // A fixed seed gives the same payload in every run, so results compare like with like.
    std::mt19937 rng(1);
    for (auto &b : payload)
        b = static_cast<uint8_t>(rng());
    payload[0] = 0xFF; // looks like a JPEG to anyone who checks
    payload[1] = 0xD8;
    Message m(MsgType::VideoFrame);
    // Width sits in the upper 16 bits and height in the lower: 1920x1080 becomes 0x07800438.
    m.addI32(Tag::Channel, 1).addI32(Tag::Format, ZOQ_FORMAT_MJPEG).addI32(Tag::Resolution, (1920 << 16) | 1080);
    m.addU32(Tag::Fps, 30).addU32(Tag::ByteRate, 30 * kPayload).addU32(Tag::Timestamp, 0);
    m.addBytes(Tag::Data, payload.data(), payload.size());
    FrameBytes f;
    f.bytes = m.encode();
    // Locate the payload inside the message by its marker run.
    for (size_t i = 0; i + 4 < f.bytes.size(); ++i) {
        // Two marker bytes could turn up by chance, so 16 bytes must match the payload before the
        // position is accepted.
        if (f.bytes[i] == 0xFF && f.bytes[i + 1] == 0xD8 && std::memcmp(&f.bytes[i], payload.data(), 16) == 0) {
            // Skips the marker, so the number covers payload bytes 2 to 5, the same bytes
            // libraryRun reads back at data + 2.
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
        // Each deadline is counted from the start, not from the previous send, so one late frame
        // does not shift the rest. At 60 fps frame 3 is due 50000 microseconds after the start.
        if (fps > 0)
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * i / fps));
        uint32_t n = static_cast<uint32_t>(i);
        std::memcpy(&frame.bytes[frame.numberOffset], &n, 4);
        // Stamped before the lock is taken, so time spent waiting behind a reply counts as
        // latency.
        sent[static_cast<size_t>(i)] = Clock::now();
        // Held for a whole message, because in libraryRun the module's replies go out on the same
        // socket and must not land inside a frame.
        std::lock_guard<std::mutex> lk(wm);
        if (!writeAll(fd, frame.bytes.data(), frame.bytes.size()))
            return;
    }
}

// Frames a second between the same two points on both sides: the first frame's send and the
// last frame's delivery to the reader.
double deliveredRate(Clock::time_point firstSent, Clock::time_point lastDelivered, int frames)
{
    const double s = std::chrono::duration<double>(lastDelivered - firstSent).count();
    return s > 0 ? frames / s : 0;
}

struct Result {
    double fps = 0;
    // One entry for each delivered frame, in microseconds and in frame order; percentile sorts its
    // own copy.
    std::vector<double> latencyUs;
    int received = 0;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // The index is truncated and then capped at the last element: 300 values at 0.5 give index
    // 150, and p of 1 gives the largest value.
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
    // accept blocks, so it runs on its own thread while this one connects; the join below makes
    // the server descriptor visible here.
    std::thread acceptor([&] { server = ::accept(ls, nullptr, nullptr); });
    int c = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    ::connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
    acceptor.join();
    // Nagle's algorithm is off on the sending side, so the short tail of a message is not held
    // back; libraryRun does the same.
    int one = 1;
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    Result r;
    std::thread sender([&] { sendFrames(server, wm, frame, count, fps, sent); });
    std::vector<uint8_t> buf(1 << 20);
    const size_t size = frame.bytes.size();
    size_t total = 0;
    std::vector<Clock::time_point> done(static_cast<size_t>(count));
    while (total < size * static_cast<size_t>(count)) {
        ssize_t n = ::recv(c, buf.data(), buf.size(), 0);
        if (n <= 0)
            break;
        // One read can finish several messages. With a size of 400000, going from 300000 to 900000
        // bytes completes frames 0 and 1, and both get the same time.
        const size_t before = total / size;
        total += static_cast<size_t>(n);
        const auto now = Clock::now();
        for (size_t i = before; i < total / size && i < done.size(); ++i)
            done[i] = now;
    }
    // The sender writes the send times, so it must have finished before they are read below.
    sender.join();
    r.received = static_cast<int>(total / size);
    if (r.received > 0)
        r.fps = deliveredRate(sent.front(), done[static_cast<size_t>(r.received - 1)], r.received);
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
    // Atomic because the module thread stores it while the sender and this thread read it.
    std::atomic<int> server { -1 };
    std::thread module([&] {
        int fd = ::accept(ls, nullptr, nullptr);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        server = fd;
        auto readSome = [fd](void *d, size_t n) -> long { return ::recv(fd, d, n, 0); };
        Message req;
        // Serves requests until Bye or a failed read, echoing each sequence number so that the
        // reply can be matched to its request.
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
        // Exits at once rather than returning, since destroying the still joinable module thread
        // would call std::terminate.
        std::exit(1);
    }

    Result r;
    std::vector<Clock::time_point> sent;
    // Indexed by frame number; an entry left at the zero time point marks a frame that was not
    // delivered.
    std::vector<Clock::time_point> got(static_cast<size_t>(count));
    std::thread sender([&] { sendFrames(server, wm, frame, count, fps, sent); });
    // Poll thread hands frames to a "decoder" thread that releases them, as the program does.
    std::mutex qm;
    std::condition_variable qcv;
    std::vector<ZOQ_VIDEO_FRAME_S *> handed;
    bool stop = false;
    std::thread decoder([&] {
        for (;;) {
            std::vector<ZOQ_VIDEO_FRAME_S *> take;
            {
                std::unique_lock<std::mutex> lk(qm);
                qcv.wait(lk, [&] { return stop || !handed.empty(); });
                // Stops only once the queue is empty, so frames handed over before the stop are
                // still released.
                if (handed.empty() && stop)
                    return;
                // Takes the whole queue under the lock and releases the frames outside it, so the
                // poll loop is not held up by the releases.
                take.swap(handed);
            }
            for (auto *f : take)
                ZOQ_HOX_Video_ReleaseVideoData(h, f);
        }
    });
    // Twenty failed polls in a row end the loop, so lost frames cannot keep the run waiting; a
    // successful poll of whatever type starts the count again.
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
        // Copied out before the frame is handed over, because the decoder may release it at once
        // after that.
        uint32_t n;
        std::memcpy(&n, f->data + 2, 4);
        if (n < got.size())
            got[n] = Clock::now();
        ++r.received;
        {
            std::lock_guard<std::mutex> lk(qm);
            handed.push_back(f);
        }
        qcv.notify_one();
    }
    {
        // Set under the lock, so the decoder cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard<std::mutex> lk(qm);
        stop = true;
    }
    qcv.notify_one();
    decoder.join();
    sender.join();
    // Taken as the latest time rather than the last index, since the final frames may be missing;
    // their zero entries lose against real times.
    const Clock::time_point last = *std::max_element(got.begin(), got.end());
    if (r.received > 0)
        r.fps = deliveredRate(sent.front(), last, r.received);
    dropped = ZOQHOX_DroppedCount(h, 0);
    for (int i = 0; i < count; ++i)
        if (got[static_cast<size_t>(i)] != Clock::time_point())
            r.latencyUs.push_back(
                std::chrono::duration<double, std::micro>(got[static_cast<size_t>(i)] - sent[static_cast<size_t>(i)])
                    .count());
    // Comes after the decoder has released its frames and before the join, because the module
    // thread sits in a blocking read until the connection ends.
    ZOQ_HOX_Disconnect(h);
    module.join();
    ::close(server);
    ::close(ls);
    if (ZOQ_HOX_LentRecordCount() != 0)
        std::fprintf(stderr, "records still lent: %d\n", ZOQ_HOX_LentRecordCount());
    return r;
}

struct Spread {
    double median = 0, low = 0, high = 0;
};

Spread spread(std::vector<double> v)
{
    Spread s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.low = v.front();
    s.high = v.back();
    // An even count averages the two middle values: with four, those at indexes 1 and 2.
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    return s;
}

void printRatio(const char *name, const std::vector<double> &v, const char *meaning)
{
    const Spread s = spread(v);
    std::printf("RATIO %-34s %6.3f  [%6.3f .. %6.3f]  n=%zu  %s\n", name, s.median, s.low, s.high, v.size(), meaning);
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = std::max(5, argc > 1 ? std::atoi(argv[1]) : 7);
    const double burstSeconds = argc > 2 ? std::atof(argv[2]) : 2.0;
    const int paced = argc > 3 ? std::atoi(argv[3]) : 300;
    const int pacedFps = argc > 4 ? std::atoi(argv[4]) : 60;
    const FrameBytes frame = makeFrame();
    std::printf("frame message %zu bytes (payload %zu), %d rounds, bursts of %.1f s, paced %d frames at %d fps, "
                "library at its default depth\n",
        frame.bytes.size(), kPayload, rounds, burstSeconds, paced, pacedFps);

    long long dropped = 0;
    // Warm-up, which also sizes the bursts: each lasts about burstSeconds on the raw socket.
    const double warmFps = rawRun(frame, 300, 0).fps;
    libraryRun(frame, 30, 0, dropped);
    dropped = 0;
    // At 2000 frames/s and 2.0 s a burst is 4000 frames; a slow socket still gets 300.
    const int burst = std::max(300, static_cast<int>(warmFps * burstSeconds));
    std::printf("bursts of %d frames (%.1f s on the raw socket at warm-up)\n", burst, burst / warmFps);

    std::vector<double> burstRatio, pacedRatio, latencyRatio, addedUs;
    std::vector<double> rawFps, libFps;
    long long burstDropped = 0, pacedDropped = 0;
    int pacedMissing = 0;
    for (int r = 0; r < rounds; ++r) {
        // Even rounds start with the raw socket and odd ones with the library, so neither gains
        // steadily from its place in the round.
        const bool rawFirst = r % 2 == 0;
        long long d = 0;
        Result a, b;
        if (rawFirst) {
            a = rawRun(frame, burst, 0);
            b = libraryRun(frame, burst, 0, d);
        } else {
            b = libraryRun(frame, burst, 0, d);
            a = rawRun(frame, burst, 0);
        }
        burstDropped += d;
        burstRatio.push_back(b.fps / a.fps);
        rawFps.push_back(a.fps);
        libFps.push_back(b.fps);

        d = 0;
        if (rawFirst) {
            a = rawRun(frame, paced, pacedFps);
            b = libraryRun(frame, paced, pacedFps, d);
        } else {
            b = libraryRun(frame, paced, pacedFps, d);
            a = rawRun(frame, paced, pacedFps);
        }
        pacedDropped += d;
        // Counts frames that never reached the poll loop, whatever the library's own drop counter
        // says.
        pacedMissing += paced - b.received;
        pacedRatio.push_back(b.fps / a.fps);
        const double la = percentile(a.latencyUs, 0.5), lb = percentile(b.latencyUs, 0.5);
        // Library over raw, so 1 means no added delay, while the difference pushed next gives the
        // same cost in microseconds.
        latencyRatio.push_back(lb / la);
        addedUs.push_back(lb - la);
    }
    const Spread rf = spread(rawFps), lf = spread(libFps), add = spread(addedUs);
    std::printf("burst: raw TCP %.0f frames/s [%.0f .. %.0f], library %.0f frames/s [%.0f .. %.0f], %lld dropped\n",
        rf.median, rf.low, rf.high, lf.median, lf.low, lf.high, burstDropped);
    std::printf("paced %d fps: %lld dropped, %d not delivered; added median latency %.0f us [%.0f .. %.0f]\n", pacedFps,
        pacedDropped, pacedMissing, add.median, add.low, add.high);
    printRatio("library/raw, burst throughput", burstRatio, "(>= 0.9 wanted)");
    printRatio("library/raw, 60 fps delivered rate", pacedRatio, "(>= 0.9 wanted, zero lost)");
    printRatio("library/raw, 60 fps median latency", latencyRatio, "(lower is better)");
    // Only loss in the paced runs fails the benchmark; burst drops and low ratios are printed but
    // leave the exit status at 0.
    return (pacedDropped || pacedMissing) ? 1 : 0;
}
