// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Steps 1 to 4: the window's life, its layout, the commands and the poll dispatch, against the
// module emulator over loopback.
#include "appsettings.h"
#include "bufferplayback.h"
#include "serial_ctrl.h"
#include "steps_support.h"
#include "test_skips.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace steps;

namespace {

const char kNoSound[] = "no sound output: the window refused the audio, as it should, and the rest was checked";

// Presses the audio button. Without a sound output the window refuses, says so and asks the module
// nothing; `started` tells the step which happened.
void startAudio(MainWindow *w, bool *started)
{
    auto *audio = widget<QPushButton>(w, "pushButton_diglog_audio");
    *started = w->audioPlayer()->canPlay();
    audio->click();
    if (!*started) {
        QCOMPARE(
            statusText(w), QStringLiteral("No sound output (no sound server or audio device): the audio cannot play"));
        QVERIFY(!w->isAudioOn() && audio->isEnabled());
        QCOMPARE(audio->text(), QStringLiteral("Audio start"));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(w->isAudioOn() && audio->isEnabled(), 15000);
    QCOMPARE(audio->text(), QStringLiteral("Audio stop "));
}

void stopAudio(MainWindow *w)
{
    auto *audio = widget<QPushButton>(w, "pushButton_diglog_audio");
    audio->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w->isAudioOn() && audio->isEnabled(), 15000);
    QCOMPARE(audio->text(), QStringLiteral("Audio start "));
}

} // namespace

class tst_StepsWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void step01_spine();
    void step01_closeWithEverythingOpen();
    void step02_layout();
    void step03_commands_data();
    void step03_commands();
    void step04_dispatch();
    void step04_droppedConnection();

private:
    QTemporaryDir work;
    QString previousDir;
};

void tst_StepsWindow::init()
{
    previousDir = QDir::currentPath();
    QVERIFY(work.isValid());
    QDir::setCurrent(work.path());
}

void tst_StepsWindow::cleanup()
{
    QDir::setCurrent(previousDir);
}

// Step 1: the window builds its threads, runs, and shuts down in order, also while streaming.
void tst_StepsWindow::step01_spine()
{
    STEPS_START_EMULATOR(emu, {});

    auto w = std::make_unique<MainWindow>();
    putAddress(w.get(), emu.address());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCOMPARE(w->windowTitle(), QStringLiteral("Ostrel"));
    QVERIFY(!w->isConnected());
    QVERIFY(widget<QPushButton>(w.get(), "pushButton_Connect")->isEnabled());
    QVERIFY(!widget<QWidget>(w.get(), "frame_ctrl")->isEnabled());
    QVERIFY(!widget<QWidget>(w.get(), "frame_videorecord")->isEnabled());

    // The exported resolution split is callable.
    int width = 0, height = 0;
    ZOQ_Video_AnalysisResolu((1280u << 16) | 720u, &width, &height);
    QCOMPARE(width, 1280);
    QCOMPARE(height, 720);

    // A full cycle: connect with video, a live picture, then close the window while it streams.
    QVERIFY(connectWindow(w.get(), true));
    QVERIFY(waitForFrames(w.get(), 10));
    QTRY_VERIFY_WITH_TIMEOUT(!shownImage(w.get()).isNull(), 10000);

    QElapsedTimer closing;
    closing.start();
    w.reset();
    QVERIFY2(closing.elapsed() < 10000, "shut-down hung");

    // The module saw the connection go: a fresh window connects again at once.
    QVERIFY(emu.running());
    auto again = std::make_unique<MainWindow>();
    putAddress(again.get(), emu.address());
    QVERIFY(connectWindow(again.get(), false));
    QVERIFY(disconnectWindow(again.get()));
    again.reset();
    STEPS_CHECK_NOTHING_LENT();
}

