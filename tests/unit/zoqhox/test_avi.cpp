// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The AVI writer: files that ffprobe reads as MJPEG at the set size and 30 fps with every frame put.
#include "avi_probe.h"
#include "scripted_peer.h"

#include "zoq_hox.h"
#include "zoqhox_extra.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace {

// A file that cannot be opened gives an empty string, in which readHeader() finds no header.
std::string contents(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Goes from the highest byte down, so 1E 00 00 00 gives 30. The cast keeps a byte from 0x80 up
// from being extended with its sign. The caller must make sure that four bytes are there.
uint32_t le32At(const std::string &bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes[at + size_t(i)]);
    return v;
}

// The header fields a player takes the rate and the length from.
struct AviHeader {
    uint32_t usPerFrame = 0, totalFrames = 0, scale = 0, rate = 0, length = 0;
};

// Finds the two header chunks by name and reads at fixed distances from it. A chunk's data starts
// 8 bytes after its name, behind the size, so avih + 24 is byte 16 of the main header's data.
// Without both chunks the result stays zero, which the tests' expected counts do not match.
AviHeader readHeader(const std::string &path)
{
    const std::string b = contents(path);
    AviHeader h;
    const size_t avih = b.find("avih"), strh = b.find("strh");
    // The last number read from strh ends at strh + 44, which this bound covers.
    if (avih == std::string::npos || strh == std::string::npos || b.size() < strh + 48)
        return h;
    h.usPerFrame = le32At(b, avih + 8);
    h.totalFrames = le32At(b, avih + 24);
    h.scale = le32At(b, strh + 28);
    h.rate = le32At(b, strh + 32);
    h.length = le32At(b, strh + 40);
    return h;
}

class Avi : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&h, peer.address().c_str())); }
    void TearDown() override
    {
        // Comes before the files are removed, because a disconnect finishes a recording that is
        // still open. The result is not checked, as some tests have disconnected already.
        ZOQ_HOX_Disconnect(h);
        for (auto &f : files)
            std::remove(f.c_str());
    }
    // Remembers the name for TearDown() and removes what an earlier run may have left, because
    // Begin refuses a name that exists.
    std::string file(const std::string &name)
    {
        files.push_back(name);
        std::remove(name.c_str());
        return name;
    }
    // Sends a frame with this stamp from the module, and puts the frame the library lends for it.
    void putLentFrame(uint32_t stamp, const std::vector<unsigned char> &jpeg)
    {
        zoqwire::Message m(zoqwire::MsgType::VideoFrame);
        m.addI32(zoqwire::Tag::Channel, 1).addI32(zoqwire::Tag::Format, ZOQ_FORMAT_MJPEG);
        // The width is in the upper 16 bits and the height in the lower: 160 and 120 give
        // 10485880.
        m.addI32(zoqwire::Tag::Resolution, (160 << 16) | 120).addU32(zoqwire::Tag::Fps, 30);
        m.addU32(zoqwire::Tag::ByteRate, 0).addU32(zoqwire::Tag::Timestamp, stamp);
        m.addBytes(zoqwire::Tag::Data, jpeg.data(), jpeg.size());
        peer.send(m);
        int type = -1;
        // Passes over other events until the video frame is reported, for at most 50 polls of 100
        // ms, about 5 s.
        for (int i = 0; i < 50 && !(ZOQ_HOX_Poll(h, &type, 0, 100) == 0 && type == POLL_VIDEO_FRAME); ++i) { }
        ZOQ_VIDEO_FRAME_S *f = nullptr;
        ASSERT_EQ(0, ZOQ_HOX_Video_RequestVideoData(h, &f));
        // Makes sure that this is the frame just sent and not one left from an earlier call.
        ASSERT_EQ(stamp, f->timestamp);
        // The put takes no stamp; the stamp travels with the frame message, so tests of the rate
        // come through here and do not put a buffer of their own. The data is lent, and must be
        // put before the release below.
        ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_PutData(h, f->data, f->length));
        ZOQ_HOX_Video_ReleaseVideoData(h, f);
    }

    ScriptedPeer peer;
    DeviceHandle h = 0;
    std::vector<std::string> files;
};

