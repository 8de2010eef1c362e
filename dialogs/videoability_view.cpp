#include "videoability_view.h"

VideoAbiltiy_view::VideoAbiltiy_view(QWidget *parent) : QDialog(parent) {}

VideoAbiltiy_view::~VideoAbiltiy_view() = default;

void VideoAbiltiy_view::ability_show(DeviceHandle h)
{
    handle = h;
    show();
}

void VideoAbiltiy_view::ability_refresh() {}
