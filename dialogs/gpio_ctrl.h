// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef GPIO_CTRL_H
#define GPIO_CTRL_H

#include "zoq_hox.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QCloseEvent;

namespace Ui {
class Gpio_Ctrl;
}

// The five GPIO lines as check boxes; a box's position is its line number.
class Gpio_Ctrl : public QDialog {
    Q_OBJECT

public:
    explicit Gpio_Ctrl(QWidget *parent = nullptr);
    ~Gpio_Ctrl() override;

    void gpio_show(DeviceHandle h);
    void gpio_get();

public slots:
    void gpio_set();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::Gpio_Ctrl *ui;
    DeviceHandle handle = 0;
    QList<QCheckBox *> gpioBoxes;
    int gpioStatus[ZOQ_GPIO_LINES] = {};
};

#endif