// The recording must be finished by now, by End, by a disconnect or by a new Begin. nb_frames is
// the count the file declares and nb_read_frames the count ffprobe really read, so a header that
// disagrees with the contents fails. The rate is fixed at 30, so callers have to record at that.
void expectAvi(const std::string &path, int w, int hgt, int frames)
{
    Probe p = probe(path);
    EXPECT_EQ("", p.errors);
    EXPECT_EQ("mjpeg", p["codec_name"]);
    EXPECT_EQ("MJPG", p["codec_tag_string"]);
    EXPECT_EQ(std::to_string(w), p["width"]);
    EXPECT_EQ(std::to_string(hgt), p["height"]);
    EXPECT_EQ("30/1", p["r_frame_rate"]);
    EXPECT_EQ(std::to_string(frames), p["nb_frames"]);
    EXPECT_EQ(std::to_string(frames), p["nb_read_frames"]);
}

TEST_F(Avi, RecordsEveryFramePutAtThirtyFps)
{
    const std::string path = file("rec_basic.avi");
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_Begin(h, path.c_str()));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_SetParam(h, 320, 240, 30));
    for (int i = 0; i < 45; ++i) {
        auto jpeg = makeJpeg(320, 240, i);
        ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_PutData(h, jpeg.data(), static_cast<unsigned>(jpeg.size())));
    }
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_SetParam(h, 640, 480, 30)) << "size is fixed once frames are in";
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_End(h));
    // The first End closed the recording, so there is nothing for a second End or a put to work
    // on.
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_End(h));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_PutData(h, nullptr, 0));
    expectAvi(path, 320, 240, 45);
}

TEST_F(Avi, RecordingOutlivesADroppedConnection)
{
    const std::string path = file("rec_drop.avi");
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_Begin(h, path.c_str()));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_SetParam(h, 160, 120, 30));
    auto jpeg = makeJpeg(160, 120, 7);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_PutData(h, jpeg.data(), static_cast<unsigned>(jpeg.size())));
    peer.drop();
    int type;
    // Waits until the library has noticed the drop. Without this the next puts might still run on
    // a live connection and show nothing.
    for (int i = 0; i < 50 && ZOQ_HOX_Poll(h, &type, 0, 100) != ZOQ_ERR_REMOTE_DISCONNECT; ++i) { }
    // The handle stays usable for recording after the remote end is gone. These ten and the ten
    // before give the 20 frames expected below.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_PutData(h, jpeg.data(), static_cast<unsigned>(jpeg.size())));
    ASSERT_EQ(0, ZOQ_HOX_Disconnect(h));
    expectAvi(path, 160, 120, 20);
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_End(h)) << "the disconnect already finished the file";
}

TEST_F(Avi, DisconnectFinishesAnOpenRecording)
{
    const std::string path = file("rec_disconnect.avi");
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_Begin(h, path.c_str()));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_SetParam(h, 160, 120, 30));
    auto jpeg = makeJpeg(160, 120, 3);
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_PutData(h, jpeg.data(), static_cast<unsigned>(jpeg.size())));
    // Stands in for End: the file must be complete when this returns.
    ASSERT_EQ(0, ZOQ_HOX_Disconnect(h));
    expectAvi(path, 160, 120, 12);
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_PutData(h, jpeg.data(), static_cast<unsigned>(jpeg.size())));
}

