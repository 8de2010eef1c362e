// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
/* The one table of video format names, read by the window, the command line and the gateway.
 * Header-only, for C and C++. */
#ifndef ZOQ_FORMAT_NAMES_H
#define ZOQ_FORMAT_NAMES_H

#include "zoq_hox_records.h"

#ifdef __cplusplus
#define ZOQ_FORMAT_FN constexpr inline
#else
#define ZOQ_FORMAT_FN static inline
#endif

/* The codes with a name run from the first to the last, without a gap. */
#define ZOQ_FORMAT_FIRST ZOQ_FORMAT_YUYV
#define ZOQ_FORMAT_LAST ZOQ_FORMAT_H264
ZOQ_STATIC_ASSERT(ZOQ_FORMAT_MJPEG == ZOQ_FORMAT_FIRST + 1 && ZOQ_FORMAT_LAST == ZOQ_FORMAT_MJPEG + 1,
    "every code from the first to the last has a name");

/* The name of a format code; a null pointer for a code without one. */
ZOQ_FORMAT_FN const char *zoq_format_name(int32_t format)
{
    switch (format) {
    case ZOQ_FORMAT_YUYV:
        return "YUYV";
    case ZOQ_FORMAT_MJPEG:
        return "MJPEG";
    case ZOQ_FORMAT_H264:
        return "H264";
    default:
        return 0;
    }
}

/* The code a name stands for, whatever its case; ZOQ_FORMAT_NONE for any other text. */
ZOQ_FORMAT_FN int32_t zoq_format_code(const char *text)
{
    if (!text)
        return ZOQ_FORMAT_NONE;
    for (int32_t format = ZOQ_FORMAT_FIRST; format <= ZOQ_FORMAT_LAST; ++format) {
        const char *name = zoq_format_name(format);
        const char *t = text;
        while (*name && *t && (*t == *name || (*t >= 'a' && *t <= 'z' && *t - 'a' + 'A' == *name))) {
            ++name;
            ++t;
        }
        if (!*name && !*t)
            return format;
    }
    return ZOQ_FORMAT_NONE;
}

#endif
