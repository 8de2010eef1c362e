// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The emulator program over loopback, driven with the wire format directly (no device library).
#include "emulator_process.h"
#include "wire_client.h"

#include "zoq_hox_records.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <fcntl.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <thread>

using zoqwire::Message;
using zoqwire::MsgType;
using zoqwire::Tag;

namespace {

// Packs a size the way the wire carries it, width in the upper 16 bits and height in the lower 16,
// so 640x480 becomes 0x028001E0. Neither value is masked, so both must fit in 16 bits.
constexpr uint32_t res(uint32_t w, uint32_t h)
{
    return (w << 16) | h;
}

// One decoded picture message that owns its bytes. Both VideoFrame and Picture messages are turned
// into it, as they carry the same tags.
struct Frame {
    int32_t channel = 0, format = 0;
    uint32_t resolution = 0, fps = 0, timestamp = 0;
    std::vector<uint8_t> data;
};

// Reads the tags in order and gives up at the first missing one. After a false return f may be
// partly filled, so callers use it only when this returns true.
bool toFrame(const Message &m, Frame &f)
{
    const uint8_t *p;
    size_t n;
    if (!m.getI32(Tag::Channel, f.channel) || !m.getI32(Tag::Format, f.format)
        || !m.getU32(Tag::Resolution, f.resolution) || !m.getU32(Tag::Fps, f.fps)
        || !m.getU32(Tag::Timestamp, f.timestamp) || !m.getBytes(Tag::Data, p, n))
        return false;
    // The bytes are copied because callers such as frames() reuse one Message for the next read
    // while they keep the Frame.
    f.data.assign(p, p + n);
    return true;
}

// Decodes a JPEG; false if TurboJPEG refuses it. `mean` is the mean of all RGB bytes.
bool decodeJpeg(const std::vector<uint8_t> &jpeg, int &w, int &h, double *mean = nullptr)
{
    // The work goes in two steps: the header gives the size, the size gives the buffer, and then
    // the pixels are decoded. When the header is refused no buffer is made and the result is
    // false.
    tjhandle t = tjInitDecompress();
    int sub = 0, cs = 0;
    bool ok = tjDecompressHeader3(t, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &w, &h, &sub, &cs) == 0;
    if (ok) {
        // Three bytes a pixel, tightly packed, which is also what the pitch argument of 0 below
        // tells TurboJPEG. A 320x240 picture needs 230400 bytes. The cast to size_t makes the
        // product a 64-bit one on 64-bit platforms.
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        ok = tjDecompress2(t, jpeg.data(), static_cast<unsigned long>(jpeg.size()), rgb.data(), w, 0, h, TJPF_RGB, 0)
            == 0;
        // The mean is written only after a full decode, so a caller can preset it and see from the
        // unchanged value that decoding failed.
        if (ok && mean) {
            double sum = 0;
            for (uint8_t b : rgb)
                sum += b;
            *mean = sum / double(rgb.size());
        }
    }
    // Reached on success and on failure alike, so the handle is released on both paths.
    tjDestroy(t);
    return ok;
}

int32_t eventOf(const Message &m)
{
    // Presetting -1 gives a defined result for a message without an Event tag, and -1 equals none
    // of the events the tests look for.
    int32_t e = -1;
    m.getI32(Tag::Event, e);
    return e;
}

// Gives each test its own emulator process and one client connection. A test calls up() first with
// the options it needs. The Hello sent there is the connection's first request, which the tests
// with request limits or expected request ids count on.
class Emu : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The client goes first, so the emulator is asked to stop with this connection already
        // closed. emu is null when a test fails before creating it, hence the check below.
        client.close();
        if (emu && emu->running()) {
            emu->stop();
            // Non-zero also when a sanitizer found something in the emulator.
            EXPECT_EQ(emu->exitCode(), 0) << emu->errorOutput().toStdString();
        }
    }
    // Starts the process, connects to the port it reports and greets it, stopping at the first
    // step that fails. The tests wrap it in ASSERT_TRUE, since nothing later can work without the
    // connection.
    bool up(QStringList args = {})
    {
        emu = std::make_unique<EmulatorProcess>(args);
        if (!emu->start())
            return false;
        if (!client.connect(emu->port()))
            return false;
        Message reply;
        return client.request(Message(MsgType::Hello), &reply) == 0;
    }
    // Collects frames for the given time, or until `enough` have come.
    std::vector<Frame> frames(int ms, MsgType type = MsgType::VideoFrame, size_t enough = SIZE_MAX)
    {
        std::vector<Frame> out;
        // The deadline is fixed once. Messages of other types therefore use up the time instead of
        // extending it.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        Message m;
        for (;;) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            // A timeout and a closed connection both end the loop, and the frames collected so far
            // are returned. Callers learn of a broken stream only from the number of frames they
            // get.
            if (left <= 0 || client.next(m, static_cast<int>(left)) != WireClient::Read::Message)
                break;
            Frame f;
            // Messages of another type, or with missing tags, are read and thrown away. A notice
            // that arrives during this call is therefore gone for a later waitFor().
            if (m.type == type && toFrame(m, f))
                out.push_back(std::move(f));
            if (out.size() >= enough)
                break;
        }
        return out;
    }
    // Counts messages of one type for the whole time given, with the same fixed deadline as
    // frames() but no early end. Everything read is consumed, so it can also be used to drain a
    // connection.
    int countOf(MsgType type, int ms)
    {
        int count = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        Message m;
        for (;;) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0 || client.next(m, static_cast<int>(left)) != WireClient::Read::Message)
                break;
            // The comparison adds 1 for a matching type and 0 for any other.
            count += m.type == type;
        }
        return count;
    }
    std::unique_ptr<EmulatorProcess> emu;
    WireClient client;
};

