// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The gateway's RTSP side against the real emulator on loopback, watched by ffprobe and
// gst-launch-1.0's rtspsrc.
#include "emulator_process.h"
#include "gateway_fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace gwtest;
using json = nlohmann::json;

namespace {

// What one ffprobe run showed. A stream kind that was not reported stays a null json, which the
// refusal test relies on; exitCode is -1 until the child has been waited for.
struct Probe {
    json video, audio;
    int exitCode = -1;
    std::string err;
};

// TCP carries the media inside the RTSP connection, so no packets are lost to skew the counts.
// -count_frames makes ffprobe read the pictures and fill in nb_read_frames, and the interval "%+3"
// ends the reading three seconds after the start.
std::vector<std::string> probeArgs(const std::string &url, int seconds)
{
    return { "-v", "error", "-rtsp_transport", "tcp", "-show_streams", "-count_frames", "-read_intervals",
        "%+" + std::to_string(seconds), "-of", "json", url };
}

// Kept apart from probe() so that a test can start several children first and collect them
// afterwards.
Probe probeResult(Child &child, int timeoutMs)
{
    Probe p;
    p.exitCode = child.wait(timeoutMs);
    p.err = child.err();
    // With exceptions switched off, empty or broken output gives a discarded value that is not an
    // object, so a refused viewer ends up with null streams instead of a throw.
    const json j = json::parse(child.out(), nullptr, false);
    if (j.is_object() && j.contains("streams"))
        for (const json &s : j["streams"])
            (s.value("codec_type", "") == "video" ? p.video : p.audio) = s;
    return p;
}

Probe probe(const TempDir &dir, const std::string &url, int seconds = 2)
{
    Child c("ffprobe", probeArgs(url, seconds), dir.path(), "ffprobe");
    return probeResult(c, 30000);
}

// ffprobe writes the count as a JSON string, hence the conversion. A missing stream or a missing
// count gives 0.
long long frames(const json &stream)
{
    return stream.is_object() ? std::stoll(stream.value("nb_read_frames", "0")) : 0;
}

// Bytes the module has sent on its connections so far, from the kernel's socket table.
long long bytesSentFrom(int port, const TempDir &dir)
{
    // The filter is on the source port, so it picks the module's end of a loopback connection and
    // leaves out the gateway's end, which has the same port as its destination.
    Child ss("ss", { "-tinH", "state", "established", "( sport = :" + std::to_string(port) + " )" }, dir.path(), "ss");
    ss.wait(5000);
    long long total = 0;
    const std::regex re("bytes_sent:([0-9]+)");
    const std::string text = ss.out();
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
        total += std::stoll((*it)[1].str());
    return total;
}

// The kernel's counters run from the start of a connection, so a rate needs two readings. The
// connection has to stay open in between, as a closed one drops out of the second sum.
long long bytesSentDuring(int port, const TempDir &dir, int ms)
{
    const long long before = bytesSentFrom(port, dir);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return bytesSentFrom(port, dir) - before;
}

} // namespace

// The traffic is measured three times on the same connection: idle, watched, and idle again after
// the grace time. The first reading shows that the later rise comes from the viewers.
TEST(GatewayRtsp, FiveViewersShareOneModuleConnectionAndTheVideoStopsAfterTheGrace)
{
    TempDir dir;
    EmulatorProcess emulator({ "--verbose" });
    ASSERT_TRUE(emulator.start());
    GatewayProcess gateway(dir, { "--module", "cam=" + emulator.address().toStdString(), "--grace", "1" });
    const std::string url = gateway.rtspUrl("cam");
    ASSERT_FALSE(url.empty()) << gateway.log();
    ASSERT_TRUE(gateway.waitLog("cam: online", 10000)) << gateway.log();
    // Nobody watches: the module sends next to nothing (keep-alives).
    EXPECT_LT(bytesSentDuring(emulator.port(), dir, 500), 20000);

    std::vector<std::unique_ptr<Child>> probes;
    // Four ffprobes and the GStreamer pipeline make the five viewers. All are started before any
    // is waited for, otherwise they would watch one after another and prove nothing about sharing.
    for (int i = 0; i < 4; ++i)
        probes.push_back(
            std::make_unique<Child>("ffprobe", probeArgs(url, 3), dir.path(), "viewer" + std::to_string(i)));
    Child gst("gst-launch-1.0",
        { "-q", "rtspsrc", "location=" + url, "protocols=tcp", "!", "rtpjpegdepay", "!", "jpegdec", "!", "fakesink",
            "num-buffers=60" },
        dir.path(), "gst");
    // While they watch, the pictures flow.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The window runs from about 1.5 s to 2 s, inside the three seconds the probes read. At 30 fps
    // it holds some 15 pictures, so the bound asks for roughly 13 kB a picture.
    EXPECT_GT(bytesSentDuring(emulator.port(), dir, 500), 200000);

    for (auto &p : probes) {
        const Probe r = probeResult(*p, 30000);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.video.value("codec_name", ""), "mjpeg") << r.err;
        EXPECT_EQ(r.video.value("width", 0), 640);
        EXPECT_EQ(r.video.value("height", 0), 480);
        EXPECT_EQ(r.video.value("r_frame_rate", ""), "30/1");
        // Three seconds of a 30 fps stream.
        EXPECT_GE(frames(r.video), 80);
        // The nominal count is 3 x 30 = 90; the range leaves room for where the reading starts and
        // stops.
        EXPECT_LE(frames(r.video), 95);
        EXPECT_EQ(r.audio.value("codec_name", ""), "pcm_s16be");
        EXPECT_EQ(r.audio.value("sample_rate", ""), "8000");
        EXPECT_EQ(r.audio.value("channels", 0), 2);
    }
    // fakesink ends the stream after 60 buffers, about two seconds of video, so a zero exit means
    // that many pictures were decoded.
    EXPECT_EQ(gst.wait(30000), 0) << gst.err();

    // The module saw one connection, the gateway's.
    const std::string moduleLog = emulator.errorOutput().toStdString();
    size_t connections = 0;
    // The search resumes one character past the last hit, so each occurrence counts once.
    for (size_t at = moduleLog.find("connection from"); at != std::string::npos;
         at = moduleLog.find("connection from", at + 1))
        ++connections;
    EXPECT_EQ(connections, 1u) << moduleLog;

    // The last viewer gone, the module's video ends a grace time later.
    EXPECT_TRUE(gateway.waitLog("cam: video stopped", 8000)) << gateway.log();
    EXPECT_LT(bytesSentDuring(emulator.port(), dir, 500), 20000);
    EXPECT_EQ(gateway.stop(), 0) << gateway.log();
}

