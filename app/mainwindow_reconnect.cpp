// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Reconnecting by itself: when the action is on and the module is lost, the window disconnects
// as it always does, then has the command worker try the same address every 2 s and, once the
// module is back, brings back the video settings, audio, serial passthrough and recording.
#include "mainwindow.h"

#include "appsettings.h"
#include "names.h"
#include "reconnector.h"
#include "serial_ctrl.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QDebug>
#include <QMenu>

namespace {

QString secondsText(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1);
}

} // namespace

void MainWindow::setupReconnect()
{
    reconnector = new Reconnector(this);
    reconnectAction = new QAction(tr("Reconnect automatically"), this);
    reconnectAction->setObjectName(QStringLiteral("actionReconnect"));
    reconnectAction->setCheckable(true);
    reconnectAction->setChecked(appsettings::store().value(QLatin1String(appsettings::kReconnect), false).toBool());
    // Only the operator's own choice in the menu is remembered, not a run's --reconnect.
    connect(reconnectAction, &QAction::triggered, this,
        [](bool on) { appsettings::store().setValue(QLatin1String(appsettings::kReconnect), on); });
    connect(reconnectAction, &QAction::toggled, this, [this](bool on) {
        if (!on && reconnector->isActive()) {
            reconnector->stop();
            setStatus(tr("Stopped reconnecting to %1").arg(reconnector->address()));
        }
    });
    addAction(reconnectAction);
    windowMenu->addSeparator();
    windowMenu->addAction(reconnectAction);

    // A press of the connect button (or Enter, which presses it) takes over from the automatic tries.
    connect(ui->pushButton_Connect, &QPushButton::clicked, reconnector, &Reconnector::stop);

    connect(reconnector, &Reconnector::attemptDue, this, [this](const QString &address, int n) {
        if (connected || !ui->pushButton_Connect->isEnabled()) {
            // Connected or connecting by other means meanwhile: nothing left to do.
            reconnector->stop();
            return;
        }
        CommandRequest r;
        r.cmd = CMD_CONNECT;
        r.ip = address;
        request(r);
        ui->pushButton_Connect->setEnabled(false);
        setStatus(tr("Reconnecting to %1 (attempt %2) ...").arg(address).arg(n));
    });
    connect(reconnector, &Reconnector::gaveUp, this, [this](const QString &address, qint64 awayMs) {
        setStatus(tr("Gave up reconnecting to %1 after %2 s").arg(address, secondsText(awayMs)));
    });
}

void MainWindow::restoredFrameSeen(int32_t format, ResolutionCode resolution)
{
    if (!awaitRestoredFrame || format != restorePlan.format || resolution != restorePlan.resolution)
        return;
    awaitRestoredFrame = false;
    restoreRecording = false;
    // Queued: the frame's own dispatch finishes first; the recording starts with the next one.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (connected && videoOn && !recording)
                on_pushButton_record_clicked();
        },
        Qt::QueuedConnection);
}

void MainWindow::setReconnectEnabled(bool on)
{
    reconnectAction->setChecked(on);
}

void MainWindow::beginReconnect()
{
    if (!connected || !reconnectAction->isChecked())
        return;
    restorePlan.video = videoOn;
    restorePlan.format = param.format;
    restorePlan.resolution = param.resolution;
    restorePlan.fps = param.fps;
    restorePlan.audio = audioOn;
    restorePlan.serial = !serialCtrl->isHidden();
    restorePlan.recording = recording;
    restoreSettingsPending = 0;
    restoreRecording = false;
    awaitRestoredFrame = false;
    reconnector->begin(connectingTo.isEmpty() ? ui->lineEdit_IP->text() : connectingTo);
}

void MainWindow::reconnectResult(int cmd, int ret)
{
    if (cmd == CMD_DISCONNECT && reconnector->isActive()) {
        reconnector->waitForNext();
        return;
    }
    if (cmd == CMD_CONNECT && reconnector->isAttemptRunning()) {
        if (ret != 0) {
            setStatus(
                tr("Reconnecting to %1 (attempt %2) ...").arg(reconnector->address()).arg(reconnector->attempt()));
            reconnector->attemptFailed();
            return;
        }
        const qint64 away = reconnector->awayMs();
        reconnector->attemptSucceeded();
        const QString notice = tr("The module at %1 is back after %2 s").arg(reconnector->address(), secondsText(away));
        setStatus(notice);
        // Also in the log, where the status line's later news does not replace it.
        qInfo().noquote() << notice;
        restoreSession();
        return;
    }
    if ((cmd == CMD_SET_FORMAT || cmd == CMD_SET_RESOLUTION || cmd == CMD_SET_FPS) && restoreSettingsPending > 0)
        --restoreSettingsPending;
    // A recording resumes, in a file of its own, once the stream runs with the settings it had:
    // from the first frame that has them, since frames sent before a change may still arrive.
    if (restoreRecording && restoreSettingsPending == 0 && connected && videoOn)
        awaitRestoredFrame = true;
}

void MainWindow::restoreSession()
{
    const RestorePlan plan = restorePlan;
    if (plan.format && plan.format != param.format) {
        CommandRequest r;
        r.cmd = CMD_SET_FORMAT;
        r.format = plan.format;
        request(r);
        ++restoreSettingsPending;
    }
    if (plan.resolution && plan.resolution != param.resolution) {
        CommandRequest r;
        r.cmd = CMD_SET_RESOLUTION;
        r.width = static_cast<int>(widthOf(plan.resolution));
        r.height = static_cast<int>(heightOf(plan.resolution));
        request(r);
        ++restoreSettingsPending;
    }
    if (plan.fps && plan.fps != param.fps) {
        CommandRequest r;
        r.cmd = CMD_SET_FPS;
        r.fps = static_cast<int>(plan.fps);
        request(r);
        ++restoreSettingsPending;
    }
    // The connect itself starts the video when the autostart box is checked.
    if (plan.video && !videoOn && !ui->checkBox_autostart->isChecked())
        startVideoAction();
    if (plan.audio && !audioOn)
        on_pushButton_diglog_audio_clicked();
    if (plan.serial && serialCtrl->isHidden())
        on_pushButton_diglog_serial_clicked();
    restoreRecording = plan.recording && plan.video;
}