// Step 1: closing the main window ends everything at once: tool windows open, audio and
// auto-send running, video on two channels.
void tst_StepsWindow::step01_closeWithEverythingOpen()
{
    STEPS_START_EMULATOR(emu, { "--channel2" });
    auto w = std::make_unique<MainWindow>();
    putAddress(w.get(), emu.address());
    w->show();
    QVERIFY(connectWindow(w.get(), true));
    bool sound = false;
    startAudio(w.get(), &sound);
    if (QTest::currentTestFailed())
        return;
    const char *tools[] = { "pushButton_diglog_serial", "pushButton_dialog_vctrl", "pushButton_diglog_gpio",
        "pushButton_diglog_i2c", "pushButton_videoabilityvidew", "pushButton_diglog_advanced" };
    for (const char *b : tools)
        widget<QPushButton>(w.get(), b)->click();
    QWidget *serial = widget<Serial_Ctrl>(w, "Serial_Ctrl");
    QVERIFY(serial->isVisible());
    widget<QPlainTextEdit>(serial, "plainTextEdit_send")->setPlainText(QStringLiteral("tick"));
    widget<QSpinBox>(serial, "spinBox_timerout")->setValue(20);
    widget<QCheckBox>(serial, "checkBox")->click();
    QTRY_VERIFY_WITH_TIMEOUT(widget<QLabel>(serial, "label_recvtotal")->text().toInt() > 0, 10000);
    QVERIFY(waitForFrames(w.get(), 20));

    QElapsedTimer closing;
    closing.start();
    w.reset();
    QVERIFY2(closing.elapsed() < 10000, "shut-down hung");
    STEPS_CHECK_NOTHING_LENT();
    QVERIFY(emu.running());
    if (!sound)
        OSTREL_SKIP(kNoSound);
}

