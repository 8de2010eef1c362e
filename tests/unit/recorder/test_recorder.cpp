// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The recorder of the window and the command line: its names, the files it makes (never replacing
// one unasked, even when many start at once), the frames it takes, and what each container holds,
// read back with ffprobe.
#include "avi_probe.h"
#include "h264_units.h"
#include "output_file.h"
#include "recorder.h"
#include "scripted_peer.h"

#include "zoq_hox.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

using namespace recorder;
using json = nlohmann::json;

namespace {

// Builds frames in memory, passes them through a Recorder and reads the resulting files back as
// plain bytes or through a probe. A recording runs from start through put to finish or abandon;
// these calls give 0 on success, and after a failure error() holds an errno value. Frame makes the
// memory block that put expects, and Scratch gives a test its own folder. Recorder(0) serves where
// no connection is needed, while the AVI tests that write frames connect to a ScriptedPeer first
// and pass its handle.
std::tm localTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t {};
    // struct tm counts years from 1900 and months from 0, so December 2025 is stored as 125 and
    // 11.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

uint32_t res(unsigned w, unsigned h)
{
    // The width takes the upper 16 bits and the height the lower: 640x480 gives 0x028001E0. A
    // height above 65535 would spill into the width.
    return w << 16 | h;
}

// A file that can't be opened reads as an empty string, the same as an empty file.
std::string contents(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// A frame as the library lends it: the header and the payload right behind it.
class Frame {
public:
    Frame(int channel, int format, uint32_t resolution, uint32_t stamp, const std::vector<uint8_t> &payload)
        : bytes_(sizeof(ZOQ_VIDEO_FRAME_S) + payload.size())
    {
        // The vector starts zeroed, so header fields that aren't set here are 0.
        ZOQ_VIDEO_FRAME_S &f = get();
        f.channel = channel;
        f.format = format;
        f.resolution = static_cast<ResolutionCode>(resolution);
        // Fixed at 25 whatever the recording's rate is. The tests at 20 and 10 fps still find
        // their own rate in the file, so that rate comes from the StreamKind given to start.
        f.fps = 25;
        f.timestamp = stamp;
        f.length = static_cast<uint32_t>(payload.size());
        std::memcpy(bytes_.data() + sizeof(ZOQ_VIDEO_FRAME_S), payload.data(), payload.size());
    }
    // Points into bytes_, so the reference is good only while this Frame lives.
    ZOQ_VIDEO_FRAME_S &get() { return *reinterpret_cast<ZOQ_VIDEO_FRAME_S *>(bytes_.data()); }

private:
    std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> bytesOf(const std::string &s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// What ffprobe reads from a file (or, with "-", from `feed` written into its standard input).
json ffprobe(const std::string &path, const std::string &entries)
{
    // -count_frames makes ffprobe read the frames and report nb_read_frames. The path stands in
    // single quotes for the shell, so it must not contain one itself.
    const std::string cmd = "ffprobe -v error -count_frames -show_entries " + entries + " -of json '" + path + "'";
    FILE *f = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (f && !std::feof(f))
        out.append(buf, std::fread(buf, 1, sizeof buf, f));
    if (f)
        ::pclose(f);
    // With exceptions switched off, text that is no JSON gives a discarded value instead of
    // throwing.
    return json::parse(out, nullptr, false);
}

class Scratch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be an array of its own and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/recorder-test-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(tmpl));
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string at(const std::string &name) const { return dir + "/" + name; }
    std::string dir;
};

// ---- names ----

TEST(RecordingNames, OneFunctionTwoStyles)
{
    struct Row {
        NameStyle style;
        std::tm when;
        StreamKind kind;
        Container container;
        std::string name;
    };
    // Dated names pad the year but not the other numbers, and carry size and rate: 5 March 2024,
    // 9:07:03 gives "24-3-5_9-7-3 ". Sortable names pad the numbers to a fixed width, so that name
    // order is time order, and leave size and rate out. The extension follows the container, and
    // for Raw the stream's format.
    const std::vector<Row> rows {
        { NameStyle::Dated, localTime(2025, 12, 31, 23, 59, 59), { ZOQ_FORMAT_MJPEG, res(640, 480), 15 },
            Container::Avi, "./record/25-12-31_23-59-59 _640x480_15fps.avi" },
        { NameStyle::Dated, localTime(2024, 3, 5, 9, 7, 3), { ZOQ_FORMAT_MJPEG, res(1280, 720), 25 }, Container::Avi,
            "./record/24-3-5_9-7-3 _1280x720_25fps.avi" },
        { NameStyle::Dated, localTime(2005, 1, 2, 0, 0, 0), { ZOQ_FORMAT_MJPEG, res(1, 1), 1 }, Container::Avi,
            "./record/05-1-2_0-0-0 _1x1_1fps.avi" },
        { NameStyle::Dated, localTime(2026, 7, 14, 13, 5, 9), { ZOQ_FORMAT_H264, res(1920, 1080), 30 }, Container::Raw,
            "./record/26-7-14_13-5-9 _1920x1080_30fps.h264" },
        { NameStyle::Dated, localTime(2026, 1, 1, 1, 1, 1), { ZOQ_FORMAT_MJPEG, res(65535, 65535), 240 },
            Container::Avi, "./record/26-1-1_1-1-1 _65535x65535_240fps.avi" },
        { NameStyle::Sortable, localTime(2026, 12, 30, 10, 14, 39), { ZOQ_FORMAT_MJPEG, res(640, 480), 30 },
            Container::Avi, "./record/record-20261230-101439.avi" },
        { NameStyle::Sortable, localTime(2026, 1, 2, 3, 4, 5), { ZOQ_FORMAT_H264, res(640, 480), 30 }, Container::Raw,
            "./record/record-20260102-030405.h264" },
        { NameStyle::Sortable, localTime(2026, 1, 2, 3, 4, 5), { ZOQ_FORMAT_H264, res(640, 480), 30 },
            Container::Matroska, "./record/record-20260102-030405.mkv" },
        { NameStyle::Sortable, localTime(2026, 1, 2, 3, 4, 5), { ZOQ_FORMAT_MJPEG, res(640, 480), 30 }, Container::Raw,
            "./record/record-20260102-030405.mjpeg" },
    };
    for (const Row &r : rows)
        EXPECT_EQ(r.name, recordingName(r.style, "./record/", r.when, r.kind, r.container));
    // The blank at the end belongs to the date text; it is the one seen before "_640x480" in the
    // dated names.
    EXPECT_EQ("25-12-31_23-59-59 ", dateText(localTime(2025, 12, 31, 23, 59, 59)));
    EXPECT_EQ("09-10-1_12-0-30 ", dateText(localTime(2009, 10, 1, 12, 0, 30)));
}

TEST(RecordingNames, NumberedAndByName)
{
    // Number 1 leaves the name alone. Higher numbers go before the extension, and a dot starts an
    // extension only inside the last path part and not as its first character, so "dir.d/clip"
    // becomes "dir.d/clip_2". A number already in the name isn't counted on: "_2" with 2 becomes
    // "_2_2".
    const std::vector<std::pair<std::string, int>> given { { "record/a _640x480_30fps.avi", 1 },
        { "record/a _640x480_30fps.avi", 3 }, { "record/a _640x480_30fps_2.avi", 2 }, { "./record/clip", 2 },
        { "./.hidden", 4 }, { "dir.d/clip", 2 } };
    const std::vector<std::string> expected { "record/a _640x480_30fps.avi", "record/a _640x480_30fps_3.avi",
        "record/a _640x480_30fps_2_2.avi", "./record/clip_2", "./.hidden_4", "dir.d/clip_2" };
    for (size_t i = 0; i < given.size(); ++i)
        EXPECT_EQ(expected[i], numberedName(given[i].first, given[i].second));

    struct Row {
        std::string name;
        bool known;
        Container container;
        int format;
    };
    // Capitals in the extension don't matter. AVI and Matroska leave the format open as 0, while a
    // raw extension also fixes the format. A dot in a folder name doesn't count.
    for (const Row &r : std::vector<Row> { { "a.avi", true, Container::Avi, 0 }, { "A.AVI", true, Container::Avi, 0 },
             { "a.mkv", true, Container::Matroska, 0 }, { "a.h264", true, Container::Raw, ZOQ_FORMAT_H264 },
             { "a.264", true, Container::Raw, ZOQ_FORMAT_H264 }, { "a.mjpg", true, Container::Raw, ZOQ_FORMAT_MJPEG },
             { "a.mjpeg", true, Container::Raw, ZOQ_FORMAT_MJPEG }, { "a.jpg", false, Container::Avi, 0 },
             { "dir.avi/clip", false, Container::Avi, 0 }, { "-", false, Container::Avi, 0 } }) {
        Container c = Container::Avi;
        // Starts at -1, which no row expects, so a function that left the format unset would be
        // noticed.
        int format = -1;
        EXPECT_EQ(r.known, containerByName(r.name, c, format)) << r.name;
        // For an unknown name only the false result is checked, not what the two outputs hold.
        if (r.known) {
            EXPECT_EQ(r.container, c) << r.name;
            EXPECT_EQ(r.format, format) << r.name;
        }
    }
}

// ---- H.264 payloads ----

TEST(H264Units, WhereADecoderCanStart)
{
    // The lengths are given because the strings contain zero bytes, where a plain C string would
    // end. The low five bits of the byte after a start code are the unit type: 0x67 is 7, a
    // sequence parameter set; 0x68 is 8, a picture parameter set; 0x65 is 5, a key picture; 0x41
    // is 1, an ordinary slice.
    const std::string sps("\x00\x00\x00\x01\x67\x42\x00\x1e", 8), pps("\x00\x00\x01\x68\xce\x38\x80", 7),
        idr("\x00\x00\x00\x01\x65\x88\x84", 7), slice("\x00\x00\x00\x01\x41\x9a\x10", 7),
        aud("\x00\x00\x00\x01\x09\xf0", 6), fake("\x67\x00\x01\x41", 4);
    struct Row {
        std::string payload;
        bool start, key;
        std::string sets;
    };
    // Start and key are separate answers: a key picture alone lacks the parameter sets, and sets
    // after an ordinary slice make no key picture. In the first row the picture parameter set
    // comes with a three-byte start code and is expected back with four, hence the extra zero
    // byte.
    const std::vector<Row> rows {
        { aud + sps + pps + idr, true, true, sps + std::string("\x00", 1) + pps },
        { slice, false, false, "" },
        { idr, false, true, "" },
        { aud + slice + sps, true, false, sps }, // parameter sets at the end of a unit list
        { fake, false, false, "" }, // a 0x67 byte that is no unit
        { "", false, false, "" },
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto *p = reinterpret_cast<const uint8_t *>(rows[i].payload.data());
        EXPECT_EQ(rows[i].start, h264HasSequenceParameters(p, rows[i].payload.size())) << "row " << i;
        EXPECT_EQ(rows[i].key, h264IsKeyFrame(p, rows[i].payload.size())) << "row " << i;
        const std::vector<uint8_t> sets = h264ParameterSets(p, rows[i].payload.size());
        EXPECT_EQ(rows[i].sets, std::string(sets.begin(), sets.end())) << "row " << i;
    }
}

// ---- files ----

using Files = Scratch;

TEST_F(Files, ATakenNameIsRefusedNumberedOrReplaced)
{
    const std::string path = at("clip.mjpeg");
    std::ofstream(path) << "keep";
    Frame f(1, ZOQ_FORMAT_MJPEG, res(2, 2), 0, bytesOf("new"));
    struct Row {
        bool numbered, replace;
        int result;
        std::string written; // the name that holds "new" afterwards
    };
    // The rows share one folder, so their order counts. The refusal must leave "keep" in place,
    // the numbered run adds clip_2.mjpeg beside it, and the last one overwrites clip.mjpeg itself.
    for (const Row &r : std::vector<Row> {
             { false, false, EEXIST, "" }, { true, false, 0, "clip_2.mjpeg" }, { false, true, 0, "clip.mjpeg" } }) {
        Recorder rec(0);
        const int rc = rec.start({ path, Container::Raw, r.numbered, r.replace }, { ZOQ_FORMAT_MJPEG, res(2, 2), 25 });
        EXPECT_EQ(r.result, rc == 0 ? 0 : rec.error());
        if (rc != 0) {
            EXPECT_EQ("keep", contents(path));
            continue;
        }
        ASSERT_EQ(0, rec.put(f.get()));
        ASSERT_EQ(0, rec.finish());
        // path() gives the name really used, which differs from the requested one when a number
        // was added.
        EXPECT_EQ(at(r.written), rec.path());
        EXPECT_EQ("new", contents(rec.path()));
    }
    // Looked at again after the loop, to show that the replacing run didn't touch the numbered
    // file.
    EXPECT_EQ("new", contents(at("clip_2.mjpeg")));
}

// A whole file written new: refused, numbered or swapped in one step as asked, and nothing but the
// named files is ever left in the folder (a failed write is the window's picture tests' part).
TEST_F(Files, AWholeFileIsWrittenNewOrNotAtAll)
{
    const std::string path = at("shot.jpg");
    struct Row {
        bool numbered, replace;
        int result;
        std::string written; // the name that holds "new" afterwards, empty when refused
    };
    // In the last row both flags are on, and replacing wins: shot.jpg is overwritten and no
    // shot_2.jpg appears.
    for (const Row &r : std::vector<Row> { { false, false, EEXIST, "" }, { true, false, 0, "shot_2.jpg" },
             { false, true, 0, "shot.jpg" }, { true, true, 0, "shot.jpg" } }) {
        // Both files are put back to the same state before a row runs, so the rows don't depend on
        // one another.
        std::filesystem::remove(at("shot_2.jpg"));
        std::ofstream(path) << "keep";
        std::string taken;
        // The errno value is the return value itself here, unlike Recorder, where it is read from
        // error().
        EXPECT_EQ(r.result, writeNewFile(path, "new", 3, r.numbered, r.replace, taken));
        if (r.result != 0) {
            EXPECT_EQ("keep", contents(path));
            continue;
        }
        EXPECT_EQ(at(r.written), taken);
        EXPECT_EQ("new", contents(taken));
        if (r.written != "shot.jpg") {
            EXPECT_EQ("keep", contents(path));
        }
    }
    std::string taken;
    // Numbering was allowed, yet a missing folder must come back as ENOENT at once, since another
    // number wouldn't help.
    EXPECT_EQ(ENOENT, writeNewFile(at("no/such/folder/a.jpg"), "x", 1, true, false, taken));
    std::vector<std::string> left;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        left.push_back(e.path().filename().string());
    // A directory is listed in no fixed order. The last row left just shot.jpg, so a second entry
    // would be a leftover of the writing.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(std::vector<std::string> { "shot.jpg" }, left);
}

// Eight recordings into one name at the same moment: each gets a file of its own, whole.
TEST_F(Files, RecordingsStartedAtOnceAllSurvive)
{
    constexpr int kMany = 8;
    // With numbering, the eight threads must end up with eight files. Without it, one thread gets
    // the name and the other seven get EEXIST.
    for (const bool numbered : { true, false }) {
        const std::string path = at(numbered ? "many.mjpeg" : "one.mjpeg");
        std::vector<std::unique_ptr<Recorder>> recs;
        for (int i = 0; i < kMany; ++i)
            recs.push_back(std::make_unique<Recorder>(0));
        // Each thread writes only its own slot, so no lock is needed; the slots are read after the
        // joins.
        std::vector<int> rc(kMany);
        std::vector<std::thread> threads;
        for (int i = 0; i < kMany; ++i)
            threads.emplace_back([&, i] {
                rc[size_t(i)] = recs[size_t(i)]->start(
                    { path, Container::Raw, numbered, false }, { ZOQ_FORMAT_MJPEG, res(2, 2), 25 });
                if (rc[size_t(i)] == 0) {
                    Frame f(1, ZOQ_FORMAT_MJPEG, res(2, 2), 0, bytesOf("frame of " + std::to_string(i)));
                    // Results aren't checked in the thread. A failed write would show later as
                    // wrong contents, because each thread writes a text of its own.
                    recs[size_t(i)]->put(f.get());
                    recs[size_t(i)]->finish();
                }
            });
        for (auto &t : threads)
            t.join();
        std::set<std::string> names;
        int started = 0;
        for (int i = 0; i < kMany; ++i) {
            if (rc[size_t(i)] != 0) {
                EXPECT_EQ(EEXIST, recs[size_t(i)]->error());
                continue;
            }
            ++started;
            names.insert(recs[size_t(i)]->path());
            EXPECT_EQ("frame of " + std::to_string(i), contents(recs[size_t(i)]->path()));
        }
        EXPECT_EQ(numbered ? kMany : 1, started);
        // The set merges equal names, so a smaller size would mean that two recordings shared a
        // file.
        EXPECT_EQ(size_t(started), names.size());
    }
}

// Two AVI recordings of two modules into one name at once, through the library's writer.
TEST_F(Files, AviRecordingsStartedAtOnceAllSurvive)
{
    ScriptedPeer peers[2];
    DeviceHandle handles[2] {};
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&handles[i], peers[i].address().c_str()));
    const std::vector<uint8_t> jpeg = makeJpeg(64, 48, 3);
    const std::string path = at("both.avi");
    std::unique_ptr<Recorder> recs[2]
        = { std::make_unique<Recorder>(handles[0]), std::make_unique<Recorder>(handles[1]) };
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] {
            ASSERT_EQ(0, recs[i]->start({ path, Container::Avi, true, false }, { ZOQ_FORMAT_MJPEG, res(64, 48), 20 }));
            // One recording gets 5 frames and the other 6, so the counts also show whether frames
            // landed in the wrong file. Stamps 50 ms apart match the 20 fps given to start.
            for (int n = 0; n < 5 + i; ++n) {
                Frame f(1, ZOQ_FORMAT_MJPEG, res(64, 48), uint32_t(n * 50), jpeg);
                ASSERT_EQ(0, recs[i]->put(f.get()));
            }
            ASSERT_EQ(0, recs[i]->finish());
        });
    for (auto &t : threads)
        t.join();
    // Both asked for the same path with numbering on, so one of them has to end up with a numbered
    // name.
    EXPECT_NE(recs[0]->path(), recs[1]->path());
    for (int i = 0; i < 2; ++i) {
        const Probe p = probe(recs[i]->path());
        EXPECT_EQ("", p.errors);
        EXPECT_EQ(std::to_string(5 + i), p["nb_read_frames"]);
        EXPECT_EQ("20/1", p["r_frame_rate"]) << "the stream's own rate";
        ZOQ_HOX_Disconnect(handles[i]);
    }
}