// Uses QProcess directly instead of the fixture, because both runs must end by themselves without
// serving a client.
TEST(EmuProgram, HelpListsEveryOptionAndLanIsRefused)
{
    QProcess p;
    p.start(EmulatorProcess::program(), { "--help" });
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString help = QString::fromUtf8(p.readAllStandardOutput());
    for (const char *opt : { "--address", "--port", "--allow-lan", "--id", "--alias", "--format", "--resolution",
             "--fps", "--channel2", "--ability-change-every", "--serial-pty", "--drop-after-frames",
             "--drop-after-seconds", "--stop-answering-after", "--stop-reading-after", "--stall-mid-message-after",
             "--corrupt-jpeg-every", "--oversize-every", "--short-yuyv-every", "--unknown-format-every",
             "--unknown-channel-every", "--event-burst", "--event-burst-interval", "--timestamp-start",
             "--timestamp-near-wrap", "--control", "--help", "--version" })
        EXPECT_TRUE(help.contains(QLatin1String(opt))) << opt;

    QProcess lan;
    // The address is not a loopback one and --allow-lan is absent. The program must end with code
    // 2, name the missing option on stderr and print nothing on stdout, where a listening line
    // would otherwise be expected.
    lan.start(EmulatorProcess::program(), { "--address", "192.0.2.1", "--port", "0" });
    ASSERT_TRUE(lan.waitForFinished(10000));
    EXPECT_EQ(lan.exitCode(), 2);
    EXPECT_TRUE(lan.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(QString::fromUtf8(lan.readAllStandardError()).contains("--allow-lan"));
}

TEST(EmuProgram, VersionIsAnAnswer)
{
    // The long and the short spelling must behave alike: exit code 0, one version line on stdout
    // and nothing on stderr.
    for (const char *flag : { "--version", "-V" }) {
        QProcess p;
        p.start(EmulatorProcess::program(), { flag });
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << flag;
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(QRegularExpression("^zoqhox-emu \\d+\\.\\d+\\.\\d+\n$").match(out).hasMatch()) << out.toStdString();
        EXPECT_TRUE(p.readAllStandardError().isEmpty());
    }
}

// Runs the whole life of the program once for each signal: start, announce the port, stream to a
// client, receive the signal and exit with code 0.
TEST(EmuProgram, PrintsOneListeningLineAndEndsCleanlyOnSignals)
{
    for (int sig : { SIGTERM, SIGINT }) {
        QProcess p;
        // Port 0 lets the system pick a free port. The printed line is then the only place to
        // learn the number, and the pattern below captures it.
        p.start(EmulatorProcess::program(), { "--address", "127.0.0.1", "--port", "0" });
        ASSERT_TRUE(p.waitForStarted());
        ASSERT_TRUE(p.waitForReadyRead(10000));
        QByteArray out = p.readAllStandardOutput();
        const auto m = QRegularExpression("^listening 127\\.0\\.0\\.1:(\\d+)\n$").match(QString::fromUtf8(out));
        ASSERT_TRUE(m.hasMatch()) << out.constData();
        // A streaming client must not keep it from ending.
        WireClient c;
        ASSERT_TRUE(c.connect(m.captured(1).toInt()));
        ASSERT_EQ(c.request(Message(MsgType::VideoBegin)), 0);
        ASSERT_EQ(c.request(Message(MsgType::AudioBegin)), 0);
        Message f;
        // Waiting for a real frame makes sure that streaming is under way when the signal is sent,
        // not merely requested.
        ASSERT_TRUE(c.waitFor(f, 5000, [](const Message &x) { return x.type == MsgType::VideoFrame; }));
        ::kill(static_cast<pid_t>(p.processId()), sig);
        ASSERT_TRUE(p.waitForFinished(10000));
        // NormalExit shows that the program handled the signal and returned by itself. The default
        // action of either signal would end it as a crash in QProcess terms.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        // The first line was already taken out by the earlier read, so this one returns just what
        // was printed after it.
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty()) << "exactly one line on stdout";
    }
}

// Checks that the id and alias given on the command line come back in two ways: in the Hello reply
// over the connection, and in the answer to a datagram probe.
TEST_F(Emu, HelloAndDiscoveryCarryTheIdentity)
{
    ASSERT_TRUE(up({ "--id", "77", "--alias", "bench-cam" }));
    Message reply;
    ASSERT_EQ(client.request(Message(MsgType::Hello), &reply), 0);
    uint32_t id = 0;
    std::string alias;
    EXPECT_TRUE(reply.getU32(Tag::Id, id));
    EXPECT_EQ(id, 77u);
    EXPECT_TRUE(reply.getText(Tag::Alias, alias, 19));
    EXPECT_EQ(alias, "bench-cam");

    // Discovery is tested with a plain UDP socket sent to the same port number that the stream
    // connections use.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(emu->port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto probe = Message(MsgType::Probe).addU32(Tag::Nonce, 0xC0FFEE).encode();
    ASSERT_EQ(
        ::sendto(fd, probe.data(), probe.size(), 0, reinterpret_cast<sockaddr *>(&a), sizeof a), ssize_t(probe.size()));
    pollfd pf { fd, POLLIN, 0 };
    // recvfrom() below would block for good if no answer came, so poll() limits the wait to five
    // seconds.
    ASSERT_EQ(::poll(&pf, 1, 5000), 1);
    uint8_t buf[2048];
    sockaddr_in from {};
    socklen_t fromLen = sizeof from;
    const ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &fromLen);
    ::close(fd);
    Message ans;
    ASSERT_EQ(zoqwire::decode(buf, static_cast<size_t>(n), ans), zoqwire::Error::Ok);
    EXPECT_EQ(ans.type, MsgType::Answer);
    uint32_t nonce = 0, port = 0;
    std::string address;
    EXPECT_TRUE(ans.getU32(Tag::Nonce, nonce));
    // The answer must repeat the number sent in the probe, which ties it to this probe.
    EXPECT_EQ(nonce, 0xC0FFEEu);
    // id and alias still hold the values from the Hello reply. The check that the getter returned
    // true is what shows that the answer itself carries them.
    EXPECT_TRUE(ans.getU32(Tag::Id, id));
    EXPECT_EQ(id, 77u);
    EXPECT_TRUE(ans.getText(Tag::Alias, alias, 19));
    EXPECT_EQ(alias, "bench-cam");
    EXPECT_TRUE(ans.getText(Tag::Address, address, 19));
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_TRUE(ans.getU32(Tag::Port, port));
    EXPECT_EQ(port, uint32_t(emu->port()));
    EXPECT_EQ(ntohs(from.sin_port), emu->port()) << "answers come from the module's own port";
}

struct StreamCase {
    // Becomes the last part of the test name, so it must be unique among the cases and consist of
    // letters, digits and underscores as GoogleTest requires.
    const char *name;
    // Passed unchanged to --format and also compared in the test to choose the checks for the
    // payload.
    const char *format;
    uint32_t width, height, fps;
};

// Joins the fixture with the parameter interface, so the test body has up(), frames() and
// GetParam() together.
class EmuStream : public Emu, public ::testing::WithParamInterface<StreamCase> { };

