// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "displaytarget.h"
#include "fake_zoqhox.h"
#include "imagedecoder.h"
#include "perflog.h"
#include "video_fixtures.h"
#include "videodisplay.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// OSTREL_PERF_LOG is read once per process, so this test has a program of its own.
class TestPerfLog : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Qt Test runs initTestCase before the other test functions, so the variable is in place
        // before the first picture can cause it to be read.
        qputenv("OSTREL_PERF_LOG", dir.filePath("perf.log").toLocal8Bit());
    }

    void oneLinePerShownPicture()
    {
        fakezoq::FakeDevice::instance().reset();
        VideoDisplay display(nullptr);
        display.setGeometry(40, 50, 320, 240);
        display.show();
        QVERIFY(QTest::qWaitForWindowExposed(&display));
        ImageDecoder decoder(nullptr);
        decoder.setDisplayTarget(display.displayTarget());
        connect(&decoder, &ImageDecoder::imagetoDisplay, &display, &VideoDisplay::Display_draw);
        // The gate belongs to the class, not to this decoder, so it is reset before the first
        // frame is judged.
        ImageDecoder::gate.reset();

        const std::vector<uint8_t> jpeg = videofix::compress(videofix::pattern(64, 48), 64, 48);
        // Stamped as a module on this machine would: its monotonic clock, a little in the past.
        const auto now = static_cast<uint32_t>(static_cast<uint64_t>(perflog::nowMs()));
        // The gaps are 40, 10 and 30 ms. The fourth stamp is 40 ms after the second, the last
        // picture expected to be shown.
        const uint32_t stamps[] = { now - 200, now - 160, now - 150, now - 120 }; // the third comes too soon
        const bool shown[] = { true, true, false, true };
        int expected = 0;
        for (int i = 0; i < 4; ++i) {
            fakezoq::FakeDevice::instance().queueFrame(1, 2, fakezoq::res(64, 48), 25, 0, stamps[i], jpeg);
            ZOQ_VIDEO_FRAME_S *frame = nullptr;
            QCOMPARE(ZOQ_HOX_Video_RequestVideoData(1, &frame), 0);
            decoder.imageDecode(1, frame);
            expected += shown[i];
            // Runs the event loop until the line appears, so each picture is painted and logged
            // before the next is queued. For the dropped frame the count already matches and this
            // returns at once.
            QTRY_COMPARE(lines().size(), expected);
        }
        const QList<QByteArray> got = lines();
        int row = 0;
        for (int i = 0; i < 4; ++i) {
            if (!shown[i])
                continue;
            // row advances only for shown pictures, so the third line is checked against
            // stamps[3].
            const QList<QByteArray> f = got[row++].split(' ');
            QCOMPARE(f.size(), 5);
            QCOMPARE(f[0].toUInt(), stamps[i]);
            const double decodeMs = f[1].toDouble(), paintMs = f[2].toDouble(), latencyMs = f[3].toDouble();
            QVERIFY(decodeMs >= 0 && decodeMs < 5000);
            QVERIFY(paintMs >= 0 && paintMs < 5000);
            // The newest stamp was already 120 ms old when made, so no latency can be lower.
            QVERIFY2(latencyMs >= 120 && latencyMs < 30000, qPrintable(QString::number(latencyMs)));
            QVERIFY(f[4].toDouble() >= perflog::nowMs() - 60000);
        }
    }

private:
    // Rereads the whole file on each call, as the polling above needs. A file that cannot be
    // opened counts as no lines yet.
    QList<QByteArray> lines()
    {
        QFile f(dir.filePath("perf.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> out;
        for (const QByteArray &l : f.readAll().split('\n'))
            if (!l.isEmpty() && !l.startsWith('#'))
                out.push_back(l);
        return out;
    }
};

QTEST_MAIN(TestPerfLog)
#include "test_perflog.moc"
