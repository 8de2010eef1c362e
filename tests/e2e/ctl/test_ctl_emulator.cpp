// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// zoqhox-ctl against the module emulator over loopback: every command in text and in JSON, and
// bad input that must end with status 2 before anything reaches the module. The test checks the
// module's state through the device library itself, as a second witness.
#include "ctl_runner.h"
#include "emulator_process.h"

#include "zoq_hox.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <turbojpeg.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>

using json = nlohmann::json;

namespace {

// Runs the command-line program as a child against an emulated module and checks its exit code,
// its text and JSON output and its effect on the module. The fixture shares one emulator among the
// tests of a suite, while each test opens its own library connection beside the one the program
// makes: state is set through one side and read back through the other. Registers, GPIO levels and
// controls outlive a test, so tests put back what others count on, and TearDown() restores the
// video settings. Tests that need special emulator options start their own emulator.
constexpr int kId = 7;

// A closing line feed adds no empty entry: "a\nb\n" gives two lines and an empty text gives none.
// The exact row counts in the tests rest on this.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);)
        out.push_back(l);
    return out;
}

// Parsing throws on a line that is not whole JSON, so this is for the output of a child that has
// ended; text read during a run may stop in the middle of a line.
std::vector<json> jsonLines(const std::string &text)
{
    std::vector<json> out;
    for (const std::string &l : lines(text))
        out.push_back(json::parse(l));
    return out;
}

bool fileExists(const std::string &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

const std::string &filesDir()
{
    // Made on the first call and shared from then on, so files of different tests need different
    // names. TearDownTestSuite() removes the directory with all that is in it.
    static const std::string dir = [] {
        char tmpl[] = "/tmp/zoqhox-ctl-files-XXXXXX";
        return std::string(::mkdtemp(tmpl));
    }();
    return dir;
}

std::string tempPath(const std::string &name)
{
    return filesDir() + "/" + name;
}

// A loopback port where nothing listens: bound, read, closed.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which lets the kernel pick a free one; getsockname() then tells which.
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

template <typename Pred> bool waitFor(Pred pred, int timeoutMs = 15000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last try after the deadline, so a condition that came true during the final sleep still
    // counts. The predicate may run many times, and some callers let it gather data as it goes.
    return pred();
}

// The log also holds the connections made by the fixture and by earlier commands, so callers
// compare two counts instead of expecting a fixed number.
int connectionsLogged(EmulatorProcess &emu)
{
    const std::string log = emu.errorOutput().toStdString();
    int n = 0;
    for (size_t p = log.find("connection from"); p != std::string::npos; p = log.find("connection from", p + 1))
        ++n;
    return n;
}

class CtlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // GoogleTest runs this once for each suite built on the fixture, so the parameterised
        // suite further down gets a fresh emulator and a new address.
        emu_ = new EmulatorProcess({ "--id", QString::number(kId), "--alias", "ctl-test", "--verbose" });
        ASSERT_TRUE(emu_->start());
        address_ = emu_->address().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete emu_;
        emu_ = nullptr;
        std::filesystem::remove_all(filesDir());
    }
    void SetUp() override
    {
        // An emulator that did not start, or that died in an earlier test, stops the test here
        // before a command is run against a dead address.
        ASSERT_TRUE(emu_ && emu_->running());
        ASSERT_EQ(ZOQ_HOX_ConnectDevice(&h_, address_.c_str()), 0);
    }
    void TearDown() override
    {
        // Back to the emulator's start-up video settings for the next test.
        ZOQ_HOX_Video_SetFormat(h_, ZOQ_FORMAT_MJPEG);
        // After the format, because each format has its own resolutions and rates: YUYV at
        // 1920x1080 goes up to 5 fps, so 30 fps is set last, once the camera is back on MJPEG at
        // 640x480.
        ZOQ_HOX_Video_SetResolu(h_, ZOQ_Video_GroupResolu(640, 480));
        ZOQ_HOX_Video_SetFPS(h_, 30);
        ZOQ_HOX_Disconnect(h_);
    }

    CtlResult ctl(std::vector<std::string> args, std::vector<std::string> env = {})
    {
        args.insert(args.begin(), { "-d", address_ });
        return runCtl(std::move(args), std::move(env));
    }
    json ctlJson(std::vector<std::string> args)
    {
        // Added after the command and its arguments, which shows that the option is accepted there
        // as well.
        args.push_back("--json");
        const CtlResult r = ctl(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(lines(r.out).size(), 1u) << r.out;
        // Empty output becomes a null value instead of a parse exception.
        return r.out.empty() ? json() : json::parse(r.out);
    }
    int gpio(int line)
    {
        // Neither level is -1, so a failed read cannot pass for a low line.
        int v = -1;
        EXPECT_EQ(ZOQ_HOX_Gpio_GetStatus(h_, line, &v), 0);
        return v;
    }
    std::vector<uint8_t> registers(uint8_t reg, uint8_t count)
    {
        I2CTransfer t {};
        t.address = 0x50;
        t.subAddress = reg;
        t.withStop = 1;
        t.count = count;
        EXPECT_EQ(ZOQ_HOX_I2C_GetValue(h_, &t), 0);
        return std::vector<uint8_t>(t.data, t.data + t.count);
    }
    VideoCtrlInfo control(int index)
    {
        VideoCtrlInfo c {};
        EXPECT_EQ(ZOQ_HOX_Video_GetVideoCtrl(h_, index, &c), 0);
        return c;
    }
    VideoParamInfo params()
    {
        VideoParamInfo p {};
        EXPECT_EQ(ZOQ_HOX_Video_GetParam(h_, &p), 0);
        return p;
    }

    static EmulatorProcess *emu_;
    static std::string address_;
    DeviceHandle h_ = 0;
};

EmulatorProcess *CtlTest::emu_ = nullptr;
std::string CtlTest::address_;

// ---- list ----

