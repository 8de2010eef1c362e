// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The device library against the module emulator over loopback.
#include "child_process.h"
#include "emulator_process.h"

#include "zoq_hox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Width goes into the upper 16 bits and height into the lower 16: 640x480 becomes 0x028001E0. The
// height must stay below 65536, or it would spill into the width. Tests compare this value with
// what the library reports, including after sizes set through ZOQ_Video_GroupResolu, so the two
// packings have to agree.
constexpr ResolutionCode res(int w, int h)
{
    return static_cast<ResolutionCode>((uint32_t(w) << 16) | uint32_t(h));
}

// Reads the size from the header and then decodes the whole picture, so a JPEG with a good header
// but unusable image data also gives false. The caller's w and h come from the header step alone.
bool jpegSize(const unsigned char *data, uint32_t n, int &w, int &h)
{
    tjhandle t = tjInitDecompress();
    int sub = 0, cs = 0;
    bool ok = tjDecompressHeader3(t, data, n, &w, &h, &sub, &cs) == 0;
    if (ok) {
        // Three bytes per pixel for TJPF_RGB. The pitch of 0 in the decode call means rows without
        // padding, so 1280x720 needs exactly 2,764,800 bytes.
        std::vector<unsigned char> rgb(size_t(w) * h * 3);
        ok = tjDecompress2(t, data, n, rgb.data(), w, 0, h, TJPF_RGB, 0) == 0;
    }
    tjDestroy(t);
    return ok;
}

// Releases whatever a data event lent, so that waiting for one kind does not leak another.
void drain(DeviceHandle h, int type)
{
    // A pointer is released only when its request returned 0. A failed request lends nothing, so
    // there is nothing to give back.
    ZOQ_VIDEO_FRAME_S *f = nullptr;
    AudioPacket *a = nullptr;
    unsigned char *bytes = nullptr;
    int count = 0;
    switch (type) {
    case POLL_VIDEO_FRAME:
        if (ZOQ_HOX_Video_RequestVideoData(h, &f) == 0)
            ZOQ_HOX_Video_ReleaseVideoData(h, f);
        break;
    // Still pictures have a request call of their own but go back through the same release call as
    // stream frames.
    case POLL_PICTURE:
        if (ZOQ_HOX_Video_RequestPicData(h, &f) == 0)
            ZOQ_HOX_Video_ReleaseVideoData(h, f);
        break;
    case POLL_AUDIO:
        if (ZOQ_HOX_Audio_RequestData(h, &a) == 0)
            ZOQ_HOX_Audio_ReleaseData(h, a);
        break;
    case POLL_SERIAL_DATA:
        if (ZOQ_HOX_Serial_RequestData(h, &bytes, &count) == 0)
            ZOQ_HOX_Serial_ReleaseData(h, bytes);
        break;
    // Events about changed settings or GPIO lines land here; they are simply dropped, with no
    // request made.
    default:
        break;
    }
}

// Gives each test its own emulator process and at most one connection that is cleaned up for it. A
// handle of 0 means there is nothing to disconnect, so a test that disconnects by itself must set
// the field back to 0.
class LibEmu : public ::testing::Test {
protected:
    // Runs even when an ASSERT ended the test body early. The order matters: the connection is
    // closed while the emulator still lives, then the loans are counted, and the emulator is
    // stopped last so that its exit code can be judged.
    void TearDown() override
    {
        if (handle) {
            EXPECT_EQ(ZOQ_HOX_Disconnect(handle), 0);
        }
        handle = 0;
        // The count takes no handle, so it is not limited to the fixture's own connection. A frame
        // or packet that a test forgot to release shows up here.
        EXPECT_EQ(ZOQ_HOX_LentRecordCount(), 0) << "every loan came back";
        // A test that never started an emulator, or has already stopped it, skips the exit code
        // check.
        if (emu && emu->running()) {
            emu->stop();
            // Non-zero also when a sanitizer found something in the emulator.
            EXPECT_EQ(emu->exitCode(), 0) << emu->errorOutput().toStdString();
        }
    }
    bool up(QStringList args = {})
    {
        // The process is stored in the fixture before it is started, so TearDown can still stop it
        // when the connect below fails.
        emu = std::make_unique<EmulatorProcess>(args);
        if (!emu->start())
            return false;
        // The temporary QByteArray lives until the end of the full expression, so the char pointer
        // stays valid for the whole connect call. Success needs both a return of 0 and a non-zero
        // handle.
        return ZOQ_HOX_ConnectDevice(&handle, emu->address().toLatin1().constData()) == 0 && handle != 0;
    }
    // Polls until an event of `type` comes; other data events are taken and released.
    bool waitEvent(int type, int timeoutMs = 5000)
    {
        // The deadline is looked at between polls, so the wait can overrun it by the length of one
        // poll.
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            int t = -1;
            const int rc = ZOQ_HOX_Poll(handle, &t, 0, 250);
            // The matching event is not drained. For a data event the caller makes the request and
            // the release itself.
            if (rc == 0 && t == type)
                return true;
            if (rc == 0)
                drain(handle, t);
            // A lost connection ends the wait at once. Other non-zero results count as "nothing
            // yet" and are polled again until the deadline.
            if (rc == ZOQ_ERR_REMOTE_DISCONNECT)
                return false;
        }
        return false;
    }
    // Empty until up() or the test itself creates the emulator.
    std::unique_ptr<EmulatorProcess> emu;
    DeviceHandle handle = 0;
};

TEST_F(LibEmu, ConnectDisconnectAndRefusedConnect)
{
    ASSERT_TRUE(up());
    // Read once while the emulator runs, then used for a second connection and again after the
    // emulator has stopped.
    const QString address = emu->address();
    DeviceHandle second = 0;
    ASSERT_EQ(ZOQ_HOX_ConnectDevice(&second, address.toLatin1().constData()), 0);
    EXPECT_NE(second, handle) << "handles are distinct per connection";
    EXPECT_EQ(ZOQ_HOX_Disconnect(second), 0);
    int t = -1;
    // Several polls, so that a disconnect notice arriving late on the closed handle would be
    // caught too.
    for (int i = 0; i < 3; ++i) {
        const int rc = ZOQ_HOX_Poll(second, &t, 0, 250);
        EXPECT_NE(rc, 0);
        EXPECT_NE(rc, ZOQ_ERR_REMOTE_DISCONNECT) << "a closed handle reports nothing";
    }
    EXPECT_EQ(ZOQ_HOX_Disconnect(handle), 0);
    // Without this, TearDown would disconnect the same handle a second time.
    handle = 0;
    emu->stop();
    DeviceHandle refused = 0;
    // With the emulator gone the result must be the connection error, which is distinct from the
    // timeout that a silent but listening module gives in StopAnsweringTimesOut.
    EXPECT_EQ(ZOQ_HOX_ConnectDevice(&refused, address.toLatin1().constData()), ZOQ_ERR_CONNECTION);
}

