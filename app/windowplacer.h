// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef WINDOWPLACER_H
#define WINDOWPLACER_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

// Places the main window and its tool windows on the desk: each opens where the operator last left
// it if that place lies wholly on a screen there is now (and, for a tool window, clear of the main
// window and of the other open tool windows); otherwise the main window is left to the window
// manager and a tool window goes beside the main window, clear of the others and of the video
// window as far as the screen allows. Every place is remembered when the window closes.
class WindowPlacer : public QObject {
    Q_OBJECT

public:
    // `main` is the main window, `video` the window tool windows keep clear of where they can.
    WindowPlacer(QWidget *main, QWidget *video);

    void addTool(QWidget *tool);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restoreMain();
    void placeTool(QWidget *tool);
    void remember(QWidget *window) const;

    QWidget *main;
    QPointer<QWidget> video;
    QList<QWidget *> tools;
    bool mainRestored = false;
};

#endif