TEST_F(CtlTest, ListFindsTheEmulatorInTextAndJson)
{
    // The child learns through its environment which port to search, so that it reaches this
    // emulator.
    const std::string port = "ZOQHOX_SCAN_PORTS=" + std::to_string(emu_->port());
    const CtlResult text = runCtl({ "list", "--wait-ms", "3000" }, { port });
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const auto rows = lines(text.out);
    ASSERT_GE(rows.size(), 2u) << text.out;
    EXPECT_NE(rows[0].find("ADDRESS"), std::string::npos);
    // The dots of the address are escaped, as a bare dot in the pattern would match any character.
    // Column widths are left open by " +", while the anchors make the row hold nothing besides
    // address, id 7 and alias.
    const std::regex row("^" + std::regex_replace(address_, std::regex("\\."), "\\.") + " +7 +ctl-test$");
    EXPECT_TRUE(std::any_of(rows.begin() + 1, rows.end(), [&](const std::string &r) {
        return std::regex_match(r, row);
    })) << text.out;

    const CtlResult js = runCtl({ "list", "--wait-ms", "3000", "--json" }, { port });
    ASSERT_EQ(js.exitCode, 0) << js.err;
    const json j = json::parse(js.out);
    ASSERT_EQ(j["modules"].size(), 1u) << js.out;
    EXPECT_EQ(j["modules"][0]["address"], address_);
    EXPECT_EQ(j["modules"][0]["id"], kId);
    EXPECT_EQ(j["modules"][0]["alias"], "ctl-test");
}

TEST_F(CtlTest, ListWatchReportsAModuleThatGoesAway)
{
    EmulatorProcess second({ "--id", "8", "--alias", "leaving" });
    ASSERT_TRUE(second.start());
    // Both emulators are searched, so the first JSON line can list two modules and the remaining
    // one shows that the lost event names the right module.
    const std::string ports = "ZOQHOX_SCAN_PORTS=" + std::to_string(emu_->port()) + "," + std::to_string(second.port());
    CtlProcess watch({ "list", "--watch", "--seconds", "15", "--json" }, { ports });
    // The second module must have been listed before it is stopped, since one that was never seen
    // cannot be reported as lost.
    ASSERT_TRUE(waitFor([&] { return watch.outSoFar().find("leaving") != std::string::npos; })) << watch.outSoFar();
    second.stop();
    // Answers are listed for 3 s after the last one.
    ASSERT_TRUE(waitFor([&] { return watch.outSoFar().find("\"lost\"") != std::string::npos; })) << watch.outSoFar();
    watch.signal(SIGINT);
    const CtlResult r = watch.wait();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto js = jsonLines(r.out);
    ASSERT_GE(js.size(), 2u);
    EXPECT_EQ(js[0]["modules"].size(), 2u);
    // The lost event has to be the last line: SIGINT ends the watch without a closing summary,
    // unlike `stream`.
    const json &lost = js.back();
    EXPECT_EQ(lost["event"], "lost");
    EXPECT_EQ(lost["id"], 8);
    EXPECT_EQ(lost["alias"], "leaving");
}

// ---- info and clock ----

TEST_F(CtlTest, InfoInTextAndJson)
{
    const CtlResult text = ctl({ "info" });
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("MAC:          02:5a:00:00:00:07"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("company:      Zoqhox emulated camera and I/O module"), std::string::npos);
    EXPECT_NE(text.out.find("video:        MJPEG 640x480 30 fps"), std::string::npos);
    EXPECT_NE(text.out.find("buffers:      module 100 frames, local 100 frames"), std::string::npos);
    // The line feeds on both sides pin a whole row. The 5 fps limit it shows is the one that the
    // refused "--fps 30" case in the bad-input table runs into.
    EXPECT_TRUE(std::regex_search(text.out, std::regex("\n  YUYV +1920x1080 +5\n"))) << text.out;

    const json j = ctlJson({ "info" });
    EXPECT_EQ(j["mac"], "02:5a:00:00:00:07");
    EXPECT_EQ(j["video"]["format"], "MJPEG");
    EXPECT_EQ(j["video"]["resolution"], "640x480");
    EXPECT_EQ(j["video"]["fps"], 30);
    EXPECT_EQ(j["buffers"]["module_frames"], 100);
    EXPECT_EQ(j["buffers"]["local_frames"], 100);
    ASSERT_EQ(j["capabilities"].size(), 3u);
    EXPECT_EQ(j["capabilities"][2]["format"], "H264");
    // Every resolution the camera lists is in the table.
    VideoAbilityInfo a {};
    ASSERT_EQ(ZOQ_HOX_Video_GetAbility(h_, &a), 0);
    // A slot of the library's table counts when its format and its resolution are both non-zero;
    // the sum over all formats must equal the number of resolutions in the JSON.
    size_t listed = 0, shown = 0;
    for (const auto &f : a.formats)
        for (const auto &r : f.resolutions)
            listed += f.format && r.resolution ? 1 : 0;
    for (const auto &f : j["capabilities"])
        shown += f["resolutions"].size();
    EXPECT_EQ(shown, listed);
}

TEST_F(CtlTest, ClockSyncSetsTheModuleToThisComputersTime)
{
    // The fourth field is the weekday, so this reads 3 February 2001, Saturday (6), 04:05:06. The
    // clock keeps running, which is why the pattern below takes the seconds 06 to 09.
    DeviceTime old { 2001, 2, 3, 6, 4, 5, 6 };
    ASSERT_EQ(ZOQ_HOX_SetSystemTime(h_, &old), 0);
    const CtlResult get = ctl({ "clock" });
    ASSERT_EQ(get.exitCode, 0) << get.err;
    EXPECT_TRUE(std::regex_match(get.out, std::regex("2001-02-03 04:05:0[6-9] Saturday\n"))) << get.out;

    const json set = ctlJson({ "clock", "sync" });
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    EXPECT_EQ(set["set"]["year"], tm.tm_year + 1900);

    const json j = ctlJson({ "clock", "get" });
    std::tm back {};
    back.tm_year = j["year"].get<int>() - 1900;
    back.tm_mon = j["month"].get<int>() - 1;
    back.tm_mday = j["day"];
    back.tm_hour = j["hour"];
    back.tm_min = j["minute"];
    back.tm_sec = j["second"];
    // Lets mktime() find out by itself whether summer time applies. With 0 it would take the time
    // as standard time and be an hour off in summer, far over the 5 seconds allowed.
    back.tm_isdst = -1;
    EXPECT_LE(std::abs(std::difftime(std::mktime(&back), now)), 5.0) << j.dump();
    // The module numbers Sunday 7 where struct tm has 0; the other days agree, as with Saturday, 6
    // in both.
    EXPECT_EQ(j["weekday"], tm.tm_wday == 0 ? 7 : tm.tm_wday);
}

// ---- snapshot ----

