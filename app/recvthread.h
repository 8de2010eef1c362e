// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef RECVTHREAD_H
#define RECVTHREAD_H

#include <QThread>

class MainWindow;

// The poll thread: runs the main window's poll loop until the window clears its flag.
class RecvThread : public QThread {
    Q_OBJECT

public:
    explicit RecvThread(MainWindow *window);
    ~RecvThread() override;

protected:
    void run() override;

private:
    MainWindow *window;
};

#endif
