// Steps 5, 6, 7 and 9: decoding, the display window, the video panel with its statistics, and the
// files (snapshots, batch capture, AVI), with the module emulator's test pattern over loopback.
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

using namespace steps;

namespace {

// The emulator's bars, left to right: white, yellow, cyan, green, magenta, red, blue, black.
const int kBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                         {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};

// Compares the middle of each bar (top three quarters of the picture) with its colour.
QString barMismatch(const QImage &image, int tolerance)
{
    // An empty string means a match, so a missing picture has to give a text. Loops that poll
    // before the first frame then keep waiting instead of passing.
    if (image.isNull())
        return QStringLiteral("no picture");
    for (int i = 0; i < 8; ++i) {
        // Centre of bar i when the width is split in eight: for 640 pixels bar 0 is sampled at x =
        // 40 and bar 7 at x = 600, far from the edges where neighbouring colours blend.
        const int x = (2 * i + 1) * image.width() / 16;
        // Middle of the top three quarters: row 180 of 480, where the bars run from row 0 to 359.
        const int y = image.height() * 3 / 8;
        const QRgb p = image.pixel(x, y);
        // The first bar that is off ends the search, so the text names the leftmost bad bar with
        // the colour found there.
        if (!near(p, kBars[i][0], kBars[i][1], kBars[i][2], tolerance))
            return QStringLiteral("bar %1 at %2,%3 is %4,%5,%6")
                .arg(i).arg(x).arg(y).arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p));
    }
    return {};
}

// Decodes with TurboJPEG directly, so saved files are judged without going through the window. A
// failure in the header or in the data gives a null image, which the callers notice by its size.
QImage decodeJpeg(const QByteArray &jpeg)
{
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, space = 0;
    QImage out;
    auto *src = reinterpret_cast<unsigned char *>(const_cast<char *>(jpeg.constData()));
    if (tjDecompressHeader3(tj, src, jpeg.size(), &w, &h, &sub, &space) == 0) {
        QImage img(w, h, QImage::Format_RGB888);
        // QImage pads each row to a multiple of four bytes, so the pitch must be passed: a width
        // of 642 has 1926 bytes of pixels but rows 1928 bytes apart.
        if (tjDecompress2(tj, src, jpeg.size(), img.bits(), w, img.bytesPerLine(), h, TJPF_RGB, 0) == 0)
            out = img;
    }
    // Both outcomes come through here, so the handle is released after a failed decode too.
    tjDestroy(tj);
    return out;
}

// A file that cannot be opened gives the same empty array as an empty one; the size or picture
// checks of the callers then fail.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Delivers the event straight to the widget and returns after its handler has run. The global
// position is worked out from where the widget is at the time of the call, which matters when a
// drag moves the window between two events.
void sendMouse(QWidget *target, QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

} // namespace

// The window writes its files to folders relative to the current directory, so each test, and each
// data row, runs in a temporary directory of its own. A count of files then covers that run alone.
class tst_StepsVideo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test calls the _data slot before the test of the same name and runs that test once per
    // row, with init() and cleanup() around each run.
    void step05_decodedColourBars_data();
    void step05_decodedColourBars();
    void step05_displayRateGate();
    void step06_displayWindow();
    void step07_videoPanel();
    void step07_capabilityChange();
    void step09_snapshots();
    void step09_batchCapture_data();
    void step09_batchCapture();
    void step09_recording();

private:
    // Owned from init() to cleanup(), null between tests.
    QTemporaryDir *work = nullptr;
    QString previousDir;
};

void tst_StepsVideo::init()
{
    // Has to be read before the directory is changed below, or cleanup() would have no way back.
    previousDir = QDir::currentPath();
    work = new QTemporaryDir;
    QVERIFY(work->isValid());
    // From here on "snap", "batchsnap" and "record" resolve inside the temporary directory, for
    // the window and for the checks alike.
    QDir::setCurrent(work->path());
}

void tst_StepsVideo::cleanup()
{
    // Leave the directory before it is removed; some platforms refuse to delete the current
    // directory, and the process would otherwise be left in one that is gone.
    QDir::setCurrent(previousDir);
    // Deleting the object removes the directory with all files the test left in it.
    delete work;
    work = nullptr;
}

