#include "video_ctrl.h"

video_ctrl::video_ctrl(QWidget *parent) : QDialog(parent) {}

video_ctrl::~video_ctrl() = default;

void video_ctrl::vctrl_show(DeviceHandle h)
{
    handle = h;
    show();
}

void video_ctrl::vctrl_refresh() {}
