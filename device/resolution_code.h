// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
/* The one place a resolution code is packed and split: width in the upper 16 bits, height in
 * the lower 16, both unsigned. Header-only, for C and C++. */
#ifndef ZOQ_RESOLUTION_CODE_H
#define ZOQ_RESOLUTION_CODE_H

#include <stdint.h>

#ifdef __cplusplus
#define ZOQ_RESOLUTION_FN constexpr inline
#else
#define ZOQ_RESOLUTION_FN static inline
#endif

ZOQ_RESOLUTION_FN uint32_t zoq_resolution_code(uint32_t width, uint32_t height)
{
    return ((width & 0xFFFFu) << 16) | (height & 0xFFFFu);
}

ZOQ_RESOLUTION_FN uint32_t zoq_resolution_width(uint32_t code)
{
    return (code >> 16) & 0xFFFFu;
}

ZOQ_RESOLUTION_FN uint32_t zoq_resolution_height(uint32_t code)
{
    return code & 0xFFFFu;
}

#endif
