#include "names.h"

#include "resolution_code.h"

// Both halves of a resolution code are unsigned 16-bit numbers.
uint32_t widthOf(ResolutionCode code)
{
    return zoq_resolution_width(static_cast<uint32_t>(code));
}
uint32_t heightOf(ResolutionCode code)
{
    return zoq_resolution_height(static_cast<uint32_t>(code));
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
