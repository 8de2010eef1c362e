// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef I2C_CTRL_H
#define I2C_CTRL_H

#include "zoq_hox.h"

#include <QDialog>

namespace Ui {
class I2C_Ctrl;
}

class QCloseEvent;

class I2C_Ctrl : public QDialog {
    Q_OBJECT

public:
    explicit I2C_Ctrl(QWidget *parent = nullptr);
    ~I2C_Ctrl() override;

    void i2c_show(DeviceHandle h);

private slots:
    void on_pushButton_read_clicked();
    void on_pushButton_write_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fillAddresses(I2CTransfer &transfer) const;
    void message(const QString &text);

    Ui::I2C_Ctrl *ui;
    DeviceHandle handle = 0;
};

#endif
