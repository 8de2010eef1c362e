// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "imagedecoder.h"
#include "displaytarget.h"
#include "perflog.h"
#include "picturescale.h"
#include "yuyv.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

DisplayGate ImageDecoder::gate;

void ImageDecoder::FreeDeleter::operator()(unsigned char *p) const
{
    std::free(p);
}

ImageDecoder::ImageDecoder(QObject *parent)
    : QObject(parent)
    // calloc: zeroed without touching the pages, so an idle decoder costs no resident memory
    , workBuffer(static_cast<unsigned char *>(std::calloc(kWorkBufferSize, 1)))
    , jpegHandle(tjInitDecompress())
{
    qRegisterMetaType<ZOQ_VIDEO_FRAME_S *>("ZOQ_VIDEO_FRAME_S*");
}

ImageDecoder::~ImageDecoder()
{
    if (jpegHandle)
        tjDestroy(jpegHandle);
}

bool ImageDecoder::readJpegHeader(const ZOQ_VIDEO_FRAME_S *frame, int &w, int &h, int *subsamp, int *colorspace)
{
    int subsampling = 0, space = 0;
    if (!jpegHandle)
        return false;
    if (!subsamp)
        subsamp = &subsampling;
    if (!colorspace)
        colorspace = &space;
    if (tjDecompressHeader3(jpegHandle, frame->data, frame->length, &w, &h, subsamp, colorspace) < 0) {
        // A failed header read leaves the handle mid-way and the next good picture would fail too.
        tjDestroy(jpegHandle);
        jpegHandle = tjInitDecompress();
        return false;
    }
    return w > 0 && h > 0;
}

// TurboJPEG fills only its scaled size of the target; a picture whose size is not the frame's would
// leave the rest showing the previous picture or uninitialised memory. False if the header is unreadable.
bool ImageDecoder::clearUncovered(const ZOQ_VIDEO_FRAME_S *frame, unsigned char *target, std::size_t pitch)
{
    int w = 0, h = 0;
    if (!readJpegHeader(frame, w, h))
        return false;
    if (w != width || h != height)
        std::memset(target, 0, pitch * static_cast<std::size_t>(height));
    return true;
}

QImage *ImageDecoder::decode(const ZOQ_VIDEO_FRAME_S *frame)
{
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const bool yuyv = frame->format == ZOQ_FORMAT_YUYV;
    const std::size_t pitch = static_cast<std::size_t>(width) * (yuyv ? 2 : 3);

    auto *image = new QImage(width, height, yuyv ? QImage::Format_RGB16 : QImage::Format_RGB888);
    if (image->isNull()) {
        delete image;
        return nullptr;
    }
    // QImage lines are padded to 4 bytes. When they need no padding the picture is decoded straight
    // into the image, saving a full-frame copy; otherwise it goes through the work buffer.
    const bool packed = static_cast<std::size_t>(image->bytesPerLine()) == pitch;
    unsigned char *target = packed ? image->bits() : workBuffer.get();

    if (yuyv) {
        yuyvToRgb565(frame->data, target, pixels);
    } else if (!clearUncovered(frame, target, pitch)
        || tjDecompress2(
               jpegHandle, frame->data, frame->length, target, width, static_cast<int>(pitch), height, TJPF_RGB, 0)
            < 0) {
        delete image;
        return nullptr;
    }

    if (!packed) {
        for (int y = 0; y < height; ++y)
            std::memcpy(image->scanLine(y), target + pitch * static_cast<std::size_t>(y), pitch);
    }
    return image;
}

