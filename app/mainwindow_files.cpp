// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "mainwindow.h"

#include "mainwindow_support.h"
#include "names.h"
#include "picturefile.h"
#include "ui_mainwindow.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <cstring>

// ---- pictures and recording ---------------------------------------------------------------

void MainWindow::setOutputFolders(const OutputFolders &chosen)
{
    folders = chosen;
    // Said once, where the operator looks, and in the log.
    if (!folders.fallbackNotice().isEmpty()) {
        setStatus(folders.fallbackNotice());
        qWarning().noquote() << folders.fallbackNotice();
    }
}

bool MainWindow::savePicture(const char *folder, uint32_t timestamp, int format, const unsigned char *data,
    uint32_t length, const char *sizeText)
{
    const QString dir = QString::fromLocal8Bit(folder);
    makeFolder(dir);
    QString pattern;
    if (format == ZOQ_FORMAT_MJPEG)
        pattern = QStringLiteral("%1%2_%3ms.jpg");
    else if (format == ZOQ_FORMAT_YUYV)
        pattern = QStringLiteral("%1%2_%3ms.yuyv");
    else
        return false;
    const QString name
        = pattern.arg(dir, QString::fromLocal8Bit(sizeText), QString::number(static_cast<int32_t>(timestamp)));
    // A stamp seen before (a module restarted, a frozen clock) gets a name of its own.
    QString error;
    const QString written
        = writeNewFile(name, reinterpret_cast<const char *>(data), static_cast<qint64>(length), error);
    notePicture(dir, written.isEmpty() ? name : written, error);
    return !written.isEmpty();
}

void MainWindow::recordProblem(const QString &text)
{
    QMessageBox::information(this, tr("Recording"), text, QMessageBox::Yes);
}

void MainWindow::on_pushButton_record_clicked()
{
    const DeviceHandle h = handle.load();
    if (recording) {
        readParam(h, param);
        int rc = 0;
        if (recordFormat == ZOQ_FORMAT_MJPEG)
            rc = ZOQ_HOX_Mjpeg2Avi_End(h);
        else if (h264File && !h264File->flush())
            rc = -1;
        h264File.reset();
        ui->frame_ctrl->setEnabled(true);
        ui->pushButton_record->setText(tr("videotape "));
        recording = false;
        recordFormat = 0;
        const QString path = recordPath;
        noteRecording(QString());
        if (rc != 0)
            qDebug("finishing %s failed: %d", qPrintable(path), rc);
        return;
    }
    // Every reason not to record is found before anything changes, and named.
    if (!connected) {
        recordProblem(tr("Cannot record: no module is connected."));
        return;
    }
    readParam(h, param);
    makeFolder(folders.record());
    // Read a second time on purpose: the settings are taken as late as possible before the file opens.
    readParam(h, param);
    if (param.format != ZOQ_FORMAT_MJPEG && param.format != ZOQ_FORMAT_H264) {
        recordProblem(tr("Cannot record: the video format is %1; only MJPEG and H264 can be recorded.")
                          .arg(formatName(param.format)));
        return;
    }
    if (!QFileInfo(folders.record()).isDir()) {
        recordProblem(
            tr("Cannot record: the folder %1 cannot be made in %2.").arg(folders.record(), QDir::currentPath()));
        return;
    }
    const QString name = nextFreeName(recordFileName(QDateTime::currentDateTime(), param, folders.record()));
    const QByteArray localName = name.toLocal8Bit();
    qDebug("file = %s", localName.constData());
    if (param.format == ZOQ_FORMAT_MJPEG) {
        // The rate given here is only where the file starts: the library follows the frames' stamps.
        if (ZOQ_HOX_Mjpeg2Avi_Begin(h, localName.constData()) != 0
            || ZOQ_HOX_Mjpeg2Avi_SetParam(
                   h, static_cast<int>(widthOf(param.resolution)), static_cast<int>(heightOf(param.resolution)), 30)
                != 0) {
            ZOQ_HOX_Mjpeg2Avi_End(h);
            QFile::remove(name);
            recordProblem(tr("Cannot record: the file %1 cannot be written.").arg(QFileInfo(name).absoluteFilePath()));
            return;
        }
    } else {
        h264File = std::make_unique<QFile>(name);
        if (!h264File->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            h264File.reset();
            recordProblem(tr("Cannot record: the file %1 cannot be written.").arg(QFileInfo(name).absoluteFilePath()));
            return;
        }
        h264Started = false;
    }
    recordFormat = param.format;
    ui->frame_ctrl->setEnabled(false);
    ui->pushButton_record->setText(tr("stop videotape "));
    recording = true;
    noteRecording(name);
}

void MainWindow::recordingFailed()
{
    const QString path = QFileInfo(recordPath).absoluteFilePath();
    on_pushButton_record_clicked();
    // Told once the frame in hand is dealt with, not from inside its dispatch.
    QTimer::singleShot(0, this, [this, path] {
        recordProblem(
            tr("Recording stopped: writing %1 failed (is the disk full?). What was recorded before stays playable.")
                .arg(path));
    });
}

void MainWindow::on_pushButton_batchsnap_clicked()
{
    if (batchCapture) {
        batchCapture = false;
        ui->pushButton_batchsnap->setText(tr("Batch capture "));
        return;
    }
    makeFolder(folders.batch());
    batchSaved = 0;
    batchFailed = 0;
    batchCapture = true;
    ui->pushButton_batchsnap->setText(tr("Stop batch capture "));
}