TEST_F(Files, WhatEachContainerTakes)
{
    // Nobody reads this pipe, so an open that waited for a reader would hang the test. The
    // recorder has to refuse it without such a wait.
    ASSERT_EQ(0, ::mkfifo(at("fifo").c_str(), 0600));
    struct Row {
        std::string path;
        Container container;
        int format;
        int result;
    };
    for (const Row &r : std::vector<Row> {
             { "-", Container::Avi, ZOQ_FORMAT_MJPEG, ESPIPE }, // an AVI must seek
             { at("fifo"), Container::Avi, ZOQ_FORMAT_MJPEG, ESPIPE },
             { at("x.avi"), Container::Avi, ZOQ_FORMAT_H264, EINVAL }, // an AVI holds MJPEG only
             { at("x.mkv"), Container::Matroska, ZOQ_FORMAT_YUYV, EINVAL },
             { "", Container::Raw, ZOQ_FORMAT_MJPEG, EINVAL },
             { "/dev/null", Container::Raw, ZOQ_FORMAT_YUYV, 0 }, // a device: written, not replaced
             { at("no/such/folder/x.h264"), Container::Raw, ZOQ_FORMAT_H264, ENOENT },
         }) {
        Recorder rec(0);
        // No frame is sent, so unsuitable pairs must be found by start itself.
        const int rc = rec.start({ r.path, r.container, false, false }, { r.format, res(2, 2), 25 });
        EXPECT_EQ(r.result, rc == 0 ? 0 : rec.error()) << r.path;
    }
    struct stat st { };
    ASSERT_EQ(0, ::stat("/dev/null", &st));
    // The recording into the device ended without a frame. The node must still be a character
    // device, neither removed nor replaced by a regular file.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// ---- frames ----

using Frames = Scratch;

// One file holds one stream: the first channel's frames of the recording's format and size.
TEST_F(Frames, OneStreamOneFormatOneSize)
{
    Recorder rec(0);
    ASSERT_EQ(0, rec.start({ at("one.mjpeg"), Container::Raw }, { ZOQ_FORMAT_MJPEG, res(320, 240), 25 }));
    struct Row {
        int channel, format;
        uint32_t resolution;
        std::string payload;
    };
    // Channel 0 counts as the first stream just as channel 1 does, so "a" and "b" are kept. The
    // other four rows differ in channel, size or format.
    for (const Row &r : std::vector<Row> { { 1, ZOQ_FORMAT_MJPEG, res(320, 240), "a" },
             { 2, ZOQ_FORMAT_MJPEG, res(320, 240), "second stream" }, { 7, ZOQ_FORMAT_MJPEG, res(320, 240), "unknown" },
             { 1, ZOQ_FORMAT_MJPEG, res(640, 480), "other size" }, { 1, ZOQ_FORMAT_YUYV, res(320, 240), "yuyv" },
             { 0, ZOQ_FORMAT_MJPEG, res(320, 240), "b" } }) {
        Frame f(r.channel, r.format, r.resolution, 0, bytesOf(r.payload));
        // A skipped frame is no error: put returns 0 for it as well, and only skipped() tells.
        ASSERT_EQ(0, rec.put(f.get()));
    }
    EXPECT_EQ(2u, rec.frames());
    EXPECT_EQ(4u, rec.skipped());
    ASSERT_EQ(0, rec.finish());
    EXPECT_EQ("ab", contents(at("one.mjpeg")));
}

TEST_F(Frames, H264StartsAtTheParameterSets)
{
    const std::string slice("\x00\x00\x00\x01\x41\x9a\x10", 7);
    // One payload of 18 bytes holds three units: a sequence parameter set, a picture parameter set
    // and a key picture.
    const std::string key("\x00\x00\x00\x01\x67\x42\x00\x00\x00\x01\x68\xce\x00\x00\x00\x01\x65\x88", 18);
    Recorder rec(0);
    ASSERT_EQ(0, rec.start({ at("mid.h264"), Container::Raw }, { ZOQ_FORMAT_H264, res(320, 240), 25 }));
    EXPECT_TRUE(rec.waitingForStart());
    // The two slices before the first key are dropped, since a decoder can't use them without
    // parameter sets. From there on everything is written, which makes 18 + 7 + 18 = 43 bytes.
    for (const std::string &unit : { slice, slice, key, slice, key }) {
        Frame f(1, ZOQ_FORMAT_H264, res(320, 240), 0, bytesOf(unit));
        ASSERT_EQ(0, rec.put(f.get()));
    }
    EXPECT_FALSE(rec.waitingForStart());
    ASSERT_EQ(0, rec.finish());
    EXPECT_EQ(key + slice + key, contents(at("mid.h264")));
}

// ---- failures ----

using Failures = Scratch;

TEST_F(Failures, EachSaysWhy)
{
    Frame f(1, ZOQ_FORMAT_MJPEG, res(2, 2), 0, bytesOf("jpeg"));
    {
        Recorder rec(0);
        // Opening /dev/full works and writing to it fails with ENOSPC. So start succeeds and the
        // first put reports the error, which means that the bytes aren't held back until finish.
        ASSERT_EQ(0, rec.start({ "/dev/full", Container::Raw }, { ZOQ_FORMAT_MJPEG, res(2, 2), 25 }));
        EXPECT_EQ(-1, rec.put(f.get()));
        EXPECT_EQ(ENOSPC, rec.error());
        EXPECT_EQ("no space left on device", rec.errorText());
    }
    {
        // A pipe whose reader has gone.
        const auto previous = std::signal(SIGPIPE, SIG_IGN);
        // SIGPIPE is ignored by now. With its default action, the write into the broken pipe would
        // end the test program instead of returning EPIPE.
        int ends[2];
        ASSERT_EQ(0, ::pipe(ends));
        ::close(ends[0]);
        Recorder rec(0);
        ASSERT_EQ(0,
            rec.start({ "/dev/fd/" + std::to_string(ends[1]), Container::Raw }, { ZOQ_FORMAT_MJPEG, res(2, 2), 25 }));
        EXPECT_EQ(-1, rec.put(f.get()));
        EXPECT_EQ(EPIPE, rec.error());
        ::close(ends[1]);
        // Puts the earlier handler back, so that tests run later in this process see the usual
        // behaviour.
        std::signal(SIGPIPE, previous);
    }
    // A put without a start has no file to write to and reports EBADF. The lambda gives this check
    // a fresh Recorder.
    EXPECT_EQ(EBADF, [&] {
        Recorder rec(0);
        rec.put(f.get());
        return rec.error();
    }());
}

// A recording abandoned before its first frame leaves no file; one with frames keeps its file.
TEST_F(Failures, AbandonedBeforeAFrameLeavesNothing)
{
    Frame f(1, ZOQ_FORMAT_MJPEG, res(2, 2), 0, bytesOf("jpeg"));
    for (const bool withFrame : { false, true }) {
        const std::string path = at(withFrame ? "kept.mjpeg" : "gone.mjpeg");
        Recorder rec(0);
        ASSERT_EQ(0, rec.start({ path, Container::Raw }, { ZOQ_FORMAT_MJPEG, res(2, 2), 25 }));
        if (withFrame) {
            ASSERT_EQ(0, rec.put(f.get()));
        }
        // Called in place of finish. Whether the file stays depends on a frame having been
        // written, not on start having succeeded.
        rec.abandon();
        EXPECT_EQ(withFrame, std::filesystem::exists(path));
    }
}

// A connection closed under an AVI recording: the library finishes the file, and the recording's
// own end finds nothing wrong with it.
TEST_F(Failures, AClosedConnectionFinishesTheAvi)
{
    ScriptedPeer peer;
    DeviceHandle h = 0;
    ASSERT_EQ(0, ZOQ_HOX_ConnectDevice(&h, peer.address().c_str()));
    const std::vector<uint8_t> jpeg = makeJpeg(64, 48, 5);
    Recorder rec(h);
    ASSERT_EQ(0, rec.start({ at("closed.avi"), Container::Avi }, { ZOQ_FORMAT_MJPEG, res(64, 48), 25 }));
    for (int i = 0; i < 4; ++i) {
        Frame f(1, ZOQ_FORMAT_MJPEG, res(64, 48), uint32_t(i * 40), jpeg);
        ASSERT_EQ(0, rec.put(f.get()));
    }
    // The connection goes first, while the recording is still open. The finish below must then
    // return 0, and the four frames sent before must all be in the file.
    ASSERT_EQ(0, ZOQ_HOX_Disconnect(h));
    EXPECT_EQ(0, rec.finish()) << rec.errorText();
    const Probe p = probe(at("closed.avi"));
    EXPECT_EQ("", p.errors);
    EXPECT_EQ("4", p["nb_read_frames"]);
}

// ---- Matroska ----

using Matroska = Scratch;

// 50 MJPEG frames at 25 fps, written into a pipe that ffprobe reads: the stream's size and rate,
// every frame, and times that add up to two seconds.
TEST_F(Matroska, ThroughAPipeWithTheStreamsRate)
{
    const std::vector<uint8_t> jpeg = makeJpeg(320, 240, 9);
    const std::string out = at("probe.json");
    // The lone "-" makes ffprobe read its standard input, which is the pipe that popen opens for
    // writing. Its JSON goes to a file, because popen can't also hand back the output.
    const std::string cmd = "ffprobe -v error -count_frames -show_entries "
                            "stream=codec_name,width,height,r_frame_rate,nb_read_frames:packet=pts_time -of json - > '"
        + out + "'";
    FILE *reader = ::popen(cmd.c_str(), "w");
    ASSERT_NE(nullptr, reader);
    {
        // This block ends the recorder before pclose. If it still held the pipe open, ffprobe
        // would see no end of input and pclose would wait for it.
        Recorder rec(0);
        ASSERT_EQ(0,
            rec.start({ "/dev/fd/" + std::to_string(::fileno(reader)), Container::Matroska },
                { ZOQ_FORMAT_MJPEG, res(320, 240), 25 }));
        for (int i = 0; i < 50; ++i) {
            // The stamps pass 2 to the power 32 in mid-recording: frame 32 has 4294967280 and
            // frame 33 wraps round to 24. The file's times must go on rising evenly all the same.
            Frame f(1, ZOQ_FORMAT_MJPEG, res(320, 240), 4294966000u + uint32_t(i * 40), jpeg); // across the wrap
            ASSERT_EQ(0, rec.put(f.get()));
        }
        ASSERT_EQ(0, rec.finish());
    }
    ASSERT_EQ(0, ::pclose(reader));
    const json j = json::parse(contents(out), nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << contents(out);
    const json &s = j["streams"][0];
    EXPECT_EQ("mjpeg", s["codec_name"]);
    EXPECT_EQ(320, s["width"]);
    EXPECT_EQ(240, s["height"]);
    EXPECT_EQ("25/1", s["r_frame_rate"]);
    EXPECT_EQ("50", s["nb_read_frames"]);
    ASSERT_EQ(50u, j["packets"].size());
    // Packet 49 starts at 49 / 25 = 1.96 s, and its own 0.04 s completes the two seconds. ffprobe
    // writes times as JSON strings, hence the conversion.
    EXPECT_DOUBLE_EQ(1.96, std::stod(j["packets"][49]["pts_time"].get<std::string>()));
}

// Into a file that can seek, Matroska also gets its duration.
TEST_F(Matroska, IntoAFileWithADuration)
{
    const std::vector<uint8_t> jpeg = makeJpeg(160, 120, 2);
    Recorder rec(0);
    ASSERT_EQ(0, rec.start({ at("clip.mkv"), Container::Matroska }, { ZOQ_FORMAT_MJPEG, res(160, 120), 10 }));
    for (int i = 0; i < 30; ++i) {
        Frame f(1, ZOQ_FORMAT_MJPEG, res(160, 120), uint32_t(i * 100), jpeg);
        ASSERT_EQ(0, rec.put(f.get()));
    }
    ASSERT_EQ(0, rec.finish());
    const json j = ffprobe(at("clip.mkv"), "stream=r_frame_rate,nb_read_frames:format=duration");
    EXPECT_EQ("10/1", j["streams"][0]["r_frame_rate"]);
    EXPECT_EQ("30", j["streams"][0]["nb_read_frames"]);
    // The last stamp is 2.9 s after the first, so a duration of 3.0 includes the 0.1 s for which
    // the last frame is shown.
    EXPECT_DOUBLE_EQ(3.0, std::stod(j["format"]["duration"].get<std::string>()));
}

} // namespace
