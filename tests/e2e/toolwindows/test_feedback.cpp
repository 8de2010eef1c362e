// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// What the operator is told while working: connecting, a lost module, where snapshots and batch
// pictures went, a recording's time and size, an H.264 stream that is not shown. Real library,
// emulator on loopback.
#include "emulator_process.h"
#include "mainwindow.h"
#include "videodisplay.h"
#include "window_test_support.h"
#include "zoq_hox.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The directory, the emulator and the window are members so that cleanup() can take them down in a
// fixed order, however far the test got.
class TestFeedback : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QString startDir;
    std::unique_ptr<EmulatorProcess> emu;
    std::unique_ptr<MainWindow> window;

    QPushButton *button(const char *name) { return widget<QPushButton>(window.get(), name); }

    // This and the other helpers stand outside the private slots, since Qt Test would run a slot
    // without arguments as a test.
    void start(const QStringList &emulatorArgs)
    {
        // The emulator comes first, because its address is needed for the IP field.
        emu = std::make_unique<EmulatorProcess>(emulatorArgs);
        QVERIFY(emu->start());
        window = std::make_unique<MainWindow>();
        window->show();
        widget<QLineEdit>(window.get(), "lineEdit_IP")->setText(emu->address());
    }

    void connectWithVideo()
    {
        button("pushButton_Connect")->click();
        // One click on Connect is expected to start the video as well.
        QTRY_VERIFY_WITH_TIMEOUT(window->isConnected() && window->isVideoOn(), 15000);
        // A few frames must have come through before a test acts on the stream.
        QTRY_VERIFY_WITH_TIMEOUT(window->frameCounter() > 3, 15000);
    }

