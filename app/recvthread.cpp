// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "recvthread.h"

#include "mainwindow.h"

RecvThread::RecvThread(MainWindow *window)
    : QThread(window)
    , window(window)
{
}

RecvThread::~RecvThread() = default;

void RecvThread::run()
{
    window->RecvThread_CallBack();
}
