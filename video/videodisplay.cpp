#include "videodisplay.h"

VideoDisplay::VideoDisplay(QWidget *parent) : QDialog(parent) {}

VideoDisplay::~VideoDisplay() = default;

void VideoDisplay::Display_draw(QImage *image, int, int, int, int, int)
{
    delete image;
}