void jpegSize(const std::string &data, int &w, int &h)
{
    tjhandle tj = tjInitDecompress();
    int sub = 0, colour = 0;
    // The callers pass uninitialised variables, so they are set to 0 before the header is parsed.
    w = h = 0;
    tjDecompressHeader3(tj, reinterpret_cast<const unsigned char *>(data.data()),
        static_cast<unsigned long>(data.size()), &w, &h, &sub, &colour);
    tjDestroy(tj);
}

TEST_F(CtlTest, SnapshotSavesTheJpegAsSent)
{
    const std::string file = tempPath("shot.jpg");
    // No resolution is given, so the 640x480 expected below comes from the camera's current
    // setting, which TearDown() restores after every test.
    const CtlResult text = ctl({ "snapshot", "-o", file });
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const std::string data = CtlProcess::readFile(file);
    int w, h;
    jpegSize(data, w, h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // The size in the message is compared with the file read back from disk, so the program has to
    // report what it really wrote.
    EXPECT_EQ(text.out, file + ": JPEG 640x480, " + std::to_string(data.size()) + " bytes\n");

    const std::string big = tempPath("big.jpg");
    const json j = ctlJson({ "snapshot", "--resolution", "1920x1080", "-o", big });
    const std::string bigData = CtlProcess::readFile(big);
    jpegSize(bigData, w, h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_EQ(j["type"], "JPEG");
    EXPECT_EQ(j["width"], 1920);
    EXPECT_EQ(j["bytes"], bigData.size());
    // No temporary file is left beside it.
    EXPECT_FALSE(fileExists(big + ".part"));
}

TEST_F(CtlTest, SnapshotOfAYuyvCameraIsAPng)
{
    // YUYV frames are raw pixels with no JPEG to save as sent, so the program has to encode the
    // picture itself and chooses PNG.
    ASSERT_EQ(ZOQ_HOX_Video_SetFormat(h_, ZOQ_FORMAT_YUYV), 0);
    ASSERT_EQ(ZOQ_HOX_Video_SetResolu(h_, ZOQ_Video_GroupResolu(320, 240)), 0);
    const std::string file = tempPath("shot.png");
    const json j = ctlJson({ "snapshot", "-o", file });
    EXPECT_EQ(j["type"], "PNG");
    const std::string png = CtlProcess::readFile(file);
    // The 24 bytes are the 8-byte signature, 4 bytes of chunk length, 4 of chunk name and 4 each
    // for width and height, so both substr() calls stay in range. In the size, 0x0140 is 320 and
    // 0xf0 is 240. The expected strings carry an explicit length because a plain literal would end
    // at its first zero byte.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // IHDR: width and height, big-endian.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x01\x40\0\0\0\xf0", 8));
    EXPECT_EQ(j["bytes"], png.size());

    const CtlResult text = ctl({ "snapshot", "-o", tempPath("shot2.png") });
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find(": PNG 320x240, "), std::string::npos) << text.out;
}

// ---- record ----

TEST_F(CtlTest, RecordMjpegToAvi)
{
    const std::string file = tempPath("clip.avi");
    const CtlResult text = ctl({ "record", "--seconds", "2", "-o", file });
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // Frame and byte counts differ from run to run, so their form alone is checked; the time may
    // read 2.0 to 2.9 s.
    EXPECT_TRUE(std::regex_match(text.out,
        std::regex(std::regex_replace(file, std::regex("\\."), "\\.")
            + ": MJPEG 640x480 at 30 fps, [0-9]+ frames in 2\\.[0-9] s, [0-9]+ bytes\n")))
        << text.out;
    // The frame count the program reports is the one in the file, and the file decodes whole
    // (replaced on purpose: without --force an existing file is refused).
    const json j = ctlJson({ "record", "--seconds", "2", "--force", "-o", file });
    // Two seconds at 30 fps make about 60 frames; a third of that is enough, to allow for a loaded
    // machine.
    EXPECT_GE(j["frames"].get<int>(), 20);
    // -count_frames makes ffprobe decode the stream and count, instead of trusting a number in the
    // file's header. Its error messages are merged into the same text, so a complaint about a
    // damaged frame breaks the JSON parse below and fails the test.
    const std::string cmd = "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                            "stream=codec_name,width,height,nb_read_frames -of json '"
        + file + "' 2>&1";
    FILE *p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    ::pclose(p);
    const json info = json::parse(out);
    const json &s = info["streams"][0];
    EXPECT_EQ(s["codec_name"], "mjpeg");
    EXPECT_EQ(s["width"], 640);
    // ffprobe gives nb_read_frames as a string, hence the conversion.
    EXPECT_EQ(std::stoi(s["nb_read_frames"].get<std::string>()), j["frames"].get<int>());
}

TEST_F(CtlTest, RecordH264ToARawStream)
{
    const std::string file = tempPath("clip.h264");
    const json j = ctlJson({ "record", "--seconds", "1", "--format", "H264", "-o", file });
    EXPECT_EQ(j["format"], "H264");
    const std::string data = CtlProcess::readFile(file);
    EXPECT_EQ(j["bytes"], data.size());
    ASSERT_GE(data.size(), 4u);
    // The bytes 00 00 00 01 are an H.264 start code. Finding them at offset 0 shows a bare stream
    // with no container around it.
    EXPECT_EQ(data.substr(0, 4), std::string("\0\0\0\x01", 4));
    // The format given for the recording stays set on the module afterwards; TearDown() switches
    // back to MJPEG.
    EXPECT_EQ(params().format, ZOQ_FORMAT_H264);

    const CtlResult text = ctl({ "record", "--seconds", "1", "--force", "-o", file });
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find(": H264 640x480 at 30 fps, "), std::string::npos) << text.out;
}

TEST_F(CtlTest, RecordRefusesYuyv)
{
    ASSERT_EQ(ZOQ_HOX_Video_SetFormat(h_, ZOQ_FORMAT_YUYV), 0);
    const std::string file = tempPath("yuyv.avi");
    const CtlResult r = ctl({ "record", "--seconds", "1", "-o", file });
    // This counts as bad input, status 2, although the cause is the camera's current format and
    // not an argument.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("MJPEG"), std::string::npos) << r.err;
    EXPECT_FALSE(fileExists(file));
}

// ---- stream ----

