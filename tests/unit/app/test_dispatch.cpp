// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Poll loop and dispatch: every event type, who releases what, channel routing, the -6 path.
#include "app_test_support.h"

#include "videodisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

using namespace apptest;

namespace {

std::vector<uint8_t> bytes(size_t n, uint8_t seed = 1)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

} // namespace

class TestDispatch : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> window;
    QTemporaryDir dir;
    QString startDir;

    // Calls of the library since the last clearCalls(), without discovery.
    static std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const std::string &n : dev().callNames())
            if (n != "Scan_GetDeviceInfo")
                out.push_back(n);
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        startDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
    }
    void cleanupTestCase() { QDir::setCurrent(startDir); }

    void init()
    {
        dev().reset();
        scriptCamera();
        window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(connectWindow(window.get(), true));
        dev().clearCalls();
    }
    void cleanup()
    {
        setHook(nullptr); // a failed test must not leave a hook on its own locals
        APPTEST_CHECK_LOANS();
        window.reset();
        dev().reset();
    }

    void pollArguments()
    {
        QTRY_VERIFY(dev().callCount("Poll") > 0);
        const auto polls = dev().callsOf("Poll");
        QCOMPARE(polls[0].args, (std::vector<long long> { 0x1234, 0, 250 }));
    }

    void eventTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("failing"); // a request made to fail, or empty
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("0 video frame") << 0 << "" << QStringList { "Video_RequestVideoData", "Video_ReleaseVideoData" };
        QTest::newRow("0 video request fails")
            << 0 << "Video_RequestVideoData" << QStringList { "Video_RequestVideoData" };
        QTest::newRow("1 picture") << 1 << "" << QStringList { "Video_RequestPicData", "Video_ReleaseVideoData" };
        QTest::newRow("1 picture request fails")
            << 1 << "Video_RequestPicData" << QStringList { "Video_RequestPicData" };
        QTest::newRow("2 audio") << 2 << "" << QStringList { "Audio_RequestData", "Audio_ReleaseData" };
        QTest::newRow("2 audio request fails") << 2 << "Audio_RequestData" << QStringList { "Audio_RequestData" };
        QTest::newRow("3 serial") << 3 << "" << QStringList { "Serial_RequestData", "Serial_ReleaseData" };
        QTest::newRow("3 serial request fails") << 3 << "Serial_RequestData" << QStringList { "Serial_RequestData" };
        QTest::newRow("4 abilities") << 4 << "" << QStringList { "Video_GetAbility", "Video_GetParam" };
        QTest::newRow("5 parameters") << 5 << "" << QStringList { "Video_GetAbility", "Video_GetParam" };
        QTest::newRow("6 image controls") << 6 << "" << QStringList {};
        QTest::newRow("7 nothing") << 7 << "" << QStringList {};
        QTest::newRow("8 serial settings") << 8 << "" << QStringList {};
        QTest::newRow("9 gpio") << 9 << "" << QStringList {};
        QTest::newRow("10 unknown") << 10 << "" << QStringList {};
        QTest::newRow("-1 unknown") << -1 << "" << QStringList {};
    }

    void eventTypes()
    {
        QFETCH(int, type);
        QFETCH(QString, failing);
        QFETCH(QStringList, expected);
        if (!failing.isEmpty())
            dev().setStatus(failing.toStdString(), -1);
        const std::vector<uint8_t> payload = bytes(64);
        dev().queueFrame(0, ZOQ_FORMAT_H264, fakezoq::res(640, 480), 30, 1000, 500, payload);
        dev().queuePicture(0, ZOQ_FORMAT_H264, fakezoq::res(640, 480), 500, payload);
        dev().queueAudio(bytes(32));
        dev().queueSerial(bytes(5));
        // The marker event behind the one under test shows when it has been handled; it is of
        // another kind than the one under test, since two notices of one kind may be taken as one.
        dev().queuePoll(0, type);
        dev().queuePoll(0, type == 5 ? 4 : 5);
        const int markers = (type == 4 || type == 5) ? 2 : 1;
        QTRY_COMPARE_WITH_TIMEOUT(dev().callCount("Video_GetAbility"), markers, 5000);
        const int lent = failing.isEmpty() && type >= 0 && type <= 3 ? 1 : 0;
        QTRY_COMPARE(dev().releasedTotal(), lent);
        QCOMPARE(dev().lentTotal(), lent);
        std::vector<std::string> got = names();
        // Drop the marker's own two calls (its GetAbility and the GetParam after it).
        auto last = std::find(got.rbegin(), got.rend(), std::string("Video_GetAbility"));
        QVERIFY(last != got.rend());
        auto at = std::next(last).base();
        QVERIFY(at + 1 != got.end() && *(at + 1) == "Video_GetParam");
        got.erase(at, at + 2);
        std::vector<std::string> want;
        for (const QString &s : expected)
            want.push_back(s.toStdString());
        QCOMPARE(got, want);
        // Other queued records were not touched.
        QCOMPARE(dev().lentCount(), 0);
        // Drain what this row did not use, so the next row starts clean.
        std::lock_guard<std::mutex> lock(dev().mutex);
        dev().frames.clear();
        dev().pictures.clear();
        dev().audio.clear();
        dev().serial.clear();
    }

    void channelRouting_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("channel 0") << 0 << 1 << 0;
        QTest::newRow("channel 1") << 1 << 1 << 0;
        QTest::newRow("channel 2") << 2 << 0 << 1;
        QTest::newRow("channel 3") << 3 << 0 << 0;
        QTest::newRow("channel -1") << -1 << 0 << 0;
    }

    void channelRouting()
    {
        QFETCH(int, channel);
        QFETCH(int, first);
        QFETCH(int, second);
        int toFirst = 0, toSecond = 0;
        uint handleSeen = 0;
        connect(
            window.get(), &MainWindow::imageDecode_signal1, this,
            [&](uint h, ZOQ_VIDEO_FRAME_S *) {
                ++toFirst;
                handleSeen = h;
            },
            Qt::DirectConnection);
        connect(
            window.get(), &MainWindow::imageDecode_signal2, this,
            [&](uint h, ZOQ_VIDEO_FRAME_S *) {
                ++toSecond;
                handleSeen = h;
            },
            Qt::DirectConnection);
        dev().queueFrame(channel, ZOQ_FORMAT_H264, fakezoq::res(320, 240), 30, 1000, 500, bytes(16));
        dev().queuePoll(0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), 1, 5000);
        QCOMPARE(toFirst, first);
        QCOMPARE(toSecond, second);
        if (first || second)
            QCOMPARE(handleSeen, 0x1234u);
        const auto releases = dev().callsOf("Video_ReleaseVideoData");
        QCOMPARE(int(releases.size()), 1);
        QCOMPARE(releases[0].args.at(0), 0x1234LL);
    }

    void videoFrameHandOffOrder()
    {
        // Batch capture and an MJPEG recording on: statistics, batch file, AVI, then the decoder.
        widget<QPushButton>(window.get(), "pushButton_batchsnap")->click();
        widget<QPushButton>(window.get(), "pushButton_record")->click();
        QVERIFY(window->isRecording());
        dev().clearCalls();
        const std::vector<uint8_t> jpeg = bytes(100, 9);
        bool checked = false;
        // The frame already belongs to the decoder here: only look at what happened before.
        connect(
            window.get(), &MainWindow::imageDecode_signal1, this,
            [&](uint, ZOQ_VIDEO_FRAME_S *) {
                checked = true;
                QCOMPARE(window->frameCounter(), 1);
                QCOMPARE(widget<QLabel>(window.get(), "label_totalframe")->text(), QStringLiteral("1"));
                QFile saved(QStringLiteral("./batchsnap/1280x720_4321ms.jpg"));
                QVERIFY(saved.open(QIODevice::ReadOnly));
                QCOMPARE(saved.readAll(), QByteArray(reinterpret_cast<const char *>(jpeg.data()), int(jpeg.size())));
                QCOMPARE(dev().callCount("Mjpeg2Avi_PutData"), 1);
            },
            Qt::DirectConnection);
        dev().queueFrame(0, ZOQ_FORMAT_MJPEG, fakezoq::res(1280, 720), 25, 4096, 4321, jpeg);
        dev().queuePoll(0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(checked, 5000);
        QTRY_COMPARE(dev().releasedTotal(), 1);
        const auto put = dev().callsOf("Mjpeg2Avi_PutData");
        QCOMPARE(put[0].blob, jpeg);
        QCOMPARE(put[0].args.at(1), 100LL);
        std::vector<std::string> got = names();
        QCOMPARE(got,
            (std::vector<std::string> { "Video_RequestVideoData", "Mjpeg2Avi_PutData", "Video_ReleaseVideoData" }));
        widget<QPushButton>(window.get(), "pushButton_record")->click();
        widget<QPushButton>(window.get(), "pushButton_batchsnap")->click();
    }

    // A flood of notices of one kind is taken as a few refreshes, at most one every 250 ms, the last
    // after the last notice; the frames among them still arrive, each once and in order.
    void noticeFloodIsCoalesced()
    {
        // The window gives each frame away as it emits it, so its stamp is read where the frame is
        // given back: still on loan there, under the double's lock.
        std::vector<uint32_t> seen;
        setHook([&](const fakezoq::Call &call) {
            if (call.fn == "Video_ReleaseVideoData")
                seen.push_back(reinterpret_cast<const ZOQ_VIDEO_FRAME_S *>(intptr_t(call.args.at(1)))->timestamp);
        });
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 1000; ++i) {
            if (i % 50 == 0) {
                dev().queueFrame(0, ZOQ_FORMAT_H264, fakezoq::res(1280, 720), 25, 0, uint32_t(i), bytes(16));
                dev().queuePoll(0, 0);
            }
            if (i == 999) {
                // The camera's final state comes with the last notice.
                std::lock_guard<std::mutex> lock(dev().mutex);
                dev().param.fps = 7;
            }
            dev().queuePoll(0, POLL_PARAM_CHANGED);
        }
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), 20, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(widget<QSlider>(window.get(), "hs_fps")->value(), 7, 5000);
        QTest::qWait(300);
        const qint64 elapsed = clock.elapsed();
        const int refreshes = dev().callCount("Video_GetAbility");
        QVERIFY(refreshes >= 1);
        QVERIFY2(refreshes <= elapsed / 250 + 2, qPrintable(QStringLiteral("%1 in %2 ms").arg(refreshes).arg(elapsed)));
        QCOMPARE(widget<QSpinBox>(window.get(), "spinBox_fps")->value(), 7);
        std::vector<uint32_t> want;
        for (uint32_t t = 0; t < 1000; t += 50)
            want.push_back(t);
        setHook(nullptr);
        QCOMPARE(seen, want);
    }

    // While the window is busy, the poll loop stops taking data events after a bound instead of
    // queueing them all; each is handled once the window is free again.
    void dataHandOffIsBounded()
    {
        const int pollsBefore = dev().callCount("Poll");
        for (int i = 0; i < 300; ++i) {
            dev().queueAudio(bytes(8));
            dev().queuePoll(0, 2);
        }
        QThread::msleep(1000); // the GUI thread handles nothing meanwhile
        const int taken = dev().callCount("Poll") - pollsBefore;
        QVERIFY2(taken >= 32 && taken <= 80, qPrintable(QString::number(taken)));
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), 300, 10000);
        QCOMPARE(dev().callCount("Audio_RequestData"), 300);
    }

    void onlyMjpegIsRecorded()
    {
        widget<QPushButton>(window.get(), "pushButton_record")->click();
        QVERIFY(window->isRecording());
        // At the recording's size (frames of another size are not recorded either).
        dev().queueFrame(0, ZOQ_FORMAT_YUYV, fakezoq::res(1280, 720), 25, 0, 200, bytes(8));
        dev().queueFrame(0, ZOQ_FORMAT_MJPEG, fakezoq::res(1280, 720), 25, 0, 300, bytes(8));
        dev().queueFrame(1, ZOQ_FORMAT_H264, fakezoq::res(1280, 720), 25, 0, 400, bytes(8));
        for (int i = 0; i < 3; ++i)
            dev().queuePoll(0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), 3, 5000);
        QCOMPARE(dev().callCount("Mjpeg2Avi_PutData"), 1);
        widget<QPushButton>(window.get(), "pushButton_record")->click();
    }

    void displayShownWhileVideoOn()
    {
        VideoDisplay *display = widget<VideoDisplay>(window, "VideoDisplay");
        appsettings::store().clear();
        QVERIFY(window->isVideoOn());
        QVERIFY(!display->isVisible());
        dev().queueFrame(0, ZOQ_FORMAT_H264, fakezoq::res(2, 2), 25, 0, 200, bytes(8));
        dev().queuePoll(0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(display->isVisible(), 5000);
        // Beside the main window, not over it.
        QVERIFY(!display->frameGeometry().intersects(window->frameGeometry()));
        // Closed by the operator: the next frame opens it again.
        display->hide();
        dev().queueFrame(0, ZOQ_FORMAT_H264, fakezoq::res(2, 2), 25, 0, 300, bytes(8));
        dev().queuePoll(0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(display->isVisible(), 5000);
        // After a stop result, frames no longer open it.
        widget<QPushButton>(window.get(), "pushButton_Sample")->click();
        QTRY_VERIFY(!window->isVideoOn());
        display->hide();
        dev().queueFrame(0, ZOQ_FORMAT_H264, fakezoq::res(2, 2), 25, 0, 400, bytes(8));
        dev().queuePoll(0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), 3, 5000);
        QTest::qWait(50);
        QVERIFY(!display->isVisible());
    }

    void audioPlayedAfterAudioOff()
    {
        QVERIFY(!window->isAudioOn());
        dev().queueAudio(bytes(400));
        dev().queuePoll(0, 2);
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), 1, 5000);
        QCOMPARE(dev().callCount("Audio_ReleaseData"), 1);
    }

    void manyFramesAllReleasedOnce()
    {
        for (int i = 0; i < 60; ++i) {
            dev().queueFrame(i % 3, i % 2 ? ZOQ_FORMAT_MJPEG : ZOQ_FORMAT_YUYV, fakezoq::res(4, 2), 30, 0,
                uint32_t(i * 40), bytes(16, uint8_t(i)));
            dev().queuePoll(0, 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(dev().releasedTotal(), 60, 10000);
        QCOMPARE(window->frameCounter(), 60);
    }

    void remoteDisconnectWhileConnected()
    {
        // The disconnect is held inside the library until the button has been seen disabled; nothing
        // else on this thread may call the library meanwhile.
        scanTimer(window)->stop();
        QSemaphore entered, proceed;
        setHook([&](const fakezoq::Call &c) {
            if (c.fn == "Disconnect") {
                entered.release();
                proceed.acquire();
            }
        });
        auto *connectButton = widget<QPushButton>(window.get(), "pushButton_Connect");
        dev().queuePoll(-6);
        QTRY_VERIFY_WITH_TIMEOUT(entered.available() == 1, 5000);
        QVERIFY(!connectButton->isEnabled());
        QVERIFY(window->isConnected());
        proceed.release();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isConnected() && connectButton->isEnabled(), 5000);
        setHook(nullptr);
        QTest::qWait(200);
        QCOMPARE(dev().callCount("Disconnect"), 1);
        QCOMPARE(dev().callCount("ConnectDevice"), 0);
        QCOMPARE(connectButton->text(), QStringLiteral("Connect device  "));
    }

    void remoteDisconnectWhileDisconnectedConnects()
    {
        QVERIFY(disconnectWindow(window.get()));
        widget<QLineEdit>(window.get(), "lineEdit_IP")->setText(QStringLiteral("127.0.0.2"));
        dev().clearCalls();
        dev().queuePoll(-6);
        QTRY_VERIFY_WITH_TIMEOUT(window->isConnected(), 5000);
        QTest::qWait(200);
        QCOMPARE(dev().callCount("ConnectDevice"), 1);
        QCOMPARE(dev().callsOf("ConnectDevice")[0].text, std::string("127.0.0.2"));
        QCOMPARE(dev().callCount("Disconnect"), 0);
    }

    void eachRemoteDisconnectActsOnce()
    {
        // Two -6 results: a disconnect, then (the first result having arrived) a connect.
        scanTimer(window)->stop();
        QSemaphore entered, proceed;
        setHook([&](const fakezoq::Call &c) {
            if (c.fn == "Disconnect") {
                entered.release();
                proceed.acquire();
            }
        });
        dev().queuePoll(-6);
        QTRY_VERIFY_WITH_TIMEOUT(entered.available() == 1, 5000);
        proceed.release();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isConnected(), 5000);
        setHook(nullptr);
        dev().queuePoll(-6);
        QTRY_VERIFY_WITH_TIMEOUT(window->isConnected(), 5000);
        QTest::qWait(200);
        QCOMPARE(dev().callCount("Disconnect"), 1);
        QCOMPARE(dev().callCount("ConnectDevice"), 1);
    }
};

QTEST_MAIN(TestDispatch)
#include "test_dispatch.moc"
