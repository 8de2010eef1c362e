#ifndef IMAGEDECODER_H
#define IMAGEDECODER_H

#include "zoq_hox.h"

#include <QImage>
#include <QMetaType>
#include <QObject>

Q_DECLARE_METATYPE(ZOQ_VIDEO_FRAME_S *)

// Decodes frames routed to it on its own thread and hands each shown picture to the display.
class ImageDecoder : public QObject
{
    Q_OBJECT

public:
    explicit ImageDecoder(QObject *parent = nullptr);
    ~ImageDecoder() override;

public slots:
    void imageDecode(uint handler, ZOQ_VIDEO_FRAME_S *videopacket);

signals:
    void imagetoDisplay(QImage *image, int index, int format, int w, int h, int fps);
};

#endif