// One row of the parameterised video test. The name becomes part of the test name, so it may hold
// only characters that GoogleTest accepts there and must be unique among the rows.
struct FormatCase {
    const char *name;
    int format;
    int width, height, fps;
};

class LibEmuVideo : public LibEmu, public ::testing::WithParamInterface<FormatCase> { };

TEST_P(LibEmuVideo, FramesInEachFormat)
{
    const FormatCase &c = GetParam();
    ASSERT_TRUE(up());
    // Format, size and rate are set one at a time, and each change event is consumed before the
    // next call; otherwise an earlier event could satisfy a later wait. The module starts with
    // MJPEG, 640x480 and 30 fps, so some rows set a value that is already in force and still
    // expect the event.
    ASSERT_EQ(ZOQ_HOX_Video_SetFormat(handle, c.format), 0);
    ASSERT_TRUE(waitEvent(POLL_PARAM_CHANGED));
    ASSERT_EQ(ZOQ_HOX_Video_SetResolu(handle, ZOQ_Video_GroupResolu(c.width, c.height)), 0);
    ASSERT_TRUE(waitEvent(POLL_PARAM_CHANGED));
    ASSERT_EQ(ZOQ_HOX_Video_SetFPS(handle, c.fps), 0);
    ASSERT_TRUE(waitEvent(POLL_PARAM_CHANGED));
    // Reads the settings back, so the test does not rely on the return codes and events alone.
    VideoParamInfo p {};
    ASSERT_EQ(ZOQ_HOX_Video_GetParam(handle, &p), 0);
    EXPECT_EQ(p.format, c.format);
    EXPECT_EQ(p.resolution, res(c.width, c.height));
    EXPECT_EQ(p.fps, uint32_t(c.fps));

    ASSERT_EQ(ZOQ_HOX_Video_Begin(handle), 0);
    int frames = 0;
    uint32_t lastStamp = 0;
    // Limits the whole loop, while waitEvent has its own five seconds for each frame. If time runs
    // out the loop ends quietly and the count of 8 after it fails.
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (frames < 8 && Clock::now() < end) {
        ASSERT_TRUE(waitEvent(POLL_VIDEO_FRAME));
        ZOQ_VIDEO_FRAME_S *f = nullptr;
        ASSERT_EQ(ZOQ_HOX_Video_RequestVideoData(handle, &f), 0);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->channel, 1);
        EXPECT_EQ(f->format, c.format);
        EXPECT_EQ(f->resolution, res(c.width, c.height));
        EXPECT_EQ(f->fps, uint32_t(c.fps));
        EXPECT_GT(f->byteRate, 0u);
        // The first frame has no predecessor to compare with. The subtraction uses the unsigned
        // lastStamp, so with 32-bit stamps a step back from 100 to 90 gives 4294967286 and fails,
        // while a counter that wraps past its top still gives the small true distance. Equal
        // stamps pass.
        if (frames) {
            EXPECT_LT(f->timestamp - lastStamp, 2000u);
        }
        lastStamp = f->timestamp;
        // Each format has its own proof of content: MJPEG must decode to the size asked for, YUYV
        // must have the exact raw length, and H.264 must open with a start code.
        if (c.format == ZOQ_FORMAT_MJPEG) {
            int w = 0, h = 0;
            EXPECT_TRUE(jpegSize(f->data, f->length, w, h));
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        } else if (c.format == ZOQ_FORMAT_YUYV) {
            // YUYV packs two pixels into four bytes, so 640x480 is 614,400 bytes with no header or
            // padding.
            EXPECT_EQ(f->length, uint32_t(c.width * c.height * 2));
        } else {
            // Must be an ASSERT, because the next check reads up to four bytes. An H.264 byte
            // stream opens with 00 00 01 or 00 00 00 01, and both are accepted.
            ASSERT_GE(f->length, 4u);
            EXPECT_TRUE((f->data[0] == 0 && f->data[1] == 0 && f->data[2] == 1)
                || (f->data[0] == 0 && f->data[1] == 0 && f->data[2] == 0 && f->data[3] == 1));
        }
        // The data pointer belongs to the loan, so every check on the bytes has to come before
        // this line.
        EXPECT_EQ(ZOQ_HOX_Video_ReleaseVideoData(handle, f), 0);
        ++frames;
    }
    EXPECT_EQ(frames, 8);
    EXPECT_EQ(ZOQ_HOX_Video_End(handle), 0);
}