// A disk that fills up mid-recording: the put that cannot be written fails, and what was put
// before stays readable.
TEST_F(Avi, FullDiskFailsThePutAndKeepsTheFrames)
{
    const std::string path = file("rec_full.avi");
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_Begin(h, path.c_str()));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_SetParam(h, 160, 120, 30));
    auto jpeg = makeJpeg(160, 120, 5, 4000);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_PutData(h, jpeg.data(), static_cast<unsigned>(jpeg.size())));
    struct stat st { };
    // The size with five frames in the file is the base for the limit below.
    ASSERT_EQ(0, stat(path.c_str(), &st));
    // The file may grow by ten more frames and a half: a size limit on this process plays the full disk.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit fails
    // with EFBIG, and the library can report it.
    rlimit old {};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    rlimit small = old;
    // A frame takes its own bytes plus 8 for the chunk's name and size. With a JPEG of 4000 bytes
    // the file could grow by 10 * 4008 + 2000 = 42080. The spare half frame also has room for the
    // pad bytes that chunks of odd size need. Only the soft limit is lowered, so it can be raised
    // again.
    small.rlim_cur = static_cast<rlim_t>(st.st_size) + 10 * (jpeg.size() + 8) + jpeg.size() / 2;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    // Five frames are in already, so `put` counts what the whole file should hold.
    int put = 5, failedAt = -1, cause = 0;
    for (int i = 0; i < 40 && failedAt < 0; ++i) {
        if (ZOQ_HOX_Mjpeg2Avi_PutData(h, jpeg.data(), static_cast<unsigned>(jpeg.size())) == 0) {
            ++put;
        } else {
            failedAt = i;
            // Read at once, because a later call on the handle sets the cause anew.
            cause = ZOQHOX_Mjpeg2Avi_LastError(h);
        }
    }
    ZOQ_HOX_Mjpeg2Avi_End(h); // no room left for the index: may fail
    // The limit holds for the whole process and is inherited by children, so it is lifted before
    // the file is probed.
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &old));
    std::signal(SIGXFSZ, previous);
    // Rounds 0 to 9 succeed and round 10 fails, which leaves `put` at 15.
    EXPECT_EQ(10, failedAt) << "the eleventh frame does not fit";
    EXPECT_EQ(EFBIG, cause) << "the put says why it failed";
    // The header counts what is in the file, so the recording has a length.
    EXPECT_EQ(uint32_t(put), readHeader(path).length);
    Probe p = probe(path);
    EXPECT_EQ("mjpeg", p["codec_name"]);
    EXPECT_EQ(std::to_string(put), p["nb_frames"]);
    // One frame less than declared is accepted when the frames are really read.
    EXPECT_GE(std::atoi(p["nb_read_frames"].c_str()), put - 1) << p.errors;
}

TEST_F(Avi, EachHandleHasItsOwnFile)
{
    ScriptedPeer other;
    DeviceHandle h2 = 0;
    ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&h2, other.address().c_str()));
    const std::string a = file("rec_a.avi"), b = file("rec_b.avi");
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_Begin(h, a.c_str()));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_Begin(h2, b.c_str()));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_SetParam(h, 160, 120, 30));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_SetParam(h2, 320, 240, 30));
    // The sizes differ, so a frame that went to the wrong file would not match its declared width
    // and height.
    auto small = makeJpeg(160, 120, 1), big = makeJpeg(320, 240, 2);
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_PutData(h, small.data(), static_cast<unsigned>(small.size())));
        // True for i = 1, 3 and 5, so the second file gets three frames while the first gets six,
        // with the puts interleaved.
        if (i % 2) {
            ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_PutData(h2, big.data(), static_cast<unsigned>(big.size())));
        }
    }
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_End(h));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_End(h2));
    // The fixture knows only `h`, so this handle is given back here.
    ZOQ_HOX_Disconnect(h2);
    expectAvi(a, 160, 120, 6);
    expectAvi(b, 320, 240, 3);
}

