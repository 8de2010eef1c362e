// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#ifndef PICTURESCALE_H
#define PICTURESCALE_H

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace picturescale {

// Nearest-neighbour resampling of 32-bit pixels, sampling each output pixel's centre; runs on the
// calling thread only (Qt's own scaling fans out to its global thread pool).
void nearest32(const uint32_t *src, int sw, int sh, std::size_t srcPitchBytes, uint32_t *dst, int dw, int dh,
    std::size_t dstPitchBytes);

// The image squeezed to size with the same sampling; 32-bit formats stay as they are, others
// become Format_RGB32.
QImage nearest(const QImage &image, QSize size);

// Packed YUYV (groups walked from the start of the payload, two pixels each) sampled straight to
// a 32-bit 0xffRRGGBB picture of dw x dh: only the picked pixels are converted, each with its own
// group's chroma, by libyuv's BT.601 (limited range) kernels; within 2 levels of the 16-bit path's
// integer formula.
void yuyvToRgb32Scaled(
    const unsigned char *src, int sw, int sh, uint32_t *dst, int dw, int dh, std::size_t dstPitchBytes);

// A decoded JPEG's planes: Y, and for colour pictures Cb and Cr subsampled by 2^hShift across and
// 2^vShift down (0 or 1 each); u and v null for a grey picture.
struct Planes {
    const uint8_t *y = nullptr, *u = nullptr, *v = nullptr;
    int yStride = 0, uvStride = 0;
    int width = 0, height = 0;
    int hShift = 0, vShift = 0;
};

// The planes (JPEG's full-range BT.601) as a 32-bit 0xffRRGGBB picture of dw x dh, by libyuv's
// kernels: straight when the sizes match, else nearest-neighbour with the same sampling as
// nearest32, converting only the picked pixels (each with the chroma that covers it).
void planesToRgb32(const Planes &p, uint32_t *dst, int dw, int dh, std::size_t dstPitchBytes);

} // namespace picturescale

#endif
