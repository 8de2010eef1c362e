// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// What the operator is told beyond the form's own texts: a status line in the free end of the
// title row (connecting, a lost module, the last snapshot, batch and recording progress) and the
// recording's progress after the video window's title.
#include "mainwindow.h"

#include "mainwindow_support.h"
#include "plaintext.h"
#include "ui_mainwindow.h"
#include "videodisplay.h"

#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QTime>

namespace {

QString elapsedText(qint64 ms)
{
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

void MainWindow::setupFeedback()
{
    // Over the right end of the title row, where the hidden web buttons would be: the form's
    // layout is unchanged and presses still reach the window (drag, menu).
    statusLabel = new QLabel(ui->centralWidget);
    statusLabel->setObjectName(QStringLiteral("label_status"));
    statusLabel->setGeometry(200, 4, 434, 34);
    statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusLabel->setWordWrap(true);
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setFocusPolicy(Qt::NoFocus);
    statusLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont small = statusLabel->font();
    small.setPointSize(9);
    statusLabel->setFont(small);
    statusLabel->show();

    recordTicker.setInterval(1000);
    recordTicker.setTimerType(Qt::PreciseTimer);
    connect(&recordTicker, &QTimer::timeout, this, &MainWindow::showRecordingProgress);
}

void MainWindow::noteRequest(const CommandRequest &r)
{
    if (r.cmd == CMD_CONNECT) {
        connectingTo = r.ip;
        lostNotice.clear();
        setStatus(tr("Connecting to %1 ...").arg(r.ip));
    }
}

void MainWindow::reportResult(int cmd, int ret)
{
    if (cmd == CMD_CONNECT)
        setStatus(ret == 0 ? tr("Connected to %1").arg(connectingTo)
                           : tr("Could not connect to %1: %2").arg(connectingTo, error_text(ret).trimmed()));
    else if (cmd == CMD_DISCONNECT)
        setStatus(lostNotice.isEmpty() ? tr("Disconnected from %1").arg(connectingTo) : lostNotice);
    else if (ret != 0 && !commandFailure(cmd).isEmpty())
        setStatus(commandFailure(cmd).arg(error_text(ret).trimmed()));
}

QString MainWindow::commandFailure(int cmd)
{
    // The controls show the camera's settings again; what did not happen is said here.
    switch (cmd) {
    case CMD_SET_FORMAT:
        return tr("The video format was not changed: %1");
    case CMD_SET_RESOLUTION:
        return tr("The picture size was not changed: %1");
    case CMD_SET_FPS:
        return tr("The frame rate was not changed: %1");
    case CMD_VIDEO_START:
        return tr("The video did not start: %1");
    case CMD_VIDEO_STOP:
        return tr("The video did not stop: %1");
    case CMD_SNAPSHOT:
    case CMD_SNAPSHOT_RESOLU:
        return tr("No snapshot was taken: %1");
    case CMD_AUDIO_START:
        return tr("The audio did not start: %1");
    case CMD_AUDIO_STOP:
        return tr("The audio did not stop: %1");
    default:
        return QString();
    }
}

void MainWindow::setStatus(const QString &text)
{
    // Addresses and names in it may come from a module: never read as markup.
    statusLabel->setText(text);
    statusLabel->setToolTip(plainToolTip(text));
}

void MainWindow::moduleLost()
{
    if (connected) {
        lostNotice = tr("The module at %1 was lost at %2")
                         .arg(connectingTo, QLocale().toString(QTime::currentTime(), QLocale::LongFormat));
        setStatus(lostNotice);
        beginReconnect();
    }
    connectButtonAction();
}

void MainWindow::notePicture(const QString &folder, const QString &path, const QString &error)
{
    const QString where = QFileInfo(path).absoluteFilePath();
    if (folder != folders.batch()) {
        setStatus(
            error.isEmpty() ? tr("Snapshot saved: %1").arg(where) : tr("Snapshot not saved: %1: %2").arg(where, error));
        return;
    }
    // One line for the whole capture, however many frames fail: no box per frame.
    if (error.isEmpty())
        ++batchSaved;
    else
        ++batchFailed;
    QString text = tr("Batch capture: %n picture(s) in %1", nullptr, batchSaved).arg(folders.batch());
    if (batchFailed > 0)
        text += tr("; %n could not be saved (%1)", nullptr, batchFailed).arg(error.isEmpty() ? lastBatchError : error);
    if (!error.isEmpty())
        lastBatchError = error;
    setStatus(text);
}

void MainWindow::noteRecording(const QString &path)
{
    recordPath = path;
    if (path.isEmpty()) {
        recordTicker.stop();
        display->setTitleNote(QString());
        setStatus(tr("Recording stopped"));
        return;
    }
    recordClock.start();
    recordTicker.start();
    showRecordingProgress();
}

void MainWindow::showRecordingProgress()
{
    if (!recording || recordPath.isEmpty()) {
        recordTicker.stop();
        return;
    }
    const QString progress
        = tr("REC %1, %2")
              .arg(elapsedText(recordClock.elapsed()), QLocale().formattedDataSize(QFileInfo(recordPath).size()));
    display->setTitleNote(progress);
    setStatus(tr("%1: %2").arg(progress, QFileInfo(recordPath).absoluteFilePath()));
}
