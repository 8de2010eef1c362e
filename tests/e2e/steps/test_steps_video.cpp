// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Steps 5, 6, 7 and 9: decoding, the display window, the video panel with its statistics, and the
// files (snapshots, batch capture, AVI), with the module emulator's test pattern over loopback.
#include "appsettings.h"
#include "steps_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <turbojpeg.h>

#include <cmath>

using namespace steps;

namespace {

// Gives a null image unless both the header and the pixels decode, so a damaged or empty file
// shows up in the caller's size check. There is one way out, which lets the handle be destroyed
// whichever step failed.
QImage decodeJpeg(const QByteArray &jpeg)
{
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, space = 0;
    QImage out;
    auto *src = reinterpret_cast<unsigned char *>(const_cast<char *>(jpeg.constData()));
    if (tjDecompressHeader3(tj, src, jpeg.size(), &w, &h, &sub, &space) == 0) {
        QImage img(w, h, QImage::Format_RGB888);
        // The stride must be the image's own, because QImage pads each row to a multiple of four
        // bytes. A picture 5 pixels wide has 15 bytes of colour per row but a stride of 16.
        // Copying to out only on success keeps a half-decoded picture from being returned.
        if (tjDecompress2(tj, src, jpeg.size(), img.bits(), w, img.bytesPerLine(), h, TJPF_RGB, 0) == 0)
            out = img;
    }
    tjDestroy(tj);
    return out;
}

// A file that cannot be opened gives the same empty array as an empty file. The tests notice it
// one step later, when the length is wrong or decodeJpeg returns a null image.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Delivers the event straight to the widget and returns once it is handled. The argument button is
// the one that caused the event, and buttons is what is held down afterwards. So a press passes
// left and left, a move passes none and left, and a release passes left and none.
void sendMouse(QWidget *target, QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The global point is worked out from where the widget is at this moment. The same local point
    // therefore maps elsewhere once the widget has moved.
    QMouseEvent e(type, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

} // namespace

// Qt Test runs init and cleanup around each test function, and around each data row of the
// functions that have one. A function named with _data fills the table that its namesake reads
// with QFETCH, so column names and types must agree in both.
class tst_StepsVideo : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void step05_decodedColourBars_data();
    void step05_decodedColourBars();
    void step05_displayRateGate();
    void step06_displayWindow();
    void step07_videoPanel();
    void step07_capabilityChange();
    void step09_snapshots();
    void step09_batchCapture_data();
    void step09_batchCapture();
    void step09_recording_data();
    void step09_recording();
    void step09_recordingWindowClosed();
    void step09_recordingLocksPanel();

private:
    // Owned from init to cleanup and null outside them. Its destructor deletes the folder with
    // whatever the test has written there.
    QTemporaryDir *work = nullptr;
    QString previousDir;
};

void tst_StepsVideo::init()
{
    // Remembered before the change of directory below, since cleanup has no other way to find the
    // way back.
    previousDir = QDir::currentPath();
    work = new QTemporaryDir;
    QVERIFY(work->isValid());
    // The file tests look for snap, batchsnap and record relative to the current directory. A new
    // empty directory for each run is what lets them demand exact file counts.
    QDir::setCurrent(work->path());
}

// Runs after a failed check too, so a test that returned early does not leave its directory to the
// next one. The current directory is restored first; otherwise the next init would record a path
// that has just been deleted.
void tst_StepsVideo::cleanup()
{
    QDir::setCurrent(previousDir);
    delete work;
    work = nullptr;
}

// The title column holds the full window title, with two spaces before the rate. Rows without
// --fps expect 30 there, so they also depend on the emulator's default rate.
void tst_StepsVideo::step05_decodedColourBars_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("mjpeg 640x480") << QStringList { "--format", "MJPEG", "--resolution", "640x480" }
                                   << QStringLiteral("video display:MJPEG 640x480  30fps") << 24;
    QTest::newRow("mjpeg 1280x720") << QStringList { "--format", "MJPEG", "--resolution", "1280x720", "--fps", "15" }
                                    << QStringLiteral("video display:MJPEG 1280x720  15fps") << 24;
    // RGB 5-6-5 keeps 5 bits of red and blue.
    QTest::newRow("yuyv 320x240") << QStringList { "--format", "YUYV", "--resolution", "320x240" }
                                  << QStringLiteral("video display:YUYV 320x240  30fps") << 32;
}

