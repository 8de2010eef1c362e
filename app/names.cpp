// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "names.h"

#include "resolution_code.h"

#include <QFileInfo>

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

QString numberedName(const QString &path, int n)
{
    if (n <= 1)
        return path;
    const int slash = path.lastIndexOf('/');
    const int dot = path.lastIndexOf('.');
    const bool hasSuffix = dot > slash + 1;
    const QString stem = hasSuffix ? path.left(dot) : path;
    const QString suffix = hasSuffix ? path.mid(dot) : QString();
    return stem + '_' + QString::number(n) + suffix;
}

QString nextFreeName(const QString &path)
{
    for (int n = 1;; ++n) {
        const QString candidate = numberedName(path, n);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

bool h264CanStartAt(const unsigned char *data, uint32_t length)
{
    // NAL units follow 00 00 01 (or 00 00 00 01); type 7 is a sequence parameter set.
    for (uint32_t i = 0; i + 3 < length; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && (data[i + 3] & 0x1F) == 7)
            return true;
    return false;
}

QString dateText(const QDateTime &when)
{
    return when.toString(QStringLiteral("yy-M-d_h-m-s "));
}

QString recordFileName(const QDateTime &when, const VideoParamInfo &p, const QString &folder)
{
    QString suffix;
    if (p.format == ZOQ_FORMAT_MJPEG)
        suffix = QStringLiteral("avi");
    else if (p.format == ZOQ_FORMAT_H264)
        suffix = QStringLiteral("h264");
    else
        return QString();
    return folder + dateText(when) + '_' + sizeText(p.resolution) + '_' + QString::number(static_cast<int32_t>(p.fps))
        + QStringLiteral("fps.") + suffix;
}
