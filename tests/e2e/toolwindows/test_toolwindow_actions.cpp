// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Every tool window opens and closes from its main-window action, its Ctrl+digit shortcut and the
// context menu, exactly when its (hidden) button could; real library, emulator on loopback.
#include "advanced_ctrl.h"
#include "emulator_process.h"
#include "gpio_ctrl.h"
#include "i2c_ctrl.h"
#include "mainwindow.h"
#include "serial_ctrl.h"
#include "video_ctrl.h"
#include "videoability_view.h"
#include "videodisplay.h"
#include "window_test_support.h"
#include "zoq_hox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// In the order of the buttons in their group, which is the order of the shortcuts.
const char *const kButtons[] = { "pushButton_videoabilityvidew", "pushButton_dialog_vctrl",
    "pushButton_diglog_advanced", "pushButton_diglog_serial", "pushButton_diglog_gpio", "pushButton_diglog_i2c" };

// Index 0 to 5, not checked, in the same order as kButtons and toolWindowActions(): 3 is the
// serial window, its button, its action and Ctrl+4. A new tool window has to take the same place
// in all of them.
QWidget *toolWindow(MainWindow *w, int i)
{
    QWidget *const windows[] = { widget<VideoAbiltiy_view>(w, "VideoAbiltiy_view"), widget<video_ctrl>(w, "video_ctrl"),
        widget<Advanced_ctrl>(w, "Advanced_ctrl"), widget<Serial_Ctrl>(w, "Serial_Ctrl"),
        widget<Gpio_Ctrl>(w, "Gpio_Ctrl"), widget<I2C_Ctrl>(w, "I2C_Ctrl") };
    return windows[i];
}

