// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// zoqhox-ctl's pictures and recordings in shell pipelines, against the emulator over loopback:
// standard output for players and probes, a pipe closed early, files that are never replaced
// unasked, refusals that leave the module as it was, a full disk and a kill that leave a readable
// file with a duration, and a URL that is never opened.
#include "emulator_process.h"

#include "zoq_hox.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using json = nlohmann::json;

namespace {

std::string contents(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string shellWord(const std::string &s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct Shell {
    int code = -1; // the script's exit status
    std::string out, err;
};

class CtlVideo : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        emu_ = new EmulatorProcess();
        ASSERT_TRUE(emu_->start());
    }
    static void TearDownTestSuite()
    {
        delete emu_;
        emu_ = nullptr;
    }
    void SetUp() override
    {
        char tmpl[] = "/tmp/zoqhox-ctl-video-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(tmpl));
        dir_ = tmpl;
        ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&h_, emu_->address().toStdString().c_str()));
    }
    void TearDown() override
    {
        ZOQ_HOX_Video_SetFormat(h_, ZOQ_FORMAT_MJPEG);
        ZOQ_HOX_Video_SetResolu(h_, ZOQ_Video_GroupResolu(640, 480));
        ZOQ_HOX_Video_SetFPS(h_, 30);
        ZOQ_HOX_Disconnect(h_);
        std::filesystem::remove_all(dir_);
    }

    // Runs a bash script in the scratch folder; CTL is the program with the emulator's address.
    Shell sh(const std::string &script)
    {
        const std::string ctl = std::string(ZOQHOX_CTL_PATH) + " -d " + emu_->address().toStdString();
        const std::string cmd = "cd " + shellWord(dir_) + " && CTL=" + shellWord(ctl) + " bash -c " + shellWord(script)
            + " >" + shellWord(dir_ + "/.out") + " 2>" + shellWord(dir_ + "/.err");
        Shell r;
        const int status = std::system(cmd.c_str());
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = contents(dir_ + "/.out");
        r.err = contents(dir_ + "/.err");
        return r;
    }
    std::string at(const std::string &name) const { return dir_ + "/" + name; }
    VideoParamInfo params()
    {
        VideoParamInfo p {};
        EXPECT_EQ(0, ZOQ_HOX_Video_GetParam(h_, &p));
        return p;
    }
    json probe(const std::string &name, const std::string &entries, const std::string &input = "")
    {
        const Shell r = sh(
            "ffprobe -v error " + input + " -count_frames -show_entries " + entries + " -of json " + shellWord(name));
        EXPECT_EQ(0, r.code) << r.err;
        EXPECT_EQ("", r.err);
        return json::parse(r.out, nullptr, false);
    }

    static EmulatorProcess *emu_;
    std::string dir_;
    DeviceHandle h_ = 0;
};

EmulatorProcess *CtlVideo::emu_ = nullptr;

double number(const json &j)
{
    return j.is_string() ? std::atof(j.get<std::string>().c_str()) : -1;
}

// ---- standard output ----

