// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The main window, the real device library and the module emulator, over loopback only.
#include "emulator_process.h"
#include "mainwindow.h"
#include "videodisplay.h"
#include "window_test_support.h"
#include "zoq_hox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// Drives a real MainWindow through its own widgets against emulator processes, then checks what it
// shows, what it still holds on loan and what it wrote to disk. One emulator serves the whole
// program as the module to be discovered, while each test gets a new emulator, a new window and an
// empty working directory. Tests type an address, click, and wait with the event loop running, so
// the window can work meanwhile. After each test the window is destroyed first, and the
// lent-record count must then be zero before the emulator goes.
class TestAppEmulator : public QObject {
    Q_OBJECT

private:
    // Discovery is set up once per process, so its module runs for the whole program.
    std::unique_ptr<EmulatorProcess> listed;
    std::unique_ptr<EmulatorProcess> emu;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QTemporaryDir> dir;
    // Saved once, because every test moves into its own temporary directory and has to find the
    // way back.
    QString startDir;

    QPushButton *button(const char *name) { return widget<QPushButton>(window.get(), name); }

    // Returns false when 10 s pass without a connection, so callers wrap it in QVERIFY. True says
    // nothing about video, which starts later and is waited for separately.
    bool connectTo(const QString &address)
    {
        widget<QLineEdit>(window.get(), "lineEdit_IP")->setText(address);
        button("pushButton_Connect")->click();
        return QTest::qWaitFor([&] { return window->isConnected(); }, 10000);
    }

private slots:
    void initTestCase()
    {
        startDir = QDir::currentPath();
        listed = std::make_unique<EmulatorProcess>(QStringList { "--id", "4711", "--alias", "e2e-cam" });
        QVERIFY(listed->start());
        // Has to be in the environment before init() creates the first window, since a port set
        // after discovery has started would come too late.
        qputenv("ZOQHOX_SCAN_PORTS", QByteArray::number(listed->port()));
    }
    void cleanupTestCase()
    {
        listed.reset();
        QDir::setCurrent(startDir);
    }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        // Changed before the window exists, so that relative paths such as record/ resolve inside
        // the temporary directory from the start.
        QVERIFY(QDir::setCurrent(dir->path()));
        emu = std::make_unique<EmulatorProcess>();
        QVERIFY(emu->start());
        window = std::make_unique<MainWindow>();
        window->show();
    }
    void cleanup()
    {
        // Destroyed before the count below, so that records still held by a live window are not
        // mistaken for lost ones.
        window.reset();
        QCOMPARE(ZOQ_HOX_LentRecordCount(), 0);
        emu.reset();
        // Leaves the temporary directory before dir.reset() deletes it.
        QDir::setCurrent(startDir);
        dir.reset();
    }

    void connectVideoDisconnect()
    {
        // The test never clicks the sample button; video is expected to start by itself, with this
        // box ticked as the precondition.
        QVERIFY(widget<QCheckBox>(window.get(), "checkBox_autostart")->isChecked());
        QVERIFY(connectTo(emu->address()));
        // Captions are compared exactly, trailing blanks included.
        QCOMPARE(button("pushButton_Connect")->text(), QStringLiteral("Disconnect device "));
        QTRY_VERIFY_WITH_TIMEOUT(window->isVideoOn(), 10000);
        QCOMPARE(button("pushButton_Sample")->text(), QStringLiteral("Video stop "));
        QVERIFY(widget<QComboBox>(window.get(), "comboBox_format")->count() > 0);
        QCOMPARE(widget<QComboBox>(window.get(), "comboBox_format")->currentText(), QStringLiteral("MJPEG"));
        QCOMPARE(widget<QComboBox>(window.get(), "comboBox_resolu")->currentText(), QStringLiteral("640x480"));
        QTRY_VERIFY_WITH_TIMEOUT(window->frameCounter() >= 15, 10000);
        QVERIFY(widget<VideoDisplay>(window, "VideoDisplay")->isVisible());
        QCOMPARE(widget<QLabel>(window.get(), "label_resolu")->text(), QStringLiteral("640x480"));
        // Frames are handed back: nothing piles up on loan while video runs. A decoder thread kept
        // from running for a moment holds the few frames queued to it, so the count is waited for;
        // frames never given back would keep it growing at the frame rate.
        QTRY_VERIFY_WITH_TIMEOUT(ZOQ_HOX_LentRecordCount() <= 4, 5000);

        button("pushButton_Connect")->click();
        // Waits for the button as well as the state, because a click on a disabled button does
        // nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isConnected() && button("pushButton_Connect")->isEnabled(), 10000);
        QCOMPARE(button("pushButton_Connect")->text(), QStringLiteral("Connect device  "));
        QVERIFY(!widget<VideoDisplay>(window, "VideoDisplay")->isVisible());
        // Checked while the window still exists, so it is the disconnect that must return the
        // frames and not the window's destructor.
        QTRY_COMPARE_WITH_TIMEOUT(ZOQ_HOX_LentRecordCount(), 0, 5000);
        // The poll thread keeps polling the closed handle; that must not look like a dropped module.
        QTest::qWait(1500);
        QVERIFY(!window->isConnected());
        QVERIFY(button("pushButton_Connect")->isEnabled());
    }

    void refusedPortShowsTheConnectionText()
    {
        const QString address = emu->address();
        // The address is read first, then the emulator stops, which leaves a known port with
        // nobody listening.
        emu->stop();
        // Must exist before the click, as it collects the title and text of the box that the
        // failed attempt raises.
        MessageBoxCloser boxes;
        widget<QLineEdit>(window.get(), "lineEdit_IP")->setText(address);
        button("pushButton_Connect")->click();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), 1, 10000);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Connect Failed "));
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("Connection error, please check the device and network  "));
        QTRY_VERIFY(button("pushButton_Connect")->isEnabled());
        // No trailing blanks here, unlike the caption after a disconnect, which ends in two.
        QCOMPARE(button("pushButton_Connect")->text(), QStringLiteral("Connect device"));
        QVERIFY(!window->isConnected());
    }

    void discoveryListsTheModule()
    {
        auto *table = widget<QTableWidget>(window.get(), "tableWidget_DevScan");
        int row = -1;
        // The table is searched again on every try, because the row appears only once the module
        // has answered. Column 1 holds the id given to the emulator at start, and row keeps the
        // match for the checks below.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
            for (int r = 0; r < table->rowCount(); ++r)
                if (!table->isRowHidden(r) && table->item(r, 1)->text() == "4711") {
                    row = r;
                    return true;
                }
            return false;
        }()),
            10000);
        QCOMPARE(table->item(row, 0)->text(), listed->address());
        QCOMPARE(table->item(row, 2)->text(), QStringLiteral("e2e-cam"));
        // A double click connects to it and video starts by itself.
        QVERIFY(QMetaObject::invokeMethod(
            window.get(), "on_tableWidget_DevScan_doubleClicked", Q_ARG(QModelIndex, table->model()->index(row, 2))));
        // The window lives in this thread, so invokeMethod ran the slot directly and the field is
        // already filled.
        QCOMPARE(widget<QLineEdit>(window.get(), "lineEdit_IP")->text(), listed->address());
        QTRY_VERIFY_WITH_TIMEOUT(window->isConnected(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(window->frameCounter() > 0, 10000);
        button("pushButton_Connect")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isConnected() && button("pushButton_Connect")->isEnabled(), 10000);
    }

    // Compares the frames counted during recording with those in the finished file, which must be
    // complete although nobody clicked to stop it.
    void moduleGoneMidRecording()
    {
        const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
        if (ffprobe.isEmpty())
            QSKIP("ffprobe is needed");
        QVERIFY(connectTo(emu->address()));
        QTRY_VERIFY_WITH_TIMEOUT(window->frameCounter() >= 3, 10000);
        int recorded = 0;
        auto count = [&](uint, ZOQ_VIDEO_FRAME_S *) {
            if (window->isRecording())
                ++recorded;
        };
        // A direct connection runs the counter inside the emit, so isRecording() is read as the
        // frame is sent; a queued call could run after recording had ended and miss frames. Both
        // signals feed one total.
        connect(window.get(), &MainWindow::imageDecode_signal1, this, count, Qt::DirectConnection);
        connect(window.get(), &MainWindow::imageDecode_signal2, this, count, Qt::DirectConnection);
        button("pushButton_record")->click();
        QVERIFY(window->isRecording());
        // At the 30 fps in the file name, 20 frames are about 0.7 s of video.
        QTRY_VERIFY_WITH_TIMEOUT(recorded >= 20, 10000);
        emu->stop(); // the module drops off the network
        QTRY_VERIFY_WITH_TIMEOUT(!window->isConnected(), 10000);
        // Not waited for: recording must already be over when the window reports the connection as
        // lost.
        QVERIFY(!window->isRecording());
        QCOMPARE(button("pushButton_record")->text(), QStringLiteral("videotape "));
        QCOMPARE(button("pushButton_Connect")->text(), QStringLiteral("Connect device  "));

        // The directory is new for each test, so exactly one file means that one recording made
        // one file.
        const QStringList files = QDir(QStringLiteral("record")).entryList({ "*.avi" }, QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(files[0].endsWith(QLatin1String(" _640x480_30fps.avi")), qPrintable(files[0]));
        QProcess probe;
        // Counting frames makes ffprobe read the whole stream, and "-v error" keeps its error
        // output empty unless something is wrong with the file.
        probe.start(ffprobe,
            { "-v", "error", "-count_frames", "-show_streams", "-of", "json", QStringLiteral("record/") + files[0] });
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(QString::fromLocal8Bit(probe.readAllStandardError()), QString());
        const QJsonObject s = QJsonDocument::fromJson(probe.readAllStandardOutput())
                                  .object()
                                  .value("streams")
                                  .toArray()
                                  .at(0)
                                  .toObject();
        QCOMPARE(s.value("codec_name").toString(), QStringLiteral("mjpeg"));
        QCOMPARE(s.value("width").toInt(), 640);
        QCOMPARE(s.value("height").toInt(), 480);
        // ffprobe writes frame counts as JSON strings, such as "25", so toInt() on the value
        // itself would give 0. Width and height are plain numbers.
        QCOMPARE(s.value("nb_frames").toString().toInt(), recorded);
        // The first count comes from the file's header and this one from reading the stream, so a
        // header not brought up to date or a cut-off frame shows up as a difference.
        QCOMPARE(s.value("nb_read_frames").toString().toInt(), recorded);
    }
};

QTEST_MAIN(TestAppEmulator)
#include "test_app_emulator.moc"
