// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// The window's own queries against a module that turned slow or stopped answering: opening the tool
// windows that ask the module on the GUI thread (camera controls, GPIO, capabilities) must never
// hold the window up much longer than a second, until the link is judged lost.
#include "emulator_process.h"
#include "mainwindow.h"
#include "slow_link.h"
#include "stall_probe.h"
#include "window_test_support.h"
#include "zoq_hox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

bool connected(QWidget *window)
{
    return widget<QPushButton>(window, "pushButton_Connect")->text() == QStringLiteral("Disconnect device ");
}

} // namespace

class TestAppSlowModule : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString startDir;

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

    void toolWindowsNeverHoldTheWindowLong_data()
    {
        QTest::addColumn<QStringList>("fault");
        QTest::addColumn<int>("byteEveryMs"); // 0: no relay
        QTest::newRow("replies 1 byte per 100 ms") << QStringList {} << 100;
        QTest::newRow("stops answering") << QStringList { "--stop-answering-after", "1" } << 0;
    }
    void toolWindowsNeverHoldTheWindowLong()
    {
        QFETCH(QStringList, fault);
        QFETCH(int, byteEveryMs);
        EmulatorProcess emu(fault);
        QVERIFY(emu.start());
        std::unique_ptr<SlowLink> link;
        if (byteEveryMs)
            link = std::make_unique<SlowLink>(static_cast<uint16_t>(emu.port()));
        MessageBoxCloser boxes;
        auto window = std::make_unique<MainWindow>();
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));

        auto probe = std::make_unique<StallProbe>();
        widget<QLineEdit>(window.get(), "lineEdit_IP")
            ->setText(link ? QString::fromStdString(link->address()) : emu.address());
        widget<QPushButton>(window.get(), "pushButton_Connect")->click();
        QTRY_VERIFY_WITH_TIMEOUT(connected(window.get()), 10000);
        if (link) {
            // Connected at full speed and streaming; from now on the module's bytes trickle.
            QTest::qWait(500);
            link->setSlow(byteEveryMs);
            probe = std::make_unique<StallProbe>();
        }

        // Camera controls, GPIO, capabilities, again and again, as an operator would, until the
        // library gives the link up.
        QElapsedTimer clock;
        clock.start();
        int opened = 0;
        while (connected(window.get()) && clock.elapsed() < 20000) {
            for (int key : { Qt::Key_2, Qt::Key_5, Qt::Key_1 }) {
                QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key(key)));
                ++opened;
                QTest::qWait(300);
            }
        }
        const qint64 lostAfter = clock.elapsed();
        qInfo("%s: longest GUI stall %lld ms, %lld ms stalled in all, %d windows opened or closed, disconnected "
              "after %lld ms",
            QTest::currentDataTag(), probe->longestMs, probe->stalledMs, opened, lostAfter);
        QVERIFY2(!connected(window.get()), "the link was judged lost");
        QVERIFY(opened >= 6);
        QVERIFY2(probe->longestMs <= 1500, qPrintable(QString::number(probe->longestMs)));
        window.reset();
        QCOMPARE(ZOQ_HOX_LentRecordCount(), 0);
    }
};

QTEST_MAIN(TestAppSlowModule)
#include "test_app_slow_module.moc"
