// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef ADVANCED_CTRL_H
#define ADVANCED_CTRL_H

#include "zoq_hox.h"

#include <QDialog>
#include <QString>

class QCloseEvent;
class QDateTime;

namespace Ui {
class Advanced_ctrl;
}

// Module identity and clock, video buffer depths and transport mode.
class Advanced_ctrl : public QDialog {
    Q_OBJECT

public:
    explicit Advanced_ctrl(QWidget *parent = nullptr);
    ~Advanced_ctrl() override;

    void advanced_show(DeviceHandle h);
    void advanced_refresh();

    // Sends `now` as the module's clock; the sync button passes the computer's local time.
    void sync_time(const QDateTime &now);

    static DeviceTime device_time_of(const QDateTime &when);
    static QString clock_text(const DeviceTime &t);
    static QString mac_text(const unsigned char *mac);

    // Title and text of the box that tells the operator a setting was refused.
    static QString refusedTitle();
    static QString refusedText();

private slots:
    void on_pushButton_synctime_clicked();
    void on_pushButton_setbuff_clicked();
    void on_comboBox_transmode_activated(int index);
    void on_pushButton_setlocalvideobuff_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::Advanced_ctrl *ui;
    DeviceHandle handle = 0;
    unsigned char mac[ZOQ_MAC_LEN] = {};
    char companyInfo[ZOQ_COMPANY_INFO_LEN] = {};
    DeviceTime clock {};
    // The transport mode last accepted by the module; the module cannot be asked for it.
    int transMode = 0;

    void showRefused();
};

#endif
