#include "imagedecoder.h"
#include "displaytarget.h"
#include "perflog.h"
#include "picturescale.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define OSTREL_YUYV_X86 1
#endif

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

namespace {

inline int clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The formula floors: >> on a negative int must be the arithmetic shift (GCC and Clang guarantee it).
static_assert((-257 >> 8) == -2, "arithmetic right shift");

inline void yuvPixel(int y, int u, int v, unsigned char *out)
{
    const int c = y - 16, d = u - 128, e = v - 128;
    const int r = clamp255((298 * c + 409 * e + 128) >> 8);
    const int g = clamp255((298 * c - 100 * d - 208 * e + 128) >> 8);
    const int b = clamp255((298 * c + 516 * d + 128) >> 8);
    const unsigned pixel = static_cast<unsigned>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    out[0] = static_cast<unsigned char>(pixel & 0xFF);
    out[1] = static_cast<unsigned char>(pixel >> 8);
}

#ifdef OSTREL_YUYV_X86
// Eight pixels (four groups) per step; madd keeps every product and sum exact in 32 bits,
// srai floors like the formula, and the 16-bit min/max is the clamp.
void yuyvSse2(const unsigned char *src, unsigned char *dst, std::size_t steps)
{
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    const __m128i lowWord = _mm_set1_epi32(0x0000FFFF);
    const __m128i k16 = _mm_set1_epi16(16);
    const __m128i k128 = _mm_set1_epi16(128);
    const __m128i round = _mm_set1_epi32(128);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i kR = _mm_set1_epi32((409 << 16) | 298);
    const __m128i kB = _mm_set1_epi32((516 << 16) | 298);
    const __m128i kG1 = _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(-100) << 16) | 298u));
    const __m128i kG2 = _mm_set1_epi32(static_cast<int>((128u << 16) | (static_cast<uint32_t>(-208) & 0xFFFFu)));
    const __m128i zero = _mm_setzero_si128();
    const __m128i max255 = _mm_set1_epi16(255);
    const __m128i maskR = _mm_set1_epi16(0xF8);
    const __m128i maskG = _mm_set1_epi16(0xFC);
    for (std::size_t i = 0; i < steps; ++i) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 16 * i));
        const __m128i c = _mm_sub_epi16(_mm_and_si128(x, lowByte), k16);
        const __m128i de = _mm_sub_epi16(_mm_srli_epi16(x, 8), k128);
        __m128i d = _mm_and_si128(de, lowWord);
        d = _mm_or_si128(d, _mm_slli_epi32(d, 16));
        __m128i e = _mm_srli_epi32(de, 16);
        e = _mm_or_si128(e, _mm_slli_epi32(e, 16));
        const __m128i ceLo = _mm_unpacklo_epi16(c, e), ceHi = _mm_unpackhi_epi16(c, e);
        const __m128i cdLo = _mm_unpacklo_epi16(c, d), cdHi = _mm_unpackhi_epi16(c, d);
        const __m128i e1Lo = _mm_unpacklo_epi16(e, one), e1Hi = _mm_unpackhi_epi16(e, one);
        const __m128i rLo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(ceLo, kR), round), 8);
        const __m128i rHi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(ceHi, kR), round), 8);
        const __m128i bLo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(cdLo, kB), round), 8);
        const __m128i bHi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(cdHi, kB), round), 8);
        const __m128i gLo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(cdLo, kG1), _mm_madd_epi16(e1Lo, kG2)), 8);
        const __m128i gHi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(cdHi, kG1), _mm_madd_epi16(e1Hi, kG2)), 8);
        const __m128i r = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(rLo, rHi), zero), max255);
        const __m128i g = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(gLo, gHi), zero), max255);
        const __m128i b = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(bLo, bHi), zero), max255);
        const __m128i px = _mm_or_si128(
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(r, maskR), 8), _mm_slli_epi16(_mm_and_si128(g, maskG), 3)),
            _mm_srli_epi16(b, 3));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 16 * i), px);
    }
}