namespace {

// 32-bit pixels as the screen lays them out: Format_RGB32 is 0xffRRGGBB in native byte order.
constexpr int kPixelFormat32 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;

bool isScreen32(QImage::Format f)
{
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_ARGB32;
}

// The smallest of TurboJPEG's halving sizes that still covers the target in both directions and
// whose 32-bit picture fits the buffer; the full size when none covers it.
tjscalingfactor pickScale(int jw, int jh, QSize target, std::size_t bufferBytes)
{
    static int count = 0;
    static const tjscalingfactor *factors = tjGetScalingFactors(&count);
    tjscalingfactor cover { 0, 0 }, largest { 1, 1 };
    std::size_t coverPixels = SIZE_MAX, largestPixels = 0;
    for (int i = 0; factors && i < count; ++i) {
        const tjscalingfactor f = factors[i];
        const int sw = TJSCALED(jw, f), sh = TJSCALED(jh, f);
        const std::size_t pixels = static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh);
        // Only the halving sizes: the other reduced IDCTs have no SIMD and cost more than they save.
        const bool halving = f.num == 1 && (f.denom == 1 || f.denom == 2 || f.denom == 4 || f.denom == 8);
        if (!halving || sw <= 0 || sh <= 0 || pixels * 4 > bufferBytes)
            continue;
        if (sw >= target.width() && sh >= target.height() && pixels < coverPixels) {
            cover = f;
            coverPixels = pixels;
        }
        if (pixels > largestPixels) {
            largest = f;
            largestPixels = pixels;
        }
    }
    return cover.num ? cover : largest;
}

// Kinds libyuv converts from the planes TurboJPEG decodes, skipping TurboJPEG's own upsampling
// and colour conversion; anything else goes through tjDecompress2. libyuv writes B, G, R, A bytes,
// which are Format_RGB32 on little-endian machines only.
bool planar(int subsamp, int colorspace)
{
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
        return false;
    if (colorspace == TJCS_GRAY)
        return subsamp == TJSAMP_GRAY;
    return colorspace == TJCS_YCbCr && (subsamp == TJSAMP_444 || subsamp == TJSAMP_422 || subsamp == TJSAMP_420);
}

} // namespace

bool ImageDecoder::decodePlanes(const ZOQ_VIDEO_FRAME_S *frame, int sw, int sh, int subsamp, int flags, uint32_t *bits,
    QSize target, std::size_t pitch)
{
    const bool grey = subsamp == TJSAMP_GRAY;
    const int components = grey ? 1 : 3;
    unsigned char *planes[3] = {};
    int strides[3] = {};
    std::size_t used = 0;
    for (int c = 0; c < components; ++c) {
        strides[c] = tjPlaneWidth(c, sw, subsamp);
        const unsigned long bytes = tjPlaneSizeYUV(c, sw, strides[c], sh, subsamp);
        if (strides[c] <= 0 || bytes == static_cast<unsigned long>(-1) || used + bytes > kWorkBufferSize)
            return false;
        planes[c] = workBuffer.get() + used;
        used += bytes;
    }
    if (tjDecompressToYUVPlanes(jpegHandle, frame->data, frame->length, planes, sw, strides, sh, flags) < 0)
        return false;
    picturescale::Planes p;
    p.y = planes[0];
    p.yStride = strides[0];
    p.width = sw;
    p.height = sh;
    if (!grey) {
        p.u = planes[1];
        p.v = planes[2];
        p.uvStride = strides[1];
        p.hShift = subsamp == TJSAMP_444 ? 0 : 1;
        p.vShift = subsamp == TJSAMP_420 ? 1 : 0;
    }
    picturescale::planesToRgb32(p, bits, target.width(), target.height(), pitch);
    return true;
}

int ImageDecoder::displayFlags(QSize jpeg, QSize decoded)
{
    // A picture for the screen only (snapshots and recordings keep the JPEG itself): plain chroma
    // upsampling, as the planar route does too, and at full size the fast IDCT (at most a few
    // levels off, what video players use to show JPEG). Not for reduced sizes: TurboJPEG 2.1
    // decodes reduced 4:2:0 pictures wrongly with it.
    return TJFLAG_FASTUPSAMPLE | (jpeg == decoded ? TJFLAG_FASTDCT : 0);
}

QSize ImageDecoder::decodeSizeFor(QSize jpeg, QSize target)
{
    const tjscalingfactor f = pickScale(jpeg.width(), jpeg.height(), target, kWorkBufferSize);
    return QSize(TJSCALED(jpeg.width(), f), TJSCALED(jpeg.height(), f));
}

