#ifndef SERIAL_CTRL_H
#define SERIAL_CTRL_H

#include "zoq_hox.h"

#include <QDialog>

class Serial_Ctrl : public QDialog
{
    Q_OBJECT

public:
    explicit Serial_Ctrl(QWidget *parent = nullptr);
    ~Serial_Ctrl() override;

    void serial_show(DeviceHandle h);
    void serial_end();
    void serial_refresh();
    void serial_recv_show(const unsigned char *bytes, int count);

private:
    DeviceHandle handle = 0;
};

#endif
