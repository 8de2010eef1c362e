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
