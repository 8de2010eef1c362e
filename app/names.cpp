#include "names.h"

// Both halves of a resolution code are unsigned 16-bit numbers.
uint32_t widthOf(ResolutionCode code)
{
    return (static_cast<uint32_t>(code) >> 16) & 0xFFFFu;
}
uint32_t heightOf(ResolutionCode code)
{
    return static_cast<uint32_t>(code) & 0xFFFFu;
}

QString sizeText(ResolutionCode code)
{
    return QString::number(widthOf(code)) + 'x' + QString::number(heightOf(code));
}

QString formatName(int format)
{
    switch (format) {
    case ZOQ_FORMAT_YUYV:
        return QStringLiteral("YUYV");
    case ZOQ_FORMAT_MJPEG:
        return QStringLiteral("MJPEG");
    case ZOQ_FORMAT_H264:
        return QStringLiteral("H264");
    default:
        return QStringLiteral("unknown");
    }
}
