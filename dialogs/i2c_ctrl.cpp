#include "i2c_ctrl.h"

I2C_Ctrl::I2C_Ctrl(QWidget *parent) : QDialog(parent) {}

I2C_Ctrl::~I2C_Ctrl() = default;

void I2C_Ctrl::i2c_show(DeviceHandle h)
{
    handle = h;
    show();
}