TEST_F(CtlTest, StreamPrintsStatisticsEverySecond)
{
    const CtlResult text = ctl({ "stream", "--seconds", "3" });
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const auto rows = lines(text.out);
    // The heading, at least one row of figures and the total. Three seconds normally give more
    // rows, but a slow machine may merge some.
    ASSERT_GE(rows.size(), 3u) << text.out;
    EXPECT_EQ(rows[0], "streaming MJPEG 640x480 at 30 fps");
    EXPECT_TRUE(std::regex_search(rows[1], std::regex("^ +1\\.[0-9] s +[0-9.]+ fps +[0-9]+ kbit/s  frame"))) << rows[1];
    // rfind() from position 0 can match nowhere but at the start, so this tests that the last row
    // begins with "total ".
    EXPECT_EQ(rows.back().rfind("total ", 0), 0u) << rows.back();

    const CtlResult js
        = ctl({ "stream", "--seconds", "2", "--format", "YUYV", "--resolution", "320x240", "--fps", "10", "--json" });
    ASSERT_EQ(js.exitCode, 0) << js.err;
    const auto objs = jsonLines(js.out);
    ASSERT_GE(objs.size(), 2u);
    EXPECT_EQ(objs[0]["type"], "interval");
    const json &sum = objs.back();
    EXPECT_EQ(sum["type"], "summary");
    EXPECT_EQ(sum["format"], "YUYV");
    EXPECT_EQ(sum["resolution"], "320x240");
    // 10 fps for 2 s, with room for a loaded machine.
    EXPECT_GE(sum["frames"].get<int>(), 10);
    EXPECT_LE(sum["frames"].get<int>(), 30);
    // YUYV takes two bytes for each pixel, so every whole frame has 320 * 240 * 2 = 153600 bytes.
    // Equal minimum and maximum show that no frame arrived cut short.
    EXPECT_EQ(sum["frame_bytes"]["min"], 320 * 240 * 2);
    EXPECT_EQ(sum["frame_bytes"]["max"], 320 * 240 * 2);
    EXPECT_EQ(sum["drops"], 0);
    const VideoParamInfo p = params();
    EXPECT_EQ(p.format, ZOQ_FORMAT_YUYV);
    EXPECT_EQ(p.fps, 10u);
}

TEST_F(CtlTest, StreamStopsCleanlyOnCtrlC)
{
    // Without --seconds the stream runs until it is interrupted. Waiting for the first interval
    // makes sure frames are flowing before the signal. Exit code 0 then proves that the program
    // handled SIGINT, because a child killed by it would be reported as -1.
    CtlProcess s({ "-d", address_, "stream", "--json" });
    ASSERT_TRUE(waitFor([&] { return s.outSoFar().find("interval") != std::string::npos; })) << s.outSoFar();
    s.signal(SIGINT);
    const CtlResult r = s.wait();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(jsonLines(r.out).back()["type"], "summary");
}

// ---- gpio ----

TEST_F(CtlTest, GpioGetAndSet)
{
    // Low first, so that the level 1 read later can come from nothing but the command.
    ASSERT_EQ(ZOQ_HOX_Gpio_SetStatus(h_, 3, 0), 0);
    CtlResult r = ctl({ "gpio", "set", "3", "1" });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(gpio(3), 1);
    r = ctl({ "gpio", "get", "3" });
    EXPECT_EQ(r.out, "1\n");

    json j = ctlJson({ "gpio", "set", "3", "0" });
    // Pairs that begin with a string turn the nested braces into an object, {"line":3,"level":0};
    // the plain numbers in the check of "lines" below make an array.
    EXPECT_EQ(j, json({ { "line", 3 }, { "level", 0 } }));
    EXPECT_EQ(gpio(3), 0);
    ASSERT_EQ(ZOQ_HOX_Gpio_SetStatus(h_, 1, 1), 0);
    j = ctlJson({ "gpio", "get", "1" });
    EXPECT_EQ(j, json({ { "line", 1 }, { "level", 1 } }));

    ASSERT_EQ(ZOQ_HOX_Gpio_SetStatus(h_, 0, 0), 0);
    ASSERT_EQ(ZOQ_HOX_Gpio_SetStatus(h_, 4, 1), 0);
    r = ctl({ "gpio", "get" });
    EXPECT_EQ(r.out, "0 1 0 0 1\n");
    j = ctlJson({ "gpio", "get" });
    EXPECT_EQ(j["lines"], json({ 0, 1, 0, 0, 1 }));
    ZOQ_HOX_Gpio_SetStatus(h_, 1, 0);
    ZOQ_HOX_Gpio_SetStatus(h_, 4, 0);
}

TEST_F(CtlTest, GpioWatchReportsChanges)
{
    for (int i = 0; i < ZOQ_GPIO_LINES; ++i)
        ASSERT_EQ(ZOQ_HOX_Gpio_SetStatus(h_, i, 0), 0);
    for (bool asJson : { false, true }) {
        std::vector<std::string> args { "-d", address_, "gpio", "watch", "--seconds", "30" };
        if (asJson)
            args.push_back("--json");
        CtlProcess w(args);
        // The first line shows the starting levels. A change made before it would become part of
        // them and never be reported.
        ASSERT_TRUE(waitFor([&] { return !w.outSoFar().empty(); }));
        ASSERT_EQ(ZOQ_HOX_Gpio_SetStatus(h_, 2, 1), 0);
        // Each change waits until the previous one has been printed. Raising and lowering the line
        // at once could fall between two readings and leave no trace.
        ASSERT_TRUE(waitFor([&] { return lines(w.outSoFar()).size() >= 2; })) << w.outSoFar();
        ASSERT_EQ(ZOQ_HOX_Gpio_SetStatus(h_, 2, 0), 0);
        ASSERT_TRUE(waitFor([&] { return lines(w.outSoFar()).size() >= 3; })) << w.outSoFar();
        w.signal(SIGTERM);
        const CtlResult r = w.wait();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const auto rows = lines(r.out);
        // Exactly three: the starting levels and two changes. The signal must add no line, and the
        // lines left alone must not show up.
        ASSERT_EQ(rows.size(), 3u) << r.out;
        if (asJson) {
            EXPECT_EQ(json::parse(rows[0])["lines"], json({ 0, 0, 0, 0, 0 }));
            EXPECT_EQ(json::parse(rows[1])["line"], 2);
            EXPECT_EQ(json::parse(rows[1])["level"], 1);
            EXPECT_EQ(json::parse(rows[2])["level"], 0);
        } else {
            EXPECT_EQ(rows[0], "lines 0 0 0 0 0");
            EXPECT_TRUE(std::regex_match(rows[1], std::regex(".* line 2 0 -> 1"))) << rows[1];
            EXPECT_TRUE(std::regex_match(rows[2], std::regex(".* line 2 1 -> 0"))) << rows[2];
        }
    }
}

