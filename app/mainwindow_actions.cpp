// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Keyboard and menu ways to the main window's controls: the tool windows, whose buttons stay in
// their hidden group, and the context menu that lists them.
#include "mainwindow.h"

#include "ui_mainwindow.h"
#include "videodisplay.h"

#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

// Keeps an action's enabled state equal to its button's, which follows the button's group.
class EnabledFollower : public QObject {
public:
    EnabledFollower(QAbstractButton *button, QAction *action)
        : QObject(action)
        , action(action)
    {
        button->installEventFilter(this);
        action->setEnabled(button->isEnabled());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange)
            action->setEnabled(static_cast<QWidget *>(watched)->isEnabled());
        return false;
    }

private:
    QAction *action;
};

} // namespace

QAction *MainWindow::buttonAction(QAbstractButton *button, const char *objectName, const QKeySequence &shortcut)
{
    auto *action = new QAction(button->text(), this);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setShortcut(shortcut);
    // click() does nothing while the button is disabled, so the action can never do more than it.
    connect(action, &QAction::triggered, button, &QAbstractButton::click);
    new EnabledFollower(button, action);
    addAction(action);
    return action;
}

void MainWindow::setupActions()
{
    windowMenu = new QMenu(this);
    windowMenu->setObjectName(QStringLiteral("menu_context"));

    // In the order of the buttons in their group.
    const struct {
        QPushButton *button;
        const char *name;
    } tools[] = {
        { ui->pushButton_videoabilityvidew, "actionAbilityView" },
        { ui->pushButton_dialog_vctrl, "actionVideoCtrl" },
        { ui->pushButton_diglog_advanced, "actionAdvanced" },
        { ui->pushButton_diglog_serial, "actionSerial" },
        { ui->pushButton_diglog_gpio, "actionGpio" },
        { ui->pushButton_diglog_i2c, "actionI2c" },
    };
    int key = Qt::Key_1;
    for (const auto &tool : tools) {
        QAction *action = buttonAction(tool.button, tool.name, QKeySequence(Qt::CTRL | Qt::Key(key++)));
        windowMenu->addAction(action);
    }

    // The video window's view switch, reached from here too; enabled while connected.
    QAction *doubleView = display->doubleViewAction();
    windowMenu->addSeparator();
    windowMenu->addAction(doubleView);
    addAction(doubleView);
    doubleView->setEnabled(connected);
}

void MainWindow::setupKeyboard()
{
    // Enter in the address field connects; while connected it leaves the connection alone.
    connect(ui->lineEdit_IP, &QLineEdit::returnPressed, this, [this] {
        if (!connected)
            ui->pushButton_Connect->click();
    });

    const struct {
        QPushButton *button;
        const char *name;
        QKeySequence key;
        const char *hint;
    } keys[] = {
        { ui->pushButton_snap, "actionSnapshot", QKeySequence(Qt::CTRL | Qt::Key_S), QT_TR_NOOP("Save a snapshot") },
        { ui->pushButton_snapresolu, "actionSnapshotLargest", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
            QT_TR_NOOP("Save a snapshot at the camera's largest size") },
        { ui->pushButton_batchsnap, "actionBatchCapture", QKeySequence(Qt::CTRL | Qt::Key_B),
            QT_TR_NOOP("Save every frame that arrives, until pressed again") },
        { ui->pushButton_record, "actionRecord", QKeySequence(Qt::CTRL | Qt::Key_R),
            QT_TR_NOOP("Record the video to a file, until pressed again") },
    };
    for (const auto &k : keys) {
        QAction *action = buttonAction(k.button, k.name, k.key);
        k.button->setToolTip(tr("%1 (%2)").arg(tr(k.hint), k.key.toString(QKeySequence::NativeText)));
        action->setToolTip(k.button->toolTip());
    }
}

void MainWindow::showContextMenu(const QPoint &globalPos)
{
    windowMenu->popup(globalPos);
}
