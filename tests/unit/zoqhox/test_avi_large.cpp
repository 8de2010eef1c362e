// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// A recording past 1 GiB must stay readable to the end (OpenDML index).
#include "avi_probe.h"
#include "scripted_peer.h"

#include "zoq_hox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(AviLarge, PastOneGibibyteEveryFrameIsRead)
{
    ScriptedPeer peer;
    DeviceHandle h = 0;
    ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&h, peer.address().c_str()));
    const std::string path = "rec_large.avi";
    std::remove(path.c_str()); // a file left by an earlier run: the writer never replaces one
    auto jpeg = makeJpeg(64, 48, 5, 512 * 1024);
    const int frames = 2200; // about 1.1 GiB
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_Begin(h, path.c_str()));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_SetParam(h, 64, 48, 30));
    for (int i = 0; i < frames; ++i)
        ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_PutData(h, jpeg.data(), static_cast<unsigned>(jpeg.size())));
    ASSERT_EQ(0, ZOQ_HOX_Mjpeg2Avi_End(h));
    ZOQ_HOX_Disconnect(h);
    struct stat st { };
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_GT(st.st_size, 1LL << 30);
    Probe p = probe(path, false);
    std::remove(path.c_str());
    EXPECT_EQ("", p.errors);
    EXPECT_EQ("mjpeg", p["codec_name"]);
    EXPECT_EQ("30/1", p["r_frame_rate"]);
    EXPECT_EQ(std::to_string(frames), p["nb_frames"]);
    EXPECT_EQ(std::to_string(frames), p["nb_read_packets"]);
}