TEST_F(CtlTest, GpioSeveralLinesInOneCall)
{
    for (int i = 0; i < ZOQ_GPIO_LINES; ++i)
        ASSERT_EQ(ZOQ_HOX_Gpio_SetStatus(h_, i, i == 4), 0);
    // Applied in the order given: the steps that -v (taken after the command too) reports are the
    // calls made.
    CtlResult r = ctl({ "gpio", "set", "2=1", "0=1", "4=0", "-v" });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(std::regex_search(r.err,
        std::regex("connected to .*\nzoqhox-ctl: setting GPIO line 2: success\nzoqhox-ctl: setting GPIO line 0: "
                   "success\nzoqhox-ctl: setting GPIO line 4: success\n")))
        << r.err;
    EXPECT_EQ(gpio(0), 1);
    EXPECT_EQ(gpio(2), 1);
    EXPECT_EQ(gpio(4), 0);

    r = ctl({ "gpio", "get", "4", "0", "2", "1" });
    EXPECT_EQ(r.out, "0 1 1 0\n");
    json j = ctlJson({ "gpio", "get", "2", "3" });
    // Two or more lines are wrapped in a "levels" array, while a single line gives a bare object.
    // Scripts that read the JSON depend on both forms.
    EXPECT_EQ(j, json::parse(R"({"levels":[{"line":2,"level":1},{"line":3,"level":0}]})"));
    j = ctlJson({ "gpio", "set", "0=0", "2=0" });
    EXPECT_EQ(j, json::parse(R"({"levels":[{"line":0,"level":0},{"line":2,"level":0}]})"));
    EXPECT_EQ(gpio(0), 0);
    EXPECT_EQ(gpio(2), 0);
    // One line in either form answers as one line did before.
    EXPECT_EQ(ctlJson({ "gpio", "set", "3=1" }), json({ { "line", 3 }, { "level", 1 } }));
    EXPECT_EQ(ctlJson({ "gpio", "get", "3" }), json({ { "line", 3 }, { "level", 1 } }));
    ZOQ_HOX_Gpio_SetStatus(h_, 3, 0);
}

// ---- i2c ----

TEST_F(CtlTest, I2cSetGetDump)
{
    CtlResult r = ctl({ "i2c", "set", "0x50", "0x20", "0xde", "ad", "0x01" });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(registers(0x20, 3), (std::vector<uint8_t> { 0xde, 0xad, 0x01 }));
    r = ctl({ "i2c", "get", "0x50", "0x20", "3" });
    EXPECT_EQ(r.out, "0xde 0xad 0x01\n");
    // Numbers are hexadecimal with or without the 0x prefix: 21 means register 0x21, the second
    // byte written above, and not decimal 21, which would be 0x15.
    r = ctl({ "i2c", "get", "50", "21" });
    EXPECT_EQ(r.out, "0xad\n");

    json j = ctlJson({ "i2c", "get", "0x50", "0x20", "2", "--no-stop" });
    EXPECT_EQ(j["bytes"], json({ 0xde, 0xad }));
    EXPECT_EQ(j["chip"], 0x50);
    j = ctlJson({ "i2c", "set", "0x50", "0x30", "0x41", "0x42" });
    EXPECT_EQ(j["written"], 2);
    EXPECT_EQ(registers(0x30, 2), (std::vector<uint8_t> { 0x41, 0x42 }));

    r = ctl({ "i2c", "dump", "0x50" });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = lines(r.out);
    // A heading and 16 rows of 16 registers.
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows[0], "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f    0123456789abcdef");
    // The registers start out holding their own number, so 0x23 still reads 23 and just the three
    // bytes written above differ. In the text column 0x23 shows as #, and the unprintable de, ad
    // and 01 as question marks.
    EXPECT_EQ(rows[3], "20: de ad 01 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f    ???#$%&'()*+,-./");
    EXPECT_EQ(rows[4], "30: 41 42 32 33 34 35 36 37 38 39 3a 3b 3c 3d 3e 3f    AB23456789:;<=>?");
    // 0xff is shown as a dot, unlike the other unprintable bytes in this row.
    EXPECT_EQ(rows[16], "f0: f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff    ???????????????.");
    j = ctlJson({ "i2c", "dump", "0x50" });
    ASSERT_EQ(j["registers"].size(), 256u);
    EXPECT_EQ(j["registers"][0x21], 0xad);
    EXPECT_EQ(j["registers"][0xff], 0xff);

    // Put the registers back as they started.
    I2CTransfer t {};
    t.address = 0x50;
    t.subAddress = 0x20;
    t.count = 3;
    // The starting value of a register is its own number, which the dump above relies on as well.
    t.data[0] = 0x20, t.data[1] = 0x21, t.data[2] = 0x22;
    ZOQ_HOX_I2C_SetValue(h_, &t);
    t.subAddress = 0x30;
    t.count = 2;
    t.data[0] = 0x30, t.data[1] = 0x31;
    ZOQ_HOX_I2C_SetValue(h_, &t);
}

// i2cdetect's grid, in its own layout: every row, blanks outside the range.
std::string detectGrid(unsigned first, unsigned last, const std::vector<unsigned> &found)
{
    std::string g = "     0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n";
    char cell[8];
    for (unsigned row = 0; row < 0x80; row += 16) {
        std::snprintf(cell, sizeof cell, "%02x: ", row);
        g += cell;
        for (unsigned a = row; a < row + 16; ++a) {
            const bool there = std::find(found.begin(), found.end(), a) != found.end();
            std::snprintf(cell, sizeof cell, "%02x ", a);
            // The range is tested first, so an address outside it stays blank even if it is in
            // `found`. Each of the three choices is three characters wide, which keeps the columns
            // in line. With the range 0x03 to 0x77, the first three cells of row 00 and the last
            // eight of row 70 are blank.
            g += a < first || a > last ? "   " : there ? cell : "-- ";
        }
        g += "\n";
    }
    return g;
}