TEST(GatewayRtsp, EveryFormatReachesTheViewer)
{
    struct Case {
        const char *format;
        const char *codec; // what the viewer sees
    };
    // MJPEG and H.264 pass through; YUYV is encoded once, to JPEG.
    for (const Case c : { Case { "H264", "h264" }, Case { "YUYV", "mjpeg" }, Case { "MJPEG", "mjpeg" } }) {
        SCOPED_TRACE(c.format);
        TempDir dir;
        EmulatorProcess emulator({ "--format", c.format, "--fps", "15" });
        ASSERT_TRUE(emulator.start());
        GatewayProcess gateway(dir, { "--module", "m=" + emulator.address().toStdString(), "--grace", "0" });
        const std::string url = gateway.rtspUrl("m");
        ASSERT_TRUE(gateway.waitLog("m: online", 10000)) << gateway.log();
        const Probe r = probe(dir, url);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.video.value("codec_name", ""), c.codec) << r.err;
        EXPECT_EQ(r.video.value("width", 0), 640);
        EXPECT_EQ(r.video.value("height", 0), 480);
        // Two seconds at 15 fps make 30 pictures.
        EXPECT_GE(frames(r.video), 20);
        EXPECT_LE(frames(r.video), 32);
        // The module's first picture, for H.264 the key frame it starts with, opens the session:
        // not the next one, a key-frame interval (a second here) later.
        EXPECT_LT(std::stod(r.video.value("start_time", "99")), 0.5) << r.video.dump();
        EXPECT_EQ(r.audio.value("codec_name", ""), "pcm_s16be");
    }
}

TEST(GatewayRtsp, AuthenticationRefusesAWrongPassword)
{
    TempDir dir;
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start());
    for (const char *method : { "digest", "basic" }) {
        SCOPED_TRACE(method);
        GatewayProcess gateway(dir,
            { "--module", "cam=" + emulator.address().toStdString(), "--rtsp-user", "viewer", "--rtsp-password",
                "s3cret-Pw", "--rtsp-auth", method, "--verbose" });
        const std::string url = gateway.rtspUrl("cam");
        ASSERT_TRUE(gateway.waitLog("cam: online", 10000)) << gateway.log();
        const std::string withUser = "rtsp://viewer:s3cret-Pw@" + url.substr(7);
        const std::string wrong = "rtsp://viewer:guess@" + url.substr(7);
        const Probe good = probe(dir, withUser, 1);
        EXPECT_EQ(good.exitCode, 0) << good.err;
        EXPECT_EQ(good.video.value("codec_name", ""), "mjpeg");
        // A wrong password and no credentials at all must both end in 401.
        for (const std::string &refused : { wrong, url }) {
            const Probe bad = probe(dir, refused, 1);
            EXPECT_NE(bad.exitCode, 0);
            EXPECT_NE(bad.err.find("401"), std::string::npos) << bad.err;
            EXPECT_TRUE(bad.video.is_null());
        }
        EXPECT_EQ(gateway.stop(), 0);
        // The secret is never written to the log.
        EXPECT_EQ(gateway.log().find("s3cret-Pw"), std::string::npos) << gateway.log();
    }
}

TEST(GatewayRtsp, AModuleThatIsAwayIsSaidSoAtOnce)
{
    TempDir dir;
    // Nothing listens on this port, so a connection attempt on loopback is refused straight away.
    const int nobody = freePort();
    GatewayProcess gateway(dir, { "--module", "gone=127.0.0.1:" + std::to_string(nobody) });
    const std::string url = gateway.rtspUrl("gone");
    ASSERT_TRUE(gateway.waitLog("gone: offline: cannot connect", 5000)) << gateway.log();
    const auto t0 = Clock::now();
    const Probe r = probe(dir, url, 1);
    // Far below the 30 s that probe() would wait, so a viewer left hanging fails here.
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("503"), std::string::npos) << r.err;
    // One line for the state, not one per try.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const std::string log = gateway.log();
    // The first and last hit coincide only if the line occurs once; waitLog has already seen it,
    // so "not found" twice is ruled out.
    EXPECT_EQ(log.find("gone: offline"), log.rfind("gone: offline")) << log;
}
