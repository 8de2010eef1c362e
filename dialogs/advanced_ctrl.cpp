#include "advanced_ctrl.h"

Advanced_ctrl::Advanced_ctrl(QWidget *parent) : QDialog(parent) {}

Advanced_ctrl::~Advanced_ctrl() = default;

void Advanced_ctrl::advanced_show(DeviceHandle h)
{
    handle = h;
    show();
}

void Advanced_ctrl::advanced_refresh() {}
