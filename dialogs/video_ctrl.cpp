// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "video_ctrl.h"
#include "ui_video_ctrl.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QMessageBox>
#include <QSlider>
#include <QSpinBox>

video_ctrl::video_ctrl(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::video_ctrl)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Tool);
    setFixedSize(size());

    sliders << ui->hs_vctrl_1 << ui->hs_vctrl_2 << ui->hs_vctrl_3 << ui->hs_vctrl_4 << ui->hs_vctrl_5 << ui->hs_vctrl_6
            << ui->hs_vctrl_7 << ui->hs_vctrl_8 << ui->hs_vctrl_9 << ui->hs_vctrl_10;
    displays << ui->spinBox_vctrl_1 << ui->spinBox_vctrl_2 << ui->spinBox_vctrl_3 << ui->spinBox_vctrl_4
             << ui->spinBox_vctrl_5 << ui->spinBox_vctrl_6 << ui->spinBox_vctrl_7 << ui->spinBox_vctrl_8
             << ui->spinBox_vctrl_9 << ui->spinBox_vctrl_10;
    autoBoxes << ui->checkBox_vctrl_1 << ui->checkBox_vctrl_2 << ui->checkBox_vctrl_3 << ui->checkBox_vctrl_4
              << ui->checkBox_vctrl_5 << ui->checkBox_vctrl_6 << ui->checkBox_vctrl_7 << ui->checkBox_vctrl_8
              << ui->checkBox_vctrl_9 << ui->checkBox_vctrl_10;

    // Only a drag moves the display, and only a release or a click reaches the device;
    // keyboard, wheel and page steps stay local until the next refresh.
    for (int i = 0; i < ZOQ_VCTRL_COUNT; ++i) {
        connect(sliders[i], &QSlider::sliderMoved, displays[i], &QSpinBox::setValue);
        connect(sliders[i], &QSlider::sliderReleased, this, &video_ctrl::vctrl_set);
        connect(autoBoxes[i], &QCheckBox::clicked, this, &video_ctrl::vctrl_set);
    }
}

video_ctrl::~video_ctrl()
{
    delete ui;
}

void video_ctrl::vctrl_show(DeviceHandle h)
{
    handle = h;
    show();
    vctrl_refresh();
}

void video_ctrl::vctrl_refresh()
{
    if (!isVisible())
        return;
    for (int i = 0; i < ZOQ_VCTRL_COUNT; ++i) {
        VideoCtrlInfo &c = controls[i];
        if (ZOQ_HOX_Video_GetVideoCtrl(handle, i, &c) != 0)
            return;
        QSlider *slider = sliders[i];
        QSpinBox *display = displays[i];
        QCheckBox *autoBox = autoBoxes[i];
        if (c.supported == 1) {
            autoBox->setChecked(c.autoOn != 0);
            autoBox->setEnabled(c.autoAvailable != 0);
            slider->setEnabled(c.autoOn == 0);
            slider->setMinimum(c.minimum);
            display->setMinimum(c.minimum);
            display->setMaximum(c.maximum);
            slider->setMaximum(c.maximum);
            display->setValue(c.value);
            slider->setValue(c.value);
            slider->setSingleStep(c.step);
            slider->setPageStep(c.step);
        } else {
            slider->setEnabled(false);
            display->setEnabled(false);
            autoBox->setEnabled(false);
        }
    }
}

void video_ctrl::vctrl_set()
{
    QObject *from = sender();
    int row = -1;
    for (int i = 0; i < ZOQ_VCTRL_COUNT && row < 0; ++i) {
        if (from == sliders[i] || from == autoBoxes[i])
            row = i;
    }
    if (row < 0)
        return;
    request.value = displays[row]->value();
    request.autoOn = autoBoxes[row]->isChecked() ? 1 : 0;
    const int status = ZOQ_HOX_Video_SetVideoCtrl(handle, row, &request);
    // Refused or not, the rows show what the camera holds.
    vctrl_refresh();
    if (status != 0)
        QMessageBox::information(this, refusedTitle(), refusedText(), QMessageBox::Yes);
}

void video_ctrl::vctrl_reset()
{
    const int status = ZOQ_HOX_Video_ResetVCtrl(handle);
    vctrl_refresh();
    if (status != 0)
        QMessageBox::information(this, refusedTitle(), refusedText(), QMessageBox::Yes);
}

QString video_ctrl::refusedTitle()
{
    return tr("Setting refused ");
}

QString video_ctrl::refusedText()
{
    return tr("The camera refused the change; the controls show its values again. ");
}

void video_ctrl::on_pushButton_vctrl_rest_clicked()
{
    vctrl_reset();
}

void video_ctrl::on_pushButton_vctrl_exit_clicked()
{
    hide();
}

void video_ctrl::closeEvent(QCloseEvent *event)
{
    hide();
    event->accept();
}