private slots:
    void initTestCase() { startDir = QDir::currentPath(); }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        // Snapshots, batch pictures and recordings go to folders relative to the current
        // directory, so each test finds just its own files.
        QVERIFY(QDir::setCurrent(dir->path()));
    }

    void cleanup()
    {
        // The window goes first, while the emulator still answers, so that it can close its
        // connection in the normal way.
        window.reset();
        // With the window gone nobody is left to give a record back, so the library must count
        // none as lent.
        QCOMPARE(ZOQ_HOX_LentRecordCount(), 0);
        emu.reset();
        // Step out of the temporary directory before it is removed.
        QDir::setCurrent(startDir);
        dir.reset();
    }

    void connectingThenConnected()
    {
        start({});
        QVERIFY(widget<QLabel>(window.get(), "label_status")->isVisible());
        QVERIFY(statusText(window).isEmpty());
        button("pushButton_Connect")->click();
        // Said at once, while the connect runs on the worker.
        QCOMPARE(statusText(window), QStringLiteral("Connecting to %1 ...").arg(emu->address()));
        QTRY_COMPARE_WITH_TIMEOUT(statusText(window), QStringLiteral("Connected to %1").arg(emu->address()), 15000);
        // The text may change before the button is enabled, and click() on a disabled button does
        // nothing.
        QTRY_VERIFY_WITH_TIMEOUT(button("pushButton_Connect")->isEnabled(), 5000);
        button("pushButton_Connect")->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            statusText(window), QStringLiteral("Disconnected from %1").arg(emu->address()), 15000);
    }

    void refusedConnectSaysWhy()
    {
        start({});
        // An address that was in use a moment ago and no longer has a listener once the emulator
        // is stopped.
        const QString address = emu->address();
        emu->stop();
        // Created before the click, to be in place for any message box the failed connect brings
        // up.
        MessageBoxCloser boxes;
        button("pushButton_Connect")->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            statusText(window).startsWith(QStringLiteral("Could not connect to %1: ").arg(address)), 15000);
    }

    void lostModuleIsNamedWithTheTime()
    {
        // The limit of 20 leaves room for connectWithVideo(), which needs to see more than 3
        // frames before the connection drops.
        start({ "--drop-after-frames", "20" });
        connectWithVideo();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isConnected(), 20000);
        const QString text = statusText(window);
        QVERIFY2(
            text.startsWith(QStringLiteral("The module at %1 was lost at ").arg(emu->address())), qPrintable(text));
        // Accepts one or two digits for the hour, so 9:05:07 and 14:30:00 both match.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\d{1,2}:\\d{2}:\\d{2}"))), qPrintable(text));
        QVERIFY(!widget<VideoDisplay>(window, "VideoDisplay")->isVisible());
    }

    void snapshotAndBatchSayWhereTheyWent()
    {
        start({});
        connectWithVideo();
        button("pushButton_snap")->click();
        QTRY_VERIFY_WITH_TIMEOUT(statusText(window).startsWith(QStringLiteral("Snapshot saved: ")), 10000);
        const QString path = statusText(window).mid(QStringLiteral("Snapshot saved: ").size());
        // The file must be there by the time the text names it.
        QVERIFY2(QFileInfo(path).isAbsolute() && QFileInfo::exists(path), qPrintable(path));
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(QStringLiteral("snap")).absolutePath());

        button("pushButton_batchsnap")->click();
        QTRY_VERIFY_WITH_TIMEOUT(statusText(window).startsWith(QStringLiteral("Batch capture: ")), 10000);
        // About 15 frames at 30 a second, well over the two pictures needed below.
        QTest::qWait(500);
        button("pushButton_batchsnap")->click();
        // Counted after capture is switched off, so the number is final and must agree with the
        // one in the text.
        const int saved = int(QDir(QStringLiteral("batchsnap")).entryList(QDir::Files).size());
        QVERIFY(saved > 1);
        QCOMPARE(statusText(window), QStringLiteral("Batch capture: %1 picture(s) in ./batchsnap/").arg(saved));
    }

    void recordingShowsTimeAndSize()
    {
        start({});
        connectWithVideo();
        VideoDisplay *display = widget<VideoDisplay>(window, "VideoDisplay");
        QTRY_VERIFY_WITH_TIMEOUT(display->windowTitle().startsWith(QStringLiteral("video display:MJPEG ")), 10000);
        button("pushButton_record")->click();
        QVERIFY(window->isRecording());
        // Waiting for the second second shows that the time really advances.
        QTRY_VERIFY_WITH_TIMEOUT(display->windowTitle().contains(QStringLiteral("REC 00:02, ")), 10000);
        // The title keeps changing during the recording, so one copy serves both checks.
        const QString title = display->windowTitle();
        QVERIFY2(
            title.startsWith(QStringLiteral("video display:MJPEG 640x480  30fps  -  REC 00:0")), qPrintable(title));
        // A size with its unit that is not nothing.
        QVERIFY2(title.contains(QRegularExpression(QStringLiteral("REC 00:0\\d, [1-9][0-9.,]* (KiB|MiB|bytes)"))),
            qPrintable(title));
        QVERIFY(statusText(window).contains(QDir(QStringLiteral("record")).absolutePath()));
        button("pushButton_record")->click();
        QCOMPARE(statusText(window), QStringLiteral("Recording stopped"));
        // The status text changes with the click, whereas the title may need a later update to
        // lose its mark.
        QTRY_VERIFY_WITH_TIMEOUT(!display->windowTitle().contains(QStringLiteral("REC")), 5000);
    }

    void h264SaysItIsNotShown()
    {
        start({ "--format", "H264" });
        connectWithVideo();
        VideoDisplay *display = widget<VideoDisplay>(window, "VideoDisplay");
        auto *label = widget<QLabel>(display, "label_Display");
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("H.264: not displayed"), 10000);
        // No picture may exist for the first channel; the text in the label stands in its place.
        QVERIFY(display->shownPicture(1).isNull());
        // Recording is mentioned while, and only while, the stream is recorded.
        button("pushButton_record")->click();
        QVERIFY(window->isRecording());
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("H.264: not displayed, being recorded"), 10000);
        button("pushButton_record")->click();
        QVERIFY(!window->isRecording());
        QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("H.264: not displayed"), 10000);
        // The title still names the stream, although none of it is displayed.
        QVERIFY2(display->windowTitle().startsWith(QStringLiteral("video display:H264 ")),
            qPrintable(display->windowTitle()));
    }
};

QTEST_MAIN(TestFeedback)
#include "test_feedback.moc"