TEST_F(Avi, RefusesWhatItCannotWrite)
{
    auto jpeg = makeJpeg(16, 16, 0);
    // Each refusal names its cause.
    const std::vector<std::pair<std::function<int()>, int>> refused {
        { [&] { return ZOQ_HOX_Mjpeg2Avi_Begin(h, "no/such/folder/x.avi"); }, ENOENT },
        { [&] { return ZOQ_HOX_Mjpeg2Avi_Begin(h, nullptr); }, EINVAL },
        { [&] { return ZOQ_HOX_Mjpeg2Avi_Begin(h, ""); }, EINVAL },
        { [&] { return ZOQ_HOX_Mjpeg2Avi_PutData(h, jpeg.data(), static_cast<unsigned>(jpeg.size())); }, EBADF },
        { [&] { return ZOQ_HOX_Mjpeg2Avi_SetParam(h, 16, 16, 30); }, EBADF },
        { [&] { return ZOQ_HOX_Mjpeg2Avi_End(h); }, EBADF },
    };
    for (size_t i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(ZOQ_ERR_FAILED, refused[i].first()) << "row " << i;
        // Asked right after the refusal, before the next row replaces the cause.
        EXPECT_EQ(refused[i].second, ZOQHOX_Mjpeg2Avi_LastError(h)) << "row " << i;
    }
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_Begin(h + 1000, "x.avi"));
    EXPECT_EQ(0, ZOQHOX_Mjpeg2Avi_LastError(h + 1000)) << "nothing is kept for a handle that is not connected";

    const std::string path = file("rec_errors.avi");
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_Begin(h, path.c_str()));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_PutData(h, jpeg.data(), static_cast<unsigned>(jpeg.size())))
        << "no size yet";
    // Zero width, zero height, a width above the 65535 that a JPEG can have, and a rate of zero.
    // After these refusals the recording is still open and takes the valid size below.
    for (auto bad :
        std::vector<std::array<int, 3>> { { 0, 16, 30 }, { 16, 0, 30 }, { 70000, 16, 30 }, { 16, 16, 0 } }) {
        EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_SetParam(h, bad[0], bad[1], bad[2]));
        EXPECT_EQ(EINVAL, ZOQHOX_Mjpeg2Avi_LastError(h));
    }
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_SetParam(h, 16, 16, 30));
    EXPECT_EQ(0, ZOQHOX_Mjpeg2Avi_LastError(h)) << "a call that succeeds clears the cause";
    // An empty frame and a null pointer are refused without ending the recording. They leave
    // nothing in the file, which has one frame in the end.
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_PutData(h, jpeg.data(), 0));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_PutData(h, nullptr, 10));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_PutData(h, jpeg.data(), static_cast<unsigned>(jpeg.size())));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_End(h));
    expectAvi(path, 16, 16, 1);
}

TEST_F(Avi, BeginningAgainFinishesThePreviousFile)
{
    const std::string a = file("rec_first.avi"), b = file("rec_second.avi");
    auto jpeg = makeJpeg(32, 32, 3);
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_Begin(h, a.c_str()));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_SetParam(h, 32, 32, 30));
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_PutData(h, jpeg.data(), static_cast<unsigned>(jpeg.size())));
    // There is no End before this, so Begin itself has to finish the first file, with its four
    // frames.
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_Begin(h, b.c_str()));
    // The size belongs to the recording, not to the handle, so the new file needs its own.
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_SetParam(h, 32, 32, 30));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_PutData(h, jpeg.data(), static_cast<unsigned>(jpeg.size())));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_End(h));
    expectAvi(a, 32, 32, 4);
    expectAvi(b, 32, 32, 1);
}

// An existing file is never replaced: the name is refused, the file keeps its bytes.
TEST_F(Avi, NeverReplacesAFile)
{
    const std::string path = file("rec_taken.avi");
    // The temporary stream is closed at the end of the statement, so the bytes are on file before
    // Begin is tried.
    std::ofstream(path) << "keep";
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_Begin(h, path.c_str()));
    EXPECT_EQ(EEXIST, ZOQHOX_Mjpeg2Avi_LastError(h));
    EXPECT_EQ("keep", contents(path));
    // A name being recorded is just as taken.
    const std::string busy = file("rec_busy.avi");
    // This file has no size and no frame yet; being open for a recording is enough to make the
    // name taken for another handle.
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_Begin(h, busy.c_str()));
    ScriptedPeer other;
    DeviceHandle h2 = 0;
    ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&h2, other.address().c_str()));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_Begin(h2, busy.c_str()));
    EXPECT_EQ(EEXIST, ZOQHOX_Mjpeg2Avi_LastError(h2));
    ZOQ_HOX_Disconnect(h2);
}