// Sends the event straight to the target and returns once it has been handled. The local position
// stays at (5, 5) throughout, so a drag shows only in the global position.
void mouse(QWidget *target, QEvent::Type type, Qt::MouseButton button, QPointF global)
{
    // Follows Qt's rule for the two button arguments. For the right button, a press has button
    // Right and held Right, a move has button none and held Right, and a release has button Right
    // and held none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    const QPointF local(5, 5);
    QMouseEvent e(type, local, local, global, type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

} // namespace

// One index from 0 to 5 ties together a hidden button, its action, its shortcut and its tool
// window, and the tests check that these stay in step. Each test, and each data row, starts with a
// disconnected window, a new emulator and its own current directory from init(). Tests that need
// the link call connectWindow(); the double-view test connects by itself, because it first swaps
// the emulator and then waits for video.
class TestToolWindowActions : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QString startDir;
    // Declared before the window, so that destroying the members also ends the window first, as
    // cleanup() does.
    std::unique_ptr<EmulatorProcess> emu;
    std::unique_ptr<MainWindow> window;

    // Returns the outcome instead of checking it here, because QVERIFY ends a function with a
    // plain return and would not compile in one that returns bool. Callers wrap the call in
    // QVERIFY, so that a failed connection ends the test itself. The button has to be enabled
    // again too, since tests click it a second time to disconnect.
    bool connectWindow()
    {
        widget<QLineEdit>(window.get(), "lineEdit_IP")->setText(emu->address());
        widget<QCheckBox>(window.get(), "checkBox_autostart")->setChecked(false);
        auto *button = widget<QPushButton>(window.get(), "pushButton_Connect");
        button->click();
        return QTest::qWaitFor([&] { return window->isConnected() && button->isEnabled(); }, 15000);
    }

    // The digit key codes are consecutive, so index 0 gives Ctrl+1 and index 5 gives Ctrl+6. The
    // window is activated each time because a tool window opened before may have taken the
    // activation, and the shortcut would then not reach the main window.
    void pressShortcut(int i)
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key(Qt::Key_1 + i), Qt::ControlModifier);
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
        window->move(40, 40);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        // Destroyed before the count is read, so that records the window held until its end are
        // not counted as left over.
        window.reset();
        QCOMPARE(ZOQ_HOX_LentRecordCount(), 0);
        emu.reset();
        // Leaves the temporary directory before it is removed; some platforms refuse to delete a
        // process's current directory.
        QDir::setCurrent(startDir);
        dir.reset();
    }

    void oneActionPerToolWindow()
    {
        const QList<QAction *> &actions = toolWindowActions(window);
        // A mismatch ends the test here, so actions[i] below stays in range.
        QCOMPARE(actions.size(), 6);
        const QList<QAction *> inMenu = contextMenu(window)->actions();
        for (int i = 0; i < 6; ++i) {
            auto *button = widget<QPushButton>(window.get(), kButtons[i]);
            QCOMPARE(actions[i]->text(), button->text());
            QCOMPARE(actions[i]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
            // A shortcut works only if its action has been added to a widget; being in the closed
            // context menu alone would not do.
            QVERIFY(window->actions().contains(actions[i]));
            // Compares pointers: the menu must hold the very same action, not a copy with the same
            // text, so that enabling and triggering have one source. value(i) gives null for a
            // menu that is too short, which fails the comparison. The six entries also have to
            // come first in the menu.
            QCOMPARE(inMenu.value(i), actions[i]);
            // The buttons stay where the form put them: in their hidden group.
            QVERIFY(!button->isVisible());
        }
        QVERIFY(!widget<QWidget>(window.get(), "groupBox_Advanced")->isVisible());
        QCOMPARE(window->size(), QSize(640, 270));
    }

    // Disabled with the group while disconnected: neither the action nor its shortcut opens anything.
    void enabledWithTheGroup()
    {
        auto *group = widget<QWidget>(window.get(), "groupBox_Advanced");
        const QList<QAction *> &actions = toolWindowActions(window);
        QVERIFY(!group->isEnabled());
        for (int i = 0; i < 6; ++i) {
            QVERIFY(!actions[i]->isEnabled());
            // Both ways in are tried for each window, the action directly and then its key, before
            // the window is checked once.
            actions[i]->trigger();
            pressShortcut(i);
            // There is no event to wait for when nothing should open, so a window opened by
            // mistake gets 50 ms to appear.
            QTest::qWait(50);
            QVERIFY2(toolWindow(window.get(), i)->isHidden(), kButtons[i]);
        }
        QVERIFY(connectWindow());
        QVERIFY(group->isEnabled());
        for (QAction *a : actions)
            QVERIFY(a->isEnabled());

        // The serial window is left open across the disconnect, to show that losing the link
        // closes an open tool window as well as disabling its action.
        actions[3]->trigger();
        QVERIFY(widget<Serial_Ctrl>(window, "Serial_Ctrl")->isVisible());
        widget<QPushButton>(window.get(), "pushButton_Connect")->click();
        // Only the connection state is polled. The group, the actions and the open window are
        // checked right after it without waiting, so they must already have changed when
        // isConnected() turns false.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isConnected(), 10000);
        QVERIFY(!group->isEnabled());
        for (QAction *a : actions)
            QVERIFY(!a->isEnabled());
        QVERIFY(widget<Serial_Ctrl>(window, "Serial_Ctrl")->isHidden());
    }

    // The double view, from the main window's menu or Ctrl+D, only while connected; with a second
    // channel from the module both are seen side by side.
    void doubleViewWhileConnected()
    {
        // Replaces the emulator that init() started. This has to come before the connection is
        // made, as the address is read from emu only then.
        emu = std::make_unique<EmulatorProcess>(QStringList { "--channel2" });
        QVERIFY(emu->start());
        QAction *doubleView = widget<VideoDisplay>(window, "VideoDisplay")->doubleViewAction();
        QVERIFY(contextMenu(window)->actions().contains(doubleView));
        QVERIFY(window->actions().contains(doubleView));
        // The button's text names the view it would change to: "double" while one picture is
        // shown, "single" while both are. The test reads the current view from it.
        auto *viewButton = widget<QPushButton>(widget<VideoDisplay>(window, "VideoDisplay"), "pushButton");
        QVERIFY(!doubleView->isEnabled());
        doubleView->trigger();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(viewButton->text(), QStringLiteral("double"));

        widget<QLineEdit>(window.get(), "lineEdit_IP")->setText(emu->address());
        widget<QPushButton>(window.get(), "pushButton_Connect")->click();
        QTRY_VERIFY_WITH_TIMEOUT(window->isConnected() && window->isVideoOn(), 15000);
        QVERIFY(doubleView->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(widget<VideoDisplay>(window, "VideoDisplay")->isVisible(), 15000);
        // The video window that has just opened may have become the active one, so the main window
        // is activated again before the key is sent.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(viewButton->text(), QStringLiteral("single"));
        auto *second = widget<QLabel>(widget<VideoDisplay>(window, "VideoDisplay"), "label_Display_2");
        auto *first = widget<QLabel>(widget<VideoDisplay>(window, "VideoDisplay"), "label_Display");
        // Both channels are polled together, since the first picture of each can arrive at a
        // different time.
        QTRY_VERIFY_WITH_TIMEOUT(!widget<VideoDisplay>(window, "VideoDisplay")->shownPicture(2).isNull()
                && !widget<VideoDisplay>(window, "VideoDisplay")->shownPicture(1).isNull(),
            15000);
        // Side by side without overlap: if the first label starts at 0 and is 640 wide, the second
        // has to start at 640 or beyond.
        QVERIFY(second->x() >= first->x() + first->width());
        doubleView->trigger();
        QCOMPARE(viewButton->text(), QStringLiteral("double"));

        widget<QPushButton>(window.get(), "pushButton_Connect")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isConnected(), 10000);
        QVERIFY(!doubleView->isEnabled());
    }

    // Rows carry the button's name, so a failure says which tool window it was.
    void openAndCloseByActionAndShortcut_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < 6; ++i)
            QTest::newRow(kButtons[i]) << i;
    }

    void openAndCloseByActionAndShortcut()
    {
        QFETCH(int, index);
        QVERIFY(connectWindow());
        QWidget *tool = toolWindow(window.get(), index);
        QAction *action = toolWindowActions(window)[index];
        QVERIFY(tool->isHidden());

        // Action and shortcut both toggle, so each pair has to finish closed: if the window were
        // still open, the next press would close it and the wait for it to be visible would fail.
        action->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(tool->isVisible(), 5000);
        action->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(tool->isHidden(), 5000);

        pressShortcut(index);
        QTRY_VERIFY_WITH_TIMEOUT(tool->isVisible(), 5000);
        pressShortcut(index);
        QTRY_VERIFY_WITH_TIMEOUT(tool->isHidden(), 5000);
    }

    // The serial window opened from its shortcut has the passthrough running: the module echoes.
    void serialShortcutStartsThePassthrough()
    {
        QVERIFY(connectWindow());
        pressShortcut(3);
        Serial_Ctrl *serial = widget<Serial_Ctrl>(window, "Serial_Ctrl");
        QTRY_VERIFY_WITH_TIMEOUT(serial->isVisible(), 5000);
        widget<QPlainTextEdit>(serial, "plainTextEdit_send")->setPlainText(QStringLiteral("menu echo"));
        widget<QPushButton>(serial, "pushButton_serial_send")->click();
        // The text has to come back exactly as sent, and it is polled because the echo takes the
        // way through the emulator.
        QTRY_COMPARE_WITH_TIMEOUT(
            widget<QPlainTextEdit>(serial, "plainTextEdit_recv")->toPlainText(), QStringLiteral("menu echo"), 10000);
        pressShortcut(3);
        QTRY_VERIFY_WITH_TIMEOUT(serial->isHidden(), 5000);
    }

    void rightClickOpensTheMenu()
    {
        QVERIFY(connectWindow());
        auto *title = widget<QLabel>(window.get(), "label_title");
        QMenu *menu = contextMenu(window);
        // The drag is measured from here, so the check does not depend on where the window manager
        // has put the window.
        const QPoint start = window->pos();

        // A right drag moves the window and opens nothing.
        mouse(title, QEvent::MouseButtonPress, Qt::RightButton, QPointF(300, 300));
        mouse(title, QEvent::MouseMove, Qt::RightButton, QPointF(340, 310));
        mouse(title, QEvent::MouseButtonRelease, Qt::RightButton, QPointF(340, 310));
        // From (300, 300) to (340, 310) is a move by (40, 10). No wait is needed, as mouse()
        // returns after the handlers have run.
        QCOMPARE(window->pos(), start + QPoint(40, 10));
        QTest::qWait(50);
        QVERIFY(!menu->isVisible());

        // A left click opens nothing either.
        mouse(title, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(300, 300));
        mouse(title, QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(300, 300));
        QTest::qWait(50);
        QVERIFY(!menu->isVisible());

        // A right click that stays in place opens the menu; its entry opens the camera controls.
        mouse(title, QEvent::MouseButtonPress, Qt::RightButton, QPointF(300, 300));
        // One pixel away from the press: a click with a slightly unsteady hand must still count as
        // staying in place.
        mouse(title, QEvent::MouseButtonRelease, Qt::RightButton, QPointF(301, 300));
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
        // Index 1 is the camera controls, as in kButtons.
        QAction *controls = toolWindowActions(window)[1];
        // The centre of an invalid rectangle would send the click to the wrong place, so the entry
        // must have been laid out first.
        QVERIFY(menu->actionGeometry(controls).isValid());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(controls).center());
        QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(widget<video_ctrl>(window, "video_ctrl")->isVisible(), 5000);
    }
};

QTEST_MAIN(TestToolWindowActions)
#include "test_toolwindow_actions.moc"