QImage *ImageDecoder::decodeScaled(const ZOQ_VIDEO_FRAME_S *frame, QSize target, QImage::Format screenFormat)
{
    const QImage::Format format = isScreen32(screenFormat) ? screenFormat : QImage::Format_RGB32;
    auto *image = new QImage(target, format);
    if (image->isNull()) {
        delete image;
        return nullptr;
    }
    auto *bits = reinterpret_cast<uint32_t *>(image->bits());
    const auto pitch = static_cast<std::size_t>(image->bytesPerLine());

    if (frame->format == ZOQ_FORMAT_YUYV) {
        picturescale::yuyvToRgb32Scaled(frame->data, width, height, bits, target.width(), target.height(), pitch);
        return image;
    }

    int jw = 0, jh = 0, subsamp = 0, colorspace = 0;
    if (!readJpegHeader(frame, jw, jh, &subsamp, &colorspace)) {
        delete image;
        return nullptr;
    }
    const tjscalingfactor f = pickScale(jw, jh, target, kWorkBufferSize);
    const int sw = TJSCALED(jw, f), sh = TJSCALED(jh, f);
    if (static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) * 4 > kWorkBufferSize) {
        delete image;
        return nullptr;
    }
    const int flags = displayFlags(QSize(jw, jh), QSize(sw, sh));
    if (planar(subsamp, colorspace)) {
        if (!decodePlanes(frame, sw, sh, subsamp, flags, bits, target, pitch)) {
            delete image;
            return nullptr;
        }
        return image;
    }
    // Straight into the image when the reduced size is the target; else through the buffer and a
    // nearest-neighbour pass, which then touches only the target's pixels.
    const bool direct = sw == target.width() && sh == target.height();
    unsigned char *out = direct ? image->bits() : workBuffer.get();
    const int outPitch = direct ? static_cast<int>(pitch) : 4 * sw;
    if (tjDecompress2(jpegHandle, frame->data, frame->length, out, sw, outPitch, sh, kPixelFormat32, flags) < 0) {
        delete image;
        return nullptr;
    }
    if (!direct)
        picturescale::nearest32(reinterpret_cast<const uint32_t *>(out), sw, sh, static_cast<std::size_t>(outPitch),
            bits, target.width(), target.height(), pitch);
    return image;
}

void ImageDecoder::imageDecode(uint handler, ZOQ_VIDEO_FRAME_S *videopacket)
{
    if (!videopacket)
        return;
    ZOQ_Video_AnalysisResolu(videopacket->resolution, &width, &height);

    const int format = videopacket->format;
    bool accept = format == ZOQ_FORMAT_YUYV || format == ZOQ_FORMAT_MJPEG;
    if (accept) {
        // Frames that cannot be decoded inside their own bytes and the work buffer never reach the gate.
        const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        const std::size_t needed = pixels * (format == ZOQ_FORMAT_YUYV ? 2 : 3);
        accept = workBuffer && pixels > 0 && videopacket->length > 0 && needed <= kWorkBufferSize;
        if (accept && format == ZOQ_FORMAT_YUYV)
            accept = videopacket->length >= 4 * ((pixels + 1) / 2);
    }
    // A channel the view does not show is not worth a decode, nor a display slot.
    const DisplayTarget *target = displayTarget.load();
    QSize targetSize;
    if (accept && target) {
        targetSize = target->size(videopacket->channel);
        accept = !targetSize.isEmpty();
    }
    DisplayGate::Ticket ticket;
    if (accept)
        accept = gate.take(videopacket->timestamp, &ticket);

    if (accept) {
        const double started = perflog::enabled() ? perflog::nowMs() : 0;
        QImage *image = target ? decodeScaled(videopacket, targetSize, target->format()) : decode(videopacket);
        if (image && perflog::enabled())
            perflog::tag(*image, videopacket->timestamp, perflog::nowMs() - started);
        if (!image) // a frame that cannot be shown leaves its slot to the next one
            gate.giveBack(ticket);
        else
            emit imagetoDisplay(image, videopacket->channel, format, width, height, static_cast<int>(videopacket->fps));
    }
    ZOQ_HOX_Video_ReleaseVideoData(handler, videopacket);
}
