// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Finding widgets by object name and answering message boxes, for tests of real windows.
#ifndef WINDOW_TEST_SUPPORT_H
#define WINDOW_TEST_SUPPORT_H

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

// The named child; a missing one ends the test program, since every later check would be moot.
template <typename T = QWidget> T *widget(QObject *window, const char *name)
{
    T *w = window->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// The same, below a window the test owns.
template <typename T = QWidget, typename Owner> T *widget(const std::unique_ptr<Owner> &window, const char *name)
{
    return widget<T>(window.get(), name);
}

// The main window's status line.
inline QString statusText(QObject *window)
{
    return widget<QLabel>(window, "label_status")->text();
}

// The menu a right click on the main window opens.
inline QMenu *contextMenu(QObject *window)
{
    return widget<QMenu>(window, "menu_context");
}

// The main window's timer that asks for the modules on the network.
inline QTimer *scanTimer(QObject *window)
{
    return widget<QTimer>(window, "timer_devscan");
}

// One action per tool window (Ctrl+1 to Ctrl+6), in the order of the tool-window buttons.
inline QList<QAction *> toolWindowActions(QObject *window)
{
    QList<QAction *> actions;
    for (const char *name :
        { "actionAbilityView", "actionVideoCtrl", "actionAdvanced", "actionSerial", "actionGpio", "actionI2c" })
        actions.append(widget<QAction>(window, name));
    return actions;
}

template <typename Owner> QString statusText(const std::unique_ptr<Owner> &window)
{
    return statusText(window.get());
}

template <typename Owner> QMenu *contextMenu(const std::unique_ptr<Owner> &window)
{
    return contextMenu(window.get());
}

template <typename Owner> QTimer *scanTimer(const std::unique_ptr<Owner> &window)
{
    return scanTimer(window.get());
}

template <typename Owner> QList<QAction *> toolWindowActions(const std::unique_ptr<Owner> &window)
{
    return toolWindowActions(window.get());
}

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
    QWidget *parent;
    bool modal;
    bool onlyYes;
};

// Answers every message box that appears (Yes where it has one) and remembers what it said.
class MessageBoxCloser : public QObject {
public:
    MessageBoxCloser()
    {
        connect(&timer, &QTimer::timeout, this, [this] { sweep(); });
        timer.start(20);
    }

    QList<SeenBox> boxes;

private:
    void sweep()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible() || handled.contains(box))
                continue;
            handled.append(box);
            const auto buttons = box->buttons();
            boxes.append({ box->windowTitle(), box->text(), box->standardButtons(), box->icon(), box->parentWidget(),
                box->isModal(), buttons.size() == 1 && box->standardButton(buttons.first()) == QMessageBox::Yes });
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->reject();
        }
    }

    QTimer timer;
    QList<QPointer<QMessageBox>> handled;
};

#endif
