// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "mainwindow.h"

#include "mainwindow_support.h"
#include "names.h"
#include "ui_mainwindow.h"

#include "advanced_ctrl.h"
#include "bufferplayback.h"
#include "gpio_ctrl.h"
#include "i2c_ctrl.h"
#include "imagedecoder.h"
#include "serial_ctrl.h"
#include "video_ctrl.h"
#include "videoability_view.h"
#include "videodisplay.h"

#include <QDebug>
#include <QThread>
#include <QTimer>

namespace {

// Data events (frames, pictures, audio, serial bytes) the GUI thread may have queued at once; beyond
// it the poll thread stops taking events, and the library's own bounded queues absorb the rest.
constexpr int kMaxDataInFlight = 64;
// A kind of change notice refreshes its window at most once in this time: each refresh asks the
// module synchronously (the window waits for the answers, which may queue behind thousands of
// notices), and a module may send thousands of notices a second.
constexpr qint64 kNoticeGapMs = 250;

static_assert(
    POLL_PICTURE == POLL_VIDEO_FRAME + 1 && POLL_AUDIO == POLL_PICTURE + 1 && POLL_SERIAL_DATA == POLL_AUDIO + 1,
    "the data events are one run of codes");

bool isDataEvent(int type)
{
    return type >= POLL_VIDEO_FRAME && type <= POLL_SERIAL_DATA;
}

bool isNotice(int type)
{
    return type == POLL_ABILITY_CHANGED || type == POLL_PARAM_CHANGED || type == POLL_VCTRL_CHANGED
        || type == POLL_SERIAL_PARAM_CHANGED || type == POLL_GPIO_CHANGED;
}

} // namespace

// ---- poll thread --------------------------------------------------------------------------

void MainWindow::RecvThread_CallBack()
{
    qDebug().noquote() << QStringLiteral(" ============== RecvThread_CallBack enter %1 =============== ")
                              .arg(QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()), 16));
    while (pollRunning.load()) {
        const DeviceHandle h = handle.load();
        if (h == 0) {
            QThread::msleep(100);
            continue;
        }
        int type = 0;
        const int status = ZOQ_HOX_Poll(h, &type, 0, 250);
        if (status == 0) {
            if (isNotice(type)) {
                postNotice(type);
            } else if (isDataEvent(type)) {
                dataInFlight.fetch_add(1);
                emit Recv_Process_Signal(type, 0);
                // A busy GUI thread makes the poll loop wait instead of queueing without bound.
                while (dataInFlight.load() >= kMaxDataInFlight && pollRunning.load())
                    QThread::msleep(2);
            }
            // Any other type means nothing: it is not worth a trip to the GUI thread.
            continue;
        }
        if (status == ZOQ_ERR_REMOTE_DISCONNECT) {
            // Connected or not is known only on the GUI thread; it picks connect or disconnect there.
            QMetaObject::invokeMethod(this, &MainWindow::moduleLost, Qt::QueuedConnection);
            continue;
        }
        QThread::msleep(100);
    }
    qDebug().noquote() << QStringLiteral(" ============== RecvThread_CallBack exit ===============  ");
}

void MainWindow::postNotice(int type)
{
    const uint32_t bit = 1u << type;
    if (pendingNotices.fetch_or(bit) & bit)
        return; // a refresh of this kind is on its way and will read the newest state
    QMetaObject::invokeMethod(
        this, [this, type] { noticeArrived(type); }, Qt::QueuedConnection);
}

// ---- dispatch (GUI thread) ----------------------------------------------------------------

void MainWindow::noticeArrived(int type)
{
    // The kind's bit stays set until its refresh starts: until then the poll thread has no reason
    // to wake this thread for it again.
    // Capabilities and parameters both refresh the video panel: they share one refresh.
    int key = type;
    if (type == POLL_ABILITY_CHANGED)
        abilityRefreshDue = true;
    else if (type == POLL_PARAM_CHANGED)
        key = POLL_ABILITY_CHANGED;
    NoticeThrottle &t = noticeThrottle[static_cast<size_t>(key)];
    if (!t.timer) {
        t.timer = new QTimer(this);
        t.timer->setSingleShot(true);
        connect(t.timer, &QTimer::timeout, this, [this, key] { runNotice(key); });
    }
    if (t.timer->isActive())
        return; // a refresh is already due, and it comes after this notice
    const qint64 since = t.lastRun.isValid() ? t.lastRun.elapsed() : kNoticeGapMs;
    if (since >= kNoticeGapMs)
        runNotice(key);
    else
        t.timer->start(static_cast<int>(kNoticeGapMs - since));
}

