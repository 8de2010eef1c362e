// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef SERIAL_CTRL_H
#define SERIAL_CTRL_H

#include "zoq_hox.h"

#include <QDialog>
#include <QString>
#include <QStringDecoder>
#include <QTimer>

#include <deque>

namespace Ui {
class Serial_Ctrl;
}

class QCloseEvent;

class Serial_Ctrl : public QDialog {
    Q_OBJECT

public:
    explicit Serial_Ctrl(QWidget *parent = nullptr);
    ~Serial_Ctrl() override;

    void serial_show(DeviceHandle h);
    void serial_end();
    void serial_refresh();
    void serial_recv_show(const unsigned char *bytes, int count);

    static QString refusedTitle();
    static QString refusedText();

    // Received bytes the receive view shows now; never more than recvViewLimit.
    int recvViewBytesCount() const { return viewBytes; }
    // The view keeps the newest this many received bytes; older text is trimmed from the top.
    static constexpr int recvViewLimit = 10240;

public slots:
    void reject() override;

private slots:
    void on_pushButton_serial_send_clicked();
    void send_timerout();
    void on_pushButton_recv_clear_clicked();
    void on_pushButton_send_clear_clicked();
    void on_pushButton_clear_count_clicked();
    void on_checkBox_clicked(bool checked);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Connected by hand to textActivated: as slots, their names would send the form's
    // auto-connection looking for the QString activated signal Qt 6 no longer has.
    void on_comboBox_speed_activated(const QString &text);
    void on_comboBox_databit_activated(const QString &text);
    void on_comboBox_stopbit_activated(const QString &text);
    void on_comboBox_parity_activated(const QString &text);
    void on_comboBox_timeout_activated(const QString &text);

    Ui::Serial_Ctrl *ui;
    DeviceHandle handle = 0;
    int32_t sendTotal = 0;
    int32_t recvTotal = 0;
    SerialParamInfo param {};
    QTimer *sendTimer;
    // The time-out the module last accepted: the module cannot be asked for it.
    int timeoutIndex = 0;

    // After a setter: a refusal reads the module's settings back and says so.
    void settingDone(int status);
    // The window's own status line, under the send group: why something did not happen.
    void say(const QString &text);
    static QString reasonFor(int status);
    bool passthroughOpen = false;

    // One piece of the receive view per shown chunk: its text and the received bytes it stands for.
    struct ViewPiece {
        QString text;
        int bytes = 0;
        bool hex = false;
    };
    void appendToView(ViewPiece piece);
    void clearView();
    std::deque<ViewPiece> viewPieces;
    int viewBytes = 0;
    // Keeps a character split across two chunks until its second half arrives.
    QStringDecoder utf8 { QStringDecoder::Utf8 };
    bool lastChunkHex = false;
};

#endif
