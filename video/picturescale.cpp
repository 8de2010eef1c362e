// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "picturescale.h"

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

    inline int clamp255(int v)
    {
        return v < 0 ? 0 : (v > 255 ? 255 : v);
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
        if (sy == lastRow) { // an upscaled row repeats the one above
            std::memcpy(line, out + dstPitchBytes * static_cast<std::size_t>(y - 1), 4 * static_cast<std::size_t>(dw));
            continue;
        }
        lastRow = sy;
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
    std::vector<int> xs(static_cast<std::size_t>(dw));
    for (int x = 0; x < dw; ++x)
        xs[static_cast<std::size_t>(x)] = centre(x, dw, sw);
    auto *out = reinterpret_cast<unsigned char *>(dst);
    for (int y = 0; y < dh; ++y) {
        auto *line = reinterpret_cast<uint32_t *>(out + dstPitchBytes * static_cast<std::size_t>(y));
        const std::size_t rowStart = static_cast<std::size_t>(centre(y, dh, sh)) * static_cast<std::size_t>(sw);
        for (int x = 0; x < dw; ++x) {
            const std::size_t i = rowStart + static_cast<std::size_t>(xs[static_cast<std::size_t>(x)]);
            const unsigned char *g = src + 4 * (i / 2);
            const int c = (i & 1 ? g[2] : g[0]) - 16, d = g[1] - 128, e = g[3] - 128;
            const int r = clamp255((298 * c + 409 * e + 128) >> 8);
            const int gr = clamp255((298 * c - 100 * d - 208 * e + 128) >> 8);
            const int b = clamp255((298 * c + 516 * d + 128) >> 8);
            line[x] = 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(gr) << 8
                | static_cast<uint32_t>(b);
        }
    }
}

} // namespace picturescale
