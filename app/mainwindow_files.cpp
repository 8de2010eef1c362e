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

#include <cerrno>
#include <cstring>

// ---- pictures and recording ---------------------------------------------------------------

void MainWindow::setOutputFolders(const OutputFolders &chosen)
{
    folders = chosen;
    // Said once, where the operator looks, and in the log.
    if (!folders.fallbackNotice().isEmpty()) {
        // The text lands in statusLabel, so setupFeedback() has to run before a choice that
        // carries a notice.
        setStatus(folders.fallbackNotice());
        qWarning().noquote() << folders.fallbackNotice();
    }
}

// True means a new file holds the picture. An unsupported format returns false before
// notePicture(), so it changes neither the status line nor the batch counts.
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
    // The folder must end in a slash, since the pattern puts nothing between it and the size:
    // "snap/", "640x480" and 1234 give "snap/640x480_1234ms.jpg". The texts go in with one arg()
    // call, so a "%1" inside a folder name is not replaced in turn.
    const QString name
        = pattern.arg(dir, QString::fromLocal8Bit(sizeText), QString::number(static_cast<int32_t>(timestamp)));
    // A stamp seen before (a module restarted, a frozen clock) gets a name of its own.
    QString error;
    const QString written
        = writeNewFile(name, reinterpret_cast<const char *>(data), static_cast<qint64>(length), error);
    // A failed write has no name of its own, so the intended one is reported. notePicture()
    // compares dir with folders.batch() as text to tell a batch frame from a single snapshot.
    notePicture(dir, written.isEmpty() ? name : written, error);
    return !written.isEmpty();
}

void MainWindow::recordProblem(const QString &text)
{
    QMessageBox::information(this, tr("Recording"), text, QMessageBox::Yes);
}

// Matches the recorder's error against errno values and falls back to the recorder's own text. It
// reads the live object, so call it before the recorder is destroyed.
QString MainWindow::recordingCause(const recorder::Recorder &failed) const
{
    switch (failed.error()) {
    case ENOSPC:
        return tr("no space left on the disk");
    case EFBIG:
        return tr("the file is too large for this disk or its limits");
    case EACCES:
    case EPERM:
    case EROFS:
        return tr("no permission to write there");
    case ENOENT:
        return tr("the folder is missing");
    case EMFILE:
    case ENFILE:
        return tr("too many files are open");
    default:
        return QString::fromLocal8Bit(failed.errorText().c_str());
    }
}

void MainWindow::on_pushButton_record_clicked()
{
    // Loaded once, so the settings reads and the new recorder in this press use the same handle.
    const DeviceHandle h = handle.load();
    if (recording) {
        readParam(h, param);
        // With no recorder there is nothing to close, which counts as finished.
        const bool finished = !activeRecording || activeRecording->finish() == 0;
        // Has to come before reset(), which destroys the object the cause is read from.
        const QString why = finished ? QString() : recordingCause(*activeRecording);
        activeRecording.reset();
        ui->frame_ctrl->setEnabled(true);
        ui->pushButton_record->setText(tr("videotape "));
        recording = false;
        // Taken now because noteRecording() with an empty path clears recordPath.
        const QString name = QFileInfo(recordPath).fileName();
        noteRecording(QString());
        // Comes after noteRecording(), whose "Recording stopped" would otherwise replace this
        // text.
        if (!finished)
            setStatus(tr("Recording stopped, but it could not be finished: %1 (%2)").arg(why, name));
        return;
    }
    // Every reason not to record is found before anything changes, and named.
    if (!connected) {
        recordProblem(tr("Cannot record: no module is connected."));
        return;
    }
    const QString folder = folders.record();
    readParam(h, param);
    makeFolder(folder);
    // Read a second time on purpose: the settings are taken as late as possible before the file opens.
    readParam(h, param);
    if (param.format != ZOQ_FORMAT_MJPEG && param.format != ZOQ_FORMAT_H264) {
        recordProblem(tr("Cannot record: the video format is %1; only MJPEG and H264 can be recorded.")
                          .arg(formatName(param.format)));
        return;
    }
    // makeFolder() returns no result, so a folder that could not be made, or a plain file in its
    // place, shows up here.
    if (!QFileInfo(folder).isDir()) {
        recordProblem(tr("Cannot record: the folder %1 cannot be made in %2.").arg(folder, QDir::currentPath()));
        return;
    }
    const QString name = recordFileName(folder, QDateTime::currentDateTime(), param);
    recorder::Target target;
    target.path = name.toLocal8Bit().toStdString();
    target.container = recordContainer(param.format);
    target.numbered = true; // a name taken in the same second gets the next _2, _3 ...
    // Held locally until start() succeeds: the failure return destroys it and leaves
    // activeRecording, the button and the recording flag as they were.
    auto started = std::make_unique<recorder::Recorder>(h);
    if (started->start(target, { param.format, static_cast<uint32_t>(param.resolution), param.fps }) != 0) {
        // The cause first: a long path may not fit the status line (its tooltip has it whole).
        setStatus(tr("Cannot record: %1 (%2)").arg(recordingCause(*started), QFileInfo(name).absoluteFilePath()));
        return;
    }
    qDebug("file = %s", started->path().c_str());
    // The recorder may have numbered the file, so the path comes from it and not from name.
    const QString taken = QString::fromLocal8Bit(started->path().c_str());
    activeRecording = std::move(started);
    ui->frame_ctrl->setEnabled(false);
    ui->pushButton_record->setText(tr("stop videotape "));
    // Must be set before noteRecording(): showRecordingProgress(), which that calls at once, stops
    // the ticker and returns while this is false.
    recording = true;
    noteRecording(taken);
}

// Needs a running recording with its recorder still in place. The press below is a toggle, so with
// the flag already off it would try to start a recording.
void MainWindow::recordingFailed()
{
    // Name and cause are both read first, as the press clears recordPath and destroys the
    // recorder.
    const QString name = QFileInfo(recordPath).fileName();
    const QString why = recordingCause(*activeRecording);
    on_pushButton_record_clicked();
    setStatus(tr("Recording stopped: %1; %2 keeps what was recorded").arg(why, name));
}

void MainWindow::on_pushButton_batchsnap_clicked()
{
    if (batchCapture) {
        batchCapture = false;
        ui->pushButton_batchsnap->setText(tr("Batch capture "));
        return;
    }
    makeFolder(folders.batch());
    // lastBatchError can stay: notePicture() shows it only after a failure in this batch, and that
    // failure has overwritten it.
    batchSaved = 0;
    batchFailed = 0;
    batchCapture = true;
    ui->pushButton_batchsnap->setText(tr("Stop batch capture "));
}
