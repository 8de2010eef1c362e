// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "names.h"

#include "format_names.h"
#include "resolution_code.h"

#include <ctime>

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
    // Null for a code without a name. The fallback keeps messages such as the record button's
    // refusal complete, while updateStatistics() tests for null itself.
    const char *name = zoq_format_name(format);
    return name ? QLatin1String(name) : QStringLiteral("unknown");
}

QString numberedName(const QString &path, int n)
{
    // The path goes to the recorder and back in the local 8-bit encoding, so characters that
    // encoding lacks do not survive.
    return QString::fromLocal8Bit(recorder::numberedName(path.toLocal8Bit().toStdString(), n).c_str());
}

recorder::Container recordContainer(int format)
{
    // Everything but MJPEG comes out as raw, so callers must refuse unsupported formats first, as
    // recordFileName() and the record button do.
    return format == ZOQ_FORMAT_MJPEG ? recorder::Container::Avi : recorder::Container::Raw;
}

QString recordFileName(const QString &folder, const QDateTime &when, const VideoParamInfo &p)
{
    if (p.format != ZOQ_FORMAT_MJPEG && p.format != ZOQ_FORMAT_H264)
        return QString();
    // std::tm counts years from 1900 and months from 0: 5 March 2026 becomes 126, 2, 5. The clock
    // fields are copied as they stand in `when`, with no time zone conversion.
    std::tm local {};
    local.tm_year = when.date().year() - 1900;
    local.tm_mon = when.date().month() - 1;
    local.tm_mday = when.date().day();
    local.tm_hour = when.time().hour();
    local.tm_min = when.time().minute();
    local.tm_sec = when.time().second();
    const recorder::StreamKind kind { p.format, static_cast<uint32_t>(p.resolution), p.fps };
    return QString::fromLocal8Bit(recorder::recordingName(
        recorder::NameStyle::Dated, folder.toLocal8Bit().toStdString(), local, kind, recordContainer(p.format))
                                      .c_str());
}