TEST_P(EmuStream, FramesArePacedStampedAndWellFormed)
{
    const StreamCase &c = GetParam();
    ASSERT_TRUE(up({ "--format", c.format, "--resolution", QString("%1x%2").arg(c.width).arg(c.height), "--fps",
        QString::number(c.fps) }));
    ASSERT_EQ(client.request(Message(MsgType::VideoBegin)), 0);
    // Collects for the full two seconds without a frame limit, because the number of frames is
    // itself the measure of the pacing.
    const auto got = frames(2000);
    client.request(Message(MsgType::VideoEnd));
    // Real-time pacing, with room for a loaded (or sanitised) machine below.
    EXPECT_GE(got.size(), size_t(std::max<uint32_t>(2, c.fps / 2))) << "too few frames";
    // At 30 fps the accepted range is 15 to 63 frames. At 5 fps it is 2 to 13, as 5 / 2 rounds
    // down to 2.
    EXPECT_LE(got.size(), size_t(c.fps * 2 + 3)) << "faster than real time";
    // Must stop the test here, as the H264 check after the loop takes got.front().
    ASSERT_FALSE(got.empty());
    int decodedMismatch = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        const Frame &f = got[i];
        EXPECT_EQ(f.channel, 1);
        EXPECT_EQ(f.resolution, res(c.width, c.height));
        EXPECT_EQ(f.fps, c.fps);
        if (i) {
            // Unsigned subtraction gives the right distance even if the time stamp wraps between
            // two frames.
            const uint32_t dt = f.timestamp - got[i - 1].timestamp;
            // Half of the nominal interval is the least gap allowed: 1000 / 30 / 2 is 16 ms at 30
            // fps and 100 ms at 5 fps. The upper limit below is one second for each rate, which
            // leaves room for skipped frames.
            EXPECT_GE(dt, 1000u / c.fps / 2) << "time stamps follow the frame interval";
            EXPECT_LT(dt, 1000u);
        }
        if (std::string(c.format) == "MJPEG") {
            EXPECT_EQ(f.format, ZOQ_FORMAT_MJPEG);
            int w = 0, h = 0;
            // The size is compared only after a successful decode, since w and h mean nothing
            // otherwise. Bad frames are counted and reported once after the loop rather than one
            // by one.
            if (!decodeJpeg(f.data, w, h) || w != int(c.width) || h != int(c.height))
                ++decodedMismatch;
        } else if (std::string(c.format) == "YUYV") {
            EXPECT_EQ(f.format, ZOQ_FORMAT_YUYV);
            // YUYV takes two bytes a pixel without padding, so a 320x240 frame is exactly 153600
            // bytes.
            EXPECT_EQ(f.data.size(), size_t(c.width) * c.height * 2);
        } else {
            EXPECT_EQ(f.format, ZOQ_FORMAT_H264);
            // Guards the indexes 0 to 3 used next.
            ASSERT_GE(f.data.size(), 4u);
            // An Annex B stream may start a unit with 00 00 01 or 00 00 00 01, and both forms are
            // accepted.
            const bool startCode = (f.data[0] == 0 && f.data[1] == 0 && f.data[2] == 1)
                || (f.data[0] == 0 && f.data[1] == 0 && f.data[2] == 0 && f.data[3] == 1);
            EXPECT_TRUE(startCode);
        }
    }
    EXPECT_EQ(decodedMismatch, 0);
    if (std::string(c.format) == "H264") {
        // The first frame is a key frame: it carries a sequence parameter set (NAL type 7).
        const auto &d = got.front().data;
        bool sps = false;
        // Looks for 00 00 01 and takes the low five bits of the next byte as the unit type, so
        // 0x67 gives 7. The longer start code is found too, one position later. Writing the bound
        // as i + 3 < size avoids an unsigned underflow on short data.
        for (size_t i = 0; i + 3 < d.size() && !sps; ++i)
            sps = d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && (d[i + 3] & 0x1F) == 7;
        EXPECT_TRUE(sps);
    }
}

// The lambda names each case after its first field, giving names such as
// Formats/EmuStream.FramesArePacedStampedAndWellFormed/mjpeg_vga that can be used in a test
// filter.
INSTANTIATE_TEST_SUITE_P(Formats, EmuStream,
    ::testing::Values(StreamCase { "mjpeg_vga", "MJPEG", 640, 480, 30 },
        StreamCase { "mjpeg_720", "MJPEG", 1280, 720, 15 }, StreamCase { "yuyv_qvga", "YUYV", 320, 240, 30 },
        StreamCase { "yuyv_1080", "YUYV", 1920, 1080, 5 }, StreamCase { "h264_vga", "H264", 640, 480, 25 }),
    [](const auto &info) { return std::string(info.param.name); });

