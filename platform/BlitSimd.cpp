// Wide forms of the blit row kernels. Both rules are d + floor((s - d) * w / 256) per
// channel, with w at most 256. In 16-bit lanes, (s - d) << 7 and 2 w both fit, and the high
// half of their signed product is floor((s - d) * 128 * 2 w / 65536), exactly the floor the
// rule asks for. The result d + m lies in 0..255, so adding m to d modulo 256 in bytes gives
// it. The alpha lane gets the weight 0, which keeps the target's alpha byte.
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

// SSE2 is part of baseline x86-64, so this form needs no run-time check. `wLo` and `wHi`
// hold 2 w for the low and the high two pixels.
inline __m128i MixSse2(__m128i d, __m128i s, __m128i wLo, __m128i wHi) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi16(0xFF);
    const __m128i diffLo = _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)), 7);
    const __m128i diffHi = _mm_slli_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)), 7);
    const __m128i mLo = _mm_and_si128(_mm_mulhi_epi16(diffLo, wLo), low);
    const __m128i mHi = _mm_and_si128(_mm_mulhi_epi16(diffHi, wHi), low);
    return _mm_add_epi8(d, _mm_packus_epi16(mLo, mHi));
}

// Per-pixel weights (2a, 2a, 2a, 0) in 16-bit lanes for the low and high two pixels.
inline void AlphaWeightsSse2(__m128i s, __m128i& wLo, __m128i& wHi) {
    const __m128i alpha = _mm_srli_epi32(s, 24);                      // a in each pixel's low byte
    const __m128i rgb = _mm_or_si128(_mm_slli_epi32(alpha, 16), alpha);  // a in lanes 0 and 2 ...
    const __m128i spread = _mm_or_si128(rgb, _mm_slli_epi32(alpha, 8));  // ... bytes 0, 1, 2
    wLo = _mm_slli_epi16(_mm_unpacklo_epi8(spread, _mm_setzero_si128()), 1);
    wHi = _mm_slli_epi16(_mm_unpackhi_epi8(spread, _mm_setzero_si128()), 1);
}

__attribute__((target("avx2"))) inline __m256i MixAvx2(__m256i d, __m256i s, __m256i wLo, __m256i wHi) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = _mm256_set1_epi16(0xFF);
    const __m256i diffLo =
        _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero)), 7);
    const __m256i diffHi =
        _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero)), 7);
    const __m256i mLo = _mm256_and_si256(_mm256_mulhi_epi16(diffLo, wLo), low);
    const __m256i mHi = _mm256_and_si256(_mm256_mulhi_epi16(diffHi, wHi), low);
    return _mm256_add_epi8(d, _mm256_packus_epi16(mLo, mHi));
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
    const auto twice = static_cast<short>(2 * weight);
    const __m128i w = _mm_set_epi16(0, twice, twice, twice, 0, twice, twice, twice);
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

namespace {

// s - (s > d ? 1 : 0) in each colour byte, the alpha byte taken from d: the alpha-255 rule.
__attribute__((target("avx2"))) inline __m256i OpaqueAvx2(__m256i d, __m256i s) {
    const __m256i rgbBytes = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i below = _mm256_min_epu8(_mm256_subs_epu8(s, d), _mm256_set1_epi32(0x00010101));
    return _mm256_or_si256(_mm256_and_si256(_mm256_sub_epi8(s, below), rgbBytes), _mm256_andnot_si256(rgbBytes, d));
}

// Eight pixels of any alphas.
__attribute__((target("avx2"))) inline void AlphaEightAvx2(std::uint32_t* target, __m256i s) {
    // Copies each pixel's alpha byte into its red, green and blue bytes' 16-bit lanes.
    const __m256i spreadAlpha = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, -1, -1, 7, -1, 7, -1, 7, -1, -1, -1,
                                                 3, -1, 3, -1, 3, -1, -1, -1, 7, -1, 7, -1, 7, -1, -1, -1);
    const __m256i spreadAlphaHi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, -1, -1, 15, -1, 15, -1, 15, -1, -1,
                                                   -1, 11, -1, 11, -1, 11, -1, -1, -1, 15, -1, 15, -1, 15, -1,
                                                   -1, -1);
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i alpha = _mm256_and_si256(s, alphaBytes);
    if (_mm256_testz_si256(alpha, alpha)) return;  // all alpha 0
    auto* at = reinterpret_cast<__m256i*>(target);
    const __m256i d = _mm256_loadu_si256(at);
    if (_mm256_testc_si256(s, alphaBytes)) {  // all alpha 255
        _mm256_storeu_si256(at, OpaqueAvx2(d, s));
        return;
    }
    const __m256i wLo = _mm256_slli_epi16(_mm256_shuffle_epi8(s, spreadAlpha), 1);
    const __m256i wHi = _mm256_slli_epi16(_mm256_shuffle_epi8(s, spreadAlphaHi), 1);
    _mm256_storeu_si256(at, MixAvx2(d, s, wLo, wHi));
}

}  // namespace

__attribute__((target("avx2"))) void AlphaBlendRowAvx2(std::uint32_t* target, const std::uint32_t* source,
                                                       int count) {
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    // Sixteen pixels at a time, so that a run of opaque pixels (a background tile) costs one
    // test for the sixteen.
    for (; i + 16 <= count; i += 16) {
        const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i + 8));
        if (_mm256_testc_si256(_mm256_and_si256(s0, s1), alphaBytes)) {
            auto* at = reinterpret_cast<__m256i*>(target + i);
            _mm256_storeu_si256(at, OpaqueAvx2(_mm256_loadu_si256(at), s0));
            _mm256_storeu_si256(at + 1, OpaqueAvx2(_mm256_loadu_si256(at + 1), s1));
            continue;
        }
        AlphaEightAvx2(target + i, s0);
        AlphaEightAvx2(target + i + 8, s1);
    }
    if (i + 8 <= count) {
        AlphaEightAvx2(target + i, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i)));
        i += 8;
    }
    AlphaBlendRowSse2(target + i, source + i, count - i);
}

__attribute__((target("avx2"))) void BlendRowAvx2(std::uint32_t* target, const std::uint32_t* source, int count,
                                                  int weight) {
    const auto w = static_cast<short>(2 * weight);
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

namespace {
// Decided once at start-up, so that a row kernel's choice costs one load.
const bool HasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
}  // namespace

bool CpuHasAvx2() { return HasAvx2; }

void FillRowSse2(std::uint32_t* target, int count, std::uint32_t colour) {
    const __m128i value = _mm_set1_epi32(static_cast<int>(colour));
    int i = 0;
    for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), value);
    for (; i < count; ++i) target[i] = colour;
}

__attribute__((target("avx2"))) void FillRowAvx2(std::uint32_t* target, int count, std::uint32_t colour) {
    const __m256i value = _mm256_set1_epi32(static_cast<int>(colour));
    int i = 0;
    for (; i + 8 <= count; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), value);
    FillRowSse2(target + i, count - i, colour);
}

}  // namespace platform

#endif