// Step 5: the decoded picture holds the test pattern's colour bars.
void tst_StepsVideo::step05_decodedColourBars()
{
    QFETCH(QStringList, options);
    QFETCH(QString, title);
    QFETCH(int, tolerance);
    STEPS_START_EMULATOR(emu, (options));
    MainWindow w;
    putAddress(&w, emu.address());
    QVERIFY(connectWindow(&w, true));
    QTRY_COMPARE_WITH_TIMEOUT(widget<VideoDisplay>(&w, "VideoDisplay")->windowTitle(), title, 15000);
    // barMismatch gives an empty string for a match and otherwise a text that goes into the
    // failure message. Each try takes the picture shown at that time, so early pictures that do
    // not match yet are tolerated until the time runs out.
    QTRY_VERIFY2_WITH_TIMEOUT(
        barMismatch(shownImage(&w), tolerance).isEmpty(), qPrintable(barMismatch(shownImage(&w), tolerance)), 10000);
    // The stream is stopped before the check for lent items, so that no new frame arrives while it
    // runs.
    QVERIFY(toggleVideo(&w));
    STEPS_CHECK_NOTHING_LENT();
    QVERIFY(disconnectWindow(&w));
}

// Step 5: the 40 ms gate. At 30 frames a second about every second frame is shown; with the
// emulator's clock jitter a frame may pass early, but never more than one per 40 ms of stream time,
// which is at most five of every six frames. Without the gate every frame would be shown.
void tst_StepsVideo::step05_displayRateGate()
{
    STEPS_START_EMULATOR(emu, { "--fps", "30" });
    MainWindow w;
    putAddress(&w, emu.address());
    // Attached before the connection is made. Whatever is drawn during start-up is taken out again
    // through draws0.
    DrawCounter draws(widget<VideoDisplay>(&w, "VideoDisplay"));
    QVERIFY(connectWindow(&w, true));
    // The first ten frames are left out of the measurement, because the window is still being
    // opened and laid out then.
    QVERIFY(waitForFrames(&w, 10));
    const int frames0 = w.frameCounter();
    const int draws0 = draws.count;
    QVERIFY(waitForFrames(&w, 90, 20000));
    QVERIFY(toggleVideo(&w));
    STEPS_CHECK_NOTHING_LENT();
    // Gives a picture that is still waiting to be painted time to be counted before both counters
    // are read.
    QTest::qWait(200);
    const int frames = w.frameCounter() - frames0;
    const int shown = draws.count - draws0;
    qInfo("%d frames, %d pictures shown", frames, shown);
    // Catches a display that has nearly stopped. For 90 frames at least 90 / 6 = 15 pictures must
    // be shown.
    QVERIFY(shown >= frames / 6);
    // Frames at 30 a second are 33.3 ms apart, so six of them span 200 ms, which has room for five
    // slots of 40 ms. For 90 frames the limit is 75 + 2 = 77, and showing all 90 would fail.
    QVERIFY2(shown <= frames * 5 / 6 + 2, qPrintable(QStringLiteral("%1 of %2 shown").arg(shown).arg(frames)));
    QVERIFY(disconnectWindow(&w));
}