// Writes the payloads one after another and lets ffprobe decode the result. This works only if the
// payloads join up into a plain H.264 byte stream with nothing added around each frame.
TEST_F(Emu, SavedH264PayloadsPlay)
{
    ASSERT_TRUE(up({ "--format", "H264", "--resolution", "640x480", "--fps", "30" }));
    ASSERT_EQ(client.request(Message(MsgType::VideoBegin)), 0);
    // Returns as soon as 20 frames are there. The 20 seconds are just the limit for a slow
    // machine.
    const auto got = frames(20000, MsgType::VideoFrame, 20);
    ASSERT_EQ(got.size(), 20u);
    // The process id in the name keeps test programs running at the same time from writing to one
    // file.
    const QString path
        = QDir::temp().filePath(QStringLiteral("emu-h264-%1.h264").arg(QCoreApplication::applicationPid()));
    {
        // The inner block closes the file, and so flushes Qt's write buffer, before ffprobe opens
        // it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const auto &fr : got)
            f.write(reinterpret_cast<const char *>(fr.data.data()), qint64(fr.data.size()));
    }
    QProcess probe;
    // Needs ffprobe on the search path; if it cannot be started, the wait below fails.
    // -count_frames makes it decode the stream to count the frames, and -v error leaves stderr
    // empty unless something goes wrong.
    probe.start("ffprobe",
        { "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
            "stream=codec_name,width,height,nb_read_frames", "-of", "default=noprint_wrappers=1", path });
    ASSERT_TRUE(probe.waitForFinished(30000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    QFile::remove(path);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_TRUE(out.contains("codec_name=h264")) << out.toStdString();
    EXPECT_TRUE(out.contains("width=640"));
    EXPECT_TRUE(out.contains("height=480"));
    // The count must match the 20 payloads, so each payload has to yield one decodable frame,
    // starting with the first.
    EXPECT_TRUE(out.contains("nb_read_frames=20")) << out.toStdString();
}

TEST_F(Emu, SettingsOutsideTheCapabilitiesAreRefusedAndChangesAreAnnounced)
{
    ASSERT_TRUE(up());
    // Returns the status of the request: 0 for accepted and -1 for refused, as the checks below
    // expect. The value travels as a signed integer, hence the casts around res().
    auto set = [&](MsgType t, int32_t v) { return client.request(Message(t).addI32(Tag::Value, v)); };
    EXPECT_EQ(set(MsgType::VideoSetFormat, 4), -1);
    EXPECT_EQ(set(MsgType::VideoSetResolu, int32_t(res(800, 600))), -1);
    EXPECT_EQ(set(MsgType::VideoSetFps, 31), -1);
    EXPECT_EQ(set(MsgType::VideoSetFps, 0), -1);
    EXPECT_EQ(client.request(Message(MsgType::VideoSetFps)), -1) << "missing value";

    // Each accepted change is followed by event 5.
    for (auto [type, value] : std::vector<std::pair<MsgType, int32_t>> { { MsgType::VideoSetFormat, ZOQ_FORMAT_YUYV },
             { MsgType::VideoSetResolu, int32_t(res(1280, 720)) }, { MsgType::VideoSetFps, 7 } }) {
        ASSERT_EQ(set(type, value), 0);
        Message n;
        // Takes the first notice of whatever event, so the check below also fails if a different
        // event comes first.
        ASSERT_TRUE(client.waitFor(n, 3000, [](const Message &m) { return m.type == MsgType::Notice; }));
        EXPECT_EQ(eventOf(n), POLL_PARAM_CHANGED);
    }
    Message reply;
    ASSERT_EQ(client.request(Message(MsgType::VideoGetParam), &reply), 0);
    VideoParamInfo p {};
    ASSERT_TRUE(reply.getRecord(p));
    EXPECT_EQ(p.format, ZOQ_FORMAT_YUYV);
    EXPECT_EQ(uint32_t(p.resolution), res(1280, 720));
    EXPECT_EQ(p.fps, 7u);

    ASSERT_EQ(client.request(Message(MsgType::VideoGetAbility), &reply), 0);
    VideoAbilityInfo a {};
    ASSERT_TRUE(reply.getRecord(a));
    // The current format is YUYV by now, yet the first entry is still MJPEG. The capabilities tell
    // what can be chosen and do not follow what is set.
    EXPECT_EQ(a.formats[0].format, ZOQ_FORMAT_MJPEG);
    EXPECT_EQ(uint32_t(a.formats[0].resolutions[1].resolution), res(640, 480));

    // The stream follows the new settings.
    ASSERT_EQ(client.request(Message(MsgType::VideoBegin)), 0);
    const auto got = frames(10000, MsgType::VideoFrame, 2);
    ASSERT_FALSE(got.empty());
    // One frame is enough here, although two are asked for. The last one received is compared, and
    // its size must be 1280 * 720 * 2 = 1843200 bytes.
    EXPECT_EQ(got.back().format, ZOQ_FORMAT_YUYV);
    EXPECT_EQ(got.back().data.size(), 1280u * 720 * 2);
}

TEST_F(Emu, SnapshotsAtCurrentAndRequestedResolution)
{
    ASSERT_TRUE(up());
    // The reply only accepts the request; the picture comes later as a message of its own. No
    // VideoBegin is sent in this test, so snapshots must work without a running stream.
    ASSERT_EQ(client.request(Message(MsgType::VideoSnapShot)), 0);
    Message m;
    Frame f;
    ASSERT_TRUE(client.waitFor(m, 5000, [](const Message &x) { return x.type == MsgType::Picture; }));
    ASSERT_TRUE(toFrame(m, f));
    int w = 0, h = 0;
    EXPECT_TRUE(decodeJpeg(f.data, w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);

    ASSERT_EQ(client.request(Message(MsgType::VideoSnapShotResolu).addI32(Tag::Value, int32_t(res(1920, 1080)))), 0);
    ASSERT_TRUE(client.waitFor(m, 5000, [](const Message &x) { return x.type == MsgType::Picture; }));
    ASSERT_TRUE(toFrame(m, f));
    // The tag must give the size asked for, not the current setting of 640x480. The decoded size
    // below confirms that the picture really has it.
    EXPECT_EQ(f.resolution, res(1920, 1080));
    EXPECT_TRUE(decodeJpeg(f.data, w, h));
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);

    // A size the settings refuse is refused for a snapshot as well.
    EXPECT_EQ(client.request(Message(MsgType::VideoSnapShotResolu).addI32(Tag::Value, int32_t(res(800, 600)))), -1);
}

TEST_F(Emu, ControlsChangeThePictureAndResetRestoresIt)
{
    ASSERT_TRUE(up());
    // Takes a snapshot and returns the mean of its RGB bytes. If the request, the wait, the
    // parsing or the decoding fails, the result stays -1, which the ASSERT_GT on the first value
    // catches.
    auto snapMean = [&] {
        double mean = -1;
        Message m;
        Frame f;
        int w, h;
        if (client.request(Message(MsgType::VideoSnapShot)) == 0
            && client.waitFor(m, 5000, [](const Message &x) { return x.type == MsgType::Picture; }) && toFrame(m, f))
            decodeJpeg(f.data, w, h, &mean);
        return mean;
    };
    const double base = snapMean();
    ASSERT_GT(base, 0);

    Message reply;
    ASSERT_EQ(client.request(Message(MsgType::VideoGetCtrl).addI32(Tag::Index, 0), &reply), 0);
    VideoCtrlInfo c {};
    ASSERT_TRUE(reply.getRecord(c));
    EXPECT_EQ(c.supported, 1);
    // The record just read is changed in two fields and sent back, so its other fields keep the
    // module's own values. Automatic mode is switched off along with setting the maximum.
    c.value = c.maximum;
    c.autoOn = 0;
    ASSERT_EQ(client.request(Message(MsgType::VideoSetCtrl).addI32(Tag::Index, 0).addRecord(c)), 0);
    Message n;
    // The notice is awaited before the next snapshot and also taken out of the way, so that the
    // wait after the reset cannot pick up this one.
    ASSERT_TRUE(client.waitFor(n, 3000, [](const Message &m) { return m.type == MsgType::Notice; }));
    EXPECT_EQ(eventOf(n), POLL_VCTRL_CHANGED);
    const double brighter = snapMean();
    EXPECT_GT(brighter, base + 10) << "brightness must show in the picture";

    ASSERT_EQ(client.request(Message(MsgType::VideoResetCtrl)), 0);
    ASSERT_TRUE(client.waitFor(n, 3000, [](const Message &m) { return m.type == MsgType::Notice; }));
    EXPECT_EQ(eventOf(n), POLL_VCTRL_CHANGED);
    // After the reset the mean must be within 1 of the first value on a scale of 0 to 255, while
    // the change before had to exceed 10.
    EXPECT_NEAR(snapMean(), base, 1.0);

    // An unsupported control reads as such and refuses changes; an out-of-range index fails.
    int unsupported = 0;
    // Valid indexes run from 0 to 9, and 10 is the first one refused after the loop. Reading
    // succeeds for an unsupported control too; only its record tells that it is not supported.
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(client.request(Message(MsgType::VideoGetCtrl).addI32(Tag::Index, i), &reply), 0);
        ASSERT_TRUE(reply.getRecord(c));
        if (c.supported != 1) {
            ++unsupported;
            EXPECT_EQ(client.request(Message(MsgType::VideoSetCtrl).addI32(Tag::Index, i).addRecord(c)), -1);
        }
    }
    // Without at least one unsupported control the refusal inside the loop would never have been
    // tested.
    EXPECT_GE(unsupported, 1);
    EXPECT_EQ(client.request(Message(MsgType::VideoGetCtrl).addI32(Tag::Index, 10)), -1);
}

TEST_F(Emu, AudioBlocksArePacedInRealTime)
{
    ASSERT_TRUE(up());
    ASSERT_EQ(client.request(Message(MsgType::AudioBegin)), 0);
    std::vector<size_t> sizes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    Message m;
    // Samples of the left channel from all blocks in a row, so the tone can be measured across
    // block borders.
    std::vector<int16_t> left;
    while (std::chrono::steady_clock::now() < end) {
        // The short wait lets the loop look at its deadline at least about every 100 ms, even when
        // no blocks come.
        if (client.next(m, 100) != WireClient::Read::Message || m.type != MsgType::AudioBlock)
            continue;
        const uint8_t *p;
        size_t n;
        ASSERT_TRUE(m.getBytes(Tag::Data, p, n));
        sizes.push_back(n);
        // A stereo sample pair takes four bytes, left before right, each with the low byte first.
        // The bytes 34 12 give 0x1234 and FF FF gives -1. The right channel is skipped.
        for (size_t i = 0; i + 3 < n; i += 4)
            left.push_back(int16_t(p[i] | (p[i + 1] << 8)));
    }
    ASSERT_EQ(client.request(Message(MsgType::AudioEnd)), 0);
    // 40 ms blocks of 8000 Hz stereo s16: 1280 bytes, 25 a second.
    EXPECT_GE(sizes.size(), 25u);
    // Two seconds should bring 50 blocks, so five extra are tolerated here, and half of the
    // expected number suffices above.
    EXPECT_LE(sizes.size(), 55u);
    for (size_t s : sizes) {
        // One millisecond is 8 sample pairs of 4 bytes, so the range is 640 to 1280 bytes, or 20
        // to 40 ms.
        EXPECT_GE(s, 20u * 8 * 4);
        EXPECT_LE(s, 40u * 8 * 4);
    }
    // 440 Hz on the left: about 880 zero crossings a second.
    size_t crossings = 0;
    // Counts changes between negative and non-negative values, with zero counting as non-negative.
    // A sine wave has two such changes in each period.
    for (size_t i = 1; i < left.size(); ++i)
        crossings += (left[i - 1] < 0) != (left[i] < 0);
    // The duration comes from the number of samples rather than from the clock, so late delivery
    // does not alter the measured frequency.
    const double seconds = double(left.size()) / 8000.0;
    EXPECT_NEAR(double(crossings) / seconds, 880.0, 30.0);
    // Nothing after the end (blocks already on their way may still arrive at first).
    countOf(MsgType::AudioBlock, 300);
    EXPECT_EQ(countOf(MsgType::AudioBlock, 500), 0);
}

TEST_F(Emu, SerialPassesBytesOnlyWhileItsPassthroughRuns)
{
    ASSERT_TRUE(up());
    // The same three bytes are sent before, during and after the passthrough, so that only its
    // state differs between the attempts.
    const Message send = Message(MsgType::SerialSend).addBytes(Tag::Data, "abc", 3);
    EXPECT_EQ(client.request(send), -1); // never begun
    ASSERT_EQ(client.request(Message(MsgType::SerialBegin)), 0);
    ASSERT_EQ(client.request(send), 0);
    Message m;
    ASSERT_TRUE(client.waitFor(m, 3000, [](const Message &x) { return x.type == MsgType::SerialData; }));
    ASSERT_EQ(client.request(Message(MsgType::SerialEnd)), 0);
    EXPECT_EQ(client.request(send), -1); // ended
    // A refused send must not produce an echo either. Half a second without data is taken as
    // proof.
    EXPECT_FALSE(client.waitFor(m, 500, [](const Message &x) { return x.type == MsgType::SerialData; }));
}

TEST_F(Emu, SerialEchoSettingsGpioAndI2c)
{
    ASSERT_TRUE(up());
    ASSERT_EQ(client.request(Message(MsgType::SerialBegin)), 0);
    const std::string text = "hello\x00\xff";
    ASSERT_EQ(client.request(Message(MsgType::SerialSend).addBytes(Tag::Data, text.data(), 7)), 0);
    Message m;
    ASSERT_TRUE(client.waitFor(m, 3000, [](const Message &x) { return x.type == MsgType::SerialData; }));
    const uint8_t *p;
    size_t n;
    ASSERT_TRUE(m.getBytes(Tag::Data, p, n));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(p), n), std::string(text.data(), 7));

    // An accepted speed is announced with a notice; a speed that is not offered is refused by the
    // request after it.
    ASSERT_EQ(client.request(Message(MsgType::SerialSetSpeed).addI32(Tag::Value, 9600)), 0);
    ASSERT_TRUE(client.waitFor(m, 3000, [](const Message &x) { return x.type == MsgType::Notice; }));
    EXPECT_EQ(eventOf(m), POLL_SERIAL_PARAM_CHANGED);
    EXPECT_EQ(client.request(Message(MsgType::SerialSetSpeed).addI32(Tag::Value, 1234)), -1);
    // Parity travels as the character code, and the record read back holds the same character.
    ASSERT_EQ(client.request(Message(MsgType::SerialSetParity).addI32(Tag::Value, 'E')), 0);
    Message reply;
    ASSERT_EQ(client.request(Message(MsgType::SerialGetParam), &reply), 0);
    SerialParamInfo sp {};
    ASSERT_TRUE(reply.getRecord(sp));
    EXPECT_EQ(sp.speed, 9600);
    EXPECT_EQ(sp.parity, 'E');

    ASSERT_EQ(client.request(Message(MsgType::GpioSet).addI32(Tag::Index, 2).addI32(Tag::Value, 1)), 0);
    // Filtering on the event skips other notices, such as one for the serial settings changed just
    // before.
    ASSERT_TRUE(client.waitFor(
        m, 3000, [](const Message &x) { return x.type == MsgType::Notice && eventOf(x) == POLL_GPIO_CHANGED; }));
    ASSERT_EQ(client.request(Message(MsgType::GpioGet).addI32(Tag::Index, 2), &reply), 0);
    int32_t level = 0;
    EXPECT_TRUE(reply.getI32(Tag::Value, level));
    EXPECT_EQ(level, 1);
    EXPECT_EQ(client.request(Message(MsgType::GpioSet).addI32(Tag::Index, 5).addI32(Tag::Value, 1)), -1);

    // Writes AA BB CC starting at sub-address 0x10 and then reads two bytes from 0x11. The result
    // must be BB CC, which shows that the bytes are stored one per sub-address and remain between
    // transfers.
    I2CTransfer t {};
    t.address = 0x50;
    t.subAddress = 0x10;
    t.count = 3;
    t.data[0] = 0xAA;
    t.data[1] = 0xBB;
    t.data[2] = 0xCC;
    ASSERT_EQ(client.request(Message(MsgType::I2CSet).addRecord(t)), 0);
    I2CTransfer r {};
    r.address = 0x50;
    r.subAddress = 0x11;
    r.count = 2;
    ASSERT_EQ(client.request(Message(MsgType::I2CGet).addRecord(r), &reply), 0);
    ASSERT_TRUE(reply.getRecord(r));
    EXPECT_EQ(r.data[0], 0xBB);
    EXPECT_EQ(r.data[1], 0xCC);
    // The same read at a neighbouring device address must fail rather than return zeros.
    r.address = 0x51;
    EXPECT_EQ(client.request(Message(MsgType::I2CGet).addRecord(r)), -1);
}