// Two recordings that start into one name at the same moment: one gets it, the other is refused,
// and the file holds the winner's frames only.
TEST_F(Avi, OneNameAtOnceGoesToOneRecording)
{
    ScriptedPeer other;
    DeviceHandle h2 = 0;
    ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&h2, other.address().c_str()));
    auto jpeg = makeJpeg(32, 32, 1);
    // Which thread comes first is up to the scheduler, so the race is run 20 times, with a new
    // name for each round.
    for (int round = 0; round < 20; ++round) {
        const std::string path = file("rec_race_" + std::to_string(round) + ".avi");
        // The threads write to different elements, and the results are read after both joins, so
        // no lock is needed.
        std::array<int, 2> rc {};
        std::array<DeviceHandle, 2> handles { h, h2 };
        std::thread a([&] { rc[0] = ZOQ_HOX_Mjpeg2Avi_Begin(handles[0], path.c_str()); });
        std::thread b([&] { rc[1] = ZOQ_HOX_Mjpeg2Avi_Begin(handles[1], path.c_str()); });
        a.join();
        b.join();
        // Both 0 and 2 are failures: one recording must get the name, whichever it is.
        ASSERT_EQ(1, (rc[0] == 0) + (rc[1] == 0)) << "round " << round;
        const DeviceHandle winner = rc[0] == 0 ? h : h2, loser = rc[0] == 0 ? h2 : h;
        EXPECT_EQ(EEXIST, ZOQHOX_Mjpeg2Avi_LastError(loser));
        ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_SetParam(winner, 32, 32, 30));
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_PutData(winner, jpeg.data(), static_cast<unsigned>(jpeg.size())));
        ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_End(winner));
        // Exactly the winner's three frames are counted, so the loser's attempt left no mark on
        // the file.
        EXPECT_EQ(3u, readHeader(path).length);
    }
    ZOQ_HOX_Disconnect(h2);
}

// A URL is a file name like any other: nothing reaches a listener it names.
TEST_F(Avi, UrlsAreNotOpened)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in `a` is 0, so the system picks a free one, which getsockname() reads back for the
    // URLs.
    ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a));
    ASSERT_EQ(0, ::listen(listener, 4));
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    const std::string port = std::to_string(ntohs(a.sin_port));
    for (const std::string &url : { "tcp://127.0.0.1:" + port, "http://127.0.0.1:" + port + "/x.avi",
             "tcp://127.0.0.1:" + port + "?listen=0", "async:tcp://127.0.0.1:" + port }) {
        EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_Begin(h, url.c_str())) << url;
        // The cause may differ from one form of URL to another, so it just has to be set.
        EXPECT_NE(0, ZOQHOX_Mjpeg2Avi_LastError(h)) << url;
        // Nothing accepts on this socket, so a connection would stay pending and make it readable.
        // The poll gives a late one 200 ms to show up.
        pollfd p { listener, POLLIN, 0 };
        EXPECT_EQ(0, ::poll(&p, 1, 200)) << url << " connected to the listener";
    }
    ::close(listener);
}