// The lambda turns the row name into the test's suffix, for example
// Formats/LibEmuVideo.FramesInEachFormat/yuyv.
INSTANTIATE_TEST_SUITE_P(Formats, LibEmuVideo,
    ::testing::Values(FormatCase { "mjpeg", ZOQ_FORMAT_MJPEG, 1280, 720, 30 },
        FormatCase { "yuyv", ZOQ_FORMAT_YUYV, 640, 480, 15 }, FormatCase { "h264", ZOQ_FORMAT_H264, 640, 480, 30 }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LibEmu, CapabilitiesAndRefusedSettings)
{
    ASSERT_TRUE(up());
    VideoAbilityInfo a {};
    ASSERT_EQ(ZOQ_HOX_Video_GetAbility(handle, &a), 0);
    // Counts the offered sizes per format. A format listed without any size gets no entry.
    std::map<int, int> sizes;
    for (const auto &f : a.formats) {
        // A zero format ends the list, and a zero resolution ends the sizes within a format. The
        // structure was zeroed before the call, so entries left unfilled read as the end.
        if (!f.format)
            break;
        for (const auto &r : f.resolutions) {
            if (!r.resolution)
                break;
            ++sizes[f.format];
            EXPECT_GT(r.maxFps, 0u);
        }
    }
    // This has to come before the indexed lookup below, since operator[] on a map adds a missing
    // key and would change the size.
    EXPECT_EQ(sizes.size(), 3u);
    EXPECT_GE(sizes[ZOQ_FORMAT_MJPEG], 3);
    // Each refused call must leave the settings alone; the GetParam further down still has to show
    // the starting values of MJPEG, 640x480 and 30.
    EXPECT_EQ(ZOQ_HOX_Video_SetFormat(handle, 5), ZOQ_ERR_FAILED);
    EXPECT_EQ(ZOQ_HOX_Video_SetResolu(handle, res(800, 600)), ZOQ_ERR_FAILED);
    EXPECT_EQ(ZOQ_HOX_Video_SetFPS(handle, 31), ZOQ_ERR_FAILED);
    VideoParamInfo p {};
    ASSERT_EQ(ZOQ_HOX_Video_GetParam(handle, &p), 0);
    EXPECT_EQ(p.format, ZOQ_FORMAT_MJPEG);
    EXPECT_EQ(p.resolution, res(640, 480));
    EXPECT_EQ(p.fps, 30u);
}

TEST_F(LibEmu, SnapshotsAndReleasesFromAnotherThread)
{
    ASSERT_TRUE(up());
    // No Video_Begin comes first: a snapshot has to work without a running stream.
    ASSERT_EQ(ZOQ_HOX_Video_SnapShot(handle), 0);
    ASSERT_TRUE(waitEvent(POLL_PICTURE));
    ZOQ_VIDEO_FRAME_S *pic = nullptr;
    ASSERT_EQ(ZOQ_HOX_Video_RequestPicData(handle, &pic), 0);
    EXPECT_EQ(pic->resolution, res(640, 480));
    int w = 0, h = 0;
    EXPECT_TRUE(jpegSize(pic->data, pic->length, w, h));
    // Exactly one loan is open here, the picture. waitEvent has already returned whatever else it
    // took.
    EXPECT_EQ(ZOQ_HOX_LentRecordCount(), 1);
    // Starts at 1 so that the check for 0 passes only if the thread really stored the result of
    // the release.
    std::atomic<int> released { 1 };
    // Joining at once means the release is over before the next lines run. What is tested is a
    // release from a thread other than the requesting one, not two calls racing each other.
    std::thread([&] { released = ZOQ_HOX_Video_ReleaseVideoData(handle, pic); }).join();
    EXPECT_EQ(released.load(), 0);
    // The pointer has already been given back and is passed only to be turned down; its contents
    // must not be read any more.
    EXPECT_EQ(ZOQ_HOX_Video_ReleaseVideoData(handle, pic), ZOQ_ERR_FAILED) << "a second release is refused";

    // A snapshot may have a size other than the stream's, which is still 640x480 here. Only sizes
    // the module knows are taken, as the refusal of 123x45 at the end shows.
    ASSERT_EQ(ZOQ_HOX_Video_SnapShotResolu(handle, res(1920, 1080)), 0);
    ASSERT_TRUE(waitEvent(POLL_PICTURE));
    ASSERT_EQ(ZOQ_HOX_Video_RequestPicData(handle, &pic), 0);
    EXPECT_EQ(pic->resolution, res(1920, 1080));
    EXPECT_TRUE(jpegSize(pic->data, pic->length, w, h));
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_EQ(ZOQ_HOX_Video_ReleaseVideoData(handle, pic), 0);
    EXPECT_EQ(ZOQ_HOX_Video_SnapShotResolu(handle, res(123, 45)), ZOQ_ERR_FAILED);
}

TEST_F(LibEmu, AudioBlocks)
{
    ASSERT_TRUE(up());
    ASSERT_EQ(ZOQ_HOX_Audio_Begin(handle), 0);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(waitEvent(POLL_AUDIO));
        AudioPacket *a = nullptr;
        ASSERT_EQ(ZOQ_HOX_Audio_RequestData(handle, &a), 0);
        // 20 to 40 ms of 8000 Hz, 2 channels, 16 bits.
        EXPECT_GE(a->length, 20u * 8 * 4);
        // At 8 sample pairs per millisecond and 4 bytes per pair, the limits come to 640 and 1280
        // bytes.
        EXPECT_LE(a->length, 40u * 8 * 4);
        // A block must end on a whole left and right pair. takeAudio starts afresh at the left
        // channel in each packet and relies on this.
        EXPECT_EQ(a->length % 4, 0u);
        EXPECT_EQ(ZOQ_HOX_Audio_ReleaseData(handle, a), 0);
    }
    EXPECT_EQ(ZOQ_HOX_Audio_End(handle), 0);
}

// ---- real picture sources ----

// Takes `want` frames of the running stream.
std::vector<std::vector<uint8_t>> takeFrames(DeviceHandle h, size_t want, int32_t *format = nullptr)
{
    // Holds copies, so the frames stay valid after each loan has gone back to the library.
    std::vector<std::vector<uint8_t>> got;
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (got.size() < want && Clock::now() < end) {
        int t = -1;
        // Any poll error, a lost connection included, is retried until the 20 seconds are over.
        // The result can therefore be shorter than asked, and callers have to check its size.
        if (ZOQ_HOX_Poll(h, &t, 0, 250) != 0)
            continue;
        if (t != POLL_VIDEO_FRAME) {
            // Audio or picture data that arrives in between is released here, or it would count as
            // a leaked loan in TearDown.
            drain(h, t);
            continue;
        }
        ZOQ_VIDEO_FRAME_S *f = nullptr;
        if (ZOQ_HOX_Video_RequestVideoData(h, &f) != 0 || !f)
            continue;
        // The copy must be made before the release below, which ends the right to read f->data.
        got.emplace_back(f->data, f->data + f->length);
        // Overwritten for each frame, so the caller learns the format of the last one only.
        if (format)
            *format = f->format;
        ZOQ_HOX_Video_ReleaseVideoData(h, f);
    }
    return got;
}