// `record -o -` into ffprobe: the right size and rate, every frame, and times that fit the length.
TEST_F(CtlVideo, RecordIntoAPipeReads)
{
    for (const std::string &format : std::vector<std::string> { "MJPEG", "H264" }) {
        const Shell r = sh("set -o pipefail; $CTL record --seconds 2 --format " + format
            + " -o - | ffprobe -v error -count_frames -show_entries "
              "stream=codec_name,width,height,r_frame_rate,nb_read_frames:format=duration:packet=pts_time -of json -");
        ASSERT_EQ(0, r.code) << format << ": " << r.err;
        EXPECT_NE(std::string::npos, r.err.find("-: " + format + " 640x480 at 30 fps")) << r.err;
        const json j = json::parse(r.out, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << r.out;
        const json &s = j["streams"][0];
        EXPECT_EQ(format == "H264" ? "h264" : "mjpeg", s["codec_name"]) << format;
        EXPECT_EQ(640, s["width"]);
        EXPECT_EQ(480, s["height"]);
        EXPECT_EQ("30/1", s["r_frame_rate"]) << format;
        const int frames = std::atoi(s["nb_read_frames"].get<std::string>().c_str());
        EXPECT_GE(frames, 40) << format;
        EXPECT_LE(frames, 70) << format;
        // A pipe has no index: the length is left open, or it is the real one, never a made-up one.
        const json duration = j["format"].value("duration", json());
        EXPECT_TRUE(duration.is_null() || (number(duration) > 1.3 && number(duration) < 2.5)) << duration;
        const double last = number(j["packets"].back()["pts_time"]);
        EXPECT_GT(last, 1.3) << format;
        EXPECT_LT(last, 2.3) << format;
    }
}

// `stream --raw` gives a player the frames themselves; `record --container raw` likewise.
TEST_F(CtlVideo, RawFramesOnStandardOutputPlay)
{
    struct Row {
        std::string command, demuxer, codec;
    };
    for (const Row &row : { Row { "stream --seconds 2 --raw", "mjpeg", "mjpeg" },
             Row { "stream --seconds 2 --raw --format H264", "h264", "h264" },
             Row { "record --seconds 2 --format MJPEG --container raw -o -", "mjpeg", "mjpeg" } }) {
        const Shell r = sh("set -o pipefail; $CTL " + row.command + " > frames.raw");
        ASSERT_EQ(0, r.code) << row.command << ": " << r.err;
        EXPECT_NE(std::string::npos, r.err.find(row.command.rfind("stream", 0) == 0 ? "total " : "-: ")) << r.err;
        const json j = probe("frames.raw", "stream=codec_name,width,height,nb_read_frames", "-f " + row.demuxer);
        const json &s = j["streams"][0];
        EXPECT_EQ(row.codec, s["codec_name"]) << row.command;
        EXPECT_EQ(640, s["width"]) << row.command;
        EXPECT_GE(std::atoi(s["nb_read_frames"].get<std::string>().c_str()), 40) << row.command;
        const Shell decode = sh("ffmpeg -v error -f " + row.demuxer + " -i frames.raw -f null -");
        EXPECT_EQ(0, decode.code);
        EXPECT_EQ("", decode.err) << row.command;
    }
    const Shell shot = sh("$CTL snapshot -o - > shot.jpg");
    ASSERT_EQ(0, shot.code) << shot.err;
    EXPECT_EQ(std::string("\xFF\xD8", 2), contents(at("shot.jpg")).substr(0, 2));
    EXPECT_NE(std::string::npos, shot.err.find("-: JPEG 640x480")) << shot.err;
}

// A reader that goes away ends the command at once, with status 0 (not killed by SIGPIPE): one
// that reads a little, and one that is gone before the first byte.
TEST_F(CtlVideo, AClosedPipeEndsTheCommand)
{
    for (const std::string &command :
        std::vector<std::string> { "stream --raw", "record --seconds 60 -o -", "snapshot -o -" }) {
        for (const std::string &reader : std::vector<std::string> { "head -c 100 > /dev/null", "true" }) {
            const auto start = std::chrono::steady_clock::now();
            const Shell r = sh("timeout 20 $CTL " + command + " | " + reader + "; echo ${PIPESTATUS[0]}");
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_EQ("0\n", r.out) << command << " | " << reader << ": " << r.err;
            EXPECT_LT(took, 10) << command << " | " << reader;
        }
    }
}

// ---- files ----

// Every refusal comes before the module is changed: its format, size and rate stay as they were,
// and no file is made or touched.
TEST_F(CtlVideo, RefusalsChangeNothing)
{
    ASSERT_EQ(0, ::mkfifo(at("fifo").c_str(), 0600));
    std::ofstream(at("existing.jpg")) << "old";
    const std::vector<std::pair<std::string, std::string>> rows {
        { "record --seconds 1 --format YUYV --resolution 320x240 --fps 10 -o y.avi", "MJPEG or H264" },
        { "record --seconds 1 --format H264 --resolution 640x480 --fps 10 -o h.avi", "an AVI takes MJPEG" },
        { "record --seconds 1 --format H264 --fps 10 --container avi -o -", "an AVI takes MJPEG" },
        { "record --seconds 1 --resolution 320x240 --fps 10 --container avi -o fifo", "needs a file that can seek" },
        { "record --seconds 1 --format H264 --fps 10 -o clip.mjpeg", "names a raw MJPEG stream" },
        { "record --seconds 1 --resolution 320x240 --fps 10 -o existing.jpg", "exists: --force replaces it" },
        { "record --seconds 1 --fps 10 --container wav -o w.wav", "wav" },
        { "snapshot -o existing.jpg", "exists: --force replaces it" },
    };
    for (const auto &row : rows) {
        const VideoParamInfo before = params();
        const Shell r = sh("$CTL " + row.first);
        EXPECT_EQ(2, r.code) << row.first;
        EXPECT_NE(std::string::npos, r.err.find(row.second)) << row.first << ": " << r.err;
        const VideoParamInfo after = params();
        EXPECT_EQ(before.format, after.format) << row.first;
        EXPECT_EQ(before.resolution, after.resolution) << row.first;
        EXPECT_EQ(before.fps, after.fps) << row.first;
    }
    EXPECT_EQ("old", contents(at("existing.jpg")));
    std::vector<std::string> made;
    for (const auto &e : std::filesystem::directory_iterator(dir_))
        if (e.path().filename().string()[0] != '.')
            made.push_back(e.path().filename().string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ((std::vector<std::string> { "existing.jpg", "fifo" }), made);

    // A camera left in YUYV by someone else: refused after reading only.
    ASSERT_EQ(0, ZOQ_HOX_Video_SetFormat(h_, ZOQ_FORMAT_YUYV));
    const Shell yuyv = sh("$CTL record --seconds 1 -o y.avi");
    EXPECT_EQ(2, yuyv.code);
    EXPECT_EQ(ZOQ_FORMAT_YUYV, params().format);
    EXPECT_FALSE(std::filesystem::exists(at("y.avi")));
}

TEST_F(CtlVideo, ForceReplacesAFile)
{
    std::ofstream(at("existing.jpg")) << "old";
    const Shell r = sh("$CTL record --seconds 1 --force -o existing.jpg");
    ASSERT_EQ(0, r.code) << r.err;
    const json j = probe("existing.jpg", "stream=codec_name,nb_read_frames");
    EXPECT_EQ("mjpeg", j["streams"][0]["codec_name"]);

    std::ofstream(at("shot.jpg")) << "old";
    const Shell shot = sh("$CTL snapshot --force -o shot.jpg");
    ASSERT_EQ(0, shot.code) << shot.err;
    const std::string picture = contents(at("shot.jpg"));
    ASSERT_GT(picture.size(), 2u);
    EXPECT_EQ("\xff\xd8", picture.substr(0, 2));
}

// Two recordings started together: with the tool's own names both are kept (the second gets _2
// when they share a second); into one given name the second is refused and the first survives.
TEST_F(CtlVideo, RecordingsStartedTogetherBothSurvive)
{
    const Shell own = sh("$CTL record --seconds 2 >/dev/null & a=$!; $CTL record --seconds 2 >/dev/null & b=$!; "
                         "wait $a; x=$?; wait $b; echo $x $?");
    EXPECT_EQ("0 0\n", own.out) << own.err;
    int files = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir_)) {
        const std::string name = e.path().filename().string();
        if (name[0] == '.')
            continue;
        ++files;
        EXPECT_EQ(0u, name.rfind("record-", 0)) << name;
        const json j = probe(name, "stream=codec_name,nb_read_frames");
        EXPECT_GE(std::atoi(j["streams"][0]["nb_read_frames"].get<std::string>().c_str()), 40) << name;
    }
    EXPECT_EQ(2, files);

    const Shell given
        = sh("$CTL record --seconds 2 -o same.avi >/dev/null & a=$!; $CTL record --seconds 2 -o same.avi >/dev/null & "
             "b=$!; wait $a; x=$?; wait $b; echo $x $?");
    EXPECT_TRUE(given.out == "0 2\n" || given.out == "2 0\n") << given.out << given.err;
    EXPECT_NE(std::string::npos, given.err.find("same.avi exists")) << given.err;
    const json j = probe("same.avi", "stream=codec_name,nb_read_frames");
    EXPECT_GE(std::atoi(j["streams"][0]["nb_read_frames"].get<std::string>().c_str()), 40);
}