// The declared rate is exactly the one the stamps show: N frames span N - 1 intervals.
TEST_F(Avi, DeclaredRateIsTheStampsOwn)
{
    struct Row {
        int frames;
        double stepMs; // stamps are these steps, rounded to whole milliseconds
        int fps; // what the rate must come to
    };
    auto jpeg = makeJpeg(160, 120, 4);
    // In these rows the stamps span 1000 ms. 31 frames make 30 intervals and so 30 fps; dividing
    // by the number of frames would give 31. Steps of 1000 / 30 are rounded to stamps of 0, 33, 67
    // and 100, and the rate must still come out whole.
    for (const Row &row :
        { Row { 31, 1000.0 / 30, 30 }, Row { 26, 40, 25 }, Row { 11, 100, 10 }, Row { 16, 200.0 / 3, 15 } }) {
        const std::string path = file("rec_rate_" + std::to_string(row.fps) + ".avi");
        ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_Begin(h, path.c_str()));
        // 30 is passed for all the rows, so in the rows for 25, 10 and 15 the declared rate has to
        // come from the stamps.
        ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_SetParam(h, 160, 120, 30));
        const uint32_t first = 4000000000u; // across the 2^32 wrap
        for (int i = 0; i < row.frames; ++i)
            putLentFrame(first + uint32_t(std::lround(i * row.stepMs)), jpeg);
        ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_End(h));
        const AviHeader hd = readHeader(path);
        ASSERT_NE(0u, hd.scale);
        // Compares the fraction rate / scale by multiplying, so nothing is lost in a division:
        // 30/1 and 30000/1000 both count as 30.
        EXPECT_EQ(uint64_t(row.fps) * hd.scale, uint64_t(hd.rate)) << row.fps << " fps: " << hd.rate << "/" << hd.scale;
        // Whole microseconds, rounded down: 33333 for 30 fps and 66666 for 15.
        EXPECT_EQ(1000000u / uint32_t(row.fps), hd.usPerFrame);
        EXPECT_EQ(uint32_t(row.frames), hd.length);
        EXPECT_EQ(std::to_string(row.fps) + "/1", probe(path)["r_frame_rate"]);
    }
}

// A recording cut off before its end (a kill) has the frame count of its last second in the
// header, and so a duration, and every frame in it still reads.
TEST_F(Avi, CutRecordingHasADuration)
{
    // file() also removes an old copy, which copy_file() would otherwise refuse to overwrite.
    const std::string path = file("rec_cut.avi"), copy = file("rec_cut_copy.avi");
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_Begin(h, path.c_str()));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_SetParam(h, 160, 120, 25));
    auto jpeg = makeJpeg(160, 120, 6);
    // The stamps run from 0 to 2360. Stamp 2000 belongs to i = 50, the 51st frame, which is where
    // the count of 51 below comes from.
    for (int i = 0; i < 60; ++i)
        putLentFrame(uint32_t(i * 40), jpeg); // 2.4 s at 25 fps: rewritten at 1 s and 2 s
    // What a kill leaves: the file as it is now, without the writer's end.
    std::filesystem::copy_file(path, copy);
    const AviHeader hd = readHeader(copy);
    EXPECT_EQ(51u, hd.length) << "counted when the stamps reached 2 s";
    EXPECT_EQ(51u, hd.totalFrames);
    // Errors are sent into the same output, so a failing check prints them along with the values.
    const std::string cmd
        = "ffprobe -v error -count_frames -show_entries stream=duration,nb_read_frames:format=duration "
          "-of default=nw=1 '"
        + copy + "' 2>&1";
    FILE *f = ::popen(cmd.c_str(), "r");
    ASSERT_NE(nullptr, f);
    char buf[512];
    std::string out;
    while (size_t n = std::fread(buf, 1, sizeof buf, f))
        out.append(buf, n);
    ::pclose(f);
    // The 51 frames declared at 25 fps last 51 / 25 = 2.04 s. The read count is 60, as the frames
    // written after the last header update are in the file too.
    EXPECT_NE(std::string::npos, out.find("duration=2.040000")) << out;
    EXPECT_NE(std::string::npos, out.find("nb_read_frames=60")) << out;
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_End(h));
    // The recording was still open while the copy was examined; End then brings the count up to
    // the full 60.
    EXPECT_EQ(60u, readHeader(path).length);
}

} // namespace
