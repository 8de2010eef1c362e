// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "picture.h"

#include "args.h"
#include "output_file.h"

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <png.h>

#include <cerrno>
#include <cstring>

namespace ctl {

std::vector<uint8_t> yuyvToPng(const uint8_t *yuyv, size_t length, unsigned width, unsigned height)
{
    // YUYV stores two pixels in four bytes with shared colour, so an odd width has no whole last
    // pair.
    if (width == 0 || height == 0 || width % 2 != 0)
        throw Failure(
            "YUYV picture of " + std::to_string(width) + "x" + std::to_string(height) + " cannot be converted");
    // Two bytes a pixel: 640x480 needs 614400. The cast comes first so that the product is formed
    // in size_t. Bytes beyond this are ignored.
    const size_t need = size_t(width) * height * 2;
    if (length < need)
        throw Failure("YUYV picture is short: " + std::to_string(length) + " of " + std::to_string(need) + " bytes");
    std::vector<uint8_t> argb(size_t(width) * height * 4);
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    // Goes through ARGB as a middle step; the strides are bytes per row, so 640 pixels give 1280,
    // 2560 and 1920.
    if (libyuv::YUY2ToARGB(yuyv, w * 2, argb.data(), w * 4, w, h) != 0
        || libyuv::ARGBToRAW(argb.data(), w * 4, rgb.data(), w * 3, w, h) != 0) // RAW: R, G, B in memory
        throw Failure("converting the YUYV picture failed");

    png_image image;
    // libpng wants the opaque pointer null before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With a null buffer this call only reports the size needed; the second one writes the file.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), w * 3, nullptr))
        throw Failure(std::string("encoding PNG: ") + image.message);
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), w * 3, nullptr))
        throw Failure(std::string("encoding PNG: ") + image.message);
    // Cuts the buffer to the length the second call reported.
    out.resize(size);
    return out;
}

void writePicture(const std::string &path, const uint8_t *data, size_t length, bool replace)
{
    // Required by the call; its content is not used here.
    std::string taken;
    const int err = recorder::writeNewFile(path, data, length, false, replace, taken);
    // Status 2 for an existing file, while the other errors below end with status 1.
    if (err == EEXIST)
        throw UsageError(path + " exists: --force replaces it");
    if (err != 0)
        throw Failure("cannot write " + path + ": " + std::strerror(err));
}

} // namespace ctl
