// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Keyboard use of the main window: Enter in the address field, the snapshot and record shortcuts
// and the tooltips that name them; real library, emulator on loopback.
#include "emulator_process.h"
#include "mainwindow.h"
#include "window_test_support.h"
#include "zoq_hox.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Sends key presses to a live MainWindow and judges the outcome by its state and by the files it
// writes. init() gives each test a new temporary directory as the current one, a new emulator and
// a new window, and cleanup() takes them down in reverse order. Connection, video and snapshots
// complete in the background, so the tests poll for them with timeouts.
class TestKeyboard : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QString startDir;
    std::unique_ptr<EmulatorProcess> emu;
    std::unique_ptr<MainWindow> window;

    // Qt matches a window's shortcuts only while that window is active, so keys sent before this
    // wait succeeds could be lost.
    void activate()
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // The folder is relative to the current directory. One that does not exist yet lists nothing
    // and counts as 0, so this can be polled before the first file is written.
    static int filesIn(const char *folder)
    {
        return int(QDir(QString::fromLatin1(folder)).entryList(QDir::Files).size());
    }

private slots:
    void initTestCase() { startDir = QDir::currentPath(); }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(dir->path()));
        emu = std::make_unique<EmulatorProcess>();
        QVERIFY(emu->start());
        window = std::make_unique<MainWindow>();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        // The window goes first, while its emulator still runs; only then must the count of lent
        // records be 0.
        window.reset();
        QCOMPARE(ZOQ_HOX_LentRecordCount(), 0);
        emu.reset();
        QDir::setCurrent(startDir);
        dir.reset();
    }

    void enterInTheAddressFieldConnects()
    {
        auto *ip = widget<QLineEdit>(window.get(), "lineEdit_IP");
        auto *connectButton = widget<QPushButton>(window.get(), "pushButton_Connect");
        widget<QCheckBox>(window.get(), "checkBox_autostart")->setChecked(false);
        ip->setText(emu->address());
        activate();
        ip->setFocus();
        // Qt tells the main key (Key_Return) from the keypad's (Key_Enter); the test presses one
        // of each.
        QTest::keyClick(ip, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(window->isConnected() && connectButton->isEnabled(), 15000);
        // Enter again leaves the connection up.
        QTest::keyClick(ip, Qt::Key_Enter);
        // Nothing signals that a disconnect did not happen, so it gets 300 ms to show itself.
        QTest::qWait(300);
        QVERIFY(window->isConnected());
        QVERIFY(connectButton->isEnabled());
    }

    void snapshotAndRecordShortcuts()
    {
        auto *snap = widget<QPushButton>(window.get(), "pushButton_snap");
        auto *record = widget<QPushButton>(window.get(), "pushButton_record");
        QVERIFY2(snap->toolTip().contains(QKeySequence(Qt::CTRL | Qt::Key_S).toString(QKeySequence::NativeText)),
            qPrintable(snap->toolTip()));
        QVERIFY2(record->toolTip().contains(QKeySequence(Qt::CTRL | Qt::Key_R).toString(QKeySequence::NativeText)),
            qPrintable(record->toolTip()));

        widget<QLineEdit>(window.get(), "lineEdit_IP")->setText(emu->address());
        widget<QPushButton>(window.get(), "pushButton_Connect")->click();
        QTRY_VERIFY_WITH_TIMEOUT(window->isVideoOn(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(window->frameCounter() > 3, 15000);
        activate();

        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(filesIn("snap"), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(snap->isEnabled(), 10000);

        QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
        QVERIFY(window->isRecording());
        // Leaves time for frames to reach the file, whose size must be above 0 below.
        QTest::qWait(500);
        QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
        QVERIFY(!window->isRecording());
        QCOMPARE(filesIn("record"), 1);
        // With no file, value(0) yields an empty QFileInfo of size 0, so the check fails instead
        // of indexing past the end.
        QVERIFY(QFileInfo(QDir(QStringLiteral("record")).entryInfoList(QDir::Files).value(0)).size() > 0);
    }
};

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
