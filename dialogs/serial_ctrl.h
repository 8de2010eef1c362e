#ifndef SERIAL_CTRL_H
#define SERIAL_CTRL_H

#include "zoq_hox.h"

#include <QDialog>
#include <QTimer>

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

    // Received bytes appended to any receive view since the last automatic emptying;
    // one count for the whole program.
    static int recvViewBytesCount() { return recvViewBytes; }
    // The view is emptied once more than this many bytes have been appended to it.
    static constexpr int recvViewLimit = 10240;

public slots:
    void reject() override;

private slots:
    void on_comboBox_speed_activated(const QString &text);
    void on_comboBox_databit_activated(const QString &text);
    void on_comboBox_stopbit_activated(const QString &text);
    void on_comboBox_parity_activated(const QString &text);
    void on_comboBox_timeout_activated(const QString &text);
    void on_pushButton_serial_send_clicked();
    void send_timerout();
    void on_pushButton_recv_clear_clicked();
    void on_pushButton_send_clear_clicked();
    void on_pushButton_clear_count_clicked();
    void on_checkBox_clicked(bool checked);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::Serial_Ctrl *ui;
    DeviceHandle handle = 0;
    int32_t sendTotal = 0;
    int32_t recvTotal = 0;
    SerialParamInfo param {};
    QTimer *sendTimer;

    static int recvViewBytes;
};

#endif
