// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "mainwindow.h"

#include "mainwindow_support.h"
#include "names.h"
#include "reconnector.h"
#include "ui_mainwindow.h"

#include "advanced_ctrl.h"
#include "bufferplayback.h"
#include "gpio_ctrl.h"
#include "i2c_ctrl.h"
#include "serial_ctrl.h"
#include "video_ctrl.h"
#include "videoability_view.h"
#include "videodisplay.h"

#include <QDebug>
#include <QMessageBox>

// ---- commands ---------------------------------------------------------------------------

void MainWindow::request(const CommandRequest &r)
{
    // Whoever asks (the button, the device table, a lost link, the reconnection), one connect or
    // disconnect at a time.
    if (r.cmd == CMD_CONNECT || r.cmd == CMD_DISCONNECT)
        linkCommandPending = true;
    noteRequest(r);
    emit sendt_cmd_signal(r);
}

void MainWindow::request(int cmd)
{
    CommandRequest r;
    r.cmd = cmd;
    request(r);
}

void MainWindow::connectButtonAction()
{
    // The button is disabled meanwhile, but a double click or a dropped link can still ask; a second
    // connect would open a connection whose handle is lost.
    if (linkCommandPending)
        return;
    CommandRequest r;
    r.cmd = connected ? CMD_DISCONNECT : CMD_CONNECT;
    r.ip = ui->lineEdit_IP->text();
    // Outside loopback only when the local network is allowed; the operator is asked first.
    if (r.cmd == CMD_CONNECT && !allowLanFor(r.ip))
        return;
    request(r);
    ui->pushButton_Connect->setEnabled(false);
}

void MainWindow::startVideoAction()
{
    request(videoOn ? CMD_VIDEO_STOP : CMD_VIDEO_START);
    ui->pushButton_Sample->setEnabled(false);
}

void MainWindow::on_pushButton_Connect_clicked()
{
    connectButtonAction();
}

void MainWindow::on_pushButton_Sample_clicked()
{
    startVideoAction();
}

void MainWindow::on_pushButton_diglog_audio_clicked()
{
    // Audio nobody can hear is not started: the button keeps offering to start it, and the status
    // line says why it did not.
    if (!audioOn && !player->canPlay()) {
        setStatus(tr("No sound output (no sound server or audio device): the audio cannot play"));
        return;
    }
    request(audioOn ? CMD_AUDIO_STOP : CMD_AUDIO_START);
    ui->pushButton_diglog_audio->setEnabled(false);
}

void MainWindow::on_comboBox_format_activated(const QString &)
{
    CommandRequest r;
    r.cmd = CMD_SET_FORMAT;
    const int index = ui->comboBox_format->currentIndex();
    if (index >= 0 && index < ZOQ_MAX_FORMATS)
        r.format = ability.formats[index].format;
    request(r);
    ui->comboBox_format->setEnabled(false);
}

void MainWindow::on_comboBox_resolu_activated(const QString &text)
{
    CommandRequest r;
    r.cmd = CMD_SET_RESOLUTION;
    const QStringList parts = text.split('x');
    r.width = parts.value(0).toInt();
    r.height = parts.value(1).toInt();
    request(r);
    ui->comboBox_resolu->setEnabled(false);
}

void MainWindow::on_hs_fps_sliderReleased()
{
    sendFrameRate();
}

void MainWindow::sendFrameRate()
{
    fpsSettle.stop();
    // Disabled: a rate is already with the worker, or the panel is off.
    if (!ui->hs_fps->isEnabled())
        return;
    CommandRequest r;
    r.cmd = CMD_SET_FPS;
    r.fps = ui->hs_fps->value();
    ui->spinBox_fps->setValue(r.fps);
    request(r);
    ui->hs_fps->setEnabled(false);
}

void MainWindow::on_pushButton_snap_clicked()
{
    request(CMD_SNAPSHOT);
    ui->pushButton_snap->setEnabled(false);
}

void MainWindow::on_pushButton_snapresolu_clicked()
{
    CommandRequest r;
    r.cmd = CMD_SNAPSHOT_RESOLU;
    r.resolution = maxResolution;
    request(r);
    ui->pushButton_snapresolu->setEnabled(false);
}

QString MainWindow::error_text(int ret)
{
    switch (ret) {
    case ZOQ_ERR_REMOTE_DISCONNECT:
        return tr("Remote disconnect  ");
    case ZOQ_ERR_CONNECTION:
        return tr("Connection error, please check the device and network  ");
    case ZOQ_ERR_TIMEOUT:
        return tr("Operation timed out, please check the network  ");
    case ZOQ_ERR_FAILED:
        return tr("Operation failed, the device may not exist  ");
    default:
        qDebug("ret = %d", ret);
        return tr("Invalid error code  ");
    }
}

void MainWindow::sendt_response_slot(int cmd, int ret)
{
    // Read before the reconnection step takes the result: an automatic retry fails quietly.
    const bool retrying = reconnector->isAttemptRunning();
    applyResult(cmd, ret);
    reportResult(cmd, ret);
    rememberAddress(cmd, ret);
    // After the window's state and status line: it builds on the first and may replace the second.
    reconnectResult(cmd, ret);
    // Last: a box runs an event loop of its own, in which other results may arrive.
    explainFailure(cmd, ret, retrying);
}

