// Wide forms of the blit row kernels. Both rules rewrite d + floor((s - d) * w / 256) as
// (d * (256 - w) + s * w) >> 8: the two products are non-negative and their sum is at most
// 255 * 256, so the whole mix fits unsigned 16-bit lanes exactly. The alpha lane gets the
// weight 0, which returns the target's alpha byte unchanged.
//
// Two shortcuts of the alpha blend, both exact: a run of pixels with alpha 0 leaves the
// target as it is; and at alpha 255 the rule is floor((d + 255 s) / 256) = s - (d < s ? 1 : 0)
// per channel (not a plain copy), which needs no multiplication.
#include <cstdint>

#include "platform/Blit.h"
#include "platform/ImageBuffer.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace platform {

namespace {

// SSE2 is part of baseline x86-64, so this form needs no run-time check.
inline __m128i MixSse2(__m128i d, __m128i s, __m128i wLo, __m128i wHi) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    const __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
    const __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(dLo, _mm_sub_epi16(full, wLo)), _mm_mullo_epi16(sLo, wLo));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(dHi, _mm_sub_epi16(full, wHi)), _mm_mullo_epi16(sHi, wHi));
    return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
}

// Per-pixel weights (a, a, a, 0) in 16-bit lanes for the low and high two pixels.
inline void AlphaWeightsSse2(__m128i s, __m128i& wLo, __m128i& wHi) {
    const __m128i alpha = _mm_srli_epi32(s, 24);                      // a in each pixel's low byte
    const __m128i rgb = _mm_or_si128(_mm_slli_epi32(alpha, 16), alpha);  // a in lanes 0 and 2 ...
    const __m128i spread = _mm_or_si128(rgb, _mm_slli_epi32(alpha, 8));  // ... bytes 0, 1, 2
    wLo = _mm_unpacklo_epi8(spread, _mm_setzero_si128());
    wHi = _mm_unpackhi_epi8(spread, _mm_setzero_si128());
}

__attribute__((target("avx2"))) inline __m256i MixAvx2(__m256i d, __m256i s, __m256i wLo, __m256i wHi) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16(256);
    const __m256i dLo = _mm256_unpacklo_epi8(d, zero), dHi = _mm256_unpackhi_epi8(d, zero);
    const __m256i sLo = _mm256_unpacklo_epi8(s, zero), sHi = _mm256_unpackhi_epi8(s, zero);
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(dLo, _mm256_sub_epi16(full, wLo)), _mm256_mullo_epi16(sLo, wLo));
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(dHi, _mm256_sub_epi16(full, wHi)), _mm256_mullo_epi16(sHi, wHi));
    return _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
}

}  // namespace

void AlphaBlendRowSse2(std::uint32_t* target, const std::uint32_t* source, int count) {
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i ones = _mm_set1_epi32(-1);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i alpha = _mm_and_si128(s, alphaBytes);
        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaBytes));
        const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128()));
        if (clear == 0xFFFF) continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
        if (opaque == 0xFFFF) {
            const __m128i notBelow = _mm_cmpeq_epi8(_mm_max_epu8(d, s), d);  // d >= s
            const __m128i mixed = _mm_add_epi8(s, _mm_xor_si128(notBelow, ones));
            const __m128i out = _mm_or_si128(_mm_andnot_si128(alphaBytes, mixed), _mm_and_si128(alphaBytes, d));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), out);
            continue;
        }
        __m128i wLo, wHi;
        AlphaWeightsSse2(s, wLo, wHi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), MixSse2(d, s, wLo, wHi));
    }
    AlphaBlendRowReference(target + i, source + i, count - i);
}

void BlendRowSse2(std::uint32_t* target, const std::uint32_t* source, int count, int weight) {
    const __m128i w = _mm_set_epi16(0, static_cast<short>(weight), static_cast<short>(weight),
                                    static_cast<short>(weight), 0, static_cast<short>(weight),
                                    static_cast<short>(weight), static_cast<short>(weight));
    const __m128i rgbMask = _mm_set1_epi32(0x00FFFFFF);
    const __m128i magenta = _mm_set1_epi32(static_cast<int>(MaskRgb));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
        const __m128i skip = _mm_cmpeq_epi32(_mm_and_si128(s, rgbMask), magenta);
        const __m128i mixed = MixSse2(d, s, w, w);
        const __m128i out = _mm_or_si128(_mm_and_si128(skip, d), _mm_andnot_si128(skip, mixed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), out);
    }
    BlendRowReference(target + i, source + i, count - i, weight);
}

__attribute__((target("avx2"))) void AlphaBlendRowAvx2(std::uint32_t* target, const std::uint32_t* source,
                                                       int count) {
    // Copies each pixel's alpha byte into its red, green and blue bytes' 16-bit lanes.
    const __m256i spreadAlpha = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, -1, -1, 7, -1, 7, -1, 7, -1, -1, -1,
                                                 3, -1, 3, -1, 3, -1, -1, -1, 7, -1, 7, -1, 7, -1, -1, -1);
    const __m256i spreadAlphaHi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, -1, -1, 15, -1, 15, -1, 15, -1, -1,
                                                   -1, 11, -1, 11, -1, 11, -1, -1, -1, 15, -1, 15, -1, 15, -1,
                                                   -1, -1);
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i ones = _mm256_set1_epi32(-1);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i alpha = _mm256_and_si256(s, alphaBytes);
        const unsigned opaque = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaBytes)));
        if (_mm256_testz_si256(alpha, alpha)) continue;  // all alpha 0
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + i));
        if (opaque == 0xFFFFFFFFu) {
            const __m256i notBelow = _mm256_cmpeq_epi8(_mm256_max_epu8(d, s), d);  // d >= s
            const __m256i mixed = _mm256_add_epi8(s, _mm256_xor_si256(notBelow, ones));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), _mm256_blendv_epi8(mixed, d, alphaBytes));
            continue;
        }
        const __m256i wLo = _mm256_shuffle_epi8(s, spreadAlpha);
        const __m256i wHi = _mm256_shuffle_epi8(s, spreadAlphaHi);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), MixAvx2(d, s, wLo, wHi));
    }
    AlphaBlendRowSse2(target + i, source + i, count - i);
}

__attribute__((target("avx2"))) void BlendRowAvx2(std::uint32_t* target, const std::uint32_t* source, int count,
                                                  int weight) {
    const short w = static_cast<short>(weight);
    const __m256i weights = _mm256_setr_epi16(w, w, w, 0, w, w, w, 0, w, w, w, 0, w, w, w, 0);
    const __m256i rgbMask = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i magenta = _mm256_set1_epi32(static_cast<int>(MaskRgb));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + i));
        const __m256i skip = _mm256_cmpeq_epi32(_mm256_and_si256(s, rgbMask), magenta);
        const __m256i mixed = MixAvx2(d, s, weights, weights);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), _mm256_blendv_epi8(mixed, d, skip));
    }
    BlendRowSse2(target + i, source + i, count - i, weight);
}

bool CpuHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

}  // namespace platform

#endif
