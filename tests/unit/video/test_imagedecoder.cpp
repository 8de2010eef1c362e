// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "displaytarget.h"
#include "fake_zoqhox.h"
#include "imagedecoder.h"
#include "picturescale.h"
#include "video_fixtures.h"
#include "yuyv.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <libyuv.h>

#include <memory>

namespace {

// Passed both when a frame is requested from the fake device and when it is handed to the decoder.
// expectReleasedOnce then checks that each release call carries this same value, so a decoder that
// released with some other handle would be caught.
constexpr uint kHandle = 0x5151;
using fakezoq::res;

fakezoq::FakeDevice &dev()
{
    return fakezoq::FakeDevice::instance();
}

// Queues one frame on the fake device and at once borrows it back, so the caller gets a frame the
// device counts as lent. The decoder under test has to return it. A failed request gives nullptr,
// which imageDecode ignores; the release count at the end of the test then comes out short.
ZOQ_VIDEO_FRAME_S *lendFrame(int channel, int format, ResolutionCode resolution, uint32_t timestamp,
    const std::vector<uint8_t> &payload, uint32_t fps = 25)
{
    dev().queueFrame(channel, format, resolution, fps, 0, timestamp, payload);
    ZOQ_VIDEO_FRAME_S *frame = nullptr;
    if (ZOQ_HOX_Video_RequestVideoData(kHandle, &frame) != 0)
        return nullptr;
    return frame;
}

// One emitted picture with the arguments that came with it. The field order must match the braced
// list in Collector::take, and the unique_ptr makes the struct move-only.
struct Shown {
    std::unique_ptr<QImage> image;
    int index, format, w, h, fps;
};

// Collects what a decoder emits; owns the images as the display would.
class Collector : public QObject {
    Q_OBJECT
public:
    std::vector<Shown> shown;
public slots:
    // Takes ownership of the raw pointer from the signal; without this the image would leak. In
    // most tests the decoder and the collector live on the test's thread, so this runs directly
    // inside imageDecode and the result can be checked as soon as that call returns.
    void take(QImage *image, int index, int format, int w, int h, int fps)
    {
        shown.push_back({ std::unique_ptr<QImage>(image), index, format, w, h, fps });
    }
};

// Stands in for the main window's hand-off signals.
class Feeder : public QObject {
    Q_OBJECT
signals:
    void imageDecode_signal1(uint handler, ZOQ_VIDEO_FRAME_S *videopacket);
    void imageDecode_signal2(uint handler, ZOQ_VIDEO_FRAME_S *videopacket);
};

// Reference pixel, written straight from the formula.
uint16_t referencePixel(int y, int u, int v)
{
    // The fixed-point sums can leave 0..255 on both sides. For Y=81, U=90, V=240 the blue sum is
    // 19370 - 19608 + 128 = -110, which shifts to -1 and must become 0 before it is packed.
    auto clamp = [](int x) { return x < 0 ? 0 : (x > 255 ? 255 : x); };
    const int c = y - 16, d = u - 128, e = v - 128;
    // Coefficients are scaled by 256, and the added 128 rounds to nearest. For Y=235, U=V=128, c
    // is 219 and every channel is (65262 + 128) >> 8 = 255, which packs to 0xFFFF.
    const int r = clamp((298 * c + 409 * e + 128) >> 8);
    const int g = clamp((298 * c - 100 * d - 208 * e + 128) >> 8);
    const int b = clamp((298 * c + 516 * d + 128) >> 8);
    return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// Puts the pixel together from its bytes, low byte first, so the result depends neither on the
// host's byte order nor on the pointer's alignment.
uint16_t pixelAt(const uchar *bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

std::vector<uint8_t> smallJpeg()
{
    // Compressed once on first use. Callers get their own copy, so badJpeg can cut its copy short
    // without touching the cached one.
    static const std::vector<uint8_t> jpeg = videofix::compress(videofix::pattern(16, 8), 16, 8);
    return jpeg;
}

std::vector<uint8_t> badJpeg()
{
    std::vector<uint8_t> j = smallJpeg();
    j.resize(20); // SOI and the start of a header, nothing decodable
    return j;
}

} // namespace

// Drives ImageDecoder with frames lent by the fake device and checks three things: what it emits,
// what it books in the shared gate, and that each frame goes back exactly once. The _data slots
// fill tables; QtTest runs the slot of the matching name once per row, with init before it and
// cleanup after it. The gate is static and outlives the decoders, so a test that depends on it
// resets it first.
class TestImageDecoder : public QObject {
    Q_OBJECT

private:
    // Two instances, because the gate is shared between decoders: a picture shown by one must hold
    // back the other.
    std::unique_ptr<ImageDecoder> decoder;
    std::unique_ptr<ImageDecoder> decoder2;
    Collector collector;

    // Pass the number of frames lent since init, shown or not. Nothing may still be lent, no
    // release may be wrong, and total and call log must both equal that number, so a double
    // release fails as surely as a forgotten one. Callers put it last, because a failing QCOMPARE
    // in here returns from this helper and not from the test.
    void expectReleasedOnce(int frames)
    {
        QCOMPARE(dev().lentCount(), 0);
        QCOMPARE(dev().badReleases(), 0);
        QCOMPARE(dev().releasedTotal(), frames);
        const auto releases = dev().callsOf("Video_ReleaseVideoData");
        QCOMPARE(static_cast<int>(releases.size()), frames);
        for (const auto &c : releases)
            QCOMPARE(c.args.at(0), static_cast<long long>(kHandle));
    }

private slots:
    void initTestCase()
    {
        // Nothing has run yet: the shared gate starts empty.
        QVERIFY(ImageDecoder::gate.empty());
    }

    // Clearing the device's records before each row is what lets expectReleasedOnce compare
    // absolute counts. The gate is left as it was, so resetting it is up to the test.
    void init()
    {
        dev().reset();
        collector.shown.clear();
        decoder = std::make_unique<ImageDecoder>(nullptr);
        decoder2 = std::make_unique<ImageDecoder>(nullptr);
        connect(decoder.get(), &ImageDecoder::imagetoDisplay, &collector, &Collector::take);
        connect(decoder2.get(), &ImageDecoder::imagetoDisplay, &collector, &Collector::take);
    }

    void cleanup()
    {
        decoder.reset();
        decoder2.reset();
        collector.shown.clear();
    }

    // The numbers follow from 40 ms slots and a 20 ms tolerance. A picture at 1000 makes 1040 due,
    // so 1020 is the earliest stamp accepted and 1019 is refused. An accepted early picture books
    // from the due time and not from its own stamp: 1020 leads to 1080, not 1060.
    void gate_data()
    {
        QTest::addColumn<qint64>("prior"); // a channel 1 frame through the first decoder first; -1: none
        QTest::addColumn<int>("channel"); // 2 goes to the second decoder
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("goodPayload");
        QTest::addColumn<uint>("timestamp");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<qint64>("dueAfter"); // -1: the gate is still empty

        QTest::newRow("first frame") << qint64(-1) << 1 << 2 << true << 38u << true << qint64(78);
        QTest::newRow("1019 after 1000") << qint64(1000) << 1 << 2 << true << 1019u << false << qint64(1040);
        QTest::newRow("1020 after 1000, early within the rate")
            << qint64(1000) << 1 << 2 << true << 1020u << true << qint64(1080);
        QTest::newRow("1040 after 1000") << qint64(1000) << 1 << 2 << true << 1040u << true << qint64(1080);
        // Stamps are 32-bit and wrap: 2^32-16 plus 40 is 24. The picture at 24 is therefore
        // exactly on time and makes 64 due, while 3 is 21 ms early, one more than the tolerance,
        // and leaves 24 due.
        QTest::newRow("24 after 2^32-16") << qint64(0xFFFFFFF0u) << 1 << 2 << true << 24u << true << qint64(64);
        QTest::newRow("3 after 2^32-16") << qint64(0xFFFFFFF0u) << 1 << 2 << true << 3u << false << qint64(24);
        QTest::newRow("channel 2 at 1010 after channel 1 at 1000")
            << qint64(1000) << 2 << 2 << true << 1010u << false << qint64(1040);
        QTest::newRow("channel 2 at 1040 after channel 1 at 1000")
            << qint64(1000) << 2 << 1 << true << 1040u << true << qint64(1080);
        QTest::newRow("YUYV 1040 after 1000") << qint64(1000) << 1 << 1 << true << 1040u << true << qint64(1080);
        // Stamp 2000 would pass the gate easily, so a due time still at 1040 shows that a format
        // the decoder does not draw books nothing.
        QTest::newRow("H264 leaves the gate") << qint64(1000) << 1 << 3 << true << 2000u << false << qint64(1040);
        QTest::newRow("unknown format leaves the gate")
            << qint64(1000) << 1 << 9 << true << 2000u << false << qint64(1040);
        QTest::newRow("bad JPEG gives its slot back")
            << qint64(1000) << 1 << 2 << false << 2000u << false << qint64(1040);
        // Giving back the very first slot has to restore the empty state, not some earlier due
        // time; the next frame is then accepted whatever its stamp is.
        QTest::newRow("bad JPEG as the first frame") << qint64(-1) << 1 << 2 << false << 2000u << false << qint64(-1);
    }

    void gate()
    {
        QFETCH(qint64, prior);
        QFETCH(int, channel);
        QFETCH(int, format);
        QFETCH(bool, goodPayload);
        QFETCH(uint, timestamp);
        QFETCH(bool, shown);
        QFETCH(qint64, dueAfter);

        // The gate still holds whatever the previous row or test booked, and a leftover due time
        // would decide this row's outcome.
        ImageDecoder::gate.reset();
        int frames = 0;
        if (prior >= 0) {
            // The earlier picture goes through the first decoder as channel 1, so rows for channel
            // 2 test the gate across two decoders and not one decoder's own memory.
            decoder->imageDecode(kHandle, lendFrame(1, 2, res(16, 8), static_cast<uint32_t>(prior), smallJpeg()));
            ++frames;
            QCOMPARE(collector.shown.size(), size_t(1));
            // Leaves just the second frame's result to be counted below.
            collector.shown.clear();
        }
        // Formats other than 1 and 2 get a good JPEG as payload, so a refusal there comes from the
        // format and not from broken data.
        std::vector<uint8_t> payload;
        ResolutionCode r = res(16, 8);
        if (format == 1)
            payload = videofix::yuyv(16, 8);
        else if (format == 2)
            payload = goodPayload ? smallJpeg() : badJpeg();
        else
            payload = smallJpeg();
        ImageDecoder &target = channel == 2 ? *decoder2 : *decoder;
        target.imageDecode(kHandle, lendFrame(channel, format, r, timestamp, payload));
        ++frames;

        QCOMPARE(collector.shown.size(), size_t(shown ? 1 : 0));
        if (shown) {
            QCOMPARE(collector.shown[0].index, channel);
            QCOMPARE(collector.shown[0].format, format);
        }
        // The gate's state is checked apart from the picture count: a slot kept by a refused frame
        // would not show in this row's count, but would cost a later frame its turn.
        QCOMPARE(ImageDecoder::gate.empty(), dueAfter < 0);
        if (dueAfter >= 0)
            QCOMPARE(ImageDecoder::gate.due(), static_cast<uint32_t>(dueAfter));
        expectReleasedOnce(frames);
    }

    // A corrupt frame does not cost the stream a picture: the next good one at the same time shows.
    void corruptFrameLeavesTheSlot()
    {
        ImageDecoder::gate.reset();
        decoder->imageDecode(kHandle, lendFrame(1, 2, res(16, 8), 1000, smallJpeg()));
        // This frame passes the gate and then fails to decode, so 1040 must become due again. If
        // the slot stayed booked, 1080 would be due and the good frame at 1041 would be 39 ms
        // early and refused, leaving one picture instead of two.
        decoder->imageDecode(kHandle, lendFrame(1, 2, res(16, 8), 1040, badJpeg()));
        decoder->imageDecode(kHandle, lendFrame(1, 2, res(16, 8), 1041, smallJpeg()));
        QCOMPARE(collector.shown.size(), size_t(2));
        expectReleasedOnce(3);
    }

    void yuyvColours_data()
    {
        // One group is four bytes, Y0 U Y1 V, and yields two pixels that share U and V. The
        // expected values are given per pixel, so the row with two different pixels also catches
        // swapped luma.
        QTest::addColumn<QByteArray>("group");
        QTest::addColumn<uint>("first");
        QTest::addColumn<uint>("second");

        QTest::newRow("black") << QByteArray("\x10\x80\x10\x80", 4) << 0x0000u << 0x0000u;
        QTest::newRow("white") << QByteArray("\xEB\x80\xEB\x80", 4) << 0xFFFFu << 0xFFFFu;
        QTest::newRow("red") << QByteArray("\x51\x5A\x51\xF0", 4) << 0xF800u << 0xF800u;
        QTest::newRow("green") << QByteArray("\x91\x36\x91\x22", 4) << 0x07E0u << 0x07E0u;
        QTest::newRow("blue") << QByteArray("\x29\xF0\x29\x6E", 4) << 0x001Fu << 0x001Fu;
        QTest::newRow("mid grey") << QByteArray("\x7E\x80\x7E\x80", 4) << ((16u << 11) | (32u << 5) | 16u)
                                  << ((16u << 11) | (32u << 5) | 16u);
        QTest::newRow("black then white") << QByteArray("\x10\x80\xEB\x80", 4) << 0x0000u << 0xFFFFu;
    }

    // Through the decoder, 26 pixels a row so the wide, narrow and single-pixel routes all run.
    void yuyvColours()
    {
        QFETCH(QByteArray, group);
        QFETCH(uint, first);
        QFETCH(uint, second);
        constexpr int w = 26, h = 2;
        std::vector<uint8_t> payload;
        // Each group covers two pixels, so 26 x 2 pixels take 26 groups, or 104 bytes. The width
        // is even, so each row starts on a whole group and x % 2 below picks the right expected
        // colour.
        for (int i = 0; i < w * h / 2; ++i)
            payload.insert(payload.end(), group.begin(), group.end());
        ImageDecoder::gate.reset();
        decoder->imageDecode(kHandle, lendFrame(1, 1, res(w, h), 100, payload, 30));
        QCOMPARE(collector.shown.size(), size_t(1));
        const Shown &s = collector.shown[0];
        QCOMPARE(s.image->format(), QImage::Format_RGB16);
        QCOMPARE(s.image->size(), QSize(w, h));
        QCOMPARE(s.w, w);
        QCOMPARE(s.h, h);
        QCOMPARE(s.fps, 30);
        for (int y = 0; y < h; ++y) {
            const uchar *line = s.image->constScanLine(y);
            for (int x = 0; x < w; ++x)
                QCOMPARE(uint(pixelAt(line + 2 * x)), (x % 2) ? second : first);
        }
        // Pins the byte order in memory: 0xF800 must be stored as 00 F8. currentDataTag() returns
        // a plain C string; wrapping the name in a QByteArray makes this compare the text and not
        // two pointers.
        if (QTest::currentDataTag() == QByteArray("red")) {
            QCOMPARE(int(s.image->constScanLine(0)[0]), 0x00);
            QCOMPARE(int(s.image->constScanLine(0)[1]), 0xF8);
        }
        expectReleasedOnce(1);
    }

    // Every Y, U, V against the formula, and every alignment of the fast routes against the plain one.
    void yuyvEveryValue()
    {
        std::vector<uint8_t> src;
        // For each of the 65536 U and V pairs there are 128 groups holding the 256 luma values,
        // 512 bytes in all. That makes 33554432 bytes, or 16777216 pixels, converted in one call.
        src.reserve(size_t(256) * 65536 * 2);
        for (int u = 0; u < 256; ++u)
            for (int v = 0; v < 256; ++v)
                for (int y = 0; y < 256; y += 2) {
                    const uint8_t g[4] = { uint8_t(y), uint8_t(u), uint8_t(y + 1), uint8_t(v) };
                    src.insert(src.end(), g, g + 4);
                }
        const size_t pixels = src.size() / 2;
        std::vector<uint8_t> out(pixels * 2);
        yuyvToRgb565(src.data(), out.data(), pixels);
        for (size_t i = 0; i < pixels; ++i) {
            // Pixel i lies in group i / 2, and its luma is byte 0 or 2 of that group. For i = 5
            // that is the group at byte 8, with luma g[2] and the shared U and V in g[1] and g[3].
            const uint8_t *g = &src[(i / 2) * 4];
            const uint16_t want = referencePixel(g[(i % 2) * 2], g[1], g[3]);
            // A plain comparison keeps the message from being built for each of the 16.7 million
            // pixels; the string is made on the first mismatch, where QFAIL ends the test.
            if (pixelAt(&out[i * 2]) != want)
                QFAIL(qPrintable(QString("pixel %1: got %2 want %3").arg(i).arg(pixelAt(&out[i * 2])).arg(want)));
        }
        // Short runs from 0 to 69 pixels cover the empty case, odd counts and the leftovers after
        // each block width. The source starts at byte 4000 or 4008, always on a whole group, since
        // both converters expect Y0 first.
        for (size_t count = 0; count < 70; ++count) {
            for (size_t offset = 0; offset < 4; offset += 2) {
                // Both buffers start with the same filler and have four spare bytes at the end, so
                // comparing them whole also compares what was written past the last pixel.
                std::vector<uint8_t> fast(count * 2 + 4, 0xAA), plain(count * 2 + 4, 0xAA);
                yuyvToRgb565(src.data() + 4 * 1000 + 4 * offset, fast.data(), count);
                yuyvToRgb565Scalar(src.data() + 4 * 1000 + 4 * offset, plain.data(), count);
                QVERIFY2(fast == plain, qPrintable(QString("count %1").arg(count)));
                QCOMPARE(int(fast[count * 2]), 0xAA); // nothing written past the picture
            }
        }
    }

    // The display path (32-bit, at the label's size) keeps the colours of the formula within 2 levels,
    // in the screen's channel order, both at the frame's own size and sampled down.
    void yuyvOnTheDisplayPath_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("own size, whole rows") << QSize(512, 300);
        QTest::newRow("sampled to a third") << QSize(170, 100);
    }

    void yuyvOnTheDisplayPath()
    {
        QFETCH(QSize, size);
        constexpr int w = 512, h = 300;
        std::vector<uint8_t> src;
        for (int i = 0; i < w * h / 2; ++i) {
            // Luma changes with each group but repeats after 256 groups, which is exactly one row
            // of 512 pixels. U moves by about 85 from one row to the next, so it is the chroma
            // that exposes a picture sampled from the wrong row.
            const int y0 = (i * 7) % 256, y1 = (i * 13 + 5) % 256, u = (i / 3) % 256, v = (i / 700) % 256;
            const uint8_t g[4] = { uint8_t(y0), uint8_t(u), uint8_t(y1), uint8_t(v) };
            src.insert(src.end(), g, g + 4);
        }
        DisplayTarget target;
        target.setSize(1, size);
        decoder->setDisplayTarget(&target);
        ImageDecoder::gate.reset();
        decoder->imageDecode(kHandle, lendFrame(1, 1, res(w, h), 100, src));
        QCOMPARE(collector.shown.size(), size_t(1));
        const QImage &img = *collector.shown[0].image;
        QCOMPARE(img.size(), size);
        auto clamp = [](int x) { return x < 0 ? 0 : (x > 255 ? 255 : x); };
        int worst = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                // Takes the source pixel under the centre of each output pixel. From 512 to 170
                // columns, x = 0 reads column 1 and x = 169 reads column 510; at equal sizes the
                // formula gives back x itself. This must match the decoder's sampling exactly, as
                // a neighbouring pixel would differ by far more than two levels.
                const int sx = int((2 * int64_t(x) + 1) * w / (2 * size.width()));
                const int sy = int((2 * int64_t(y) + 1) * h / (2 * size.height()));
                const size_t i = size_t(sy) * w + size_t(sx);
                const uint8_t *g = &src[(i / 2) * 4];
                const int c = g[(i % 2) * 2] - 16, d = g[1] - 128, e = g[3] - 128;
                const QRgb p = img.pixel(x, y);
                QCOMPARE(qAlpha(p), 255);
                worst = std::max({ worst, std::abs(qRed(p) - clamp((298 * c + 409 * e + 128) >> 8)),
                    std::abs(qGreen(p) - clamp((298 * c - 100 * d - 208 * e + 128) >> 8)),
                    std::abs(qBlue(p) - clamp((298 * c + 516 * d + 128) >> 8)) });
            }
        QVERIFY2(worst <= 2, qPrintable(QString("off by %1 levels").arg(worst)));
        expectReleasedOnce(1);
    }