TEST_F(CtlTest, I2cDetectFindsEveryChipOnTheBus)
{
    CtlResult r = ctl({ "i2c", "detect" });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, detectGrid(0x03, 0x77, { 0x48, 0x50, 0x68 }));
    // JSON has no hexadecimal numbers, so 0x48, 0x50 and 0x68 appear as 72, 80 and 104, and the
    // range 0x03 to 0x77 as 3 to 119.
    EXPECT_EQ(ctlJson({ "i2c", "detect" }), json::parse(R"({"first":3,"last":119,"found":[72,80,104]})"));
    // The range starts one past the sensor at 0x48, so the sensor must drop out of the grid.
    r = ctl({ "i2c", "detect", "--range", "0x49-0x7f" });
    EXPECT_EQ(r.out, detectGrid(0x49, 0x7f, { 0x50, 0x68 }));
    // Finding nothing gives an empty array, not a missing member, which would compare as null.
    EXPECT_EQ(ctlJson({ "i2c", "detect", "--range", "0-47" })["found"], json::array());

    // The sensor: eight registers that repeat through a dump, a reading near 24 C.
    const json dump = ctlJson({ "i2c", "dump", "0x48" });
    ASSERT_EQ(dump["registers"].size(), 256u);
    for (size_t i = 8; i < 256; ++i) {
        // Registers 0 and 1 of each group of eight hold the temperature, which can move during the
        // dump, so they are skipped. The others must repeat: register 10 equals register 2, as 10
        // % 8 is 2.
        if (i % 8 >= 2) {
            EXPECT_EQ(dump["registers"][i], dump["registers"][i % 8]) << i;
        }
    }
    const json t = ctlJson({ "i2c", "get", "0x48", "0x00", "2" });
    // The first byte is the signed whole degrees, and the upper four bits of the second are
    // sixteenths: 0x18 0x80 is 24 + 8/16 = 24.5 C.
    const double celsius = static_cast<int8_t>(t["bytes"][0].get<int>()) + (t["bytes"][1].get<int>() >> 4) / 16.0;
    EXPECT_GE(celsius, 22.5);
    EXPECT_LE(celsius, 25.5);
    // The clock's seconds count in BCD; its RAM keeps what is written.
    const json clock = ctlJson({ "i2c", "get", "0x68", "0x00", "3" });
    // In BCD the low four bits are a decimal digit: 59 seconds are stored as 0x59. Plain binary
    // would give 0x3b, whose low digit 11 fails here.
    for (const json &b : clock["bytes"])
        EXPECT_LE(b.get<int>() & 0x0f, 9) << clock.dump();
    ASSERT_EQ(ctl({ "i2c", "set", "0x68", "0x20", "0xc0", "0xde" }).exitCode, 0);
    EXPECT_EQ(ctl({ "i2c", "get", "0x68", "0x20", "2" }).out, "0xc0 0xde\n");
}

// ---- serial ----

TEST_F(CtlTest, SerialSendWaitsForTheEcho)
{
    // The text form prints the received bytes as they are and adds no line feed; the hexadecimal
    // form below ends its line.
    CtlResult r = ctl({ "serial", "send", "hello", "--wait", "2" });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "hello");
    // Bytes may be parted by spaces or commas, and both are used here.
    r = ctl({ "serial", "send", "--hex", "01 ab,ff", "--wait", "2" });
    EXPECT_EQ(r.out, "01 ab ff\n");
    // -n appends a line feed, so "hi" goes out as three bytes, 68 69 0a. The three objects are the
    // count sent, the data received and the total received.
    r = ctl({ "serial", "send", "--json", "-n", "hi", "--wait", "2" });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto js = jsonLines(r.out);
    ASSERT_EQ(js.size(), 3u) << r.out;
    EXPECT_EQ(js[0]["sent"], 3);
    EXPECT_EQ(js[1]["hex"], "68 69 0a");
    EXPECT_EQ(js[1]["text"], "hi\n");
    EXPECT_EQ(js[2]["received"], 3);
}

TEST_F(CtlTest, SerialGetAndSet)
{
    const json before = ctlJson({ "serial", "get" });
    EXPECT_EQ(before["speed"], 115200);
    // Values unlike the usual 115200 baud with 8 data bits, 1 stop bit and no parity, so a setting
    // that was ignored shows up in the library's reading.
    const CtlResult r = ctl({ "serial", "set", "--speed", "9600", "--data-bits", "7", "--stop-bits", "2", "--parity",
        "even", "--timeout-ms", "500" });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "9600 baud, 7 data bits, 2 stop bits, parity even\n");
    SerialParamInfo p {};
    ASSERT_EQ(ZOQ_HOX_Serial_GetParam(h_, &p), 0);
    EXPECT_EQ(p.speed, 9600);
    EXPECT_EQ(p.dataBits, 7);
    EXPECT_EQ(p.stopBits, 2);
    // The library holds parity as a letter, while the command also takes the word.
    EXPECT_EQ(p.parity, 'E');
    // Puts the speed back to the 115200 the test found, and shows that the letter N is accepted
    // and reported as "none".
    const json j
        = ctlJson({ "serial", "set", "--speed", "115200", "--data-bits", "8", "--stop-bits", "1", "--parity", "N" });
    EXPECT_EQ(j, json({ { "speed", 115200 }, { "data_bits", 8 }, { "stop_bits", 1 }, { "parity", "none" } }));
    const CtlResult text = ctl({ "serial", "get" });
    EXPECT_EQ(text.out, "115200 baud, 8 data bits, 1 stop bits, parity none\n");
}

