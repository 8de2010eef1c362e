// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The program on a machine without any sound server: the player logs its warning once, the audio
// button says in the status line that nothing can play instead of claiming it plays, and no audio
// is asked from the module. Real library, emulator on loopback.
#include "emulator_process.h"
#include "mainwindow.h"
#include "taken_blocks.h"
#include "window_test_support.h"
#include "zoq_hox.h"

#include <QApplication>
#include <QAudioDevice>
#include <QCheckBox>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const char kRefused[] = "Raw audio format not supported by backend, cannot play audio.";
int g_refused = 0;
QtMessageHandler g_previous = nullptr;

void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && text == QLatin1String(kRefused))
        ++g_refused;
    if (g_previous)
        g_previous(type, context, text);
}

} // namespace

class tst_AudioNoServer : public QObject {
    Q_OBJECT

private slots:
    void audioThatCannotPlaySaysSo()
    {
        QVERIFY(QMediaDevices::defaultAudioOutput().isNull());
        EmulatorProcess emulator;
        QVERIFY2(emulator.start(), qPrintable(emulator.errorOutput()));

        g_previous = qInstallMessageHandler(countingHandler);
        auto window = std::make_unique<MainWindow>();
        window->show();
        QCOMPARE(g_refused, 1);

        // Video stays off, so every record on loan is an audio block.
        widget<QCheckBox>(window.get(), "checkBox_autostart")->setChecked(false);
        widget<QLineEdit>(window.get(), "lineEdit_IP")->setText(emulator.address());
        widget<QPushButton>(window.get(), "pushButton_Connect")->click();
        QTRY_VERIFY_WITH_TIMEOUT(window->isConnected(), 15000);
        auto *audioButton = widget<QPushButton>(window.get(), "pushButton_diglog_audio");
        QTRY_VERIFY_WITH_TIMEOUT(audioButton->isEnabled(), 5000);

        const QString offered = audioButton->text();
        QCOMPARE(offered, QStringLiteral("Audio start"));
        for (int press = 0; press < 2; ++press) {
            audioButton->click();
            QCOMPARE(statusText(window),
                QStringLiteral("No sound output (no sound server or audio device): the audio cannot play"));
            QCOMPARE(audioButton->text(), offered);
            QVERIFY(audioButton->isEnabled());
            QVERIFY(!window->isAudioOn());
        }
        // The module was not asked for audio: none arrives.
        QTest::qWait(1000);
        QCOMPARE(takenBlocks().size(), size_t(0));
        QCOMPARE(ZOQ_HOX_LentRecordCount(), 0);
        QCOMPARE(g_refused, 1);

        window.reset();
        qInstallMessageHandler(g_previous);
    }
};

int main(int argc, char **argv)
{
    // A server address that cannot answer, set before anything reaches the sound system.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath("no-such-socket")).toLocal8Bit());
    QApplication app(argc, argv);
    tst_AudioNoServer test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_audio_no_server.moc"
