// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "snapshot_jpeg.h"

#include <libyuv.h>
#include <turbojpeg.h>

#include <memory>
#include <vector>

namespace gw {

namespace {

    std::string yuyvAsJpeg(const unsigned char *data, uint32_t length, int width, int height)
    {
        // The product is taken in 64 bits so that large sizes cannot wrap past the check: 640x480
        // needs 614400 bytes. An odd width is refused because two neighbouring pixels share one
        // pair of colour samples.
        if (width <= 0 || height <= 0 || width % 2 || static_cast<uint64_t>(width) * height * 2 > length)
            return {};
        const int cw = width / 2;
        // Full-size Y, then U and V at half width: for 640x480 that is 307200 + 153600 + 153600
        // bytes, the same total as the packed input.
        std::vector<unsigned char> planes(static_cast<size_t>(width) * height * 2);
        unsigned char *y = planes.data();
        unsigned char *u = y + static_cast<size_t>(width) * height;
        unsigned char *v = u + static_cast<size_t>(cw) * height;
        if (libyuv::YUY2ToI422(data, width * 2, y, width, u, cw, v, cw, width, height) != 0)
            return {};
        std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitCompress(), tjDestroy);
        if (!tj)
            return {};
        const unsigned char *src[3] = { y, u, v };
        const int strides[3] = { width, cw, cw };
        // Starting from null lets TurboJPEG allocate the output, so it must go back through tjFree
        // on both paths.
        unsigned char *out = nullptr;
        unsigned long size = 0;
        if (tjCompressFromYUVPlanes(tj.get(), src, width, strides, height, TJSAMP_422, &out, &size, 85, 0) != 0) {
            tjFree(out);
            return {};
        }
        std::string jpeg(reinterpret_cast<const char *>(out), size);
        tjFree(out);
        return jpeg;
    }

} // namespace

std::string pictureAsJpeg(const ZOQ_VIDEO_FRAME_S &picture)
{
    // Width sits in the upper 16 bits and height in the lower: 0x028001E0 is 640x480.
    const uint32_t code = static_cast<uint32_t>(picture.resolution);
    switch (picture.format) {
    case ZOQ_FORMAT_MJPEG:
        return std::string(reinterpret_cast<const char *>(picture.data), picture.length);
    case ZOQ_FORMAT_YUYV:
        return yuyvAsJpeg(picture.data, picture.length, static_cast<int>(code >> 16), static_cast<int>(code & 0xFFFFu));
    default:
        return {};
    }
}

} // namespace gw