void tst_StepsVideo::step05_decodedColourBars_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("tolerance");
    // The title is compared whole, with its two spaces before the rate. This row sets no rate and
    // expects 30; the next one asks for 15 and expects to read it back. The tolerance allows for
    // JPEG losses.
    QTest::newRow("mjpeg 640x480") << QStringList{"--format", "MJPEG", "--resolution", "640x480"}
                                   << QStringLiteral("video display:MJPEG 640x480  30fps") << 24;
    QTest::newRow("mjpeg 1280x720") << QStringList{"--format", "MJPEG", "--resolution", "1280x720", "--fps", "15"}
                                    << QStringLiteral("video display:MJPEG 1280x720  15fps") << 24;
    // RGB 5-6-5 keeps 5 bits of red and blue.
    QTest::newRow("yuyv 320x240") << QStringList{"--format", "YUYV", "--resolution", "320x240"}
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
    QTRY_COMPARE_WITH_TIMEOUT(w.videoDisplay()->windowTitle(), title, 15000);
    // The message fetches the picture a second time, so it may describe a later frame than the one
    // that was tested.
    QTRY_VERIFY2_WITH_TIMEOUT(barMismatch(shownImage(&w), tolerance).isEmpty(),
                              qPrintable(barMismatch(shownImage(&w), tolerance)), 10000);
    // Video is stopped before the check for lent records, so that no new frame arrives while it
    // runs; disconnecting comes last.
    QVERIFY(toggleVideo(&w));
    STEPS_CHECK_NOTHING_LENT();
    QVERIFY(disconnectWindow(&w));
}

// Step 5: at 30 frames a second the 40 ms gate lets about every second frame through, across both
// decoders (channel 2 runs beside channel 1).
void tst_StepsVideo::step05_displayRateGate()
{
    STEPS_START_EMULATOR(emu, {"--fps", "30", "--channel2"});
    MainWindow w;
    putAddress(&w, emu.address());
    // Must exist before the connect, as it counts the draws of the display from here on.
    DrawCounter draws(w.videoDisplay());
    QVERIFY(connectWindow(&w, true));
    // The first ten frames are left out of both counts, so that the start of the stream does not
    // distort the ratio.
    QVERIFY(waitForFrames(&w, 10));
    const int frames0 = w.frameCounter();
    const int draws0 = draws.count;
    QVERIFY(waitForFrames(&w, 90, 20000));
    // Stopping the stream before the counters are read makes both cover the same span.
    QVERIFY(toggleVideo(&w));
    STEPS_CHECK_NOTHING_LENT();
    // Gives pictures already on their way to the display time to be drawn and counted.
    QTest::qWait(200);
    const int frames = w.frameCounter() - frames0;
    const int shown = draws.count - draws0;
    // With both channels at full rate, 90 frames take 1.5 s, in which a 40 ms gate passes about 38
    // pictures; 2 * 38 = 76 is below 90. A gate for each channel would pass about 75, and 150
    // would fail.
    qInfo("%d frames on two channels, %d pictures shown", frames, shown);
    // Without this a display that draws nothing would satisfy the ratio below.
    QVERIFY(shown > 0);
    // Two channels of 30 fps: 60 frames a second reach the decoders, at most 25 a second pass.
    QVERIFY2(shown * 2 < frames, qPrintable(QStringLiteral("%1 of %2 shown").arg(shown).arg(frames)));
    QVERIFY(disconnectWindow(&w));
}