void MainWindow::applyResult(int cmd, int ret)
{
    switch (cmd) {
    case CMD_CONNECT:
        linkCommandPending = false;
        if (ret == 0)
            connectSucceeded();
        ui->pushButton_Connect->setEnabled(true);
        break;
    case CMD_DISCONNECT:
        linkCommandPending = false;
        disconnectDone();
        break;
    case CMD_SET_FORMAT:
    case CMD_SET_RESOLUTION:
    case CMD_SET_FPS:
        settingResult(cmd, ret);
        break;
    case CMD_VIDEO_START:
    case CMD_VIDEO_STOP:
        streamResult(
            videoOn, cmd == CMD_VIDEO_START, ret, ui->pushButton_Sample, tr("Video stop "), tr("Video start "));
        break;
    case CMD_SNAPSHOT:
        ui->pushButton_snap->setEnabled(true);
        break;
    case CMD_SNAPSHOT_RESOLU:
        ui->pushButton_snapresolu->setEnabled(true);
        break;
    case CMD_AUDIO_START:
    case CMD_AUDIO_STOP:
        streamResult(
            audioOn, cmd == CMD_AUDIO_START, ret, ui->pushButton_diglog_audio, tr("Audio stop "), tr("Audio start "));
        break;
    default:
        break;
    }
}

void MainWindow::streamResult(
    bool &on, bool starting, int ret, QPushButton *button, const QString &stopText, const QString &startText)
{
    // A refused start or stop leaves the stream and its button as they were.
    if (ret == 0) {
        on = starting;
        button->setText(on ? stopText : startText);
    }
    button->setEnabled(true);
}

void MainWindow::connectSucceeded()
{
    videoOn = false;
    frameCount = 0;
    ui->frame_ctrl->setEnabled(true);
    ui->groupBox_realparam->setEnabled(true);
    refreshVideoPanel();
    ui->pushButton_Sample->setEnabled(true);
    ui->pushButton_Connect->setText(tr("Disconnect device "));
    ui->label_connstate_led->setPixmap(connectedLamp);
    connected = true;
    ui->pushButton_Sample->setText(tr("Video start"));
    if (ui->checkBox_autostart->isChecked())
        startVideoAction();
    audioOn = false;
    ui->pushButton_diglog_audio->setText(tr("Audio start"));
    enable_all();
}

void MainWindow::disconnectDone()
{
    if (recording)
        on_pushButton_record_clicked();
    ui->pushButton_Connect->setText(tr("Connect device  "));
    ui->label_connstate_led->setPixmap(disconnectedLamp);
    resetVideoPanel();
    resetStatistics();
    disable_all();
}

void MainWindow::settingResult(int cmd, int ret)
{
    if (ret == 0)
        readParam(handle.load(), param);
    // A format that did not change leaves the panel as it is; a size or a rate shows the
    // camera's own again.
    if (ret == 0 || cmd != CMD_SET_FORMAT)
        refreshVideoPanel();
    switch (cmd) {
    case CMD_SET_FORMAT:
        ui->comboBox_format->setEnabled(true);
        break;
    case CMD_SET_RESOLUTION:
        ui->comboBox_resolu->setEnabled(true);
        break;
    default:
        ui->hs_fps->setEnabled(true);
        break;
    }
}

void MainWindow::explainFailure(int cmd, int ret, bool retrying)
{
    if (ret == 0)
        return;
    if (cmd == CMD_CONNECT && !retrying)
        QMessageBox::information(this, tr("Connect Failed "), error_text(ret), QMessageBox::Yes);
    else if (cmd == CMD_AUDIO_START)
        QMessageBox::information(
            this, tr("Audio error "), tr("Audio open error, probably no audio device "), QMessageBox::Yes);
}

void MainWindow::enable_all()
{
    ui->frame_videorecord->setEnabled(true);
    ui->groupBox_realparam->setEnabled(true);
    ui->groupBox_Advanced->setEnabled(true);
    ui->frame_ctrl->setEnabled(true);
    display->doubleViewAction()->setEnabled(true);
}

void MainWindow::disable_all()
{
    ui->frame_videorecord->setEnabled(false);
    ui->groupBox_realparam->setEnabled(false);
    ui->groupBox_Advanced->setEnabled(false);
    ui->frame_ctrl->setEnabled(false);
    connected = false;
    display->doubleViewAction()->setEnabled(false);
    display->hide();
    ui->pushButton_Connect->setEnabled(true);
    if (!vctrlDialog->isHidden())
        vctrlDialog->hide();
    if (!serialCtrl->isHidden())
        serialCtrl->serial_end();
    if (!gpioCtrl->isHidden())
        gpioCtrl->hide();
    if (!advancedCtrl->isHidden())
        advancedCtrl->hide();
    if (!abilityViewer->isHidden())
        abilityViewer->hide();
    if (!i2cCtrl->isHidden())
        i2cCtrl->hide();
}
