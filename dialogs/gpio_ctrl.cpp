// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "gpio_ctrl.h"
#include "ui_gpio_ctrl.h"

#include <QCloseEvent>

Gpio_Ctrl::Gpio_Ctrl(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Gpio_Ctrl)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Tool);
    setFixedSize(size());

    gpioBoxes << ui->checkBox_GPIO1 << ui->checkBox_GPIO2 << ui->checkBox_GPIO3 << ui->checkBox_GPIO4
              << ui->checkBox_GPIO5;
    for (QCheckBox *box : gpioBoxes)
        connect(box, &QCheckBox::clicked, this, &Gpio_Ctrl::gpio_set);
}

Gpio_Ctrl::~Gpio_Ctrl()
{
    delete ui;
}

void Gpio_Ctrl::gpio_show(DeviceHandle h)
{
    handle = h;
    show();
    gpio_get();
}

void Gpio_Ctrl::gpio_get()
{
    if (!isVisible())
        return;
    for (int i = 0; i < ZOQ_GPIO_LINES; ++i) {
        // A failed read leaves the previous word; the module gives no better answer to show.
        ZOQ_HOX_Gpio_GetStatus(handle, i, &gpioStatus[i]);
        gpioBoxes[i]->setChecked(gpioStatus[i] != 0);
    }
}

void Gpio_Ctrl::gpio_set()
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    const int line = gpioBoxes.indexOf(box);
    if (line < 0)
        return;
    const int level = box->isChecked() ? 1 : 0;
    if (ZOQ_HOX_Gpio_SetStatus(handle, line, level) != 0)
        box->setChecked(level == 0);
}

void Gpio_Ctrl::closeEvent(QCloseEvent *event)
{
    hide();
    event->accept();
}
