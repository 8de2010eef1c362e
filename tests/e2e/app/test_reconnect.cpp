// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Reconnecting by itself: the real window and library against an emulator that drops the link
// when told to and then refuses connections for a while, as a module that reboots.
#include "bufferplayback.h"
#include "emulator_process.h"
#include "mainwindow.h"
#include "serial_ctrl.h"
#include "test_skips.h"
#include "window_test_support.h"
#include "zoq_hox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

struct Probe {
    int frames = 0;
    int readFrames = 0;
    int width = 0;
    QString errors;
};

Probe probeAvi(const QString &ffprobe, const QString &path)
{
    QProcess p;
    p.start(ffprobe, { "-v", "error", "-count_frames", "-show_streams", "-of", "json", path });
    p.waitForFinished(30000);
    Probe r;
    r.errors = QString::fromLocal8Bit(p.readAllStandardError());
    const QJsonObject s
        = QJsonDocument::fromJson(p.readAllStandardOutput()).object().value("streams").toArray().at(0).toObject();
    r.frames = s.value("nb_frames").toString().toInt();
    r.readFrames = s.value("nb_read_frames").toString().toInt();
    r.width = s.value("width").toInt();
    return r;
}

} // namespace

class TestReconnect : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString startDir;
    QTemporaryDir config;

    static QPushButton *button(MainWindow *w, const char *name) { return widget<QPushButton>(w, name); }

    static bool connectTo(MainWindow *w, const QString &address)
    {
        widget<QLineEdit>(w, "lineEdit_IP")->setText(address);
        button(w, "pushButton_Connect")->click();
        return QTest::qWaitFor([&] { return w->isConnected(); }, 10000);
    }

    static void chooseResolution(MainWindow *w, const QString &text)
    {
        auto *box = widget<QComboBox>(w, "comboBox_resolu");
        box->setCurrentIndex(box->findText(text));
        emit box->textActivated(text);
    }

    static void chooseFrameRate(MainWindow *w, int fps)
    {
        auto *slider = widget<QSlider>(w, "hs_fps");
        slider->setValue(fps);
        emit slider->sliderReleased();
    }

