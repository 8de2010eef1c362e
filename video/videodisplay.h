#ifndef VIDEODISPLAY_H
#define VIDEODISPLAY_H

#include <QDialog>
#include <QImage>

// The live video window.
class VideoDisplay : public QDialog
{
    Q_OBJECT

public:
    explicit VideoDisplay(QWidget *parent = nullptr);
    ~VideoDisplay() override;

public slots:
    void Display_draw(QImage *image, int index, int format, int w, int h, int fps);
};

#endif
