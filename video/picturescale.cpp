// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "picturescale.h"

#include <libyuv.h>

#include <cstring>
#include <vector>

namespace picturescale {

namespace {

    inline int centre(int i, int dstLen, int srcLen)
    {
        const int s
            = static_cast<int>(((2 * static_cast<int64_t>(i) + 1) * srcLen) / (2 * static_cast<int64_t>(dstLen)));
        return s < srcLen ? s : srcLen - 1;
    }

    // Gathers (of bytes or of whole pixels) through local, unaliased pointers: stores of bytes may
    // alias anything, and the compiler would otherwise reload the index table (a thread-local)
    // after every one.
    template <typename T> void gather(const T *__restrict row, const int *__restrict xs, int n, T *__restrict out)
    {
        for (int x = 0; x < n; ++x)
            out[x] = row[xs[x]];
    }

    // The three rows in one pass: a third of the loop overhead of three.
    void gatherYuv(const uint8_t *__restrict y, const uint8_t *__restrict u, const uint8_t *__restrict v,
        const int *__restrict xs, const int *__restrict cs, int n, uint8_t *__restrict ys, uint8_t *__restrict us,
        uint8_t *__restrict vs)
    {
        for (int x = 0; x < n; ++x) {
            ys[x] = y[xs[x]];
            us[x] = u[cs[x]];
            vs[x] = v[cs[x]];
        }
    }

    void gatherYuyv(const unsigned char *__restrict src, std::size_t rowStart, const int *__restrict xs, int n,
        uint8_t *__restrict ys, uint8_t *__restrict us, uint8_t *__restrict vs)
    {
        for (int x = 0; x < n; ++x) {
            const std::size_t i = rowStart + static_cast<std::size_t>(xs[x]);
            const unsigned char *g = src + 4 * (i / 2);
            ys[x] = g[2 * (i & 1)];
            us[x] = g[1];
            vs[x] = g[3];
        }
    }

    // Rows skipped by the scaling break the hardware's stream detection, and every picked row
    // would start with a wait for memory; the next one is fetched while this one converts.
    inline void prefetchRow(const unsigned char *row, std::size_t bytes)
    {
        for (std::size_t at = 0; at < bytes; at += 64)
            __builtin_prefetch(row + at);
    }

    // An upscaled row that reads the same source row as the one above is a copy of it: copied, and
    // true, when row `y` is one; otherwise `lastRow` becomes its source row `sy`.
    bool copiedFromAbove(unsigned char *out, std::size_t pitch, int y, int sy, int dw, int &lastRow)
    {
        if (sy != lastRow) {
            lastRow = sy;
            return false;
        }
        unsigned char *line = out + pitch * static_cast<std::size_t>(y);
        std::memcpy(line, line - pitch, 4 * static_cast<std::size_t>(dw));
        return true;
    }