    void mjpegKnownImage()
    {
        constexpr int w = 64, h = 48;
        const std::vector<uint8_t> rgb = videofix::pattern(w, h);
        // 4:4:4 stores chroma for each pixel, so the limit of 8 levels below is not used up by
        // colour blurred between neighbours.
        const std::vector<uint8_t> jpeg = videofix::compress(rgb, w, h, TJSAMP_444, 100);
        ImageDecoder::gate.reset();
        // No display target is set here, so the picture comes at the frame's own size as RGB888
        // and not in the 32-bit display format.
        decoder->imageDecode(kHandle, lendFrame(1, 2, res(w, h), 40, jpeg, 15));
        QCOMPARE(collector.shown.size(), size_t(1));
        const Shown &s = collector.shown[0];
        QCOMPARE(s.image->format(), QImage::Format_RGB888);
        QCOMPARE(s.image->size(), QSize(w, h));
        QCOMPARE(s.index, 1);
        QCOMPARE(s.format, 2);
        QCOMPARE(s.fps, 15);
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uchar *got = s.image->constScanLine(y) + 3 * x;
                const uint8_t *want = &rgb[(size_t(y) * w + x) * 3];
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(int(got[k]) - int(want[k])));
            }
        QVERIFY2(worst <= 8, qPrintable(QString("largest channel error %1").arg(worst)));
        // Red top-left, blue bottom-left: the channel order is RGB.
        QCOMPARE(QColor(s.image->pixel(1, 1)).red() > 240, true);
        QCOMPARE(QColor(s.image->pixel(1, h - 2)).blue() > 240, true);
        expectReleasedOnce(1);
    }

    // QImage pads each line to a multiple of four bytes. At 3 bytes a pixel, 642 wide is 1926
    // bytes padded to 1928 and 641 is 1923 padded to 1924, while 640 needs no padding. At 2 bytes
    // a pixel, 321 wide is 642 padded to 644. Writing packed rows into such an image would shift
    // each line a little further.
    void noSkew_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("MJPEG 642 wide") << 2 << 642 << 16;
        QTest::newRow("MJPEG 641 wide") << 2 << 641 << 9;
        QTest::newRow("MJPEG 640 wide") << 2 << 640 << 16;
        QTest::newRow("YUYV 642 wide") << 1 << 642 << 6;
        QTest::newRow("YUYV 321 wide") << 1 << 321 << 4;
    }

    // Each line of the image must equal the same line of a packed reference decode.
    void noSkew()
    {
        QFETCH(int, format);
        QFETCH(int, w);
        QFETCH(int, h);
        std::vector<uint8_t> payload, reference;
        int pitch = 0;
        if (format == 2) {
            payload = videofix::compress(videofix::pattern(w, h), w, h);
            reference = videofix::bareDecode(payload, w, h);
            pitch = 3 * w;
        } else {
            payload = videofix::yuyv(w, h);
            reference.resize(size_t(w) * h * 2);
            // Converts the whole frame as one run of pixels. With 321 pixels a row, the second row
            // starts with the second pixel of a group, so a decoder that began a new group on each
            // row would differ here.
            yuyvToRgb565Scalar(payload.data(), reference.data(), size_t(w) * h);
            pitch = 2 * w;
        }
        ImageDecoder::gate.reset();
        decoder->imageDecode(kHandle, lendFrame(1, format, res(w, h), 100, payload));
        QCOMPARE(collector.shown.size(), size_t(1));
        const QImage &img = *collector.shown[0].image;
        QCOMPARE(img.size(), QSize(w, h));
        // Only the visible bytes are compared. constScanLine steps by the image's padded line and
        // the reference by the packed pitch, and the padding bytes have no defined content.
        for (int y = 0; y < h; ++y)
            QVERIFY2(std::memcmp(img.constScanLine(y), &reference[size_t(y) * pitch], pitch) == 0,
                qPrintable(QString("line %1 differs").arg(y)));
        expectReleasedOnce(1);
    }

    // A 64-wide RGB row is 192 bytes and needs no padding, so the packed and the QImage layout
    // agree. A 66-wide row is 198 bytes, padded to 200, so they differ. The two rows take the two
    // routes, and each has to clear the uncovered area itself.
    void smallerJpegLeavesNothingStale_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("straight into the image") << 64 << 48;
        QTest::newRow("through the work buffer") << 66 << 48;
    }

    // A JPEG smaller than the frame's size covers only its corner; the rest is black, not what the
    // previous picture or the allocator left there.
    void smallerJpegLeavesNothingStale()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        const std::vector<uint8_t> white(size_t(w) * h * 3, 0xFF);
        ImageDecoder::gate.reset();
        // The white picture fills the whole frame with 0xFF first, so anything left over from it
        // would stand out against the expected zeros. The second frame comes 100 ms later, so the
        // gate cannot be what stops it.
        decoder->imageDecode(kHandle, lendFrame(1, 2, res(w, h), 100, videofix::compress(white, w, h)));
        const std::vector<uint8_t> small = smallJpeg();
        decoder->imageDecode(kHandle, lendFrame(1, 2, res(w, h), 200, small));
        QCOMPARE(collector.shown.size(), size_t(2));
        const QImage &img = *collector.shown[1].image;
        const std::vector<uint8_t> reference = videofix::bareDecode(small, w, h); // starts zeroed
        for (int y = 0; y < h; ++y)
            QVERIFY2(std::memcmp(img.constScanLine(y), &reference[size_t(y) * w * 3], size_t(w) * 3) == 0,
                qPrintable(QString("line %1 differs").arg(y)));
        expectReleasedOnce(2);
    }

    // Whatever way a JPEG is broken, the next good one is shown.
    void goodJpegAfterEveryCut()
    {
        const std::vector<uint8_t> good = smallJpeg();
        uint32_t ts = 100;
        int shownGood = 0;
        ImageDecoder::gate.reset();
        // Tries each prefix from one byte to all but the last; the empty payload has its own rows
        // in releaseOnce_data.
        for (size_t cut = 1; cut < good.size(); ++cut) {
            const std::vector<uint8_t> broken(good.begin(), good.begin() + cut);
            decoder->imageDecode(kHandle, lendFrame(1, 2, res(16, 8), ts += 40, broken));
            // Counted after the broken frame, because a cut near the end may still give a picture.
            // Either way the good frame gets through: it comes 40 ms later, which is the next slot
            // if the broken one used its own, and later than needed if that slot was given back.
            const size_t before = collector.shown.size();
            decoder->imageDecode(kHandle, lendFrame(1, 2, res(16, 8), ts += 40, good));
            QVERIFY2(collector.shown.size() == before + 1, qPrintable(QString("after a cut at %1").arg(cut)));
            ++shownGood;
        }
        expectReleasedOnce(2 * shownGood);
    }

    // Rows refused for size or payload have stamp 5000, which the gate lets through, so the
    // refusal has another cause. YUYV needs four bytes for each started pair of pixels: 16x8 takes
    // 256 bytes, so 255 is short, and 3x1 takes 8, so 6 is not enough.
    void releaseOnce_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QByteArray>("payload"); // "jpeg:<w>x<h>", "yuyv:<bytes>", "bad", "none"
        QTest::addColumn<uint>("timestamp");
        QTest::addColumn<bool>("shown");

        QTest::newRow("MJPEG shown") << 2 << 16 << 8 << QByteArray("jpeg:16x8") << 5000u << true;
        QTest::newRow("YUYV shown") << 1 << 16 << 8 << QByteArray("yuyv:256") << 5000u << true;
        QTest::newRow("dropped by the gate") << 2 << 16 << 8 << QByteArray("jpeg:16x8") << 1010u << false;
        QTest::newRow("H264") << 3 << 16 << 8 << QByteArray("yuyv:100") << 5000u << false;
        QTest::newRow("unknown format") << 0 << 16 << 8 << QByteArray("yuyv:256") << 5000u << false;
        QTest::newRow("bad JPEG") << 2 << 16 << 8 << QByteArray("bad") << 5000u << false;
        // TurboJPEG shrinks to an eighth at most, which makes 64x48 into 8x6, still larger than
        // 4x4. The next row needs just a quarter, 16x12, and is shown.
        QTest::newRow("JPEG too big to scale into the size")
            << 2 << 4 << 4 << QByteArray("jpeg:64x48") << 5000u << false;
        QTest::newRow("JPEG larger than the size, scaled")
            << 2 << 16 << 12 << QByteArray("jpeg:64x48") << 5000u << true;
        QTest::newRow("JPEG smaller than the size") << 2 << 64 << 48 << QByteArray("jpeg:16x8") << 5000u << true;
        // At 3 bytes a pixel 3840x2160 needs 24883200 bytes, more than the 20971520 that the
        // 4096x2560 YUYV row fills exactly; 2560x2048 needs 15728640 and fits.
        QTest::newRow("MJPEG 3840x2160 does not fit") << 2 << 3840 << 2160 << QByteArray("jpeg:16x8") << 5000u << false;
        QTest::newRow("MJPEG 2560x2048 fits") << 2 << 2560 << 2048 << QByteArray("jpeg:2560x2048") << 5000u << true;
        QTest::newRow("YUYV 4096x2560 fills the buffer exactly")
            << 1 << 4096 << 2560 << QByteArray("yuyv:20971520") << 5000u << true;
        QTest::newRow("YUYV 4096x2561 does not fit") << 1 << 4096 << 2561 << QByteArray("yuyv:256") << 5000u << false;
        QTest::newRow("YUYV one byte short") << 1 << 16 << 8 << QByteArray("yuyv:255") << 5000u << false;
        QTest::newRow("YUYV half the bytes") << 1 << 640 << 480 << QByteArray("yuyv:307200") << 5000u << false;
        QTest::newRow("YUYV odd pixels, last group cut") << 1 << 3 << 1 << QByteArray("yuyv:6") << 5000u << false;
        QTest::newRow("YUYV odd pixels, whole groups") << 1 << 3 << 1 << QByteArray("yuyv:8") << 5000u << true;
        QTest::newRow("YUYV empty payload") << 1 << 16 << 8 << QByteArray("none") << 5000u << false;
        QTest::newRow("MJPEG empty payload") << 2 << 16 << 8 << QByteArray("none") << 5000u << false;
        QTest::newRow("zero width") << 2 << 0 << 8 << QByteArray("jpeg:16x8") << 5000u << false;
        QTest::newRow("zero height") << 1 << 16 << 0 << QByteArray("yuyv:256") << 5000u << false;
    }

    void releaseOnce()
    {
        QFETCH(int, format);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QByteArray, payload);
        QFETCH(uint, timestamp);
        QFETCH(bool, shown);

        std::vector<uint8_t> bytes;
        // Both prefixes are five characters long, so mid(5) leaves the size or the byte count.
        // "none" matches no branch and leaves the payload empty.
        if (payload.startsWith("jpeg:")) {
            const QList<QByteArray> dims = payload.mid(5).split('x');
            const int jw = dims[0].toInt(), jh = dims[1].toInt();
            bytes = videofix::compress(videofix::pattern(jw, jh), jw, jh);
        } else if (payload.startsWith("yuyv:")) {
            bytes.assign(payload.mid(5).toULongLong(), 0x80);
        } else if (payload == "bad") {
            bytes = badJpeg();
        }
        ImageDecoder::gate.reset();
        // Books a slot first so the gate is not empty: 1040 is due, and a frame that is not shown
        // has to leave exactly that value behind.
        QVERIFY(ImageDecoder::gate.take(1000));
        decoder->imageDecode(kHandle, lendFrame(1, format, res(w, h), timestamp, bytes));
        QCOMPARE(collector.shown.size(), size_t(shown ? 1 : 0));
        if (shown) {
            QCOMPARE(collector.shown[0].image->size(), QSize(w, h));
            QCOMPARE(collector.shown[0].w, w);
            QCOMPARE(collector.shown[0].h, h);
        }
        // A shown frame at 5000 is far past 1040, so the grid starts again from its own stamp and
        // 5040 is due.
        QCOMPARE(ImageDecoder::gate.due(), shown ? timestamp + 40 : 1040u);
        expectReleasedOnce(1);
    }

    // With a display target: pictures come at the target's size in the 32-bit format and look like a
    // plain full decode squeezed to that size.
    void scaledLikePlain_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("detail"); // a fine checker in place of the smooth pattern
        QTest::addColumn<int>("subsamp");
        QTest::newRow("1080p into 640x480") << 2 << 1920 << 1080 << QSize(640, 480) << false << int(TJSAMP_422);
        // Half of 720p is wide enough but not tall enough: decoded at full size, the checker survives.
        QTest::newRow("720p of fine detail into 640x480")
            << 2 << 1280 << 720 << QSize(640, 480) << true << int(TJSAMP_422);
        // Half of 1080p is 960x540, too small for 1000x560, so this is decoded at full size and
        // the checker has to survive the sampling.
        QTest::newRow("1080p of fine detail into 1000x560")
            << 2 << 1920 << 1080 << QSize(1000, 560) << true << int(TJSAMP_422);
        QTest::newRow("720p into 640x480") << 2 << 1280 << 720 << QSize(640, 480) << false << int(TJSAMP_422);
        QTest::newRow("VGA into its own size") << 2 << 640 << 480 << QSize(640, 480) << false << int(TJSAMP_422);
        QTest::newRow("half of 1280x960, decoded straight")
            << 2 << 1280 << 960 << QSize(640, 480) << false << int(TJSAMP_422);
        QTest::newRow("642 wide into an odd size") << 2 << 642 << 362 << QSize(321, 241) << false << int(TJSAMP_422);
        QTest::newRow("small picture enlarged") << 2 << 320 << 240 << QSize(641, 479) << false << int(TJSAMP_422);
        QTest::newRow("YUYV 1080p into 640x480") << 1 << 1920 << 1080 << QSize(640, 480) << false << int(TJSAMP_422);
        QTest::newRow("YUYV odd pixels enlarged") << 1 << 321 << 5 << QSize(700, 13) << false << int(TJSAMP_422);
        // Each kind of chroma, straight and sampled; 4:4:0 has no planar route and goes through TurboJPEG.
        QTest::newRow("4:2:0 1080p into 640x480") << 2 << 1920 << 1080 << QSize(640, 480) << false << int(TJSAMP_420);
        QTest::newRow("4:2:0 half of 1280x960") << 2 << 1280 << 960 << QSize(640, 480) << false << int(TJSAMP_420);
        QTest::newRow("4:4:4 720p into 640x360") << 2 << 1280 << 720 << QSize(640, 360) << false << int(TJSAMP_444);
        QTest::newRow("4:4:4 odd size") << 2 << 643 << 365 << QSize(300, 170) << false << int(TJSAMP_444);
        QTest::newRow("grey 720p into 640x480") << 2 << 1280 << 720 << QSize(640, 480) << true << int(TJSAMP_GRAY);
        QTest::newRow("grey straight") << 2 << 640 << 480 << QSize(320, 240) << false << int(TJSAMP_GRAY);
        QTest::newRow("4:4:0 through TurboJPEG") << 2 << 1280 << 720 << QSize(640, 360) << false << int(TJSAMP_440);
        // Halving rounds up: 1279x721 becomes 640x361, exactly the requested size, so this covers
        // a half decode of odd dimensions with no sampling after it.
        QTest::newRow("4:2:2 odd width, half") << 2 << 1279 << 721 << QSize(640, 361) << false << int(TJSAMP_422);
    }

    void scaledLikePlain()
    {
        QFETCH(int, format);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QSize, size);
        QFETCH(bool, detail);
        QFETCH(int, subsamp);
        DisplayTarget target;
        target.setSize(1, size);
        decoder->setDisplayTarget(&target);

        std::vector<uint8_t> payload;
        QImage plain; // the full-size decode of the same frame, 32-bit
        if (format == 2) {
            payload = videofix::compress(detail ? videofix::checker(w, h, 3) : videofix::pattern(w, h), w, h, subsamp);
            std::vector<uint8_t> rgb = videofix::bareDecode(payload, w, h);
            // This QImage only wraps the rgb buffer, and its rows are packed, so the pitch is
            // passed explicitly. The conversion to another format makes a copy with its own
            // memory, which lets plain outlive rgb.
            plain = QImage(rgb.data(), w, h, 3 * w, QImage::Format_RGB888).convertToFormat(QImage::Format_RGB32);
        } else {
            payload = videofix::yuyv(w, h);
            // For 321x5 that is 1605 pixels, so 803 groups or 3212 bytes, two more than the pixels
            // alone would take.
            payload.resize(4 * ((size_t(w) * h + 1) / 2), 0x80); // whole groups for an odd pixel count
            plain = QImage(w, h, QImage::Format_RGB32);
            // libyuv's own full conversion where rows are whole groups; the display path must match it.
            if (w % 2 == 0)
                libyuv::YUY2ToARGB(payload.data(), 2 * w, plain.bits(), plain.bytesPerLine(), w, h);
            else
                picturescale::yuyvToRgb32Scaled(payload.data(), w, h, reinterpret_cast<uint32_t *>(plain.bits()), w, h,
                    static_cast<std::size_t>(plain.bytesPerLine()));
        }
        // The reference is sampled from a full-size decode, while the decoder may shrink inside
        // the JPEG decode first. That is why JPEG pictures are compared with a tolerance, and
        // YUYV, which has no such step, must match exactly.
        const QImage reference = picturescale::nearest(plain, size);

        ImageDecoder::gate.reset();
        decoder->imageDecode(kHandle, lendFrame(1, format, res(w, h), 100, payload));
        QCOMPARE(collector.shown.size(), size_t(1));
        const Shown &s = collector.shown[0];
        QCOMPARE(s.image->size(), size);
        QCOMPARE(s.image->format(), QImage::Format_RGB32);
        QCOMPARE(s.w, w); // the title keeps the stream's own size
        QCOMPARE(s.h, h);

        // Mean error per channel small, hardly any pixel far off: the same picture to the eye.
        double sum = 0;
        int far = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = s.image->pixel(x, y), b = reference.pixel(x, y);
                QCOMPARE(qAlpha(a), 255);
                // Each pixel counts with its worst channel, so an error in one colour is not
                // averaged away by the other two.
                const int d = std::max(
                    { std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
                sum += d;
                far += d > 40;
            }
        const double pixels = double(size.width()) * size.height();
        QVERIFY2(sum / pixels < 3.0, qPrintable(QString("mean error %1").arg(sum / pixels)));
        // The mean alone would let a small, badly wrong patch through. At 640x480 this allows
        // fewer than 3072 pixels to be off by more than 40 levels.
        QVERIFY2(far < pixels / 100, qPrintable(QString("%1 pixels far off").arg(far)));
        if (format == 1) // the YUYV path samples exactly
            QCOMPARE(*s.image, reference);
        expectReleasedOnce(1);
    }

    // The decode size: the smallest halving that covers the picture in both directions.
    void decodeSizes_data()
    {
        // The rows sit on both sides of each limit: a quarter of 1080p is 480x270, so a target one
        // pixel wider or taller needs the half. An eighth is 240x135, enough for 200x100. A target
        // larger than the JPEG gets the full size, and the enlarging is left to the sampling.
        QTest::addColumn<QSize>("jpeg");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("720p into 640x480: half is too short")
            << QSize(1280, 720) << QSize(640, 480) << QSize(1280, 720);
        QTest::newRow("720p into 640x360: half") << QSize(1280, 720) << QSize(640, 360) << QSize(640, 360);
        QTest::newRow("1080p into 640x360: half") << QSize(1920, 1080) << QSize(640, 360) << QSize(960, 540);
        QTest::newRow("1080p into 480x270: a quarter, exactly")
            << QSize(1920, 1080) << QSize(480, 270) << QSize(480, 270);
        QTest::newRow("1080p into 481x270: half") << QSize(1920, 1080) << QSize(481, 270) << QSize(960, 540);
        QTest::newRow("1080p into 480x271: half") << QSize(1920, 1080) << QSize(480, 271) << QSize(960, 540);
        QTest::newRow("tall and narrow target") << QSize(1920, 1080) << QSize(100, 1000) << QSize(1920, 1080);
        QTest::newRow("wide and flat target") << QSize(1920, 1080) << QSize(1900, 10) << QSize(1920, 1080);
        QTest::newRow("1280x960 into 640x480: half") << QSize(1280, 960) << QSize(640, 480) << QSize(640, 480);
        QTest::newRow("an eighth") << QSize(1920, 1080) << QSize(200, 100) << QSize(240, 135);
        QTest::newRow("enlarged: full size") << QSize(640, 480) << QSize(1280, 960) << QSize(640, 480);
    }

    void decodeSizes()
    {
        QFETCH(QSize, jpeg);
        QFETCH(QSize, target);
        QFETCH(QSize, decoded);
        QCOMPARE(ImageDecoder::decodeSizeFor(jpeg, target), decoded);
    }

    // The fast IDCT only where TurboJPEG decodes at full size: reduced 4:2:0 pictures come out
    // wrong with it. Plain chroma upsampling always: the picture is for the screen only.
    void decodeFlags_data()
    {
        QTest::addColumn<QSize>("jpeg");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<bool>("fastIdct");
        QTest::newRow("640x480 in 640x480: full size") << QSize(640, 480) << QSize(640, 480) << true;
        QTest::newRow("720p into 640x480: full size") << QSize(1280, 720) << QSize(640, 480) << true;
        QTest::newRow("720p into 640x360: half") << QSize(1280, 720) << QSize(640, 360) << false;
        QTest::newRow("1080p into 640x360: half") << QSize(1920, 1080) << QSize(640, 360) << false;
        QTest::newRow("1080p into 200x100: an eighth") << QSize(1920, 1080) << QSize(200, 100) << false;
    }

    void decodeFlags()
    {
        QFETCH(QSize, jpeg);
        QFETCH(QSize, target);
        QFETCH(bool, fastIdct);
        // displayFlags gets the size that decodeSizeFor picked, as the flags depend on whether the
        // two sizes are equal. For 720p into 640x480 half is too short, so the decode stays at
        // full size although the picture is shown smaller.
        const int flags = ImageDecoder::displayFlags(jpeg, ImageDecoder::decodeSizeFor(jpeg, target));
        QCOMPARE((flags & TJFLAG_FASTDCT) != 0, fastIdct);
        QVERIFY(flags & TJFLAG_FASTUPSAMPLE);
    }

    // Channels the view does not show cost no decode and leave the gate alone.
    void unshownChannelsSkipDecoding_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("shown");
        QTest::newRow("channel 1 shown") << 1 << true;
        QTest::newRow("channel 2 hidden in single view") << 2 << false;
        QTest::newRow("channel 0 never has a label") << 0 << false;
    }

    void unshownChannelsSkipDecoding()
    {
        QFETCH(int, channel);
        QFETCH(bool, shown);
        DisplayTarget target;
        // Channel 1 alone gets a size. All rows use the same decoder, so it is the channel in the
        // frame that decides, not which decoder receives it.
        target.setSize(1, QSize(64, 48));
        decoder->setDisplayTarget(&target);
        ImageDecoder::gate.reset();
        QVERIFY(ImageDecoder::gate.take(1000));
        decoder->imageDecode(kHandle, lendFrame(channel, 2, res(16, 8), 5000, smallJpeg()));
        QCOMPARE(collector.shown.size(), size_t(shown ? 1 : 0));
        // Stamp 5000 would have been accepted, so 1040 still being due shows that the channel was
        // turned away without keeping a slot.
        QCOMPARE(ImageDecoder::gate.due(), shown ? 5040u : 1040u);
        expectReleasedOnce(1);
    }

    // With no frame there is nothing to hand back, so even a release call would be wrong here.
    void nullFrameIsIgnored()
    {
        decoder->imageDecode(kHandle, nullptr);
        QCOMPARE(collector.shown.size(), size_t(0));
        QCOMPARE(dev().callCount("Video_ReleaseVideoData"), 0);
    }

    // The main window's wiring: queued hand-off to decoders on their own threads, images queued back.
    void throughThreads()
    {
        // Drops the fixture's decoders, which this test replaces with its own. QtTest calls
        // cleanup again afterwards, which does nothing more, as the pointers are already empty.
        cleanup();
        Feeder feeder;
        Collector sink;
        QThread t1, t2;
        // Held by plain pointers without a parent: Qt refuses to move an object that has one to
        // another thread. They are deleted by hand at the end.
        auto *d1 = new ImageDecoder(nullptr);
        auto *d2 = new ImageDecoder(nullptr);
        d1->moveToThread(&t1);
        d2->moveToThread(&t2);
        t1.start();
        t2.start();
        connect(d1, &ImageDecoder::imagetoDisplay, &sink, &Collector::take);
        connect(d2, &ImageDecoder::imagetoDisplay, &sink, &Collector::take);
        // The default connection type compares threads when the signal is emitted. The feeder
        // emits on the test's thread and the decoder lives on its own, so the call is queued;
        // images come back to the sink the same way and arrive only while the test's event loop
        // runs.
        connect(&feeder, &Feeder::imageDecode_signal1, d1, &ImageDecoder::imageDecode);
        connect(&feeder, &Feeder::imageDecode_signal2, d2, &ImageDecoder::imageDecode);

        // First one decoder alone, frames 40 ms apart: every one shown, in order.
        ImageDecoder::gate.reset();
        const std::vector<uint8_t> jpeg = smallJpeg();
        constexpr int spaced = 20;
        for (int i = 0; i < spaced; ++i)
            emit feeder.imageDecode_signal1(kHandle, lendFrame(1, 2, res(16, 8), 100 + 40 * uint32_t(i), jpeg));
        // Runs the event loop while waiting; a plain sleep would never deliver the queued images.
        QTRY_COMPARE_WITH_TIMEOUT(int(sink.shown.size()), spaced, 20000);
        // Waited for separately, because a picture arriving here does not prove that the worker
        // thread has already released its frame.
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), spaced, 20000);
        for (const Shown &s : sink.shown) {
            QCOMPARE(s.index, 1);
            QCOMPARE(s.image->size(), QSize(16, 8));
        }

        // Then both at once, 10 ms apart, channels interleaved (the order across the two threads is free).
        sink.shown.clear();
        // Far beyond the last stamp of the first part, 860, so the gate starts a new grid here.
        const uint32_t base = 100000;
        constexpr int dense = 400;
        const std::vector<uint8_t> yuyv = videofix::yuyv(16, 8);
        for (int i = 0; i < dense; ++i) {
            const uint32_t ts = base + 10 * uint32_t(i);
            if (i % 2)
                emit feeder.imageDecode_signal2(kHandle, lendFrame(2, 1, res(16, 8), ts, yuyv));
            else
                emit feeder.imageDecode_signal1(kHandle, lendFrame(1, 2, res(16, 8), ts, jpeg));
        }
        // Counts shown and dropped frames alike, so reaching the total means that both decoders
        // have dealt with all 420 frames.
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), spaced + dense, 30000);
        // Images can still be waiting in this thread's queue when the last release is counted;
        // this delivers them before they are counted below.
        QCoreApplication::processEvents();
        QVERIFY(!sink.shown.empty());
        // 400 frames 10 ms apart span 4 seconds, about 100 pictures at the cap. The exact number
        // depends on how the two threads interleave, so the test asks only that some were shown
        // and some dropped.
        QVERIFY(int(sink.shown.size()) < dense);
        QCOMPARE(dev().lentCount(), 0);
        QCOMPARE(dev().badReleases(), 0);

        // quit ends each event loop and wait returns once the thread has finished. Only then may
        // the decoders be deleted from this thread, and the QThread objects must not be destroyed
        // while still running.
        t1.quit();
        t2.quit();
        t1.wait();
        t2.wait();
        delete d1;
        delete d2;
    }
};

// Creates the application object that the queued signals and event loops above rely on, then runs
// the test slots. The .moc include has to come after the classes, because Q_OBJECT is used in this
// source file and not in a header.
QTEST_MAIN(TestImageDecoder)
#include "test_imagedecoder.moc"
