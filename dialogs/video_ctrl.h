// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef VIDEO_CTRL_H
#define VIDEO_CTRL_H

#include "zoq_hox.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QCloseEvent;
class QSlider;
class QSpinBox;

namespace Ui {
class video_ctrl;
}

// The camera's ten image controls; row i is control index i. Values live in the device:
// every change is sent, then all rows are read back.
class video_ctrl : public QDialog {
    Q_OBJECT

public:
    explicit video_ctrl(QWidget *parent = nullptr);
    ~video_ctrl() override;

    void vctrl_show(DeviceHandle h);
    void vctrl_refresh();
    void vctrl_reset();

    static QString refusedTitle();
    static QString refusedText();

public slots:
    void vctrl_set();

private slots:
    void on_pushButton_vctrl_rest_clicked();
    void on_pushButton_vctrl_exit_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::video_ctrl *ui;
    DeviceHandle handle = 0;
    VideoCtrlInfo request {};
    VideoCtrlInfo controls[ZOQ_VCTRL_COUNT] {};
    QList<QSlider *> sliders;
    QList<QSpinBox *> displays;
    QList<QCheckBox *> autoBoxes;
};

#endif
