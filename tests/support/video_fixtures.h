// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
// Frames of known pixels for the decoder's tests and benchmarks.
#ifndef VIDEO_FIXTURES_H
#define VIDEO_FIXTURES_H

#include <turbojpeg.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace videofix {

// RGB picture: four coloured quadrants (red, green, blue, white) with a ramp along each row,
// and a row-dependent tint so a skewed copy cannot look right. With noise the encoder works harder.
inline std::vector<uint8_t> pattern(int w, int h, bool noise = false)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            const bool right = x >= w / 2, bottom = y >= h / 2;
            const int q = (bottom ? 2 : 0) + (right ? 1 : 0);
            const uint8_t ramp = static_cast<uint8_t>((x * 64) / (w > 1 ? w : 1));
            const uint8_t tint = static_cast<uint8_t>((y * 32) / (h > 1 ? h : 1));
            uint8_t r = 0, g = 0, b = 0;
            switch (q) {
            case 0:
                r = 255;
                g = ramp;
                b = tint;
                break;
            case 1:
                r = ramp;
                g = 255;
                b = tint;
                break;
            case 2:
                r = tint;
                g = ramp;
                b = 255;
                break;
            default:
                r = g = b = static_cast<uint8_t>(255 - ramp - tint);
                break;
            }
            if (noise) {
                seed = seed * 1664525u + 1013904223u;
                const int n = static_cast<int>((seed >> 24) & 31) - 16;
                auto add = [n](uint8_t v) { return static_cast<uint8_t>(v + n < 0 ? 0 : (v + n > 255 ? 255 : v + n)); };
                r = add(r);
                g = add(g);
                b = add(b);
            }
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
    return rgb;
}

// RGB checker of cell x cell squares in two greys: fine detail across and down, which a decode at
// a reduced size blurs.
inline std::vector<uint8_t> checker(int w, int h, int cell)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t v = ((x / cell + y / cell) % 2) ? 215 : 40;
            uint8_t *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = p[1] = p[2] = v;
        }
    return rgb;
}

inline std::vector<uint8_t> compress(
    const std::vector<uint8_t> &rgb, int w, int h, int subsamp = TJSAMP_422, int quality = 90)
{
    tjhandle tj = tjInitCompress();
    if (!tj)
        throw std::runtime_error("tjInitCompress");
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj, rgb.data(), w, w * 3, h, TJPF_RGB, &jpeg, &size, subsamp, quality, 0);
    tjDestroy(tj);
    if (rc != 0)
        throw std::runtime_error("tjCompress2");
    std::vector<uint8_t> out(jpeg, jpeg + size);
    tjFree(jpeg);
    return out;
}

// Bare TurboJPEG decode into a packed RGB buffer of w x h.
inline std::vector<uint8_t> bareDecode(const std::vector<uint8_t> &jpeg, int w, int h)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    tjhandle tj = tjInitDecompress();
    const int rc = tjDecompress2(tj, jpeg.data(), jpeg.size(), rgb.data(), w, w * 3, h, TJPF_RGB, 0);
    tjDestroy(tj);
    if (rc < 0)
        throw std::runtime_error("tjDecompress2");
    return rgb;
}

// YUYV frame with every byte varying, so misplaced groups show.
inline std::vector<uint8_t> yuyv(int w, int h)
{
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 2);
    uint32_t seed = 777;
    for (auto &b : out) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return out;
}

} // namespace videofix

#endif
