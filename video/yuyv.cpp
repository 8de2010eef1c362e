// SPDX-FileCopyrightText: 2026 The Ostrel developers
// SPDX-License-Identifier: GPL-2.0-or-later
#include "yuyv.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define OSTREL_YUYV_X86 1
#endif

namespace {

inline int clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The formula floors: >> on a negative int must be the arithmetic shift (GCC and Clang guarantee it).
static_assert((-257 >> 8) == -2, "arithmetic right shift");

// Pure red as an example: y 81, u 90, v 240 give c 65, d -38, e 112. Then r is 65306 >> 8 = 255, g
// is 2 >> 8 = 0, and b is -110 >> 8 = -1, which the clamp lifts to 0. The pixel is 0xF800, stored
// as the bytes 00 F8.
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
    // Read as little-endian 16-bit words, YUYV has luma in each low byte and U or V in the high
    // byte; this mask picks out the luma.
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    const __m128i lowWord = _mm_set1_epi32(0x0000FFFF);
    const __m128i k16 = _mm_set1_epi16(16);
    const __m128i k128 = _mm_set1_epi16(128);
    const __m128i round = _mm_set1_epi32(128);
    const __m128i one = _mm_set1_epi16(1);
    // madd multiplies signed 16-bit pairs and adds neighbours, so with c and e interleaved, c
    // first, the low half 298 meets c and the high half 409 meets e.
    const __m128i kR = _mm_set1_epi32((409 << 16) | 298);
    const __m128i kB = _mm_set1_epi32((516 << 16) | 298);
    // The shift is done on an unsigned value because of the negative factor; the upper half
    // becomes -100 in 16 bits and the lower half stays 298.
    const __m128i kG1 = _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(-100) << 16) | 298u));
    // Green has three products and a rounding term, which fill two madds: this one works on pairs
    // (e, 1) and gives -208 * e + 128. Without the 0xFFFF mask the sign bits of -208 would
    // overwrite the 128 above it.
    const __m128i kG2 = _mm_set1_epi32(static_cast<int>((128u << 16) | (static_cast<uint32_t>(-208) & 0xFFFFu)));
    const __m128i zero = _mm_setzero_si128();
    const __m128i max255 = _mm_set1_epi16(255);
    const __m128i maskR = _mm_set1_epi16(0xF8);
    const __m128i maskG = _mm_set1_epi16(0xFC);
    for (std::size_t i = 0; i < steps; ++i) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 16 * i));
        const __m128i c = _mm_sub_epi16(_mm_and_si128(x, lowByte), k16);
        const __m128i de = _mm_sub_epi16(_mm_srli_epi16(x, 8), k128);
        // In each 32-bit group the low word is U and the high word V. Copying the U word into the
        // upper half gives both pixels of the group the same d.
        __m128i d = _mm_and_si128(de, lowWord);
        d = _mm_or_si128(d, _mm_slli_epi32(d, 16));
        // The logical shift fills with zeros, so a negative e does not smear ones over the half it
        // is copied into next.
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
        // Blue has the widest range, -277 to 534, so the saturating pack to 16 bits changes no
        // value; it also joins Lo and Hi back into pixel order.
        const __m128i r = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(rLo, rHi), zero), max255);
        const __m128i g = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(gLo, gHi), zero), max255);
        const __m128i b = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(bLo, bHi), zero), max255);
        // With 255 in all three channels this is 0xF800 | 0x07E0 | 0x001F = 0xFFFF. Blue needs no
        // mask because the right shift already drops its low three bits.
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
        // Unpack and pack both work per lane, so the split and the join cancel out and no permute
        // across lanes is needed to restore pixel order.
        const __m256i r = _mm256_min_epi16(_mm256_max_epi16(_mm256_packs_epi32(rLo, rHi), zero), max255);
        const __m256i g = _mm256_min_epi16(_mm256_max_epi16(_mm256_packs_epi32(gLo, gHi), zero), max255);
        const __m256i b = _mm256_min_epi16(_mm256_max_epi16(_mm256_packs_epi32(bLo, bHi), zero), max255);
        const __m256i px = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(r, maskR), 8),
                                               _mm256_slli_epi16(_mm256_and_si256(g, maskG), 3)),
            _mm256_srli_epi16(b, 3));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 32 * i), px);
    }
}

// yuyvAvx2 is built with its own target attribute, so this run-time test must guard its call: a
// processor without AVX2 would stop at an illegal instruction. The static keeps the answer after
// the first call.
bool haveAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

} // namespace

void yuyvToRgb565Scalar(const unsigned char *src, unsigned char *dst, std::size_t pixels)
{
    // Five pixels make two pairs; the fifth is left to the odd case below, which still needs the V
    // byte at src[3].
    const std::size_t pairs = pixels / 2;
    for (std::size_t i = 0; i < pairs; ++i, src += 4, dst += 4) {
        yuvPixel(src[0], src[1], src[3], dst);
        yuvPixel(src[2], src[1], src[3], dst + 2);
    }
    if (pixels & 1) // last group of an odd count: its second pixel lies outside the picture
        yuvPixel(src[0], src[1], src[3], dst);
}

// Hands the pixels to ever narrower loops. With AVX2, 30 pixels go as 16 in one wide step, 8 in
// one SSE2 step and the last 6 in the scalar loop.
void yuyvToRgb565(const unsigned char *src, unsigned char *dst, std::size_t pixels)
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
    // done is a multiple of 8 here, so the rest starts on a whole group, and both formats take two
    // bytes a pixel, so one offset fits src and dst.
    yuyvToRgb565Scalar(src + 2 * done, dst + 2 * done, pixels - done);
}