// Step 6: the display window opens with the first frame where it should, shows a moving picture,
// carries the stream in its title, can be dragged and goes full screen on a double click.
void tst_StepsVideo::step06_displayWindow()
{
    STEPS_START_EMULATOR(emu, {});
    MainWindow w;
    // Taken before show(), because the display is expected at the place the main window had when
    // it was built, and showing may move it.
    const int xAtConstruction = w.x();
    putAddress(&w, emu.address());
    w.show();
    VideoDisplay *display = w.videoDisplay();
    // Showing the main window must not bring up the display; the first frame does that.
    QVERIFY(!display->isVisible());
    QVERIFY(connectWindow(&w, true));
    QTRY_VERIFY_WITH_TIMEOUT(display->isVisible(), 10000);
    // The offscreen platform may shift a shown window by its frame margin.
    QVERIFY2(qAbs(display->geometry().x() - xAtConstruction) <= 4, qPrintable(QString::number(display->geometry().x())));
    QVERIFY(qAbs(display->geometry().y() - 50) <= 4);
    QCOMPARE(display->size(), QSize(640, 480));
    QTRY_COMPARE_WITH_TIMEOUT(display->windowTitle(), QStringLiteral("video display:MJPEG 640x480  30fps"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!shownImage(&w).isNull(), 10000);
    QCOMPARE(shownImage(&w).size(), QSize(640, 480));

    // The moving box in the bottom strip: two pictures a second apart differ there.
    const QImage first = shownImage(&w);
    // Rows 360 to 419, just below the bars. Comparing this strip alone keeps a change elsewhere in
    // the picture from passing as the moving box.
    const QRect strip(0, 480 * 3 / 4, 640, 480 / 8);
    QTRY_VERIFY_WITH_TIMEOUT(shownImage(&w).copy(strip) != first.copy(strip), 10000);

    // Drag.
    const QPoint before = display->pos();
    sendMouse(display, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    // A move has no button of its own, while the left one is still held. The window has not moved
    // yet, so its global position is 50,30 away from the press.
    sendMouse(display, QEvent::MouseMove, {60, 40}, Qt::NoButton, Qt::LeftButton);
    // By now the window may have followed, so the same local point lies further on globally. With
    // no button held this must not move the window again.
    sendMouse(display, QEvent::MouseButtonRelease, {60, 40}, Qt::LeftButton, Qt::NoButton);
    // From 10,10 to 60,40 is a shift of 50,30.
    QTRY_COMPARE(display->pos(), before + QPoint(50, 30));

    // Full screen and back.
    sendMouse(display, QEvent::MouseButtonDblClick, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    QTRY_VERIFY(display->isFullScreen());
    const QSize screen = display->screen()->geometry().size();
    // The picture is scaled to the screen, and the new size may show only with a later frame,
    // hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(shownImage(&w).size(), screen, 10000);
    // The sample points are fractions of the size, so the same check works on the enlarged
    // picture.
    QVERIFY(barMismatch(shownImage(&w), 24).isEmpty());
    sendMouse(display, QEvent::MouseButtonDblClick, {100, 100}, Qt::RightButton, Qt::RightButton);
    // Nothing should happen here, so there is no condition to wait for; the pause gives a wrong
    // switch time to take effect.
    QTest::qWait(100);
    QVERIFY(display->isFullScreen()); // only the left button switches
    sendMouse(display, QEvent::MouseButtonDblClick, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    QTRY_VERIFY(!display->isFullScreen());
    QTRY_COMPARE_WITH_TIMEOUT(shownImage(&w).size(), QSize(640, 480), 10000);

    // Closed while video runs, the next frame brings it back; once video stops it stays closed.
    display->close();
    QTRY_VERIFY_WITH_TIMEOUT(display->isVisible(), 10000);
    QVERIFY(toggleVideo(&w));
    // Lets frames still under way at the stop be dealt with first; a late one could reopen the
    // window after the close below.
    QTest::qWait(300);
    display->close();
    // At 30 frames a second this is the time of about 15 frames, so a stream that still ran would
    // have reopened the window.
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
    // Keeps the order of the entries, so the comparisons below check the order as well as the
    // content.
    auto items = [](QComboBox *box) {
        QStringList l;
        for (int i = 0; i < box->count(); ++i)
            l << box->itemText(i);
        return l;
    };
    // The extra parentheses are needed because the preprocessor would take the commas inside the
    // braces as separators of macro arguments.
    QCOMPARE(items(format), (QStringList{"MJPEG", "YUYV", "H264"}));
    QCOMPARE(format->currentText(), QStringLiteral("MJPEG"));
    QCOMPARE(items(resolu), (QStringList{"320x240", "640x480", "1280x720", "1920x1080"}));
    QCOMPARE(resolu->currentText(), QStringLiteral("640x480"));
    QCOMPARE(fps->minimum(), 1);
    QCOMPARE(fps->maximum(), 30);
    QCOMPARE(fps->value(), 30);
    QCOMPARE(spin->value(), 30);
    QCOMPARE(widget<QLabel>(&w, "label_maxfps")->text(), QStringLiteral("30"));
    // Width in the upper 16 bits, height in the lower: 1920x1080 gives 0x07800438.
    QCOMPARE(w.largestResolution(), (1920u << 16) | 1080u);

    // The labels are filled from the running stream, so each is waited for. The space at the end
    // is part of the text.
    QTRY_COMPARE_WITH_TIMEOUT(widget<QLabel>(&w, "label_format")->text(), QStringLiteral("MJPEG "), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(widget<QLabel>(&w, "label_resolu")->text(), QStringLiteral("640x480"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(widget<QLabel>(&w, "label_fps")->text(), QStringLiteral("30 FPS "), 10000);
    // Size and data rate depend on the picture, so just their form is checked, such as "35.2 KB "
    // and "1050 KBps ".
    QVERIFY(widget<QLabel>(&w, "label_len")->text().contains(QRegularExpression("^\\d+\\.\\d KB $")));
    QVERIFY(widget<QLabel>(&w, "label_Bps")->text().contains(QRegularExpression("^\\d+ KBps $")));
    // A label that holds no number yet converts to 0, so the wait goes on.
    QTRY_VERIFY_WITH_TIMEOUT(widget<QLabel>(&w, "label_totalframe")->text().toInt() >= 5, 10000);

    // Resolution.
    chooseItem(resolu, QStringLiteral("1280x720"));
    // The box being enabled again is taken as the end of the change. The label and the title
    // follow the stream and get waits of their own.
    QTRY_VERIFY_WITH_TIMEOUT(resolu->isEnabled(), 15000);
    QCOMPARE(resolu->currentText(), QStringLiteral("1280x720"));
    QTRY_COMPARE_WITH_TIMEOUT(widget<QLabel>(&w, "label_resolu")->text(), QStringLiteral("1280x720"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(w.videoDisplay()->windowTitle(), QStringLiteral("video display:MJPEG 1280x720  30fps"),
                              10000);

    // Frame rate: drag the slider to 12 and let go.
    fps->setSliderDown(true);
    // The spin box must follow while the slider is still held; letting go below emits
    // sliderReleased, as a real drag does.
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
    // This list is the same as for MJPEG, so it cannot show that the limits were replaced; the
    // maximum rate can, as it falls from 30 to 10.
    QCOMPARE(items(resolu), (QStringList{"320x240", "640x480", "1280x720", "1920x1080"}));
    QCOMPARE(resolu->currentText(), QStringLiteral("1280x720"));
    QCOMPARE(fps->maximum(), 10);
    // The 12 set above is over the new limit and must have come down.
    QVERIFY(fps->value() <= 10);
    QTRY_COMPARE_WITH_TIMEOUT(widget<QLabel>(&w, "label_format")->text(), QStringLiteral("YUYV "), 10000);
    // The rate is left out of the comparison, since the test does not fix its value for YUYV.
    QTRY_VERIFY_WITH_TIMEOUT(w.videoDisplay()->windowTitle().startsWith("video display:YUYV 1280x720  "), 10000);

    QVERIFY(toggleVideo(&w));
    STEPS_CHECK_NOTHING_LENT();
    QVERIFY(disconnectWindow(&w));
    QCOMPARE(format->count(), 0);
    QCOMPARE(resolu->count(), 0);
}

// Step 7: the camera announces other capabilities; the panel follows without a command.
void tst_StepsVideo::step07_capabilityChange()
{
    STEPS_START_EMULATOR(emu, {"--ability-change-every", "1"});
    MainWindow w;
    putAddress(&w, emu.address());
    // Video stays off: the lists have to change without any frame arriving.
    QVERIFY(connectWindow(&w, false));
    auto *resolu = widget<QComboBox>(&w, "comboBox_resolu");
    // The second set lists 800x600 under MJPEG; the first does not.
    QTRY_VERIFY_WITH_TIMEOUT(resolu->findText("800x600") >= 0, 10000);
    // The new set must replace the old one; had it been merged in, 1920x1080 would still be found.
    QCOMPARE(resolu->findText("1920x1080"), -1);
    // Waiting for the first set to return shows that the panel follows in both directions.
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
    // The folder need not exist yet: listing a missing directory gives an empty list, so the waits
    // below simply go on.
    QDir snap(QStringLiteral("snap"));
    // The number before "ms" may be negative, so both 640x480_1234ms.jpg and 640x480_-1234ms.jpg
    // match.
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
    // The first file is still there, so the second makes two; the name filter then picks out the
    // large one.
    QTRY_VERIFY_WITH_TIMEOUT(snap.entryList(QDir::Files).size() == 2, 15000);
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
    // Zero marks a JPEG row. Any other value is the exact file size: two bytes a pixel, 320 * 240
    // * 2 = 153600.
    QTest::addColumn<int>("yuyvBytes");
    QTest::newRow("mjpeg") << QStringList{"--format", "MJPEG", "--resolution", "640x480"} << QStringLiteral("jpg") << 0;
    QTest::newRow("yuyv") << QStringList{"--format", "YUYV", "--resolution", "320x240"} << QStringLiteral("yuyv")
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
    // Read with nothing that runs the event loop since the click returned. A wait put in between
    // would let frames be saved that this count misses.
    const int from = w.frameCounter();
    QVERIFY(waitForFrames(&w, 12));
    button->click();
    // Likewise taken straight after the second click, before more frames can be handled.
    const int saved = w.frameCounter() - from;
    QCOMPARE(button->text(), QStringLiteral("Batch capture "));
    // These frames arrive with capture off. If one were saved, the number of files would exceed
    // the count.
    QVERIFY(waitForFrames(&w, 3));
    QVERIFY(toggleVideo(&w));

    QDir batch(QStringLiteral("batchsnap"));
    const QStringList files = batch.entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), saved);
    const QString size = yuyvBytes ? QStringLiteral("320x240") : QStringLiteral("640x480");
    // For the mjpeg row this becomes ^640x480_-?\d+ms\.jpg$.
    const QRegularExpression name(QStringLiteral("^%1_-?\\d+ms\\.%2$").arg(size, suffix));
    for (const QString &f : files) {
        QVERIFY2(name.match(f).hasMatch(), qPrintable(f));
        const QByteArray data = readFile(batch.filePath(f));
        if (yuyvBytes) {
            // The file holds the bare pixels with no header, so its length must match exactly.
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

// Step 9: an MJPEG recording gives an AVI file that ffprobe reads whole.
void tst_StepsVideo::step09_recording()
{
    // Asked before anything is started, so a machine without the tool skips the test at no cost.
    if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
        QSKIP("ffprobe is not installed");
    STEPS_START_EMULATOR(emu, {"--resolution", "640x480", "--fps", "30"});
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
    QVERIFY(waitForFrames(&w, 30));
    record->click();
    // Taken straight after the click, like the start value, so that it equals the number of frames
    // in the file.
    const int put = w.frameCounter() - from;
    QVERIFY(!w.isRecording());
    QCOMPARE(record->text(), QStringLiteral("videotape "));
    QVERIFY(widget<QWidget>(&w, "frame_ctrl")->isEnabled());
    QVERIFY(toggleVideo(&w));

    QDir dir(QStringLiteral("record"));
    const QStringList files = dir.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    // Two digits come first, the other five numbers may have one or two, and a space stands before
    // the size, as in "24-3-7_9-5-2 _640x480_30fps.avi".
    QVERIFY2(QRegularExpression("^\\d\\d-\\d{1,2}-\\d{1,2}_\\d{1,2}-\\d{1,2}-\\d{1,2} _640x480_30fps\\.avi$")
                 .match(files.first())
                 .hasMatch(),
             qPrintable(files.first()));

    QProcess probe;
    // With "-v error" the error stream stays empty for a sound file, which is checked below.
    // "-count_frames" makes ffprobe read every frame instead of relying on the header.
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_streams", "-count_frames", "-of", "json",
                                            dir.filePath(files.first())});
    // Also false when the program could not be started.
    QVERIFY(probe.waitForFinished(60000));
    QCOMPARE(probe.exitCode(), 0);
    const QByteArray errors = probe.readAllStandardError();
    QVERIFY2(errors.isEmpty(), errors.constData());
    // Output that is not valid JSON ends up as an empty array here and fails the size check below.
    const QJsonArray streams = QJsonDocument::fromJson(probe.readAllStandardOutput()).object()["streams"].toArray();
    QCOMPARE(streams.size(), 1);
    const QJsonObject s = streams.first().toObject();
    QCOMPARE(s["codec_name"].toString(), QStringLiteral("mjpeg"));
    QCOMPARE(s["codec_tag_string"].toString(), QStringLiteral("MJPG"));
    QCOMPARE(s["width"].toInt(), 640);
    QCOMPARE(s["height"].toInt(), 480);
    QCOMPARE(s["r_frame_rate"].toString(), QStringLiteral("30/1"));
    // ffprobe writes both counts as JSON strings, so a direct toInt() would give 0. This one is
    // the count stated by the file, the next the number of frames really read; both must equal
    // what was recorded.
    QCOMPARE(s["nb_frames"].toString().toInt(), put);
    QCOMPARE(s["nb_read_frames"].toString().toInt(), put);

    STEPS_CHECK_NOTHING_LENT();
    QVERIFY(disconnectWindow(&w));
}

// Creates the QApplication and runs the slots. The moc file is included below because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(tst_StepsVideo)
#include "tst_steps_video.moc"