TEST_F(Emu, ChangesReachEveryConnection)
{
    ASSERT_TRUE(up());
    // This second connection changes nothing itself, so the notice it receives must come from the
    // change made by the first one.
    WireClient other;
    ASSERT_TRUE(other.connect(emu->port()));
    ASSERT_EQ(other.request(Message(MsgType::Hello)), 0);
    ASSERT_EQ(client.request(Message(MsgType::VideoSetFps).addI32(Tag::Value, 10)), 0);
    Message m;
    ASSERT_TRUE(other.waitFor(m, 3000, [](const Message &x) { return x.type == MsgType::Notice; }));
    EXPECT_EQ(eventOf(m), POLL_PARAM_CHANGED);
}

TEST_F(Emu, SecondChannelStreamsBesideTheFirst)
{
    ASSERT_TRUE(up({ "--channel2", "--resolution", "320x240" }));
    ASSERT_EQ(client.request(Message(MsgType::VideoBegin)), 0);
    std::map<int32_t, int> perChannel;
    for (const auto &f : frames(10000, MsgType::VideoFrame, 20))
        ++perChannel[f.channel];
    // Indexing adds a missing channel with the count 0. By the size check below, channels 1 and 2
    // are thus both in the map, and a size of 2 means that no third channel number appeared.
    EXPECT_GE(perChannel[1], 5);
    EXPECT_GE(perChannel[2], 5);
    EXPECT_EQ(perChannel.size(), 2u);
}