// Step 6: the display window opens with the first frame where it should, shows a moving picture,
// carries the stream in its title, can be dragged and goes full screen on a double click.
void tst_StepsVideo::step06_displayWindow()
{
    STEPS_START_EMULATOR(emu, {});
    // No place left from an earlier run: the first show goes beside the main window.
    appsettings::store().clear();
    MainWindow w;
    putAddress(&w, emu.address());
    w.show();
    VideoDisplay *display = widget<VideoDisplay>(&w, "VideoDisplay");
    QVERIFY(!display->isVisible());
    QVERIFY(connectWindow(&w, true));
    QTRY_VERIFY_WITH_TIMEOUT(display->isVisible(), 10000);
    // Beside the main window on its screen, not over it; shrunk (keeping 4:3) where the screen is small.
    QVERIFY2(!display->frameGeometry().intersects(w.frameGeometry()),
        qPrintable(QStringLiteral("%1,%2 %3x%4")
                       .arg(display->x())
                       .arg(display->y())
                       .arg(display->width())
                       .arg(display->height())));
    QVERIFY(w.screen()->availableGeometry().contains(display->frameGeometry()));
    QVERIFY(display->width() <= 640 && display->height() <= 480);
    // An exact 4:3 size gives 0, as in 640 * 3 - 480 * 4. Rounding the height by one pixel changes
    // the result by 4 and rounding the width by 3, which is what the limit allows for.
    QVERIFY(qAbs(display->width() * 3 - display->height() * 4) <= 4);
    // The window may have been shrunk to fit the screen, so the later picture sizes are worked out
    // from this size and not from 640x480.
    const QSize normalSize = display->size();
    QTRY_COMPARE_WITH_TIMEOUT(display->windowTitle(), QStringLiteral("video display:MJPEG 640x480  30fps"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!shownImage(&w).isNull(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(shownImage(&w).size(), QSize(640, 480).scaled(normalSize, Qt::KeepAspectRatio), 10000);

    // The moving box in the bottom strip: two pictures a second apart differ there.
    const QImage first = shownImage(&w);
    // In a picture of full size this covers rows 360 to 419.
    const QRect strip(0, 480 * 3 / 4, 640, 480 / 8);
    QTRY_VERIFY_WITH_TIMEOUT(shownImage(&w).copy(strip) != first.copy(strip), 10000);

    // Drag.
    const QPoint before = display->pos();
    // The pointer travels from 10,10 to 60,40, which is the offset of 50,30 expected below. By the
    // time of the release the window may have moved already, so the same local point lies further
    // along on the screen; the expected position also requires that the release adds no second
    // move.
    sendMouse(display, QEvent::MouseButtonPress, { 10, 10 }, Qt::LeftButton, Qt::LeftButton);
    sendMouse(display, QEvent::MouseMove, { 60, 40 }, Qt::NoButton, Qt::LeftButton);
    sendMouse(display, QEvent::MouseButtonRelease, { 60, 40 }, Qt::LeftButton, Qt::NoButton);
    QTRY_COMPARE(display->pos(), before + QPoint(50, 30));

    // Full screen and back.
    sendMouse(display, QEvent::MouseButtonDblClick, { 100, 100 }, Qt::LeftButton, Qt::LeftButton);
    QTRY_VERIFY(display->isFullScreen());
    const QSize screen = display->screen()->geometry().size();
    // The picture fills the screen in one direction and keeps its shape. On a 1920x1080 screen
    // 640x480 becomes 1440x1080.
    QTRY_COMPARE_WITH_TIMEOUT(shownImage(&w).size(), QSize(640, 480).scaled(screen, Qt::KeepAspectRatio), 10000);
    QVERIFY(barMismatch(shownImage(&w), 24).isEmpty());
    sendMouse(display, QEvent::MouseButtonDblClick, { 100, 100 }, Qt::RightButton, Qt::RightButton);
    // The wait gives a wrongly started switch time to take effect; an immediate check could pass
    // before the window state had changed.
    QTest::qWait(100);
    QVERIFY(display->isFullScreen()); // only the left button switches
    sendMouse(display, QEvent::MouseButtonDblClick, { 100, 100 }, Qt::LeftButton, Qt::LeftButton);
    QTRY_VERIFY(!display->isFullScreen());
    QTRY_COMPARE_WITH_TIMEOUT(shownImage(&w).size(), QSize(640, 480).scaled(normalSize, Qt::KeepAspectRatio), 10000);

    // Closed while video runs, the next frame brings it back; once video stops it stays closed.
    display->close();
    QTRY_VERIFY_WITH_TIMEOUT(display->isVisible(), 10000);
    QVERIFY(toggleVideo(&w));
    // Frames that were already on their way when video was stopped must be dealt with before the
    // window is closed, because a late one would open it again.
    QTest::qWait(300);
    display->close();
    // Half a second is about 15 frame times at 30 frames a second, so a stream that was still
    // running would have reopened the window by now.
    QTest::qWait(500);
    QVERIFY(!display->isVisible());

    STEPS_CHECK_NOTHING_LENT();
    QVERIFY(disconnectWindow(&w));
}

// Step 7: the panel offers what the camera can do and follows its settings; the statistics labels
// (in the hidden group) follow the stream.
void tst_StepsVideo::step07_videoPanel()
{
    STEPS_START_EMULATOR(emu, {});
    MainWindow w;
    putAddress(&w, emu.address());
    QVERIFY(connectWindow(&w, true));
    auto *format = widget<QComboBox>(&w, "comboBox_format");
    auto *resolu = widget<QComboBox>(&w, "comboBox_resolu");
    auto *fps = widget<QSlider>(&w, "hs_fps");
    auto *spin = widget<QSpinBox>(&w, "spinBox_fps");
    // Lists the entries in box order, so comparing with a fixed list also catches a wrong order, a
    // duplicate or an entry left over from another format.
    auto items = [](QComboBox *box) {
        QStringList l;
        for (int i = 0; i < box->count(); ++i)
            l << box->itemText(i);
        return l;
    };
    QCOMPARE(items(format), (QStringList { "MJPEG", "YUYV", "H264" }));
    QCOMPARE(format->currentText(), QStringLiteral("MJPEG"));
    QCOMPARE(items(resolu), (QStringList { "320x240", "640x480", "1280x720", "1920x1080" }));
    QCOMPARE(resolu->currentText(), QStringLiteral("640x480"));
    QCOMPARE(fps->minimum(), 1);
    QCOMPARE(fps->maximum(), 30);
    QCOMPARE(fps->value(), 30);
    QCOMPARE(spin->value(), 30);
    QCOMPARE(widget<QLabel>(&w, "label_maxfps")->text(), QStringLiteral("30"));
    // Width sits in the upper 16 bits and height in the lower ones: 1920 is 0x780 and 1080 is
    // 0x438, which together give 0x07800438.
    QCOMPARE(w.largestResolution(), (1920u << 16) | 1080u);

    QTRY_COMPARE_WITH_TIMEOUT(widget<QLabel>(&w, "label_format")->text(), QStringLiteral("MJPEG "), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(widget<QLabel>(&w, "label_resolu")->text(), QStringLiteral("640x480"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(widget<QLabel>(&w, "label_fps")->text(), QStringLiteral("30 FPS "), 10000);
    // Frame length and data rate vary with the picture, so only the form of the text is checked,
    // including the trailing space, as in "12.3 KB ".
    QVERIFY(widget<QLabel>(&w, "label_len")->text().contains(QRegularExpression("^\\d+\\.\\d KB $")));
    QVERIFY(widget<QLabel>(&w, "label_Bps")->text().contains(QRegularExpression("^\\d+ KBps $")));
    QTRY_VERIFY_WITH_TIMEOUT(widget<QLabel>(&w, "label_totalframe")->text().toInt() >= 5, 10000);

    // Resolution.
    chooseItem(resolu, QStringLiteral("1280x720"));
    // The box being enabled is taken as the sign that the change is complete, so its text is
    // compared only after this wait. The frame rate and format changes below are handled the same
    // way.
    QTRY_VERIFY_WITH_TIMEOUT(resolu->isEnabled(), 15000);
    QCOMPARE(resolu->currentText(), QStringLiteral("1280x720"));
    QTRY_COMPARE_WITH_TIMEOUT(widget<QLabel>(&w, "label_resolu")->text(), QStringLiteral("1280x720"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(widget<VideoDisplay>(&w, "VideoDisplay")->windowTitle(),
        QStringLiteral("video display:MJPEG 1280x720  30fps"), 10000);

    // Frame rate: drag the slider to 12 and let go.
    fps->setSliderDown(true);
    fps->setSliderPosition(12);
    QCOMPARE(spin->value(), 12);
    fps->setSliderDown(false);
    QTRY_VERIFY_WITH_TIMEOUT(fps->isEnabled(), 15000);
    QCOMPARE(fps->value(), 12);
    QTRY_COMPARE_WITH_TIMEOUT(widget<QLabel>(&w, "label_fps")->text(), QStringLiteral("12 FPS "), 10000);

    // Format: the YUYV list and limits replace the MJPEG ones.
    chooseItem(format, QStringLiteral("YUYV"));
    QTRY_VERIFY_WITH_TIMEOUT(format->isEnabled(), 15000);
    QCOMPARE(format->currentText(), QStringLiteral("YUYV"));
    QCOMPARE(items(resolu), (QStringList { "320x240", "640x480", "1280x720", "1920x1080" }));
    QCOMPARE(resolu->currentText(), QStringLiteral("1280x720"));
    // YUYV at 1280x720 allows 10 frames a second here, so the 12 chosen above no longer fits and
    // has to come down. The exact new value is left open, which is why the title below is compared
    // only up to the size.
    QCOMPARE(fps->maximum(), 10);
    QVERIFY(fps->value() <= 10);
    QTRY_COMPARE_WITH_TIMEOUT(widget<QLabel>(&w, "label_format")->text(), QStringLiteral("YUYV "), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(
        widget<VideoDisplay>(&w, "VideoDisplay")->windowTitle().startsWith("video display:YUYV 1280x720  "), 10000);

    QVERIFY(toggleVideo(&w));
    STEPS_CHECK_NOTHING_LENT();
    QVERIFY(disconnectWindow(&w));
    // After a disconnect no entries of the old camera may remain to be chosen.
    QCOMPARE(format->count(), 0);
    QCOMPARE(resolu->count(), 0);
}

// Step 7: the camera announces other capabilities; the panel follows without a command.
void tst_StepsVideo::step07_capabilityChange()
{
    STEPS_START_EMULATOR(emu, { "--ability-change-every", "1" });
    MainWindow w;
    putAddress(&w, emu.address());
    // Connected without video, so the lists have to change because of the notice alone and not
    // because of arriving frames.
    QVERIFY(connectWindow(&w, false));
    auto *resolu = widget<QComboBox>(&w, "comboBox_resolu");
    // The second set lists 800x600 under MJPEG; the first does not.
    QTRY_VERIFY_WITH_TIMEOUT(resolu->findText("800x600") >= 0, 10000);
    // Follows the successful lookup without another turn of the event loop, so both lookups see
    // the same list. 800x600 must have replaced 1920x1080 and not merely been added to it. The
    // next two checks ask for the reverse.
    QCOMPARE(resolu->findText("1920x1080"), -1);
    QTRY_VERIFY_WITH_TIMEOUT(resolu->findText("800x600") < 0, 10000);
    QVERIFY(resolu->findText("1920x1080") >= 0);
    STEPS_CHECK_NOTHING_LENT();
    QVERIFY(disconnectWindow(&w));
}

// Step 9: both snapshot buttons give JPEG files of the expected size in ./snap.
void tst_StepsVideo::step09_snapshots()
{
    STEPS_START_EMULATOR(emu, {});
    MainWindow w;
    putAddress(&w, emu.address());
    QVERIFY(connectWindow(&w, false));
    // Relative to the temporary directory set in init. The folder need not exist yet; until it
    // does, the listing is empty and the wait below goes on.
    QDir snap(QStringLiteral("snap"));
    // The number of milliseconds may be negative, so 640x480_-120ms.jpg is accepted as well as
    // 640x480_120ms.jpg.
    const QRegularExpression name640("^640x480_-?\\d+ms\\.jpg$");
    const QRegularExpression nameLargest("^1920x1080_-?\\d+ms\\.jpg$");

    auto *button = widget<QPushButton>(&w, "pushButton_snap");
    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(snap.entryList(QDir::Files).size() == 1, 15000);
    QString file = snap.entryList(QDir::Files).first();
    QVERIFY2(name640.match(file).hasMatch(), qPrintable(file));
    QImage picture = decodeJpeg(readFile(snap.filePath(file)));
    QCOMPARE(picture.size(), QSize(640, 480));
    QVERIFY2(barMismatch(picture, 24).isEmpty(), qPrintable(barMismatch(picture, 24)));

    widget<QPushButton>(&w, "pushButton_snapresolu")->click();
    QTRY_VERIFY_WITH_TIMEOUT(snap.entryList(QDir::Files).size() == 2, 15000);
    // Both snapshots now lie in the folder, so the new one is picked by the size in its name and
    // not by its place in the listing.
    const QStringList large = snap.entryList(QDir::Files).filter(nameLargest);
    QCOMPARE(large.size(), 1);
    picture = decodeJpeg(readFile(snap.filePath(large.first())));
    QCOMPARE(picture.size(), QSize(1920, 1080));
    QVERIFY2(barMismatch(picture, 24).isEmpty(), qPrintable(barMismatch(picture, 24)));
    // The stream keeps its own size.
    QCOMPARE(widget<QComboBox>(&w, "comboBox_resolu")->currentText(), QStringLiteral("640x480"));

    STEPS_CHECK_NOTHING_LENT();
    QVERIFY(disconnectWindow(&w));
}

void tst_StepsVideo::step09_batchCapture_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("suffix");
    // Doubles as the row's kind: 0 means JPEG files, and any other value is the exact length of a
    // raw frame. For 320x240 at two bytes a pixel that is 153600.
    QTest::addColumn<int>("yuyvBytes");
    QTest::newRow("mjpeg") << QStringList { "--format", "MJPEG", "--resolution", "640x480" } << QStringLiteral("jpg")
                           << 0;
    QTest::newRow("yuyv") << QStringList { "--format", "YUYV", "--resolution", "320x240" } << QStringLiteral("yuyv")
                          << 320 * 240 * 2;
}

// Step 9: batch capture saves every frame that arrives while it is on, and nothing else.
void tst_StepsVideo::step09_batchCapture()
{
    QFETCH(QStringList, options);
    QFETCH(QString, suffix);
    QFETCH(int, yuyvBytes);
    STEPS_START_EMULATOR(emu, (options));
    MainWindow w;
    putAddress(&w, emu.address());
    QVERIFY(connectWindow(&w, true));
    QVERIFY(waitForFrames(&w, 3));

    auto *button = widget<QPushButton>(&w, "pushButton_batchsnap");
    button->click();
    QCOMPARE(button->text(), QStringLiteral("Stop batch capture "));
    QVERIFY(w.isBatchCapture());
    // Read straight after the click, with no wait between them, and the same is done after the
    // second click. The difference is then the exact number of files to expect, not an estimate.
    const int from = w.frameCounter();
    QVERIFY(waitForFrames(&w, 12));
    button->click();
    const int saved = w.frameCounter() - from;
    QCOMPARE(button->text(), QStringLiteral("Batch capture "));
    // Three more frames pass with capture switched off. If one of them were still saved, the file
    // count below would be too high.
    QVERIFY(waitForFrames(&w, 3));
    QVERIFY(toggleVideo(&w));

    QDir batch(QStringLiteral("batchsnap"));
    const QStringList files = batch.entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), saved);
    const QString size = yuyvBytes ? QStringLiteral("320x240") : QStringLiteral("640x480");
    const QRegularExpression name(QStringLiteral("^%1_-?\\d+ms\\.%2$").arg(size, suffix));
    for (const QString &f : files) {
        QVERIFY2(name.match(f).hasMatch(), qPrintable(f));
        const QByteArray data = readFile(batch.filePath(f));
        if (yuyvBytes) {
            // Raw YUYV has no header to decode, so the length is the only check on its content.
            // JPEG files are decoded and their colour bars compared.
            QCOMPARE(data.size(), yuyvBytes);
        } else {
            const QImage picture = decodeJpeg(data);
            QCOMPARE(picture.size(), QSize(640, 480));
            QVERIFY2(barMismatch(picture, 24).isEmpty(), qPrintable(f));
        }
    }
    STEPS_CHECK_NOTHING_LENT();
    QVERIFY(disconnectWindow(&w));
}

void tst_StepsVideo::step09_recording_data()
{
    // Names how the recording ends, and so which branch of the test runs. Any value other than
    // button or disconnect takes the last branch.
    QTest::addColumn<QString>("stop");
    QTest::newRow("record button") << QStringLiteral("button");
    QTest::newRow("disconnect") << QStringLiteral("disconnect");
    QTest::newRow("module drops the connection") << QStringLiteral("drop");
}

// Step 9: an MJPEG recording gives an AVI file that ffprobe reads whole, however it ends.
void tst_StepsVideo::step09_recording()
{
    QFETCH(QString, stop);
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        QSKIP("ffprobe is not installed");
    QStringList options { "--resolution", "640x480", "--fps", "30" };
    // Sixty frames at 30 a second are about two seconds of stream, which leaves time to start
    // recording after the first three frames.
    if (stop == "drop")
        options << "--drop-after-frames"
                << "60";
    STEPS_START_EMULATOR(emu, (options));
    MainWindow w;
    putAddress(&w, emu.address());
    QVERIFY(connectWindow(&w, true));
    QVERIFY(waitForFrames(&w, 3));

    auto *record = widget<QPushButton>(&w, "pushButton_record");
    record->click();
    QVERIFY(w.isRecording());
    QCOMPARE(record->text(), QStringLiteral("stop videotape "));
    QVERIFY(!widget<QWidget>(&w, "frame_ctrl")->isEnabled());
    const int from = w.frameCounter();
    // The number of frames the file must hold, as a range. It is exact only where the test itself
    // ends the recording with the button.
    int atLeast = 0, atMost = 0;
    if (stop == "button") {
        QVERIFY(waitForFrames(&w, 30));
        record->click();
        atLeast = atMost = w.frameCounter() - from;
        QVERIFY(widget<QWidget>(&w, "frame_ctrl")->isEnabled());
        QVERIFY(toggleVideo(&w));
    } else if (stop == "disconnect") {
        QVERIFY(waitForFrames(&w, 30));
        atLeast = w.frameCounter() - from;
        QVERIFY(disconnectWindow(&w));
        // Frames may still come in while the disconnect runs, and they may or may not reach the
        // file. With 31 counted before and 33 after, any file of 31 to 33 frames passes.
        atMost = w.frameCounter() - from;
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!w.isConnected(), 20000);
        // The test cannot tell which frame was the last one written before the connection dropped,
        // so it asks only for a file that is not empty and holds no more frames than were counted.
        atLeast = 1;
        atMost = w.frameCounter() - from;
    }
    QVERIFY(!w.isRecording());
    QCOMPARE(record->text(), QStringLiteral("videotape "));

    QDir dir(QStringLiteral("record"));
    const QStringList files = dir.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    // Apart from the first two digits, the number fields may have one digit or two. The blank
    // before the size is part of the name.
    QVERIFY2(QRegularExpression("^\\d\\d-\\d{1,2}-\\d{1,2}_\\d{1,2}-\\d{1,2}-\\d{1,2} _640x480_30fps\\.avi$")
                 .match(files.first())
                 .hasMatch(),
        qPrintable(files.first()));

    QProcess probe;
    // With -v error the error output stays empty for a file without problems. With -count_frames
    // ffprobe decodes the whole file and reports nb_read_frames, while nb_frames is what the
    // file's header claims.
    probe.start(QStringLiteral("ffprobe"),
        { "-v", "error", "-show_streams", "-count_frames", "-of", "json", dir.filePath(files.first()) });
    QVERIFY(probe.waitForFinished(60000));
    QCOMPARE(probe.exitCode(), 0);
    const QByteArray errors = probe.readAllStandardError();
    QVERIFY2(errors.isEmpty(), errors.constData());
    const QJsonArray streams = QJsonDocument::fromJson(probe.readAllStandardOutput()).object()["streams"].toArray();
    QCOMPARE(streams.size(), 1);
    const QJsonObject s = streams.first().toObject();
    QCOMPARE(s["codec_name"].toString(), QStringLiteral("mjpeg"));
    QCOMPARE(s["codec_tag_string"].toString(), QStringLiteral("MJPG"));
    QCOMPARE(s["width"].toInt(), 640);
    QCOMPARE(s["height"].toInt(), 480);
    // Declared at the rate the frames' stamps show: the stream's 30 fps.
    const QStringList rate = s["r_frame_rate"].toString().split('/');
    QCOMPARE(rate.size(), 2);
    // ffprobe writes the rate as a fraction, so 30/1 gives 30 and 30000/1001 gives about 29.97.
    // The next line accepts 28.5 to 31.5.
    const double fps = rate[0].toDouble() / rate[1].toDouble();
    QVERIFY2(std::abs(fps - 30.0) <= 1.5, qPrintable(s["r_frame_rate"].toString()));
    // ffprobe writes both frame counts as JSON strings, so they go through toString first; toInt
    // on the JSON value itself would give 0.
    const int frames = s["nb_frames"].toString().toInt();
    // Agreement means that each frame the header claims could also be read back, so neither a
    // stale header nor a cut-off end passes.
    QCOMPARE(s["nb_read_frames"].toString().toInt(), frames);
    QVERIFY2(frames >= atLeast && frames <= atMost,
        qPrintable(QStringLiteral("%1 frames in the file, %2 to %3 put").arg(frames).arg(atLeast).arg(atMost)));

    STEPS_CHECK_NOTHING_LENT();
    // Only the button case is still connected here; the other two have already lost their
    // connection.
    if (w.isConnected())
        QVERIFY(disconnectWindow(&w));
}

// Step 9 with step 1: closing the program while it records still leaves a whole AVI file.
void tst_StepsVideo::step09_recordingWindowClosed()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        QSKIP("ffprobe is not installed");
    STEPS_START_EMULATOR(emu, {});
    // Held by pointer so that the window can be destroyed in the middle of the test, before its
    // file is examined.
    auto w = std::make_unique<MainWindow>();
    putAddress(w.get(), emu.address());
    QVERIFY(connectWindow(w.get(), true));
    QVERIFY(waitForFrames(w.get(), 3));
    widget<QPushButton>(w.get(), "pushButton_record")->click();
    QVERIFY(w->isRecording());
    const int from = w->frameCounter();
    QVERIFY(waitForFrames(w.get(), 20));
    // The counter disappears with the window, so only a lower bound can be taken. Frames that
    // arrive during the shutdown may add to it.
    const int atLeast = w->frameCounter() - from;
    // Destroys the window while it is connected and recording. The file is looked up directly
    // afterwards, so it has to be complete when the destructor returns.
    w.reset();

    const QStringList files = QDir(QStringLiteral("record")).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        { "-v", "error", "-show_streams", "-count_frames", "-of", "json",
            QDir(QStringLiteral("record")).filePath(files.first()) });
    QVERIFY(probe.waitForFinished(60000));
    const QByteArray errors = probe.readAllStandardError().trimmed();
    const QJsonArray streams = QJsonDocument::fromJson(probe.readAllStandardOutput()).object()["streams"].toArray();
    // Without a stream the empty object makes the counts read as 0, so the message below can still
    // be built and the check reports the failure.
    const QJsonObject s = streams.isEmpty() ? QJsonObject() : streams.first().toObject();
    // Put together before the checks, so that whichever fails first shows all the counts along
    // with ffprobe's own words.
    const QString found
        = QStringLiteral("%1 frames put, header says %2, %3 decoded; ffprobe: %4")
              .arg(atLeast)
              .arg(s["nb_frames"].toString(), s["nb_read_frames"].toString(), QString::fromLocal8Bit(errors));
    QVERIFY2(errors.isEmpty(), qPrintable(found));
    QCOMPARE(streams.size(), 1);
    const int frames = s["nb_frames"].toString().toInt();
    QVERIFY2(s["nb_read_frames"].toString().toInt() == frames && frames >= atLeast, qPrintable(found));
    STEPS_CHECK_NOTHING_LENT();
}

// Steps 7 and 9: change notices from the camera refresh the panel but do not unlock it while
// a recording runs.
void tst_StepsVideo::step09_recordingLocksPanel()
{
    STEPS_START_EMULATOR(emu, { "--event-burst", "3", "--event-burst-interval", "100" });
    MainWindow w;
    putAddress(&w, emu.address());
    QVERIFY(connectWindow(&w, true));
    auto *panel = widget<QWidget>(&w, "frame_ctrl");
    // The panel must be usable beforehand, or finding it locked later would prove nothing about
    // the recording.
    QVERIFY(panel->isEnabled());
    auto *record = widget<QPushButton>(&w, "pushButton_record");
    record->click();
    QVERIFY(w.isRecording());
    // Ten looks spread over about a second, while notices keep coming. A single look at the end
    // could miss a panel that had been unlocked for a moment.
    for (int i = 0; i < 10; ++i) {
        QTest::qWait(100);
        QVERIFY2(!panel->isEnabled(), qPrintable(QString::number(i)));
    }
    record->click();
    // Checked with no wait, so stopping the recording has to unlock the panel itself and not leave
    // it to the next notice.
    QVERIFY(panel->isEnabled());
    QVERIFY(toggleVideo(&w));
    STEPS_CHECK_NOTHING_LENT();
    QVERIFY(disconnectWindow(&w));
}

// Supplies main with a QApplication, which the widgets need. The generated moc file is included
// after it because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(tst_StepsVideo)
#include "test_steps_video.moc"
