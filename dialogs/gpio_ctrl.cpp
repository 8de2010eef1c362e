#include "gpio_ctrl.h"

Gpio_Ctrl::Gpio_Ctrl(QWidget *parent) : QDialog(parent) {}

Gpio_Ctrl::~Gpio_Ctrl() = default;

void Gpio_Ctrl::gpio_show(DeviceHandle h)
{
    handle = h;
    show();
}

void Gpio_Ctrl::gpio_get() {}
