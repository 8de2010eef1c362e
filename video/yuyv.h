// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef YUYV_H
#define YUYV_H

#include <cstddef>

// Packed YUYV to RGB565 (low byte first), BT.601 limited range in 32-bit integers.
// Reads 4 * ceil(pixels / 2) bytes of src, writes 2 * pixels bytes of dst. SSE2 and AVX2 where the
// processor has them; every path gives the same bytes as the plain one.
void yuyvToRgb565(const unsigned char *src, unsigned char *dst, std::size_t pixels);
void yuyvToRgb565Scalar(const unsigned char *src, unsigned char *dst, std::size_t pixels);

#endif