TEST_F(Emu, CapabilityChangeIsAnnounced)
{
    ASSERT_TRUE(up({ "--ability-change-every", "0.3" }));
    Message m;
    ASSERT_TRUE(client.waitFor(
        m, 5000, [](const Message &x) { return x.type == MsgType::Notice && eventOf(x) == POLL_ABILITY_CHANGED; }));
    Message reply;
    ASSERT_EQ(client.request(Message(MsgType::VideoGetAbility), &reply), 0);
    VideoAbilityInfo a {};
    ASSERT_TRUE(reply.getRecord(a));
    // Waits for another announcement before reading again, so that a and b lie on different sides
    // of a change.
    ASSERT_TRUE(client.waitFor(
        m, 5000, [](const Message &x) { return x.type == MsgType::Notice && eventOf(x) == POLL_ABILITY_CHANGED; }));
    VideoAbilityInfo b {};
    ASSERT_EQ(client.request(Message(MsgType::VideoGetAbility), &reply), 0);
    ASSERT_TRUE(reply.getRecord(b));
    EXPECT_NE(std::memcmp(&a, &b, sizeof a), 0) << "the two capability sets differ";
}

TEST_F(Emu, IdentityClockBuffersAndTransport)
{
    // 258 is 0x0102, so the last two bytes of the hardware address must be 1 and 2. With two
    // different bytes a swapped order would show.
    ASSERT_TRUE(up({ "--id", "258" }));
    Message reply;
    ASSERT_EQ(client.request(Message(MsgType::GetMac), &reply), 0);
    const uint8_t *p;
    size_t n;
    ASSERT_TRUE(reply.getBytes(Tag::Data, p, n));
    // Stops the test before p[4] and p[5] are read from a shorter field.
    ASSERT_EQ(n, 6u);
    EXPECT_EQ(p[4], 1);
    EXPECT_EQ(p[5], 2);
    std::string company;
    ASSERT_EQ(client.request(Message(MsgType::GetEncrypt), &reply), 0);
    EXPECT_TRUE(reply.getText(Tag::Text, company, 99));
    EXPECT_FALSE(company.empty());

    // The fields are year, month, day, weekday, hour, minute and second, with the weekday counted
    // from Sunday as 0, so 6 is Saturday.
    DeviceTime t { 2024, 2, 3, 6, 9, 5, 7 };
    ASSERT_EQ(client.request(Message(MsgType::SetSystemTime).addRecord(t)), 0);
    ASSERT_EQ(client.request(Message(MsgType::GetSystemTime), &reply), 0);
    DeviceTime now {};
    ASSERT_TRUE(reply.getRecord(now));
    EXPECT_EQ(now.year, 2024);
    EXPECT_EQ(now.month, 2);
    EXPECT_EQ(now.day, 3);
    EXPECT_EQ(now.weekday, 6);
    EXPECT_EQ(now.hour, 9);
    EXPECT_EQ(now.minute, 5);
    // The clock keeps running after it is set to second 7, so up to three seconds may pass before
    // it is read.
    EXPECT_LE(now.second, 10);
    // February has no day 30, so the module must check the day against the month and not just
    // against 31.
    DeviceTime bad { 2023, 2, 30, 1, 0, 0, 0 };
    EXPECT_EQ(client.request(Message(MsgType::SetSystemTime).addRecord(bad)), -1);

    ASSERT_EQ(client.request(Message(MsgType::VideoSetPeerMax).addI32(Tag::Value, 12)), 0);
    ASSERT_EQ(client.request(Message(MsgType::VideoGetPeerMax), &reply), 0);
    uint32_t depth = 0;
    EXPECT_TRUE(reply.getU32(Tag::Value, depth));
    EXPECT_EQ(depth, 12u);
    EXPECT_EQ(client.request(Message(MsgType::VideoSetPeerMax).addI32(Tag::Value, 0)), -1);
    EXPECT_EQ(client.request(Message(MsgType::SetTransMode).addI32(Tag::Value, 1)), 0);
    EXPECT_EQ(client.request(Message(MsgType::SetTransMode).addI32(Tag::Value, 2)), -1);
    // The number is outside the requests used here. The module must answer it with -1 and neither
    // stay silent nor hang up.
    EXPECT_EQ(client.request(Message(static_cast<MsgType>(0x7F))), -1) << "unknown requests fail";
}

TEST_F(Emu, MalformedInputEndsTheConnectionButNotTheModule)
{
    ASSERT_TRUE(up());
    std::vector<uint8_t> junk(64, 0x41);
    ASSERT_TRUE(client.sendRaw(junk));
    Message m;
    // The only acceptable reaction is a closed connection, without a reply first. The new
    // connection below then shows that the process still accepts and answers clients.
    EXPECT_EQ(client.next(m, 5000), WireClient::Read::Closed);
    WireClient again;
    ASSERT_TRUE(again.connect(emu->port()));
    EXPECT_EQ(again.request(Message(MsgType::Hello)), 0);
}

