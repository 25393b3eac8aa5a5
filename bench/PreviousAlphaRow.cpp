// The AVX2 alpha row as it was before the even/odd-lane kernel, kept only so that one
// benchmark run can put the old and the new kernel side by side. It unpacks each pixel's
// bytes to 16-bit lanes and packs them back (seven shuffles per eight pixels).
#include "bench/PreviousAlphaRow.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "platform/core/Blit.h"

namespace bench {

namespace {

// Moves each colour byte of d towards s by alpha / 256, rounded down: d + ((s - d) * alpha >> 8).
// The weights hold alpha * 2 and the differences are scaled by 128, so the high half of the 16-bit
// product is the step. With s = 200, d = 100 and alpha = 128: 12800 * 256 >> 16 = 50, giving 150.
__attribute__((target("avx2"))) inline __m256i MixAvx2(__m256i d, __m256i s, __m256i wLo, __m256i wHi) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = _mm256_set1_epi16(0xFF);
    // A difference lies within -255..255, so times 128 it stays within ±32640 and fits a signed
    // 16-bit lane.
    const __m256i diffLo =
        _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero)), 7);
    const __m256i diffHi =
        _mm256_slli_epi16(_mm256_sub_epi16(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero)), 7);
    // A negative step keeps only its low byte, so the pack cannot saturate it and the byte add
    // wraps to the right value: -50 becomes 206, and 200 + 206 is 150 modulo 256.
    const __m256i mLo = _mm256_and_si256(_mm256_mulhi_epi16(diffLo, wLo), low);
    const __m256i mHi = _mm256_and_si256(_mm256_mulhi_epi16(diffHi, wHi), low);
    return _mm256_add_epi8(d, _mm256_packus_epi16(mLo, mHi));
}

// Gives what MixAvx2 gives at alpha 255 without multiplying: s - 1 where s is above d, otherwise
// s. For s = 200 and d = 100 both give 199. The target keeps its own alpha byte.
__attribute__((target("avx2"))) inline __m256i OpaqueAvx2(__m256i d, __m256i s) {
    const __m256i rgbBytes = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i below = _mm256_min_epu8(_mm256_subs_epu8(s, d), _mm256_set1_epi32(0x00010101));
    return _mm256_or_si256(_mm256_and_si256(_mm256_sub_epi8(s, below), rgbBytes), _mm256_andnot_si256(rgbBytes, d));
}

__attribute__((target("avx2"))) inline void AlphaEightAvx2(std::uint32_t* target, __m256i s) {
    const __m256i spreadAlpha = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, -1, -1, 7, -1, 7, -1, 7, -1, -1, -1,
                                                 3, -1, 3, -1, 3, -1, -1, -1, 7, -1, 7, -1, 7, -1, -1, -1);
    // Pixels 2 and 3 of each 128-bit half, matching the unpackhi in MixAvx2. The -1 entries zero
    // the alpha lane's weight, which keeps the target's alpha.
    const __m256i spreadAlphaHi = _mm256_setr_epi8(11, -1, 11, -1, 11, -1, -1, -1, 15, -1, 15, -1, 15, -1, -1,
                                                   -1, 11, -1, 11, -1, 11, -1, -1, -1, 15, -1, 15, -1, 15, -1,
                                                   -1, -1);
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i alpha = _mm256_and_si256(s, alphaBytes);
    // Eight transparent pixels leave the target neither read nor written.
    if (_mm256_testz_si256(alpha, alpha)) return;
    auto* at = reinterpret_cast<__m256i*>(target);
    const __m256i d = _mm256_loadu_si256(at);
    if (_mm256_testc_si256(s, alphaBytes)) {
        _mm256_storeu_si256(at, OpaqueAvx2(d, s));
        return;
    }
    const __m256i wLo = _mm256_slli_epi16(_mm256_shuffle_epi8(s, spreadAlpha), 1);
    const __m256i wHi = _mm256_slli_epi16(_mm256_shuffle_epi8(s, spreadAlphaHi), 1);
    _mm256_storeu_si256(at, MixAvx2(d, s, wLo, wHi));
}

}  // namespace

__attribute__((target("avx2"))) void PreviousAlphaBlendRowAvx2(std::uint32_t* target, const std::uint32_t* source,
                                                               int count) {
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i + 8));
        // The AND has a full alpha only where both sources do, so one test covers all 16 pixels.
        if (_mm256_testc_si256(_mm256_and_si256(s0, s1), alphaBytes)) {
            auto* at = reinterpret_cast<__m256i*>(target + i);
            _mm256_storeu_si256(at, OpaqueAvx2(_mm256_loadu_si256(at), s0));
            _mm256_storeu_si256(at + 1, OpaqueAvx2(_mm256_loadu_si256(at + 1), s1));
            continue;
        }
        AlphaEightAvx2(target + i, s0);
        AlphaEightAvx2(target + i + 8, s1);
    }
    // At most 15 pixels are left, so one step of eight is enough; a count of 31 runs as 16 + 8 +
    // 7.
    if (i + 8 <= count) {
        AlphaEightAvx2(target + i, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i)));
        i += 8;
    }
    platform::AlphaBlendRowSse2(target + i, source + i, count - i);
}

}  // namespace bench

#endif