// A recording killed half-way has a duration, and every frame in it decodes.
TEST_F(CtlVideo, AKilledRecordingHasADuration)
{
    const Shell r = sh("$CTL record --seconds 30 -o killed.avi & sleep 2.5; kill -9 $!; wait $!; echo $?");
    EXPECT_EQ("137\n", r.out) << r.err;
    const json j = probe("killed.avi", "stream=nb_frames,nb_read_frames:format=duration");
    EXPECT_GE(number(j["format"]["duration"]), 0.9) << j;
    EXPECT_GE(std::atoi(j["streams"][0]["nb_read_frames"].get<std::string>().c_str()), 45) << j;
    const Shell decode = sh("ffmpeg -v error -i killed.avi -f null -");
    EXPECT_EQ("", decode.err);
}

// A disk that fills up: the tool names the cause, and the file is readable with a duration.
// A small tmpfs in a mount namespace of its own plays the disk (skipped where namespaces are not allowed).
TEST_F(CtlVideo, AFullDiskIsNamed)
{
    if (sh("unshare -Urm true").code != 0)
        GTEST_SKIP() << "no user and mount namespaces here";
    const Shell r = sh("mkdir disk && unshare -Urm bash -c 'mount -t tmpfs -o size=256k tmpfs disk && cd disk && "
                       "{ $CTL record --seconds 20 -o clip.avi; echo \"status $?\"; } && "
                       "ffprobe -v error -count_frames -show_entries stream=nb_read_frames:format=duration "
                       "-of default=nw=1 clip.avi'");
    EXPECT_NE(std::string::npos, r.out.find("status 1")) << r.out << r.err;
    EXPECT_NE(std::string::npos, r.err.find("writing clip.avi: no space left on device")) << r.err;
    EXPECT_EQ(std::string::npos, r.out.find("duration=N/A")) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("duration=")) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("nb_read_frames=0\n")) << r.out;
}

// An output that looks like a URL is a file name: nothing reaches the listener it names.
TEST_F(CtlVideo, AUrlIsNeverOpened)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a));
    ASSERT_EQ(0, ::listen(listener, 4));
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    const std::string url = "tcp://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
    for (const std::string &container : std::vector<std::string> { "", " --container mkv", " --container raw" }) {
        const Shell r = sh("$CTL record --seconds 1" + container + " -o " + url);
        EXPECT_EQ(1, r.code) << container;
        EXPECT_NE(std::string::npos, r.err.find("cannot write " + url + ": no such file or directory")) << r.err;
        pollfd p { listener, POLLIN, 0 };
        EXPECT_EQ(0, ::poll(&p, 1, 200)) << "a connection reached the listener" << container;
    }
    ::close(listener);
}

} // namespace