private slots:
    void initTestCase()
    {
        // The action's state is remembered; keep it out of the real settings.
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        startDir = QDir::currentPath();
    }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(dir->path()));
    }
    void cleanup()
    {
        QCOMPARE(ZOQ_HOX_LentRecordCount(), 0);
        QDir::setCurrent(startDir);
        dir.reset();
    }

    void actionIsOffByDefaultAndRemembered()
    {
        {
            MainWindow w;
            auto *action = w.findChild<QAction *>(QStringLiteral("actionReconnect"));
            QVERIFY(action);
            QVERIFY(action->isCheckable());
            QVERIFY(!action->isChecked());
            QVERIFY(contextMenu(&w)->actions().contains(action));
            action->trigger(); // the operator's choice in the menu
        }
        {
            MainWindow again;
            auto *action = again.findChild<QAction *>(QStringLiteral("actionReconnect"));
            QVERIFY(action->isChecked());
            action->trigger();
        }
        {
            // The program's --reconnect holds for its run only.
            MainWindow once;
            once.setReconnectEnabled(true);
        }
        MainWindow later;
        QVERIFY(!later.findChild<QAction *>(QStringLiteral("actionReconnect"))->isChecked());
    }

    void backWithVideoAudioSerialAndRecording()
    {
        const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
        if (ffprobe.isEmpty())
            QSKIP("ffprobe is needed");
        EmulatorProcess emu({ "--refuse-for-seconds", "5" });
        QVERIFY(emu.start());
        MessageBoxCloser boxes;
        MainWindow w;
        w.show();
        w.setReconnectEnabled(true);
        // Without a sound output the window rightly refuses audio: the rest is still checked.
        const bool sound = w.audioPlayer()->canPlay();

        // What the frames say, as the statistics show them (filled before a frame goes to its decoder,
        // which may release it at once: the frames themselves are not read here).
        auto *shownSize = widget<QLabel>(&w, "label_resolu");
        auto *shownRate = widget<QLabel>(&w, "label_fps");

        QVERIFY(connectTo(&w, emu.address()));
        QTRY_VERIFY_WITH_TIMEOUT(w.isVideoOn(), 5000);
        // Not the module's start-up size and rate, so that its reboot shows the settings coming back.
        chooseResolution(&w, QStringLiteral("320x240"));
        QTRY_COMPARE_WITH_TIMEOUT(shownSize->text(), QStringLiteral("320x240"), 5000);
        chooseFrameRate(&w, 12);
        QTRY_COMPARE_WITH_TIMEOUT(shownRate->text(), QStringLiteral("12 FPS "), 5000);
        if (sound) {
            button(&w, "pushButton_diglog_audio")->click();
            QTRY_VERIFY_WITH_TIMEOUT(w.isAudioOn(), 5000);
        }
        button(&w, "pushButton_diglog_serial")->click();
        QVERIFY(widget<Serial_Ctrl>(&w, "Serial_Ctrl")->isVisible());
        button(&w, "pushButton_record")->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.isRecording(), 5000);
        const auto recording = w.frameCounter();
        QTRY_VERIFY_WITH_TIMEOUT(w.frameCounter() > recording + 15, 5000); // something in the first file

        QCOMPARE(emu.control(QStringLiteral("drop")), QStringLiteral("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.isConnected(), 5000);
        QElapsedTimer sinceLoss;
        sinceLoss.start();
        QVERIFY(!w.isRecording()); // the first file is finished whole
        QTRY_VERIFY_WITH_TIMEOUT(
            statusText(&w).contains(QStringLiteral("Reconnecting to %1 (attempt").arg(emu.address())), 5000);

        // Refused for 5 s, then back with video within 10 s of accepting again.
        QTest::ignoreMessage(QtInfoMsg,
            QRegularExpression(QStringLiteral("^The module at %1 is back after [0-9.]+ s$")
                                   .arg(QRegularExpression::escape(emu.address()))));
        QTRY_VERIFY_WITH_TIMEOUT(w.isConnected(), 20000);
        // Frames since the reconnect, with the size and the rate they had before the loss.
        QTRY_VERIFY_WITH_TIMEOUT(w.frameCounter() > 0 && shownSize->text() == QLatin1String("320x240")
                && shownRate->text() == QLatin1String("12 FPS "),
            15000 - sinceLoss.elapsed());
        const qint64 gap = sinceLoss.elapsed();
        qInfo("loss to first picture: %lld ms", static_cast<long long>(gap));
        QVERIFY2(gap <= 15000, qPrintable(QString::number(gap)));
        QVERIFY(w.isVideoOn());
        QTRY_COMPARE_WITH_TIMEOUT(w.isAudioOn(), sound, 5000);
        QVERIFY(widget<Serial_Ctrl>(&w, "Serial_Ctrl")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(w.isRecording(), 5000);
        QCOMPARE(widget<QComboBox>(&w, "comboBox_resolu")->currentText(), QStringLiteral("320x240"));
        QCOMPARE(widget<QSpinBox>(&w, "spinBox_fps")->value(), 12);
        QTest::qWait(1500);

        // Lost again right after everything was restored: back once more, the same way.
        QCOMPARE(emu.control(QStringLiteral("refuse-for-seconds 1")), QStringLiteral("ok"));
        QCOMPARE(emu.control(QStringLiteral("drop")), QStringLiteral("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.isConnected(), 5000);
        QVERIFY(!w.isRecording());
        QTest::ignoreMessage(QtInfoMsg,
            QRegularExpression(QStringLiteral("^The module at %1 is back after [0-9.]+ s$")
                                   .arg(QRegularExpression::escape(emu.address()))));
        QTRY_VERIFY_WITH_TIMEOUT(w.isConnected(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(w.frameCounter() > 0 && shownSize->text() == QLatin1String("320x240")
                && shownRate->text() == QLatin1String("12 FPS "),
            10000);
        QCOMPARE(widget<QSpinBox>(&w, "spinBox_fps")->value(), 12);
        QTRY_COMPARE_WITH_TIMEOUT(w.isAudioOn(), sound, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(w.isRecording(), 5000);
        QVERIFY(widget<Serial_Ctrl>(&w, "Serial_Ctrl")->isVisible());
        QTest::qWait(1000);

        // The operator ends it.
        w.setReconnectEnabled(false);
        button(&w, "pushButton_Connect")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isConnected() && !w.isRecording(), 10000);
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.value(0).text));

        const QStringList files = QDir(QStringLiteral("record")).entryList({ "*.avi" }, QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 3);
        for (const QString &f : files) {
            const Probe p = probeAvi(ffprobe, QStringLiteral("record/") + f);
            QCOMPARE(p.errors, QString());
            QVERIFY2(p.frames > 0, qPrintable(f));
            QCOMPARE(p.readFrames, p.frames);
            QCOMPARE(p.width, 320);
        }
        if (!sound)
            OSTREL_SKIP("no sound output: the reconnect was checked without its audio");
    }

    void offLeavesTheWindowDisconnected()
    {
        EmulatorProcess emu({ "--refuse-for-seconds", "1" });
        QVERIFY(emu.start());
        MainWindow w;
        w.show();
        w.setReconnectEnabled(false);
        QVERIFY(connectTo(&w, emu.address()));
        QCOMPARE(emu.control(QStringLiteral("drop")), QStringLiteral("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.isConnected(), 10000);
        QTest::qWait(5000); // two intervals past the refusal
        QVERIFY(!w.isConnected());
        QCOMPARE(button(&w, "pushButton_Connect")->text(), QStringLiteral("Connect device  "));
        QVERIFY(!statusText(&w).contains(QStringLiteral("Reconnecting")));
    }
};

OSTREL_TEST_MAIN(TestReconnect)
#include "test_reconnect.moc"
