#include "serial_ctrl.h"

Serial_Ctrl::Serial_Ctrl(QWidget *parent) : QDialog(parent) {}

Serial_Ctrl::~Serial_Ctrl() = default;

void Serial_Ctrl::serial_show(DeviceHandle h)
{
    handle = h;
    show();
}

void Serial_Ctrl::serial_end() { hide(); }

void Serial_Ctrl::serial_refresh() {}

void Serial_Ctrl::serial_recv_show(const unsigned char *, int) {}
