// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The main window against a module that keeps its connection open but stops answering, stops
// reading or stops half-way through a message: the window must keep running (a timer on the GUI
// thread measures every stall) and end up disconnected by itself.
#include "emulator_process.h"
#include "mainwindow.h"
#include "serial_ctrl.h"
#include "stall_probe.h"
#include "window_test_support.h"
#include "zoq_hox.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// Connects a window to an emulator with one fault switched on, gives the dead link work through
// the tool windows and serial auto-send, and waits for the window to disconnect unaided. The stall
// probe is running before the connect click, and its figures are held against fixed limits once
// the link is down. The window is then destroyed before the lent-record count is checked. Resident
// memory is read in KiB from the kernel's status text, or -1 when unavailable, and is only logged.
long rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // For a line like "VmRSS:  51200 kB", mid(6) drops the label, trimmed() the padding, and the
    // first field left is 51200.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

class TestAppLinkFaults : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString startDir;

    template <typename T = QPushButton> T *in(QObject *w, const char *name) { return widget<T>(w, name); }

private slots:
    void initTestCase()
    {
        startDir = QDir::currentPath();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(dir->path()));
    }
    void cleanupTestCase()
    {
        QDir::setCurrent(startDir);
        dir.reset();
    }

    void moduleThatStopsNeverFreezesTheWindow_data()
    {
        QTest::addColumn<QStringList>("fault");
        // In each case only the greeting gets through.
        QTest::newRow("stops answering") << QStringList { "--stop-answering-after", "1" };
        QTest::newRow("stops reading") << QStringList { "--stop-reading-after", "1" };
        QTest::newRow("stalls mid-message") << QStringList { "--stall-mid-message-after", "1" };
    }
    void moduleThatStopsNeverFreezesTheWindow()
    {
        QFETCH(QStringList, fault);
        EmulatorProcess emu(fault);
        QVERIFY(emu.start());
        MessageBoxCloser boxes;
        auto window = std::make_unique<MainWindow>();
        window->show();
        QTest::qWait(200);

        const long rssBefore = rssKiB();
        StallProbe probe;
        QElapsedTimer sinceConnect;
        in<QLineEdit>(window.get(), "lineEdit_IP")->setText(emu.address());
        sinceConnect.start();
        in(window.get(), "pushButton_Connect")->click();
        // The greeting is enough to count as connected, so this succeeds in every row and the
        // fault is met afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(window->isConnected(), 10000);

        // What an operator does next: the tool windows, then serial auto-send every 10 ms.
        for (const char *name : { "pushButton_diglog_gpio", "pushButton_diglog_advanced", "pushButton_dialog_vctrl",
                 "pushButton_diglog_serial" }) {
            QTest::qWait(300);
            // The link may drop during any of the waits, so the state is checked again before each
            // click.
            if (window->isConnected() && in(window.get(), name)->isEnabled())
                in(window.get(), name)->click();
        }
        Serial_Ctrl *serial = widget<Serial_Ctrl>(window, "Serial_Ctrl");
        // Needs the loop's last click to have happened, so the link must outlast its four waits,
        // 1.2 s in all.
        QVERIFY(serial->isVisible());
        in<QPlainTextEdit>(serial, "plainTextEdit_send")->setPlainText(QStringLiteral("ping"));
        in<QSpinBox>(serial, "spinBox_timerout")->setValue(10);
        in<QCheckBox>(serial, "checkBox")->click();

        // Waits longer than the 20 s allowed below, so that a disconnect after 22 s fails there
        // with its time printed.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isConnected(), 25000);
        const qint64 disconnectedAfter = sinceConnect.elapsed();
        QTest::qWait(500);
        qInfo("%s: longest GUI stall %lld ms, %lld ms stalled in all, disconnected after %lld ms, RSS %+ld KiB",
            QTest::currentDataTag(), probe.longestMs, probe.stalledMs, disconnectedAfter, rssKiB() - rssBefore);
        QVERIFY2(probe.longestMs <= 3500, qPrintable(QString::number(probe.longestMs)));
        // Bounds the sum as well: two stalls of 3 s each pass the limit above but fail here with 6
        // s.
        QVERIFY2(probe.stalledMs <= 5000, qPrintable(QString::number(probe.stalledMs)));
        QVERIFY2(disconnectedAfter <= 20000, qPrintable(QString::number(disconnectedAfter)));
        QTRY_VERIFY_WITH_TIMEOUT(in(window.get(), "pushButton_Connect")->isEnabled(), 5000);
        window.reset();
        QCOMPARE(ZOQ_HOX_LentRecordCount(), 0);
    }
};

QTEST_MAIN(TestAppLinkFaults)
#include "test_app_link_faults.moc"