// The same steps on 256-bit registers: every operation stays inside its 128-bit lane, so each lane
// is the SSE2 step on its own eight pixels.
__attribute__((target("avx2"))) void yuyvAvx2(const unsigned char *src, unsigned char *dst, std::size_t steps)
{
    const __m256i lowByte = _mm256_set1_epi16(0x00FF);
    const __m256i lowWord = _mm256_set1_epi32(0x0000FFFF);
    const __m256i k16 = _mm256_set1_epi16(16);
    const __m256i k128 = _mm256_set1_epi16(128);
    const __m256i round = _mm256_set1_epi32(128);
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i kR = _mm256_set1_epi32((409 << 16) | 298);
    const __m256i kB = _mm256_set1_epi32((516 << 16) | 298);
    const __m256i kG1 = _mm256_set1_epi32(static_cast<int>((static_cast<uint32_t>(-100) << 16) | 298u));
    const __m256i kG2 = _mm256_set1_epi32(static_cast<int>((128u << 16) | (static_cast<uint32_t>(-208) & 0xFFFFu)));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i max255 = _mm256_set1_epi16(255);
    const __m256i maskR = _mm256_set1_epi16(0xF8);
    const __m256i maskG = _mm256_set1_epi16(0xFC);
    for (std::size_t i = 0; i < steps; ++i) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 32 * i));
        const __m256i c = _mm256_sub_epi16(_mm256_and_si256(x, lowByte), k16);
        const __m256i de = _mm256_sub_epi16(_mm256_srli_epi16(x, 8), k128);
        __m256i d = _mm256_and_si256(de, lowWord);
        d = _mm256_or_si256(d, _mm256_slli_epi32(d, 16));
        __m256i e = _mm256_srli_epi32(de, 16);
        e = _mm256_or_si256(e, _mm256_slli_epi32(e, 16));
        const __m256i ceLo = _mm256_unpacklo_epi16(c, e), ceHi = _mm256_unpackhi_epi16(c, e);
        const __m256i cdLo = _mm256_unpacklo_epi16(c, d), cdHi = _mm256_unpackhi_epi16(c, d);
        const __m256i e1Lo = _mm256_unpacklo_epi16(e, one), e1Hi = _mm256_unpackhi_epi16(e, one);
        const __m256i rLo = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(ceLo, kR), round), 8);
        const __m256i rHi = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(ceHi, kR), round), 8);
        const __m256i bLo = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(cdLo, kB), round), 8);
        const __m256i bHi = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(cdHi, kB), round), 8);
        const __m256i gLo
            = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(cdLo, kG1), _mm256_madd_epi16(e1Lo, kG2)), 8);
        const __m256i gHi
            = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(cdHi, kG1), _mm256_madd_epi16(e1Hi, kG2)), 8);
        const __m256i r = _mm256_min_epi16(_mm256_max_epi16(_mm256_packs_epi32(rLo, rHi), zero), max255);
        const __m256i g = _mm256_min_epi16(_mm256_max_epi16(_mm256_packs_epi32(gLo, gHi), zero), max255);
        const __m256i b = _mm256_min_epi16(_mm256_max_epi16(_mm256_packs_epi32(bLo, bHi), zero), max255);
        const __m256i px = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(r, maskR), 8),
                                               _mm256_slli_epi16(_mm256_and_si256(g, maskG), 3)),
            _mm256_srli_epi16(b, 3));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 32 * i), px);
    }
}

bool haveAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

} // namespace

void ImageDecoder::yuyvToRgb565Scalar(const unsigned char *src, unsigned char *dst, std::size_t pixels)
{
    const std::size_t pairs = pixels / 2;
    for (std::size_t i = 0; i < pairs; ++i, src += 4, dst += 4) {
        yuvPixel(src[0], src[1], src[3], dst);
        yuvPixel(src[2], src[1], src[3], dst + 2);
    }
    if (pixels & 1) // last group of an odd count: its second pixel lies outside the picture
        yuvPixel(src[0], src[1], src[3], dst);
}

void ImageDecoder::yuyvToRgb565(const unsigned char *src, unsigned char *dst, std::size_t pixels)
{
    std::size_t done = 0;
#ifdef OSTREL_YUYV_X86
    if (haveAvx2()) {
        const std::size_t steps = pixels / 16;
        yuyvAvx2(src, dst, steps);
        done = steps * 16;
    }
    const std::size_t steps = (pixels - done) / 8;
    yuyvSse2(src + 2 * done, dst + 2 * done, steps);
    done += steps * 8;
#endif
    yuyvToRgb565Scalar(src + 2 * done, dst + 2 * done, pixels - done);
}

bool ImageDecoder::readJpegHeader(const ZOQ_VIDEO_FRAME_S *frame, int &w, int &h)
{
    int subsampling = 0, colorspace = 0;
    if (!jpegHandle)
        return false;
    if (tjDecompressHeader3(jpegHandle, frame->data, frame->length, &w, &h, &subsampling, &colorspace) < 0) {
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

} // namespace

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

    int jw = 0, jh = 0;
    if (!readJpegHeader(frame, jw, jh)) {
        delete image;
        return nullptr;
    }
    const tjscalingfactor f = pickScale(jw, jh, target, kWorkBufferSize);
    const int sw = TJSCALED(jw, f), sh = TJSCALED(jh, f);
    if (static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) * 4 > kWorkBufferSize) {
        delete image;
        return nullptr;
    }
    // Straight into the image when the reduced size is the target; else through the buffer and a
    // nearest-neighbour pass, which then touches only the target's pixels.
    const bool direct = sw == target.width() && sh == target.height();
    unsigned char *out = direct ? image->bits() : workBuffer.get();
    const int outPitch = direct ? static_cast<int>(pitch) : 4 * sw;
    if (tjDecompress2(jpegHandle, frame->data, frame->length, out, sw, outPitch, sh, kPixelFormat32, 0) < 0) {
        delete image;
        return nullptr;
    }
    if (!direct)
        picturescale::nearest32(reinterpret_cast<const uint32_t *>(out), sw, sh, static_cast<std::size_t>(outPitch), bits,
            target.width(), target.height(), pitch);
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