TEST_F(Emu, APeerThatStopsReadingIsHungUpOn)
{
    // Each picture is 4 MiB; 40 of them unread are past what the module keeps for one peer.
    ASSERT_TRUE(up({ "--format", "YUYV", "--resolution", "1920x1080", "--fps", "5" }));
    // One write, so the module reads all requests at once and queues before anything drains.
    std::vector<uint8_t> batch;
    for (uint32_t i = 0; i < 40; ++i) {
        // The messages are encoded by hand, with the ids 100 to 139, because a single buffer is
        // written past the client's own sending.
        const auto one = Message(MsgType::VideoSnapShot, 100 + i).encode();
        batch.insert(batch.end(), one.begin(), one.end());
    }
    ASSERT_TRUE(client.sendRaw(batch));
    Message m;
    WireClient::Read r;
    int pictures = 0;
    // Reading begins only after all requests are out. The loop takes what still arrives and ends
    // with the reason for the last read, so a hang-up can be told from a timeout.
    while ((r = client.next(m, 30000)) == WireClient::Read::Message)
        pictures += m.type == MsgType::Picture;
    EXPECT_EQ(r, WireClient::Read::Closed);
    EXPECT_LT(pictures, 40);
    WireClient again;
    ASSERT_TRUE(again.connect(emu->port()));
    EXPECT_EQ(again.request(Message(MsgType::Hello)), 0) << "the module itself goes on";
}

TEST_F(Emu, DropAfterFrames)
{
    ASSERT_TRUE(up({ "--drop-after-frames", "5", "--resolution", "320x240" }));
    ASSERT_EQ(client.request(Message(MsgType::VideoBegin)), 0);
    int count = 0;
    Message m;
    WireClient::Read r;
    while ((r = client.next(m, 5000)) == WireClient::Read::Message)
        count += m.type == MsgType::VideoFrame;
    // Closed is required, as a stream that merely went quiet would end the loop with a timeout.
    // The five frames must also all have been delivered before the connection went.
    EXPECT_EQ(r, WireClient::Read::Closed);
    EXPECT_EQ(count, 5);
}

TEST_F(Emu, DropAfterSeconds)
{
    ASSERT_TRUE(up({ "--drop-after-seconds", "0.5" }));
    const auto t0 = std::chrono::steady_clock::now();
    Message m;
    EXPECT_EQ(client.next(m, 5000), WireClient::Read::Closed);
    // The module's half second may have begun before t0 was taken, because up() had already
    // connected and exchanged the greeting. The limit is therefore 300 ms and not 500.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));
}

TEST_F(Emu, StopAnsweringKeepsTheConnectionSilent)
{
    ASSERT_TRUE(up({ "--stop-answering-after", "1" })); // the greeting is answered
    // send() returns the id of the request without waiting for a reply. The greeting had id 1, so
    // these two get 2 and 3.
    ASSERT_EQ(client.send(Message(MsgType::VideoGetParam)), 2u);
    ASSERT_EQ(client.send(Message(MsgType::VideoBegin)), 3u);
    Message m;
    EXPECT_EQ(client.next(m, 1500), WireClient::Read::Timeout) << "neither replies nor frames";
}

TEST_F(Emu, KeepAlivesAreAnsweredButNotCountedAsRequests)
{
    ASSERT_TRUE(up({ "--stop-answering-after", "2" })); // the greeting is the first
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(client.request(Message(MsgType::KeepAlive)), 0) << i;
    // Greeting plus this request make two. Had the three keep-alives been counted, the limit would
    // already be used up and no reply would come.
    EXPECT_EQ(client.request(Message(MsgType::GetMac)), 0) << "the second request is still answered";
    // INT32_MIN is what request() gives when no reply arrives in time, as opposed to the -1 of a
    // refusal. Past the limit keep-alives go unanswered too.
    EXPECT_EQ(client.request(Message(MsgType::KeepAlive), nullptr, 1500), INT32_MIN) << "silent now";
}