// Step 2: title row, table, panels and snapshot strip with their texts and defaults; hidden groups;
// dragging the window with the mouse.
void tst_StepsWindow::step02_layout()
{
    STEPS_START_EMULATOR(emu, {});
    // The field shows the last address that connected; the form's own only when none ever did.
    appsettings::store().remove(QLatin1String(appsettings::kLastAddress));
    MainWindow w;
    QCOMPARE(widget<QLineEdit>(&w, "lineEdit_IP")->text(), QStringLiteral("192.168.100.254"));
    putAddress(&w, emu.address());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QCOMPARE(w.size(), QSize(640, 270));
    QCOMPARE(widget<QLabel>(&w, "label_title")->text(), QStringLiteral("Ostrel"));
    QVERIFY(!widget<QLabel>(&w, "label_window_pic")->pixmap().isNull());
    QCOMPARE(widget<QGroupBox>(&w, "groupBox")->title(), QStringLiteral("Device scan"));
    QCOMPARE(widget<QGroupBox>(&w, "groupBox_2")->title(), QStringLiteral("Equipment operation"));
    auto *table = widget<QTableWidget>(&w, "tableWidget_DevScan");
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Device address"));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("ID"));
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("alias"));
    QCOMPARE(table->rowCount(), 20);
    QCOMPARE(widget<QPushButton>(&w, "pushButton_Connect")->text(), QStringLiteral("Connect device"));
    QCOMPARE(widget<QCheckBox>(&w, "checkBox_autostart")->text(), QStringLiteral("Open video"));
    QVERIFY(widget<QCheckBox>(&w, "checkBox_autostart")->isChecked());
    QCOMPARE(widget<QPushButton>(&w, "pushButton_Sample")->text(), QStringLiteral("Video on"));
    QCOMPARE(widget<QPushButton>(&w, "pushButton_diglog_audio")->text(), QStringLiteral("Audio on"));
    QCOMPARE(widget<QPushButton>(&w, "pushButton_snap")->text(), QStringLiteral("Photograph"));
    QCOMPARE(widget<QPushButton>(&w, "pushButton_snapresolu")->text(), QStringLiteral("Capture maximum"));
    QCOMPARE(widget<QPushButton>(&w, "pushButton_batchsnap")->text(), QStringLiteral("Batch capture"));
    QCOMPARE(widget<QPushButton>(&w, "pushButton_record")->text(), QStringLiteral("videotape"));
    QVERIFY(widget<QPushButton>(&w, "pushButton_snap")->isVisible());
    QVERIFY(widget<QPushButton>(&w, "pushButton_record")->isVisible());
    QVERIFY(table->isVisible());

    const char *hidden[] = { "groupBox_realparam", "groupBox_Advanced", "pushButton_Web", "pushButton_Web_2" };
    for (const char *name : hidden)
        QVERIFY2(!widget<QWidget>(&w, name)->isVisible(), name);

    // A connection does not bring the hidden groups back.
    QVERIFY(connectWindow(&w, false));
    for (const char *name : hidden)
        QVERIFY2(!widget<QWidget>(&w, name)->isVisible(), name);

    // Drag from a spot on the central widget that no control takes.
    QWidget *central = widget<QWidget>(&w, "centralWidget");
    const QPoint start = w.pos();
    const QPointF local(3, 3);
    const QPointF global = central->mapToGlobal(local);
    const QPointF offset(37, 21);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(central, &press);
    QMouseEvent move(QEvent::MouseMove, local + offset, global + offset, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(central, &move);
    QMouseEvent release(
        QEvent::MouseButtonRelease, local + offset, global + offset, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(central, &release);
    QTRY_COMPARE(w.pos(), start + offset.toPoint());
    // A move after the release does not drag.
    QMouseEvent stray(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(central, &stray);
    QCOMPARE(w.pos(), start + offset.toPoint());

    QVERIFY(disconnectWindow(&w));
    STEPS_CHECK_NOTHING_LENT();
}

void tst_StepsWindow::step03_commands_data()
{
    QTest::addColumn<QStringList>("faultyOptions");
    QTest::addColumn<QString>("errorText");
    // A port nobody listens on any more (empty options: a stopped emulator's port), and a module that accepts
    // the connection but never answers.
    QTest::newRow("refused") << QStringList()
                             << QStringLiteral("Connection error, please check the device and network  ");
    QTest::newRow("silent") << QStringList { "--stop-answering-after", "0" }
                            << QStringLiteral("Operation timed out, please check the network  ");
}

// Step 3: a failed connect shows its box; a good one shows the lamp and texts; video, audio and
// snapshot commands run; disconnect puts the window back.
void tst_StepsWindow::step03_commands()
{
    QFETCH(QStringList, faultyOptions);
    QFETCH(QString, errorText);

    MessageBoxCloser closer;
    MainWindow w;
    w.show();
    auto *connect = widget<QPushButton>(&w, "pushButton_Connect");

    QString badAddress;
    std::unique_ptr<EmulatorProcess> silent;
    if (faultyOptions.isEmpty()) {
        EmulatorProcess gone;
        QVERIFY(gone.start());
        badAddress = gone.address();
        gone.stop();
    } else {
        silent = std::make_unique<EmulatorProcess>(faultyOptions);
        QVERIFY(silent->start());
        badAddress = silent->address();
    }
    putAddress(&w, badAddress);
    connect->click();
    QVERIFY(!connect->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(closer.boxes.size(), 1, 15000);
    QCOMPARE(closer.boxes[0].title, QStringLiteral("Connect Failed "));
    QCOMPARE(closer.boxes[0].text, errorText);
    QVERIFY(closer.boxes[0].onlyYes);
    QTRY_VERIFY(connect->isEnabled());
    QCOMPARE(connect->text(), QStringLiteral("Connect device"));
    QVERIFY(!w.isConnected());
    QVERIFY(!widget<QWidget>(&w, "frame_ctrl")->isEnabled());
    silent.reset();

    STEPS_START_EMULATOR(emu, {});
    putAddress(&w, emu.address());
    const QImage lampBefore = widget<QLabel>(&w, "label_connstate_led")->pixmap().toImage();
    QVERIFY(connectWindow(&w, false));
    QCOMPARE(connect->text(), QStringLiteral("Disconnect device "));
    const QImage lampOn = widget<QLabel>(&w, "label_connstate_led")->pixmap().toImage();
    QVERIFY(!lampOn.isNull());
    QVERIFY(lampOn != lampBefore);
    auto *sample = widget<QPushButton>(&w, "pushButton_Sample");
    auto *audio = widget<QPushButton>(&w, "pushButton_diglog_audio");
    QCOMPARE(sample->text(), QStringLiteral("Video start"));
    QCOMPARE(audio->text(), QStringLiteral("Audio start"));
    QVERIFY(widget<QWidget>(&w, "frame_ctrl")->isEnabled());
    QVERIFY(widget<QWidget>(&w, "frame_videorecord")->isEnabled());
    QVERIFY(!w.isVideoOn());

    QVERIFY(toggleVideo(&w));
    QCOMPARE(sample->text(), QStringLiteral("Video stop "));
    QVERIFY(waitForFrames(&w, 5));
    QVERIFY(toggleVideo(&w));
    QCOMPARE(sample->text(), QStringLiteral("Video start "));

    bool sound = false;
    startAudio(&w, &sound);
    if (QTest::currentTestFailed())
        return;
    if (sound)
        stopAudio(&w);

    // A snapshot request ends in a picture file.
    auto *snap = widget<QPushButton>(&w, "pushButton_snap");
    snap->click();
    QVERIFY(!snap->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(snap->isEnabled(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(QStringLiteral("snap")).entryList(QDir::Files).isEmpty(), 15000);

    QVERIFY(disconnectWindow(&w));
    QCOMPARE(connect->text(), QStringLiteral("Connect device  "));
    QVERIFY(widget<QLabel>(&w, "label_connstate_led")->pixmap().toImage() != lampOn);
    QVERIFY(!widget<QWidget>(&w, "frame_ctrl")->isEnabled());
    QCOMPARE(widget<QComboBox>(&w, "comboBox_format")->count(), 0);
    QCOMPARE(closer.boxes.size(), 1);
    STEPS_CHECK_NOTHING_LENT();
    if (!sound)
        OSTREL_SKIP(kNoSound);
}

// Step 4: frames, pictures, audio and serial bytes all flow at once; everything borrowed comes back.
void tst_StepsWindow::step04_dispatch()
{
    STEPS_START_EMULATOR(emu, { "--channel2" });
    MainWindow w;
    putAddress(&w, emu.address());
    QVERIFY(connectWindow(&w, true));
    QVERIFY(waitForFrames(&w, 20));
    // The display window comes up with the first frame of a running stream.
    QTRY_VERIFY_WITH_TIMEOUT(widget<VideoDisplay>(&w, "VideoDisplay")->isVisible(), 10000);

    bool sound = false;
    startAudio(&w, &sound);
    if (QTest::currentTestFailed())
        return;
    auto *snap = widget<QPushButton>(&w, "pushButton_snap");
    for (int i = 0; i < 3; ++i) {
        snap->click();
        QTRY_VERIFY_WITH_TIMEOUT(snap->isEnabled(), 15000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(QStringLiteral("snap")).entryList(QDir::Files).isEmpty(), 15000);
    QVERIFY(waitForFrames(&w, 20));

    if (sound)
        stopAudio(&w);
    QVERIFY(toggleVideo(&w));
    STEPS_CHECK_NOTHING_LENT();
    QVERIFY(disconnectWindow(&w));
    STEPS_CHECK_NOTHING_LENT();
    if (!sound)
        OSTREL_SKIP(kNoSound);
}

// Step 4: the module drops the connection; the window handles it as a disconnect.
void tst_StepsWindow::step04_droppedConnection()
{
    MessageBoxCloser closer;
    STEPS_START_EMULATOR(emu, { "--drop-after-frames", "40" });
    MainWindow w;
    putAddress(&w, emu.address());
    QVERIFY(connectWindow(&w, true));
    auto *connect = widget<QPushButton>(&w, "pushButton_Connect");
    QTRY_VERIFY_WITH_TIMEOUT(!w.isConnected(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(connect->isEnabled(), 15000);
    QCOMPARE(connect->text(), QStringLiteral("Connect device  "));
    QVERIFY(!widget<QWidget>(&w, "frame_ctrl")->isEnabled());
    QVERIFY(!widget<VideoDisplay>(&w, "VideoDisplay")->isVisible());
    QVERIFY(w.frameCounter() <= 40);
    // A dropped connection is not a failed connect: no box, and the window stays disconnected (one
    // loss, one disconnect; no connect attempt follows).
    QTest::qWait(1500);
    QVERIFY(closer.boxes.isEmpty());
    QVERIFY(!w.isConnected());
    QCOMPARE(connect->text(), QStringLiteral("Connect device  "));
    STEPS_CHECK_NOTHING_LENT();

    // The same module takes a new connection.
    QVERIFY(connectWindow(&w, false));
    QVERIFY(disconnectWindow(&w));
    STEPS_CHECK_NOTHING_LENT();
}

OSTREL_TEST_MAIN(tst_StepsWindow)
#include "test_steps_window.moc"
