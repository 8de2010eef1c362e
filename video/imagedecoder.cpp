#include "imagedecoder.h"

ImageDecoder::ImageDecoder(QObject *parent) : QObject(parent) {}

ImageDecoder::~ImageDecoder() = default;

void ImageDecoder::imageDecode(uint handler, ZOQ_VIDEO_FRAME_S *videopacket)
{
    ZOQ_HOX_Video_ReleaseVideoData(handler, videopacket);
}
