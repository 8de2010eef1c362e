// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The AVI writer: files that ffprobe reads as MJPEG at the set size and 30 fps with every frame put.
#include "avi_probe.h"
#include "scripted_peer.h"

#include "zoq_hox.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>

namespace {

class Avi : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&h, peer.address().c_str())); }
    void TearDown() override
    {
        ZOQ_HOX_Disconnect(h);
        for (auto &f : files)
            std::remove(f.c_str());
    }
    std::string file(const std::string &name)
    {
        files.push_back(name);
        std::remove(name.c_str());
        return name;
    }
    ScriptedPeer peer;
    DeviceHandle h = 0;
    std::vector<std::string> files;
};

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
    for (int i = 0; i < 50 && ZOQ_HOX_Poll(h, &type, 0, 100) != ZOQ_ERR_REMOTE_DISCONNECT; ++i) { }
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
    ASSERT_EQ(0, stat(path.c_str(), &st));
    // The file may grow by ten more frames and a half: a size limit on this process plays the full disk.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    rlimit small = old;
    small.rlim_cur = static_cast<rlim_t>(st.st_size) + 10 * (jpeg.size() + 8) + jpeg.size() / 2;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    int put = 5, failedAt = -1;
    for (int i = 0; i < 40 && failedAt < 0; ++i) {
        if (ZOQ_HOX_Mjpeg2Avi_PutData(h, jpeg.data(), static_cast<unsigned>(jpeg.size())) == 0)
            ++put;
        else
            failedAt = i;
    }
    ZOQ_HOX_Mjpeg2Avi_End(h); // no room left for the index: may fail
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &old));
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(10, failedAt) << "the eleventh frame does not fit";
    Probe p = probe(path);
    EXPECT_EQ("mjpeg", p["codec_name"]);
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
    auto small = makeJpeg(160, 120, 1), big = makeJpeg(320, 240, 2);
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_PutData(h, small.data(), static_cast<unsigned>(small.size())));
        if (i % 2) {
            ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_PutData(h2, big.data(), static_cast<unsigned>(big.size())));
        }
    }
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_End(h));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_End(h2));
    ZOQ_HOX_Disconnect(h2);
    expectAvi(a, 160, 120, 6);
    expectAvi(b, 320, 240, 3);
}

TEST_F(Avi, RefusesWhatItCannotWrite)
{
    auto jpeg = makeJpeg(16, 16, 0);
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_Begin(h, "no/such/folder/x.avi"));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_Begin(h, nullptr));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_Begin(h, ""));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_Begin(h + 1000, "x.avi"));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_PutData(h, jpeg.data(), static_cast<unsigned>(jpeg.size())));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_SetParam(h, 16, 16, 30));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_End(h));

    const std::string path = file("rec_errors.avi");
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_Begin(h, path.c_str()));
    EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_PutData(h, jpeg.data(), static_cast<unsigned>(jpeg.size())))
        << "no size yet";
    for (auto bad : std::vector<std::array<int, 3>> { { 0, 16, 30 }, { 16, 0, 30 }, { 70000, 16, 30 }, { 16, 16, 0 } })
        EXPECT_EQ(ZOQ_ERR_FAILED, ZOQ_HOX_Mjpeg2Avi_SetParam(h, bad[0], bad[1], bad[2]));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_SetParam(h, 16, 16, 30));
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
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_Begin(h, b.c_str()));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_SetParam(h, 32, 32, 30));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_PutData(h, jpeg.data(), static_cast<unsigned>(jpeg.size())));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_End(h));
    expectAvi(a, 32, 32, 4);
    expectAvi(b, 32, 32, 1);
}

} // namespace