TEST_F(Emu, StopReadingLeavesRequestsUnreadButStillStreams)
{
    ASSERT_TRUE(up({ "--stop-reading-after", "2", "--resolution", "320x240" })); // the greeting is the first
    ASSERT_EQ(client.request(Message(MsgType::VideoBegin)), 0);
    EXPECT_EQ(client.request(Message(MsgType::VideoGetParam), nullptr, 1500), INT32_MIN);
    Message m;
    EXPECT_TRUE(client.waitFor(m, 5000, [](const Message &x) { return x.type == MsgType::VideoFrame; }))
        << "frames go on";
    // What the client writes now piles up in the kernel until the writes stop going through.
    const std::vector<uint8_t> filler(1 << 20, 0);
    const auto bytes = Message(MsgType::SerialSend, 99).addBytes(Tag::Data, filler.data(), filler.size()).encode();
    size_t written = 0;
    bool backedUp = false;
    const auto t0 = std::chrono::steady_clock::now();
    // Ends when the socket is full, after 256 MiB or after 20 seconds, so that a module which went
    // on reading would fail the test instead of keeping it running.
    while (!backedUp && written < (256u << 20) && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(20)) {
        // MSG_DONTWAIT makes a full socket return EAGAIN instead of blocking, and MSG_NOSIGNAL
        // turns a closed peer into an error instead of SIGPIPE. A partial write may cut a message
        // short, which does not matter as nobody is meant to read it.
        const ssize_t n = ::send(client.fd(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
            written += static_cast<size_t>(n);
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            backedUp = true;
        else
            break;
    }
    EXPECT_TRUE(backedUp) << written << " bytes went through";
}

TEST_F(Emu, StallSendsHalfAMessageAndThenNothing)
{
    ASSERT_TRUE(up({ "--stall-mid-message-after", "1" })); // the greeting is answered
    EXPECT_EQ(client.request(Message(MsgType::GetEncrypt), nullptr, 1500), INT32_MIN);
    // The bytes that came without making up a whole message. The count is kept to compare with the
    // one after the next request.
    const size_t part = client.buffered();
    EXPECT_GE(part, zoqwire::kHeaderSize) << "the header and part of the body came";
    ASSERT_EQ(client.send(Message(MsgType::KeepAlive)), 3u);
    Message m;
    EXPECT_EQ(client.next(m, 1500), WireClient::Read::Timeout);
    // An unchanged count is stricter than the timeout above, which would also occur if a few more
    // bytes came without completing the message.
    EXPECT_EQ(client.buffered(), part) << "nothing after the half";
}

TEST_F(Emu, FrameFaults)
{
    ASSERT_TRUE(up({ "--corrupt-jpeg-every", "3", "--unknown-format-every", "4", "--unknown-channel-every", "5",
        "--timestamp-near-wrap", "--resolution", "320x240" }));
    ASSERT_EQ(client.request(Message(MsgType::VideoBegin)), 0);
    auto got = frames(15000, MsgType::VideoFrame, 15);
    ASSERT_GE(got.size(), 15u);
    got.resize(15);
    for (size_t i = 0; i < got.size(); ++i) {
        // Frames are counted from 1. Faults may coincide: frame 12 is corrupt and has the unknown
        // format 9, and frame 15 is corrupt and has the unknown channel 7.
        const size_t n = i + 1;
        int w, h;
        const bool decodes = decodeJpeg(got[i].data, w, h);
        EXPECT_EQ(decodes, n % 3 != 0) << "frame " << n;
        EXPECT_EQ(got[i].format, n % 4 == 0 ? 9 : ZOQ_FORMAT_MJPEG) << "frame " << n;
        EXPECT_EQ(got[i].channel, n % 5 == 0 ? 7 : 1) << "frame " << n;
    }
    EXPECT_GE(got.front().timestamp, 0xFFFFFFFFu - 5000u) << "starts just before the wrap";
}

TEST_F(Emu, SizeFaults)
{
    ASSERT_TRUE(up({ "--format", "YUYV", "--resolution", "320x240", "--fps", "5", "--short-yuyv-every", "2",
        "--oversize-every", "3" }));
    ASSERT_EQ(client.request(Message(MsgType::VideoBegin)), 0);
    // The n-th frame counted by the module is 1 full, 2 short, 3 oversize, 4 short, 5 full, 6 oversize, ...
    auto expected = [](size_t n) { return n % 3 == 0 ? 'O' : n % 2 == 0 ? 'S' : 'F'; };
    const size_t full = 320u * 240 * 2;
    // The module drops frames when the reader falls behind, so the n-th frame received need not be the
    // n-th counted. Frames are stamped with their capture slot (200 ms apart at 5 fps) and any drop
    // leaves a wider gap, so within a run of one-slot gaps the count goes up by one a frame.
    std::vector<std::string> runs;
    uint32_t last = 0;
    size_t longest = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (longest < 7 && std::chrono::steady_clock::now() < end) {
        const auto got = frames(5000, MsgType::VideoFrame, 1);
        ASSERT_EQ(got.size(), 1u) << "the stream stopped";
        const Frame &f = got[0];
        const size_t n = f.data.size();
        // The three sizes cannot be confused: 153600 bytes for a full frame, 76800 for a short one
        // and more than 20 MiB for an oversize one. Any other size ends the test.
        ASSERT_TRUE(n == full || n == full / 2 || n > 20u * 1024 * 1024) << n;
        const char kind = n == full ? 'F' : n == full / 2 ? 'S' : 'O';
        // 300 ms lies between one slot of 200 and two slots of 400, so a single dropped frame
        // already starts a new run. The first frame starts one without looking at last.
        if (runs.empty() || f.timestamp - last > 300)
            runs.emplace_back();
        runs.back().push_back(kind);
        last = f.timestamp;
        longest = std::max(longest, runs.back().size());
    }
    // Seven frames in a row cover the six-frame pattern and its first repetition.
    EXPECT_GE(longest, 7u) << "no run of frames without a drop";
    for (const std::string &run : runs) {
        bool fits = false;
        // A run may begin anywhere in the pattern, so all six positions are tried. SOSF fits from
        // position 2, whereas FF fits from none and fails.
        for (size_t start = 1; start <= 6 && !fits; ++start) {
            fits = true;
            for (size_t i = 0; i < run.size() && fits; ++i)
                fits = run[i] == expected(start + i);
        }
        EXPECT_TRUE(fits) << run;
    }
}

TEST_F(Emu, EventBursts)
{
    ASSERT_TRUE(up({ "--event-burst", "20", "--event-burst-interval", "200" }));
    std::map<int32_t, int> seen;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    Message m;
    while (std::chrono::steady_clock::now() < end)
        if (client.next(m, 100) == WireClient::Read::Message && m.type == MsgType::Notice)
            ++seen[eventOf(m)];
    // Each of these five events must have come at least 20 times. An event that never came is
    // added here with the count 0 and fails.
    for (int e : { 4, 5, 6, 8, 9 })
        EXPECT_GE(seen[e], 20) << "event " << e;
}

TEST_F(Emu, SerialPseudoTerminal)
{
    // up() is not used, since the terminal has to be found and opened before the client connects.
    // Storing the process in the fixture's member still lets TearDown() stop it and check its exit
    // code.
    emu = std::make_unique<EmulatorProcess>(QStringList { "--serial-pty" });
    ASSERT_TRUE(emu->start());
    QString path;
    // The path is announced on stderr, which is searched up to 50 times with pauses of 100 ms,
    // about five seconds in all.
    for (int i = 0; i < 50 && path.isEmpty(); ++i) {
        const auto m = QRegularExpression("serial-pty (\\S+)").match(emu->errorOutput());
        if (m.hasMatch())
            path = m.captured(1);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(path.isEmpty());
    // O_NOCTTY keeps the terminal from becoming the controlling one of the test program, and
    // O_NONBLOCK keeps reads from hanging.
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(client.connect(emu->port()));
    ASSERT_EQ(client.request(Message(MsgType::Hello)), 0);
    ASSERT_EQ(::write(fd, "early", 5), 5); // before the passthrough: never reaches the client
    // Gives the module time to take in the early bytes while the passthrough is still off. Without
    // the pause they could be read after SerialBegin and be passed on.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(client.request(Message(MsgType::SerialBegin)), 0);
    ASSERT_EQ(client.request(Message(MsgType::SerialSend).addBytes(Tag::Data, "to-terminal", 11)), 0);
    std::string got;
    // A terminal may hand over the text in pieces, so they are joined until all 11 bytes are there
    // or 50 polls have passed.
    for (int i = 0; i < 50 && got.size() < 11; ++i) {
        pollfd pf { fd, POLLIN, 0 };
        if (::poll(&pf, 1, 100) == 1) {
            char buf[64];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0)
                got.append(buf, size_t(n));
        }
    }
    EXPECT_EQ(got, "to-terminal");
    ASSERT_EQ(::write(fd, "from-terminal", 13), 13);
    std::string back;
    Message m;
    // The text may also be spread over several messages, each of which gets up to three seconds.
    while (
        back.size() < 13 && client.waitFor(m, 3000, [](const Message &x) { return x.type == MsgType::SerialData; })) {
        const uint8_t *p;
        size_t n;
        ASSERT_TRUE(m.getBytes(Tag::Data, p, n));
        back.append(reinterpret_cast<const char *>(p), n);
    }
    // An exact match also proves that the early bytes were dropped, as they would stand in front
    // of this text.
    EXPECT_EQ(back, "from-terminal");
    ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    // Created before the tests run, since they use QProcess. No event loop is started; the tests
    // drive processes through the blocking waitFor functions.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