void MainWindow::runNotice(int key)
{
    int type = key;
    if (key == POLL_ABILITY_CHANGED) {
        type = abilityRefreshDue ? POLL_ABILITY_CHANGED : POLL_PARAM_CHANGED;
        abilityRefreshDue = false;
        pendingNotices.fetch_and(~(1u << POLL_PARAM_CHANGED));
    }
    // Cleared before the module is asked: a notice from now on gets a refresh of its own.
    pendingNotices.fetch_and(~(1u << key));
    // After a disconnect the module holds nothing the window could show.
    if (connected)
        Recv_Process(type, 0);
    // Counted from the end of the refresh, so a slow module still leaves the window time of its own.
    noticeThrottle[static_cast<size_t>(key)].lastRun.restart();
}

void MainWindow::Recv_Process(int type, int)
{
    const DeviceHandle h = handle.load();
    switch (type) {
    case POLL_VIDEO_FRAME:
        handleVideoFrame();
        break;
    case POLL_PICTURE: {
        ZOQ_VIDEO_FRAME_S *picture = nullptr;
        if (ZOQ_HOX_Video_RequestPicData(h, &picture) != 0 || !picture)
            return;
        const QByteArray size = sizeText(picture->resolution).toLatin1();
        savePicture(folders.snap().toLocal8Bit().constData(), picture->timestamp, picture->format, picture->data,
            picture->length, size.constData());
        ZOQ_HOX_Video_ReleaseVideoData(h, picture);
        break;
    }
    case POLL_AUDIO: {
        AudioPacket *packet = nullptr;
        if (ZOQ_HOX_Audio_RequestData(h, &packet) != 0 || !packet)
            return;
        player->writeAudio(packet->data, static_cast<int>(packet->length));
        ZOQ_HOX_Audio_ReleaseData(h, packet);
        break;
    }
    case POLL_SERIAL_DATA: {
        unsigned char *bytes = nullptr;
        int count = 0;
        if (ZOQ_HOX_Serial_RequestData(h, &bytes, &count) != 0 || !bytes)
            return;
        serialCtrl->serial_recv_show(bytes, count);
        ZOQ_HOX_Serial_ReleaseData(h, bytes);
        break;
    }
    case POLL_ABILITY_CHANGED:
        abilityViewer->ability_refresh();
        refreshVideoPanel();
        break;
    case POLL_PARAM_CHANGED:
        refreshVideoPanel();
        break;
    case POLL_VCTRL_CHANGED:
        vctrlDialog->vctrl_refresh();
        break;
    case POLL_SERIAL_PARAM_CHANGED:
        serialCtrl->serial_refresh();
        break;
    case POLL_GPIO_CHANGED:
        gpioCtrl->gpio_get();
        break;
    default:
        break;
    }
}

void MainWindow::handleVideoFrame()
{
    const DeviceHandle h = handle.load();
    ZOQ_VIDEO_FRAME_S *frame = nullptr;
    if (ZOQ_HOX_Video_RequestVideoData(h, &frame) != 0 || !frame)
        return;
    if (!display->isVisible() && videoOn)
        display->show();
    updateStatistics(frame);
    if (batchCapture) {
        const QByteArray size = sizeText(frame->resolution).toLatin1();
        savePicture(folders.batch().toLocal8Bit().constData(), frame->timestamp, frame->format, frame->data,
            frame->length, size.constData());
    }
    // The recorder takes what belongs to the recording (format, size, first stream) and skips the rest.
    if (recording && activeRecording && activeRecording->put(*frame) != 0)
        recordingFailed();
    // Received, and recorded while a recording runs, but no decoder draws it: say so instead of
    // leaving the last picture.
    if (frame->format == ZOQ_FORMAT_H264 && videoOn)
        display->showUndecodable(frame->channel == 0 ? 1 : int(frame->channel), frame->format,
            int(widthOf(frame->resolution)), int(heightOf(frame->resolution)), int(frame->fps), recording);
    restoredFrameSeen(frame->format, frame->resolution);
    // The frame belongs to its decoder from here on, which may release it at once: nothing below
    // reads it.
    switch (frame->channel) {
    case 0:
    case 1:
        emit imageDecode_signal1(h, frame);
        break;
    case 2:
        emit imageDecode_signal2(h, frame);
        break;
    default:
        ZOQ_HOX_Video_ReleaseVideoData(h, frame);
        break;
    }
}