    bool is32(QImage::Format f)
    {
        return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
    }

} // namespace

void nearest32(const uint32_t *src, int sw, int sh, std::size_t srcPitchBytes, uint32_t *dst, int dw, int dh,
    std::size_t dstPitchBytes)
{
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    std::vector<int> xs(static_cast<std::size_t>(dw));
    for (int x = 0; x < dw; ++x)
        xs[static_cast<std::size_t>(x)] = centre(x, dw, sw);
    const auto *base = reinterpret_cast<const unsigned char *>(src);
    auto *out = reinterpret_cast<unsigned char *>(dst);
    int lastRow = -1;
    for (int y = 0; y < dh; ++y) {
        auto *line = reinterpret_cast<uint32_t *>(out + dstPitchBytes * static_cast<std::size_t>(y));
        const int sy = centre(y, dh, sh);
        if (copiedFromAbove(out, dstPitchBytes, y, sy, dw, lastRow))
            continue;
        const auto *row = reinterpret_cast<const uint32_t *>(base + srcPitchBytes * static_cast<std::size_t>(sy));
        for (int x = 0; x < dw; ++x)
            line[x] = row[xs[static_cast<std::size_t>(x)]];
    }
}

QImage nearest(const QImage &image, QSize size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    QImage src = is32(image.format()) ? image : image.convertToFormat(QImage::Format_RGB32);
    QImage out(size, src.format());
    if (out.isNull())
        return {};
    nearest32(reinterpret_cast<const uint32_t *>(src.constBits()), src.width(), src.height(),
        static_cast<std::size_t>(src.bytesPerLine()), reinterpret_cast<uint32_t *>(out.bits()), out.width(),
        out.height(), static_cast<std::size_t>(out.bytesPerLine()));
    return out;
}

void yuyvToRgb32Scaled(
    const unsigned char *src, int sw, int sh, uint32_t *dst, int dw, int dh, std::size_t dstPitchBytes)
{
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return;
    // Reused from call to call on the decoder's thread: no allocation per picture.
    thread_local std::vector<int> xs;
    thread_local std::vector<uint8_t> rows;
    xs.resize(static_cast<std::size_t>(dw));
    for (int x = 0; x < dw; ++x)
        xs[static_cast<std::size_t>(x)] = centre(x, dw, sw);
    // Rows of an even width start on a group: a picked row converts whole with SIMD, many times
    // faster per pixel than gathering the picked pixels one by one, and is then sampled across.
    const bool evenRows = sw % 2 == 0;
    rows.resize(evenRows ? 4 * static_cast<std::size_t>(sw) : 3 * static_cast<std::size_t>(dw));
    auto *out = reinterpret_cast<unsigned char *>(dst);
    int lastRow = -1;
    for (int y = 0; y < dh; ++y) {
        auto *line = reinterpret_cast<uint8_t *>(out + dstPitchBytes * static_cast<std::size_t>(y));
        const int sy = centre(y, dh, sh);
        if (copiedFromAbove(out, dstPitchBytes, y, sy, dw, lastRow))
            continue;
        const std::size_t rowStart = static_cast<std::size_t>(sy) * static_cast<std::size_t>(sw);
        if (y + 1 < dh)
            prefetchRow(src + 2 * static_cast<std::size_t>(centre(y + 1, dh, sh)) * static_cast<std::size_t>(sw),
                2 * static_cast<std::size_t>(sw));
        if (evenRows && dw == sw) {
            libyuv::YUY2ToARGB(src + 2 * rowStart, 2 * sw, line, 4 * dw, dw, 1);
        } else if (evenRows) {
            libyuv::YUY2ToARGB(src + 2 * rowStart, 2 * sw, rows.data(), 4 * sw, sw, 1);
            gather(reinterpret_cast<const uint32_t *>(rows.data()), xs.data(), dw, reinterpret_cast<uint32_t *>(line));
        } else { // each picked pixel with the chroma of its own group
            uint8_t *ys = rows.data(), *us = ys + dw, *vs = us + dw;
            gatherYuyv(src, rowStart, xs.data(), dw, ys, us, vs);
            libyuv::I444ToARGB(ys, dw, us, dw, vs, dw, line, 4 * dw, dw, 1);
        }
    }
}

void planesToRgb32(const Planes &p, uint32_t *dst, int dw, int dh, std::size_t dstPitchBytes)
{
    if (p.width <= 0 || p.height <= 0 || dw <= 0 || dh <= 0)
        return;
    auto *out = reinterpret_cast<uint8_t *>(dst);
    const int pitch = static_cast<int>(dstPitchBytes);
    if (dw == p.width && dh == p.height) {
        if (!p.u)
            libyuv::J400ToARGB(p.y, p.yStride, out, pitch, dw, dh);
        else if (p.hShift == 0 && p.vShift == 0)
            libyuv::J444ToARGB(p.y, p.yStride, p.u, p.uvStride, p.v, p.uvStride, out, pitch, dw, dh);
        else if (p.vShift == 0)
            libyuv::J422ToARGB(p.y, p.yStride, p.u, p.uvStride, p.v, p.uvStride, out, pitch, dw, dh);
        else
            libyuv::J420ToARGB(p.y, p.yStride, p.u, p.uvStride, p.v, p.uvStride, out, pitch, dw, dh);
        return;
    }
    thread_local std::vector<int> xs, cs;
    thread_local std::vector<uint8_t> rows;
    xs.resize(static_cast<std::size_t>(dw));
    cs.resize(static_cast<std::size_t>(dw));
    for (int x = 0; x < dw; ++x) {
        xs[static_cast<std::size_t>(x)] = centre(x, dw, p.width);
        cs[static_cast<std::size_t>(x)] = xs[static_cast<std::size_t>(x)] >> p.hShift;
    }
    rows.resize(3 * static_cast<std::size_t>(dw));
    uint8_t *ys = rows.data(), *us = ys + dw, *vs = us + dw;
    int lastRow = -1;
    for (int y = 0; y < dh; ++y) {
        uint8_t *line = out + dstPitchBytes * static_cast<std::size_t>(y);
        const int sy = centre(y, dh, p.height);
        if (copiedFromAbove(out, dstPitchBytes, y, sy, dw, lastRow))
            continue;
        const uint8_t *yRow = p.y + static_cast<std::size_t>(sy) * static_cast<std::size_t>(p.yStride);
        if (!p.u) {
            gather(yRow, xs.data(), dw, ys);
            libyuv::J400ToARGB(ys, dw, line, pitch, dw, 1);
            continue;
        }
        const std::size_t uvRow = static_cast<std::size_t>(sy >> p.vShift) * static_cast<std::size_t>(p.uvStride);
        gatherYuv(yRow, p.u + uvRow, p.v + uvRow, xs.data(), cs.data(), dw, ys, us, vs);
        libyuv::J444ToARGB(ys, dw, us, dw, vs, dw, line, pitch, dw, 1);
    }
}

} // namespace picturescale