TEST(CtlSerialTerminal, ListenPrintsWhatTheUartReceives)
{
    // Needs an emulator of its own, because the serial port has to end in a pseudo-terminal where
    // the test can play the attached device.
    EmulatorProcess emu({ "--serial-pty", "--verbose" });
    ASSERT_TRUE(emu.start());
    // The match holds iterators into `log`, so the string lives outside the lambda and must stay
    // unchanged until the terminal's name has been copied out of m[1].
    std::smatch m;
    std::string log;
    ASSERT_TRUE(waitFor([&] {
        log = emu.errorOutput().toStdString();
        return std::regex_search(log, m, std::regex("serial-pty (\\S+)"));
    }));
    const std::string pty = m[1];
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    const int fd = ::open(pty.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios tio {};
    // Raw, so that the terminal neither echoes nor turns line feeds into anything else.
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    const std::string address = emu.address().toStdString();
    for (bool hex : { true, false }) {
        // `listen` prints nothing until data comes, so the new connection in the emulator's log is
        // the first sign that it has started.
        const int before = connectionsLogged(emu);
        std::vector<std::string> args { "-d", address, "serial", "listen", "--seconds", "30" };
        if (hex)
            args.push_back("--hex");
        CtlProcess listen(args);
        ASSERT_TRUE(waitFor([&] { return connectionsLogged(emu) > before; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // its passthrough start
        ASSERT_EQ(::write(fd, "hello", 5), 5);
        ASSERT_TRUE(waitFor([&] { return !listen.outSoFar().empty(); }));
        listen.signal(SIGINT);
        const CtlResult r = listen.wait();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, hex ? "68 65 6c 6c 6f\n" : "hello");
    }
    // And what is sent reaches the terminal.
    const CtlResult sent = runCtl({ "-d", address, "serial", "send", "--hex", "0x55 0xaa" });
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    unsigned char got[2] = {};
    size_t n = 0;
    // The two bytes may come in separate reads, so each try appends after what is already there.
    ASSERT_TRUE(waitFor([&] {
        const ssize_t k = ::read(fd, got + n, sizeof got - n);
        if (k > 0)
            n += static_cast<size_t>(k);
        return n == 2;
    }));
    EXPECT_EQ(got[0], 0x55);
    EXPECT_EQ(got[1], 0xaa);
    ::close(fd);
}

// ---- controls ----

TEST_F(CtlTest, ControlsListSetAutoReset)
{
    CtlResult r = ctl({ "controls" });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto rows = lines(r.out);
    // The heading and ten controls, so row n shows the control with index n - 1: white balance is
    // row 5 here and control(4) below.
    ASSERT_EQ(rows.size(), 11u) << r.out;
    // After the name come the value, minimum, maximum and step, then the automatic mode, where "-"
    // means that the control has none.
    EXPECT_TRUE(std::regex_match(rows[1], std::regex("brightness +0 +-64 +64 +1  -"))) << rows[1];
    EXPECT_TRUE(std::regex_match(rows[5], std::regex("white-balance +4600 +2800 +6500 +10  on"))) << rows[5];
    EXPECT_EQ(rows[9], "backlight      not supported");
    json j = ctlJson({ "controls", "list" });
    ASSERT_EQ(j["controls"].size(), 10u);
    EXPECT_EQ(j["controls"][8]["supported"], false);
    EXPECT_EQ(j["controls"][6]["name"], "gain");
    EXPECT_EQ(j["controls"][6]["auto"], false);

    // The negative number must be taken as the value and not as an option.
    r = ctl({ "controls", "set", "brightness", "-10" });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(control(0).value, -10);
    EXPECT_TRUE(std::regex_match(r.out, std::regex("brightness +-10 +-64 +64 +1  -\n"))) << r.out;
    // Off the step grid: the camera keeps the nearest step, and that is what is shown.
    j = ctlJson({ "controls", "set", "white-balance", "5004" });
    // Steps of 10 from 2800 make 5000 a valid value, and 5004 lies nearest to it.
    EXPECT_EQ(j["value"], 5000);
    EXPECT_EQ(control(4).value, 5000);
    // Setting a value leaves the automatic mode as it was, on.
    EXPECT_EQ(control(4).autoOn, 1);

    j = ctlJson({ "controls", "auto", "exposure", "off" });
    EXPECT_EQ(j["auto"], false);
    EXPECT_EQ(control(9).autoOn, 0);
    r = ctl({ "controls", "auto", "exposure", "on" });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(control(9).autoOn, 1);

    r = ctl({ "controls", "reset" });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(control(0).value, 0);
    EXPECT_EQ(control(4).value, 4600);
    // The reset above has already restored the defaults, so brightness is moved to 5 to give the
    // JSON form of the command something to undo.
    VideoCtrlInfo five {};
    five.value = 5;
    ASSERT_EQ(ZOQ_HOX_Video_SetVideoCtrl(h_, 0, &five), 0);
    ASSERT_EQ(control(0).value, 5);
    j = ctlJson({ "controls", "reset" });
    EXPECT_EQ(j["reset"], true);
    EXPECT_EQ(control(0).value, 0);
}

TEST_F(CtlTest, ControlsGetByName)
{
    VideoCtrlInfo gain {};
    gain.value = 37;
    // Index 6 is gain, as the listing test checks by name.
    ASSERT_EQ(ZOQ_HOX_Video_SetVideoCtrl(h_, 6, &gain), 0);
    CtlResult r = ctl({ "controls", "get", "gain" });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "37\n");
    // Names match in any letter case, and the values come in the order asked. 32 and 4600 are the
    // defaults, so tests that change the contrast or the white balance must reset them.
    r = ctl({ "controls", "get", "contrast", "GAIN", "white-balance" });
    EXPECT_EQ(r.out, "32 37 4600\n");
    json j = ctlJson({ "controls", "get", "gain" });
    EXPECT_EQ(j["name"], "gain");
    EXPECT_EQ(j["value"], 37);
    EXPECT_EQ(j["maximum"], 100);
    j = ctlJson({ "controls", "get", "exposure", "gain" });
    // Several names give a "controls" array, a single name the bare object, as with GPIO lines.
    ASSERT_EQ(j["controls"].size(), 2u);
    EXPECT_EQ(j["controls"][0]["name"], "exposure");
    EXPECT_EQ(j["controls"][1]["value"], 37);
    ASSERT_EQ(ZOQ_HOX_Video_ResetVCtrl(h_), 0);
}

// ---- failures ----

// Bad input: exit 2, one line on standard error naming the fault, nothing on standard output,
// and the module untouched. `connects` marks the checks that need the camera's own lists.
struct BadInput {
    std::vector<std::string> args;
    // Part of the expected error line; the test searches for it and does not compare the whole
    // line.
    const char *message;
    bool connects;
};

// GoogleTest finds this function by its parameter type, so it must stay in the namespace of
// BadInput. A failing case is then shown as its command line instead of a dump of raw bytes.
void PrintTo(const BadInput &c, std::ostream *os)
{
    for (const std::string &a : c.args)
        *os << a << ' ';
}

// Takes the bare parameter interface because TestWithParam would bring in a second ::testing::Test
// beside the one CtlTest already derives from.
class CtlBadInput : public CtlTest, public ::testing::WithParamInterface<BadInput> { };

TEST_P(CtlBadInput, ExitsNonZeroAndWritesNothing)
{
    const BadInput &c = GetParam();
    // The lower 128 registers are enough, since the register in the refused writes is 0x00 or out
    // of range.
    const auto regsBefore = registers(0x00, 128);
    std::array<int, ZOQ_GPIO_LINES> gpioBefore {};
    for (int i = 0; i < ZOQ_GPIO_LINES; ++i)
        gpioBefore[static_cast<size_t>(i)] = gpio(i);
    const VideoParamInfo paramsBefore = params();
    const int brightness = control(0).value;
    const std::string file = tempPath("never.jpg");
    std::vector<std::string> args;
    // The table is a set of constants, but the output directory gets its name at run time, so FILE
    // is replaced here.
    for (const std::string &a : c.args)
        args.push_back(a == "FILE" ? file : a);
    const int connections = connectionsLogged(*emu_);

    // The rules are the same with --json: the error stays one plain line on standard error and
    // standard output stays empty.
    for (bool asJson : { false, true }) {
        std::vector<std::string> a = args;
        if (asJson)
            a.push_back("--json");
        const CtlResult r = ctl(a);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // The test's own connection is the one the emulator logged last; a refusal before
    // connecting adds none.
    if (!c.connects) {
        EXPECT_EQ(connectionsLogged(*emu_), connections);
    }
    EXPECT_EQ(registers(0x00, 128), regsBefore);
    for (int i = 0; i < ZOQ_GPIO_LINES; ++i)
        EXPECT_EQ(gpio(i), gpioBefore[static_cast<size_t>(i)]);
    const VideoParamInfo p = params();
    EXPECT_EQ(p.format, paramsBefore.format);
    EXPECT_EQ(p.resolution, paramsBefore.resolution);
    EXPECT_EQ(p.fps, paramsBefore.fps);
    EXPECT_EQ(control(0).value, brightness);
    EXPECT_FALSE(fileExists(file));
}

INSTANTIATE_TEST_SUITE_P(Table, CtlBadInput,
    ::testing::Values(BadInput { { "i2c", "get", "0x80", "0x00" }, "chip address 0x80 is over 0x7f", false },
        BadInput { { "i2c", "set", "0xff", "0x00", "0x01" }, "chip address 0xff is over 0x7f", false },
        BadInput { { "i2c", "dump", "0x80" }, "over 0x7f", false },
        BadInput { { "i2c", "set", "0x50", "0x00", "0x100" }, "byte 0x100 is over 0xff", false },
        BadInput { { "i2c", "set", "0x50", "0x00", "0x12", "zz" }, "byte 'zz' is not a hexadecimal number", false },
        BadInput { { "i2c", "set", "0x50", "0x00", "-1" }, "byte '-1' is not a hexadecimal number", false },
        BadInput { { "i2c", "set", "0x50", "0x100", "0x01" }, "register 0x100 is over 0xff", false },
        BadInput { { "i2c", "get", "0x50", "0x00", "129" }, "byte count 129 is outside 1 to 128", false },
        BadInput { { "i2c", "get", "0x50", "0x00", "0" }, "byte count 0 is outside 1 to 128", false },
        BadInput { { "gpio", "set", "5", "1" }, "GPIO line '5' is not one of 0 to 4", false },
        BadInput { { "gpio", "get", "9" }, "GPIO line '9' is not one of 0 to 4", false },
        BadInput { { "gpio", "set", "one", "1" }, "GPIO line 'one' is not one of 0 to 4", false },
        BadInput { { "gpio", "set", "2", "2" }, "GPIO level '2' is not 0 or 1", false },
        BadInput {
            { "snapshot", "--resolution", "123x45", "-o", "FILE" }, "does not list the resolution 123x45", true },
        BadInput { { "snapshot", "--resolution", "640", "-o", "FILE" }, "is not WIDTHxHEIGHT", false },
        BadInput { { "stream", "--seconds", "1", "--resolution", "100x100" }, "does not list 100x100 for MJPEG", true },
        BadInput { { "stream", "--seconds", "1", "--format", "YUYV", "--resolution", "1920x1080", "--fps", "30" },
            "--fps 30 is over the camera's 5 fps", true },
        BadInput { { "record", "--seconds", "1", "--format", "XVID", "-o", "FILE" }, "format 'XVID'", false },
        BadInput { { "record", "-o", "FILE" }, "--seconds is required", false },
        BadInput { { "serial", "send", "--hex", "12 zz" }, "byte 'zz' is not a hexadecimal number", false },
        BadInput { { "serial", "set", "--speed", "1234" }, "--speed", false },
        BadInput { { "serial", "set", "--parity", "weird" }, "parity 'weird'", false },
        BadInput { { "serial", "set" }, "give at least one", false },
        BadInput { { "controls", "set", "nosuch", "1" }, "control 'nosuch' is not one of", false },
        BadInput { { "controls", "set", "brightness", "1.5" }, "value '1.5' is not a whole number", false },
        BadInput { { "controls", "set", "brightness", "1000" }, "brightness 1000 is outside -64 to 64", true },
        BadInput { { "controls", "auto", "brightness", "on" }, "has no automatic mode", true },
        BadInput { { "frobnicate" }, "unknown command 'frobnicate'", false }));

TEST_F(CtlTest, FailuresNameTheLibraryStatus)
{
    // Status 1 marks a failure while carrying out a valid command, as opposed to 2 for bad input.
    const std::string refused = "127.0.0.1:" + std::to_string(closedPort());
    CtlResult r = runCtl({ "-d", refused, "info", "--json" });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zoqhox-ctl: cannot connect to " + refused + ": connection failed (-3)\n");

    // 0x51 is a valid address, but no chip answers there: the bus scan finds 0x48, 0x50 and 0x68.
    r = ctl({ "i2c", "get", "0x51", "0x00" });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "zoqhox-ctl: reading chip 0x51 register 0x00: operation failed (-1)\n");
}

TEST(CtlDroppedLink, StreamNamesTheRemoteDisconnect)
{
    // Ten frames pass in about a third of a second at 30 fps, so the link ends long before the 30
    // seconds asked for, and the program must report that instead of a normal end.
    EmulatorProcess emu({ "--drop-after-frames", "10" });
    ASSERT_TRUE(emu.start());
    const CtlResult r = runCtl({ "-d", emu.address().toStdString(), "stream", "--seconds", "30" });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("closed the connection: module disconnected (-6)"), std::string::npos) << r.err;
}

} // namespace