TEST_F(LibEmu, MjpegFileFramesPassUnchanged)
{
    // The skip comes before up(), so TearDown has neither a connection nor a process to end.
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is needed to make the clip";
    QTemporaryDir dir;
    ChildProcess make;
    // The test pattern is written as six separate JPEG files, f1.jpg to f6.jpg, in the temporary
    // directory. They serve both as the parts of the clip and as the expected frames.
    ASSERT_TRUE(make.start(ffmpeg,
        { "-v", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-frames:v", "6", "-q:v", "4",
            "f%d.jpg" },
        dir.path()));
    ASSERT_EQ(make.wait(30000), 0) << make.standardError().toStdString();
    // A raw MJPEG clip is the pictures one after the other; each is what a camera would send.
    std::vector<QByteArray> pictures;
    QFile clip(dir.filePath("clip.mjpeg"));
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 6; ++i) {
        QFile f(dir.filePath(QStringLiteral("f%1.jpg").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        pictures.push_back(f.readAll());
        clip.write(pictures.back());
    }
    // Closing flushes what QFile still buffers. It must happen before the emulator starts, or the
    // clip it opens could lack its last bytes.
    clip.close();

    ASSERT_TRUE(up({ "--video-source", clip.fileName() }));
    VideoAbilityInfo ability {};
    ASSERT_EQ(ZOQ_HOX_Video_GetAbility(handle, &ability), 0);
    // The first entry offered has to be the clip's own format and size, and the current settings
    // must match it without any Set call.
    EXPECT_EQ(ability.formats[0].format, ZOQ_FORMAT_MJPEG);
    EXPECT_EQ(ability.formats[0].resolutions[0].resolution, res(320, 240));
    VideoParamInfo p {};
    ASSERT_EQ(ZOQ_HOX_Video_GetParam(handle, &p), 0);
    EXPECT_EQ(p.resolution, res(320, 240));
    ASSERT_EQ(ZOQ_HOX_Video_Begin(handle), 0);
    // More than the clip holds: it plays again from the start.
    const auto frames = takeFrames(handle, 9);
    ASSERT_EQ(frames.size(), 9u);
    // The expected picture is chosen by index modulo 6, so frame 5 is the last picture, frame 6
    // the first again and frame 8 the third. Comparing bytes in this strict order catches a
    // dropped, repeated or re-encoded frame, and also a stream that does not begin with the first
    // picture.
    for (size_t i = 0; i < frames.size(); ++i) {
        const QByteArray got(reinterpret_cast<const char *>(frames[i].data()), int(frames[i].size()));
        EXPECT_EQ(got, pictures[i % pictures.size()]) << "frame " << i;
    }
    EXPECT_EQ(ZOQ_HOX_Video_End(handle), 0);
}

TEST_F(LibEmu, FilterGraphIsConvertedToTheFormatAsked)
{
    ASSERT_TRUE(up({ "--video-source", "lavfi:testsrc=size=320x240:rate=10" }));
    VideoParamInfo p {};
    ASSERT_EQ(ZOQ_HOX_Video_GetParam(handle, &p), 0);
    EXPECT_EQ(p.resolution, res(320, 240));
    EXPECT_EQ(p.fps, 10u);
    // Only the source's own size is offered.
    EXPECT_EQ(ZOQ_HOX_Video_SetResolu(handle, res(640, 480)), ZOQ_ERR_FAILED);
    // The stream is started once and stays on while the format is switched, so the loop tests
    // changes in mid-stream.
    ASSERT_EQ(ZOQ_HOX_Video_Begin(handle), 0);
    const struct {
        int32_t format;
    } cases[] = { { ZOQ_FORMAT_MJPEG }, { ZOQ_FORMAT_YUYV }, { ZOQ_FORMAT_H264 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(ZOQ_HOX_Video_SetFormat(handle, c.format), 0);
        // Zero is none of the listed formats, so the loop below takes at least one frame before it
        // can end.
        int32_t format = 0;
        std::vector<std::vector<uint8_t>> frames;
        // Frames already on their way may still be in the old format.
        for (int tries = 0; tries < 20 && format != c.format; ++tries)
            frames = takeFrames(handle, 1, &format);
        // Reached after at most 20 single frames. If the switch never shows in the stream, the
        // test stops here instead of judging frames by the wrong rule.
        ASSERT_EQ(format, c.format);
        // Replaces the probing frame with three new ones, which are the frames whose content is
        // checked.
        frames = takeFrames(handle, 3, &format);
        ASSERT_EQ(frames.size(), 3u);
        for (const auto &f : frames) {
            if (c.format == ZOQ_FORMAT_MJPEG) {
                int w = 0, h = 0;
                EXPECT_TRUE(jpegSize(f.data(), uint32_t(f.size()), w, h));
                EXPECT_EQ(w, 320);
                EXPECT_EQ(h, 240);
            } else if (c.format == ZOQ_FORMAT_YUYV) {
                EXPECT_EQ(f.size(), size_t(320 * 240 * 2));
            } else {
                // Guards the index reads below, which go as far as the fourth byte.
                ASSERT_GE(f.size(), 4u);
                EXPECT_TRUE(f[0] == 0 && f[1] == 0 && (f[2] == 1 || (f[2] == 0 && f[3] == 1)));
            }
        }
    }
    EXPECT_EQ(ZOQ_HOX_Video_End(handle), 0);
}

// Left-channel samples of `seconds` of the module's audio.
std::vector<int16_t> takeAudio(DeviceHandle h, double seconds)
{
    std::vector<int16_t> left;
    // The module delivers 8000 samples per second and channel, so 1.5 seconds is 12,000 left
    // samples. The result may exceed this by part of a packet, or fall short if the deadline
    // passes first.
    const size_t want = size_t(seconds * 8000);
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (left.size() < want && Clock::now() < end) {
        int t = -1;
        if (ZOQ_HOX_Poll(h, &t, 0, 250) != 0)
            continue;
        if (t != POLL_AUDIO) {
            drain(h, t);
            continue;
        }
        AudioPacket *p = nullptr;
        if (ZOQ_HOX_Audio_RequestData(h, &p) != 0 || !p)
            continue;
        // Each step covers one stereo pair of two 16-bit samples, low byte first: bytes 34 12 give
        // 0x1234, and the next two bytes, the right channel, are skipped. Writing the bound as i +
        // 3 < length ignores an incomplete pair and stays correct for an empty packet, where
        // length - 3 would wrap around.
        for (uint32_t i = 0; i + 3 < p->length; i += 4)
            left.push_back(int16_t(p->data[i] | (p->data[i + 1] << 8)));
        ZOQ_HOX_Audio_ReleaseData(h, p);
    }
    return left;
}

// The strongest frequency, 50 Hz to 3950 Hz in 10 Hz steps (Goertzel).
int dominantHz(const std::vector<int16_t> &s)
{
    int best = 0;
    // Lies below any possible power, so the first frequency tried is always taken. Empty input
    // therefore gives 50 and not 0, which is why callers check the sample count first.
    double bestPower = -1;
    for (int f = 50; f < 4000; f += 10) {
        // The coefficient of a resonator tuned to f at 8000 samples per second; for 1000 Hz it is
        // 2 * cos(pi / 4), about 1.414.
        const double k = 2 * std::cos(2 * M_PI * f / 8000.0);
        // The last two states of the resonator. They must start from zero for each frequency, or
        // one candidate's energy would carry over into the next.
        double a = 0, b = 0;
        for (int16_t x : s) {
            const double c = x + k * a - b;
            b = a;
            a = c;
        }
        // The squared magnitude at f, obtained from the two final states without computing a
        // phase. It is enough for ranking, so no root or scaling is needed.
        const double power = a * a + b * b - k * a * b;
        // The strict comparison keeps the lower frequency on a tie. Results lie on the 10 Hz grid,
        // so a test can compare exactly only with a tone on that grid, such as 700 or 1000.
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

double rms(const std::vector<int16_t> &s)
{
    double sum = 0;
    for (int16_t x : s)
        sum += double(x) * x;
    // The test for empty input avoids dividing by zero. For the samples 3 and 4 the result is
    // sqrt(25 / 2), about 3.54.
    return s.empty() ? 0 : std::sqrt(sum / s.size());
}

TEST_F(LibEmu, AudioSourceIsResampledToTheModuleRate)
{
    // The source rate differs from the module's 8000 Hz on purpose. If samples were passed on
    // without resampling, the 1000 Hz tone would be heard at 1000 * 8000 / 44100, about 181 Hz,
    // and the frequency check would fail.
    ASSERT_TRUE(up({ "--audio-source", "lavfi:sine=frequency=1000:sample_rate=44100" }));
    ASSERT_EQ(ZOQ_HOX_Audio_Begin(handle), 0);
    const auto pcm = takeAudio(handle, 1.0);
    ASSERT_GE(pcm.size(), 8000u);
    EXPECT_EQ(dominantHz(pcm), 1000);
    // dominantHz names a strongest frequency even for a nearly silent signal, so the level is
    // checked separately.
    EXPECT_GT(rms(pcm), 1000.0);
    EXPECT_EQ(ZOQ_HOX_Audio_End(handle), 0);
}

TEST_F(LibEmu, ToneIntoTheSoundServerComesOutOfTheModule)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (qEnvironmentVariableIsEmpty("OSTREL_SOUND_SERVER") || ffmpeg.isEmpty())
        GTEST_SKIP() << "needs the private sound server of scripts/test.sh and ffmpeg";
    // A 700 Hz tone played into the null sink; the module listens to the sink's monitor.
    ChildProcess player;
    // The player starts first and runs beside the test. The -re option makes ffmpeg feed the tone
    // in real time, so its 15 seconds last through the connection and the 2.5 seconds of capture.
    ASSERT_TRUE(player.start(ffmpeg,
        { "-v", "error", "-re", "-f", "lavfi", "-i", "sine=frequency=700:duration=15", "-f", "pulse", "-device",
            "nullsink", "ostrel-test-tone" }));
    ASSERT_TRUE(up({ "--audio-source", "pulse:nullsink.monitor" }));
    ASSERT_EQ(ZOQ_HOX_Audio_Begin(handle), 0);
    takeAudio(handle, 1.0); // a fresh sink may start late
    const auto pcm = takeAudio(handle, 1.5);
    player.kill();
    // 1.5 seconds were asked for, but one second, 8000 samples, is enough for the frequency check.
    ASSERT_GE(pcm.size(), 8000u);
    EXPECT_EQ(dominantHz(pcm), 700);
    EXPECT_EQ(ZOQ_HOX_Audio_End(handle), 0);
}

// A pseudo-terminal stands for a real UART: the emulator opens its far end as a serial device.
class PtyPair {
public:
    PtyPair()
    {
        char name[256] = {};
        // On failure the path stays empty and both descriptors stay -1. The constructor reports
        // nothing itself, so the user of the class has to check the path.
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0) {
            path = name;
            // Raw mode turns off echo, signal characters and newline translation, which would
            // otherwise alter the bytes under test. On Linux, settings made through the master end
            // apply to the slave end.
            termios t {};
            ::tcgetattr(master, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(master, TCSANOW, &t);
        }
    }
    ~PtyPair()
    {
        // The slave end is kept open for the object's whole life. On Linux, reading the master
        // fails with EIO once no slave descriptor is open, so this lets the emulator close and
        // reopen its end freely.
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
    // Reads from the near end until `n` bytes or two seconds.
    std::string read(size_t n)
    {
        std::string got;
        const auto end = Clock::now() + std::chrono::seconds(2);
        while (got.size() < n && Clock::now() < end) {
            char buf[256];
            // select() overwrites the set, and on Linux the timeout as well, so both are built
            // anew in each round.
            fd_set in;
            FD_ZERO(&in);
            FD_SET(master, &in);
            timeval tv { 0, 100000 };
            if (::select(master + 1, &in, nullptr, nullptr, &tv) == 1) {
                // Takes whatever is there, up to 256 bytes, so the result can be longer than n. An
                // exact comparison by the caller then also reveals surplus bytes.
                const ssize_t r = ::read(master, buf, sizeof buf);
                if (r > 0)
                    got.append(buf, size_t(r));
            }
        }
        return got;
    }
    int master = -1;
    int slave = -1;
    std::string path;
};

TEST_F(LibEmu, RealSerialDeviceCarriesBytesAndTakesTheSettings)
{
    // Destroyed at the end of the test body, before TearDown stops the emulator. The emulator has
    // to withstand the loss of its serial device and still exit with 0.
    PtyPair uart;
    ASSERT_FALSE(uart.path.empty());
    ASSERT_TRUE(up({ "--serial-device", QString::fromStdString(uart.path) }));
    ASSERT_EQ(ZOQ_HOX_Serial_Begin(handle), 0);
    ASSERT_EQ(ZOQ_HOX_Serial_SetSpeed(handle, 9600), 0);
    ASSERT_EQ(ZOQ_HOX_Serial_SetStopBit(handle, 2), 0);
    ASSERT_EQ(ZOQ_HOX_Serial_SetTimeout(handle, 5), 0);
    // A pseudo-terminal takes only 8 data bits and no parity: the device's refusal is the module's.
    EXPECT_EQ(ZOQ_HOX_Serial_SetDataBit(handle, 7), ZOQ_ERR_FAILED);
    EXPECT_EQ(ZOQ_HOX_Serial_SetParity(handle, 'E'), ZOQ_ERR_FAILED);
    SerialParamInfo sp {};
    // Read after the two refusals, so 8 data bits and parity N also prove that a refused setting
    // is not remembered.
    ASSERT_EQ(ZOQ_HOX_Serial_GetParam(handle, &sp), 0);
    EXPECT_EQ(sp.speed, 9600);
    EXPECT_EQ(sp.dataBits, 8);
    EXPECT_EQ(sp.stopBits, 2);
    EXPECT_EQ(sp.parity, 'N');

    // The device itself runs with them, as another program on the machine sees it.
    ChildProcess stty;
    ASSERT_TRUE(stty.start(
        QStringLiteral("stty"), { QStringLiteral("-F"), QString::fromStdString(uart.path), QStringLiteral("-a") }));
    ASSERT_EQ(stty.wait(10000), 0) << stty.standardError().toStdString();
    const QString seen = QString::fromLocal8Bit(stty.standardOutput());
    EXPECT_TRUE(seen.contains(QLatin1String("speed 9600 baud;"))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QLatin1String("time = 5;"))) << seen.toStdString();
    // Matched as whole words, because stty writes a switched-off flag with a leading minus: a
    // plain search for cstopb would also succeed on -cstopb.
    for (const char *flag : { "cs8", "cstopb", "-parenb" }) {
        const QRegularExpression word(QStringLiteral("(^|\\s)%1(\\s|$)").arg(QLatin1String(flag)));
        EXPECT_TRUE(word.match(seen).hasMatch()) << flag << " in " << seen.toStdString();
    }

    // The zero byte and 0xFF are there to expose code that treats the data as text. The comparison
    // builds its string with an explicit length for the same reason.
    const unsigned char out[] = { 'h', 'e', 'l', 'l', 'o', 0, 0xFF };
    ASSERT_EQ(ZOQ_HOX_Serial_SendData(handle, out, sizeof out), 0);
    EXPECT_EQ(uart.read(sizeof out), std::string(reinterpret_cast<const char *>(out), sizeof out));

    ASSERT_EQ(::write(uart.master, "world", 5), 5);
    std::string back;
    // The five bytes may arrive split over several events, so they are gathered. The size is
    // tested first, so no further event is awaited once all of them are in.
    while (back.size() < 5 && waitEvent(POLL_SERIAL_DATA)) {
        unsigned char *bytes = nullptr;
        int count = 0;
        ASSERT_EQ(ZOQ_HOX_Serial_RequestData(handle, &bytes, &count), 0);
        back.append(reinterpret_cast<const char *>(bytes), size_t(count));
        EXPECT_EQ(ZOQ_HOX_Serial_ReleaseData(handle, bytes), 0);
    }
    EXPECT_EQ(back, "world");
    EXPECT_EQ(ZOQ_HOX_Serial_End(handle), 0);
}

// A real source that cannot be had stops the module at start with a line that says why.
TEST(EmulatorStart, UnusableRealSourcesAreClearErrors)
{
    // Each row pairs a command line with text the error output must contain. Rows ending in a
    // colon and a space check only the fixed part, as the reason that follows varies. The
    // /dev/null rows cover paths that exist but are the wrong kind of device. The row with three
    // GPIO lines expects the complaint about the list, although its chip is unusable as well.
    const struct {
        QStringList args;
        const char *says;
    } cases[] = {
        { { "--video-source", "/nonexistent/clip.mjpeg" }, "cannot open video source /nonexistent/clip.mjpeg: " },
        { { "--audio-source", "/nonexistent/sound.wav" }, "cannot open audio source /nonexistent/sound.wav: " },
        { { "--serial-device", "/nonexistent/ttyS9" },
            "cannot open serial device /nonexistent/ttyS9: No such file or directory" },
        { { "--serial-device", "/dev/null" }, "serial device /dev/null is not a terminal" },
        { { "--gpio-chip", "/nonexistent/gpiochip9" }, "cannot open GPIO chip /nonexistent/gpiochip9: " },
        { { "--gpio-chip", "/dev/null" }, "cannot open GPIO chip /dev/null: " },
        { { "--gpio-chip", "/dev/null", "--gpio-lines", "1,2,3" }, "bad value for --gpio-lines: 1,2,3" },
        { { "--i2c-bus", "/nonexistent/i2c-9" }, "cannot open I2C bus /nonexistent/i2c-9: No such file or directory" },
        { { "--i2c-bus", "/dev/null" }, "/dev/null is not an I2C bus that takes plain transfers" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // A new process per row, held locally and not in a fixture, since no connection is ever
        // made.
        EmulatorProcess emu(c.args);
        EXPECT_FALSE(emu.start(10000));
        EXPECT_NE(emu.exitCode(), 0);
        EXPECT_TRUE(emu.errorOutput().contains(QLatin1String(c.says))) << emu.errorOutput().toStdString();
    }
}

TEST_F(LibEmu, SerialEchoAndSettings)
{
    ASSERT_TRUE(up());
    ASSERT_EQ(ZOQ_HOX_Serial_Begin(handle), 0);
    const unsigned char sent[] = { 'A', 'B', 0, 0xFF, '\n' };
    ASSERT_EQ(ZOQ_HOX_Serial_SendData(handle, sent, sizeof sent), 0);
    std::vector<unsigned char> back;
    // Without a serial device the emulator sends back what it receives, possibly in pieces, hence
    // the loop.
    while (back.size() < sizeof sent && waitEvent(POLL_SERIAL_DATA)) {
        unsigned char *bytes = nullptr;
        int count = 0;
        ASSERT_EQ(ZOQ_HOX_Serial_RequestData(handle, &bytes, &count), 0);
        back.insert(back.end(), bytes, bytes + count);
        EXPECT_EQ(ZOQ_HOX_Serial_ReleaseData(handle, bytes), 0);
    }
    EXPECT_EQ(back, std::vector<unsigned char>(sent, sent + sizeof sent));

    ASSERT_EQ(ZOQ_HOX_Serial_SetSpeed(handle, 9600), 0);
    EXPECT_TRUE(waitEvent(POLL_SERIAL_PARAM_CHANGED));
    // Seven data bits and odd parity are accepted here, unlike with the pseudo-terminal, because
    // no real device has to agree.
    ASSERT_EQ(ZOQ_HOX_Serial_SetDataBit(handle, 7), 0);
    ASSERT_EQ(ZOQ_HOX_Serial_SetStopBit(handle, 0), 0);
    ASSERT_EQ(ZOQ_HOX_Serial_SetParity(handle, 'O'), 0);
    ASSERT_EQ(ZOQ_HOX_Serial_SetTimeout(handle, 20), 0);
    // The unknown speed must be refused without touching the 9600 set above, which GetParam then
    // confirms.
    EXPECT_EQ(ZOQ_HOX_Serial_SetSpeed(handle, 777), ZOQ_ERR_FAILED);
    SerialParamInfo sp {};
    ASSERT_EQ(ZOQ_HOX_Serial_GetParam(handle, &sp), 0);
    EXPECT_EQ(sp.speed, 9600);
    EXPECT_EQ(sp.dataBits, 7);
    EXPECT_EQ(sp.stopBits, 0);
    EXPECT_EQ(sp.parity, 'O');
    EXPECT_EQ(ZOQ_HOX_Serial_End(handle), 0);
}

TEST_F(LibEmu, GpioI2cControlsAndIdentity)
{
    ASSERT_TRUE(up({ "--id", "513" }));
    ASSERT_EQ(ZOQ_HOX_Gpio_SetStatus(handle, 3, 1), 0);
    EXPECT_TRUE(waitEvent(POLL_GPIO_CHANGED));
    for (int line = 0; line < 5; ++line) {
        int level = -1;
        ASSERT_EQ(ZOQ_HOX_Gpio_GetStatus(handle, line, &level), 0);
        EXPECT_EQ(level != 0, line == 3) << line;
    }
    int level = 0;
    // Valid lines are 0 to 4, which makes 5 the first number out of range.
    EXPECT_EQ(ZOQ_HOX_Gpio_GetStatus(handle, 5, &level), ZOQ_ERR_FAILED);

    I2CTransfer t {};
    t.address = 0x50;
    // Two bytes written from 0xFF put 0x12 at 0xFF and 0x34 at 0x00. The read further down starts
    // at 0x00 and must find 0x34.
    t.subAddress = 0xFF;
    t.count = 2;
    t.data[0] = 0x12;
    t.data[1] = 0x34;
    ASSERT_EQ(ZOQ_HOX_I2C_SetValue(handle, &t), 0);
    I2CTransfer r {};
    r.address = 0x50;
    r.subAddress = 0x00;
    r.withStop = 1;
    r.count = 1;
    ASSERT_EQ(ZOQ_HOX_I2C_GetValue(handle, &r), 0);
    EXPECT_EQ(r.data[0], 0x34) << "the sub-address wraps after 0xFF";
    // The rest of the request is unchanged, so the refusal can come only from the different
    // address.
    r.address = 0x20;
    EXPECT_EQ(ZOQ_HOX_I2C_GetValue(handle, &r), ZOQ_ERR_FAILED);

    VideoCtrlInfo c {};
    int supported = 0;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(ZOQ_HOX_Video_GetVideoCtrl(handle, i, &c), 0);
        // Adds 1 for each supported control. An unsupported index still answers with 0 and says so
        // in the field, which is why all ten calls are asserted but only nine counted.
        supported += c.supported == 1;
    }
    EXPECT_EQ(supported, 9);
    ASSERT_EQ(ZOQ_HOX_Video_GetVideoCtrl(handle, 1, &c), 0);
    // The starting value has to be saved before the change, because the reset is later checked
    // against it.
    const int def = c.value;
    VideoCtrlInfo req {};
    // The minimum the control itself reports is within range whatever that range is, so no number
    // has to be assumed.
    req.value = c.minimum;
    ASSERT_EQ(ZOQ_HOX_Video_SetVideoCtrl(handle, 1, &req), 0);
    EXPECT_TRUE(waitEvent(POLL_VCTRL_CHANGED));
    ASSERT_EQ(ZOQ_HOX_Video_GetVideoCtrl(handle, 1, &c), 0);
    EXPECT_EQ(c.value, c.minimum);
    ASSERT_EQ(ZOQ_HOX_Video_ResetVCtrl(handle), 0);
    EXPECT_TRUE(waitEvent(POLL_VCTRL_CHANGED));
    ASSERT_EQ(ZOQ_HOX_Video_GetVideoCtrl(handle, 1, &c), 0);
    EXPECT_EQ(c.value, def);

    unsigned char mac[6] = {};
    ASSERT_EQ(ZOQ_HOX_GetMac(handle, mac), 0);
    // The last two bytes carry the id given at start: 513 is 0x0201, which gives 2 and then 1.
    EXPECT_EQ(mac[4], 2);
    EXPECT_EQ(mac[5], 1);
    char company[100];
    // Filled with a non-zero byte, so a terminator found afterwards must have been written by the
    // call.
    std::memset(company, 'x', sizeof company);
    ASSERT_EQ(ZOQ_HOX_GetEncrypt(handle, company), 0);
    EXPECT_NE(std::memchr(company, 0, sizeof company), nullptr);
    EXPECT_GT(std::strlen(company), 0u);
    // 3 February 2024 was a Saturday, weekday 6 when Sunday counts as 0. The seconds are not
    // compared, as a running clock may tick between the two calls.
    DeviceTime set { 2024, 2, 3, 6, 9, 5, 7 };
    ASSERT_EQ(ZOQ_HOX_SetSystemTime(handle, &set), 0);
    DeviceTime now {};
    ASSERT_EQ(ZOQ_HOX_GetSystemTime(handle, &now), 0);
    EXPECT_EQ(now.year, 2024);
    EXPECT_EQ(now.day, 3);
    EXPECT_EQ(now.weekday, 6);
    EXPECT_EQ(now.minute, 5);
    unsigned int n = 0;
    // The peer and local limits get different values, 25 and 40, so an answer taken from the wrong
    // one would show.
    ASSERT_EQ(ZOQ_HOX_Video_SetPeerMaxFrameNum(handle, 25), 0);
    ASSERT_EQ(ZOQ_HOX_Video_GetPeerMaxFrameNum(handle, &n), 0);
    EXPECT_EQ(n, 25u);
    ASSERT_EQ(ZOQ_HOX_Video_SetLocalMaxFrameNum(handle, 40), 0);
    ASSERT_EQ(ZOQ_HOX_Video_GetLocalMaxFrameNum(handle, &n), 0);
    EXPECT_EQ(n, 40u);
    EXPECT_EQ(ZOQ_HOX_SetTransMode(handle, 1), 0);
    EXPECT_EQ(ZOQ_HOX_SetTransMode(handle, 0), 0);
}

TEST_F(LibEmu, DropFaultReportsMinusSixOnceThenNothing)
{
    // The emulator cuts the connection by itself after three frames.
    ASSERT_TRUE(up({ "--drop-after-frames", "3", "--resolution", "320x240" }));
    ASSERT_EQ(ZOQ_HOX_Video_Begin(handle), 0);
    int frames = 0, rc = 0;
    const auto end = Clock::now() + std::chrono::seconds(10);
    // Leaves the loop on the disconnect code or after ten seconds. rc keeps the result of the last
    // poll, so the check after the loop tells the two apart.
    while (Clock::now() < end) {
        int t = -1;
        rc = ZOQ_HOX_Poll(handle, &t, 0, 250);
        if (rc == ZOQ_ERR_REMOTE_DISCONNECT)
            break;
        if (rc == 0) {
            // Counted by event and then released by drain. All three frames must come out before
            // the disconnect is reported, or the count would fall short.
            frames += t == POLL_VIDEO_FRAME;
            drain(handle, t);
        }
    }
    ASSERT_EQ(rc, ZOQ_ERR_REMOTE_DISCONNECT);
    EXPECT_EQ(frames, 3);
    // Later polls must fail with some other code, since the disconnect is reported only once. The
    // handle is not cleared, so TearDown also proves that a dropped connection can still be
    // disconnected with result 0.
    for (int i = 0; i < 4; ++i) {
        int t = -1;
        rc = ZOQ_HOX_Poll(handle, &t, 0, 250);
        EXPECT_NE(rc, 0);
        EXPECT_NE(rc, ZOQ_ERR_REMOTE_DISCONNECT);
    }
}

TEST_F(LibEmu, StopAnsweringTimesOut)
{
    // With a limit of 1 the connect still gets its answer, and the GetParam after it is the first
    // request left without one. With 0, as further down, the connect itself runs into the timeout.
    ASSERT_TRUE(up({ "--stop-answering-after", "1" }));
    VideoParamInfo p {};
    EXPECT_EQ(ZOQ_HOX_Video_GetParam(handle, &p), ZOQ_ERR_TIMEOUT);
    // Disconnecting from a silent module must still succeed.
    EXPECT_EQ(ZOQ_HOX_Disconnect(handle), 0);
    handle = 0;

    EmulatorProcess mute({ "--stop-answering-after", "0" });
    ASSERT_TRUE(mute.start());
    DeviceHandle h = 0;
    EXPECT_EQ(ZOQ_HOX_ConnectDevice(&h, mute.address().toLatin1().constData()), ZOQ_ERR_TIMEOUT);
}

// Discovery runs once per process in the library, so one test covers appearing and vanishing.
TEST_F(LibEmu, DiscoveryListsTheEmulatorWithinTwoSecondsAndForgetsIt)
{
    // Started without up(), because the connection is to be made later with the address that
    // discovery finds.
    emu = std::make_unique<EmulatorProcess>(QStringList { "--id", "4242", "--alias", "disc-cam" });
    ASSERT_TRUE(emu->start());
    ::setenv("ZOQHOX_SCAN_PORTS", QByteArray::number(emu->port()).constData(), 1);
    // Taken before the scan is initialised, so the two-second limit includes its start-up.
    const auto t0 = Clock::now();
    ASSERT_EQ(ZOQ_HOX_ScanDevice_Init(2), 0);
    // Searches the current list for id 4242 and writes to out only on a hit. A failed library call
    // also counts as not found, so the loops below simply try again.
    auto find = [&](ScanDeviceInfo &out) {
        ScanDeviceInfo list[ZOQ_SCAN_MAX_DEVICES];
        int count = 0;
        if (ZOQ_HOX_Scan_GetDeviceInfo(list, &count) != 0)
            return false;
        // The count is capped at the array size, so a larger reported number cannot lead to
        // reading past the end of the list.
        for (int i = 0; i < std::min(count, ZOQ_SCAN_MAX_DEVICES); ++i)
            if (list[i].id == 4242) {
                out = list[i];
                return true;
            }
        return false;
    };
    ScanDeviceInfo d {};
    bool found = false;
    // Waits up to five seconds although only two are allowed, so a late discovery fails on the
    // time limit and a missing one on the found check.
    while (!found && Clock::now() - t0 < std::chrono::seconds(5)) {
        found = find(d);
        if (!found)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(found);
    EXPECT_LE(Clock::now() - t0, std::chrono::milliseconds(2000));
    EXPECT_STREQ(d.alias, "disc-cam");
    EXPECT_EQ(QString::fromLatin1(d.ip), emu->address());
    // The listed ip connects.
    ASSERT_EQ(ZOQ_HOX_ConnectDevice(&handle, d.ip), 0);
    EXPECT_EQ(ZOQ_HOX_Disconnect(handle), 0);
    handle = 0;

    emu->stop();
    const auto t1 = Clock::now();
    // Tries again about every 100 ms for up to ten seconds, since the entry need not vanish the
    // moment the emulator stops.
    while (find(d) && Clock::now() - t1 < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(find(d)) << "a module that stopped answering leaves the list";
}

} // namespace

int main(int argc, char **argv)
{
    // Created before any test runs, so the Qt code used by the tests finds an application object.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
