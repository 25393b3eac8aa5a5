// Wide forms of the blit row kernels. Both rules are d + floor((s - d) * w / 256) per
// channel, with w at most 256; the alpha byte of the target stays.
//
// SSE2 form: in 16-bit lanes, (s - d) << 7 and 2 w both fit, and the high half of their
// signed product is floor((s - d) * 128 * 2 w / 65536), exactly the floor the rule asks
// for. The result d + m lies in 0..255, so adding m to d modulo 256 in bytes gives it.
// The alpha lane gets the weight 0.
//
// AVX2 form: the bytes stay where they are, read as 16-bit lanes, so that no unpacking or
// packing is needed (see MixEvenOdd).
//
// Two shortcuts of the alpha blend, both exact: pixels with alpha 0 leave the target as it
// is; and at alpha 255 the rule is floor((d + 255 s) / 256) = s - (s > d ? 1 : 0) per
// channel (not a plain copy), which needs no multiplication.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/core/Blit.h"
#include "platform/core/ImageBuffer.h"
#include "platform/core/RunTable.h"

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

// Four pixels all at alpha 255: s - (s > d ? 1 : 0) in each colour byte, d's alpha byte.
inline __m128i OpaqueSse2(__m128i d, __m128i s) {
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i notBelow = _mm_cmpeq_epi8(_mm_max_epu8(d, s), d);  // d >= s
    const __m128i mixed = _mm_add_epi8(s, _mm_xor_si128(notBelow, _mm_set1_epi32(-1)));
    return _mm_or_si128(_mm_andnot_si128(alphaBytes, mixed), _mm_and_si128(alphaBytes, d));
}

}  // namespace

void AlphaBlendRowSse2(std::uint32_t* target, const std::uint32_t* source, int count) {
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i alpha = _mm_and_si128(s, alphaBytes);
        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaBytes));
        const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128()));
        if (clear == 0xFFFF) continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
        if (opaque == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), OpaqueSse2(d, s));
            continue;
        }
        __m128i wLo, wHi;
        AlphaWeightsSse2(s, wLo, wHi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), MixSse2(d, s, wLo, wHi));
    }
    AlphaBlendRowReference(target + i, source + i, count - i);
}

void OpaqueRowSse2(std::uint32_t* target, const std::uint32_t* source, int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(target + i);
        _mm_storeu_si128(at, OpaqueSse2(_mm_loadu_si128(at),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i))));
    }
    OpaqueRowReference(target + i, source + i, count - i);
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

// Eight pixels mixed at weights w (0..255), given for every 16-bit lane of a pixel twice:
// `weightHigh` holds w << 8 and `weightLow` holds w. Read as 16-bit lanes, a pixel is blue
// under green and red under alpha; let e be the low byte's signed difference s - d and o
// the high byte's. Then:
// - the lane of s - d is o * 256 + e modulo 2^16, and the high half of its unsigned value
//   times w << 8 is floor(that * w / 256), which is o * w + floor(e * w / 256) modulo 256
//   (a wrap of 2^16 adds 256 w);
// - the lane of (s >> 8) - (d >> 8) is o, and the low half of o * w holds o * w modulo 256
//   in its low byte and floor(o * w / 256) modulo 256 in its high byte.
// So the first minus the second has floor(e * w / 256) in its low byte, and the second
// floor(o * w / 256) in its high byte: what each byte of d gains, modulo 256. The result
// lies in 0..255, so adding modulo 256 is exact. The alpha byte gains nothing.
__attribute__((target("avx2"))) inline __m256i MixEvenOdd(__m256i d, __m256i s, __m256i weightHigh,
                                                          __m256i weightLow) {
    const __m256i oddBytes = _mm256_set1_epi16(static_cast<short>(0xFF00));
    const __m256i rgbBytes = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i odd = _mm256_sub_epi16(_mm256_srli_epi16(s, 8), _mm256_srli_epi16(d, 8));
    const __m256i evenAndCarry = _mm256_mulhi_epu16(_mm256_sub_epi16(s, d), weightHigh);
    const __m256i oddProduct = _mm256_mullo_epi16(odd, weightLow);
    const __m256i even = _mm256_sub_epi16(evenAndCarry, oddProduct);
    // Low bytes from `even`, high bytes from `oddProduct`, then the alpha byte's gain dropped.
    const __m256i gain = _mm256_and_si256(_mm256_blendv_epi8(even, oddProduct, oddBytes), rgbBytes);
    return _mm256_add_epi8(d, gain);
}

// Eight pixels, each at its own alpha.
__attribute__((target("avx2"))) inline __m256i AlphaMixAvx2(__m256i d, __m256i s) {
    // Each pixel's alpha byte (offset 3 in it) spread over its 16-bit lanes, as w << 8 and as w.
    const __m256i spreadHigh = _mm256_setr_epi8(-1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15,  //
                                                -1, 3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15);
    const __m256i spreadLow = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1,  //
                                               3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
    return MixEvenOdd(d, s, _mm256_shuffle_epi8(s, spreadHigh), _mm256_shuffle_epi8(s, spreadLow));
}

// Eight pixels all at alpha 255: s - (s > d ? 1 : 0) in each colour byte. In the alpha byte
// the saturated s - d is 255 - (d's alpha), and taking it from s's 255 leaves d's alpha.
__attribute__((target("avx2"))) inline __m256i OpaqueAvx2(__m256i d, __m256i s) {
    const __m256i below = _mm256_min_epu8(_mm256_subs_epu8(s, d), _mm256_set1_epi32(static_cast<int>(0xFF010101u)));
    return _mm256_sub_epi8(s, below);
}

// Eight pixels by their kind, tested as in the row's 16-pixel steps: all transparent (false:
// nothing to write), the opaque kernel, or the mix.
__attribute__((target("avx2"), always_inline)) inline bool EightByKind(__m256i d, __m256i s, __m256i& out) {
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const unsigned tops = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(s)));
    if (tops - 1 < 0xFEu) {
        out = AlphaMixAvx2(d, s);
    } else if (_mm256_testc_si256(s, alphaBytes)) {
        out = OpaqueAvx2(d, s);
    } else if (!_mm256_testz_si256(s, alphaBytes)) {
        out = AlphaMixAvx2(d, s);
    } else {
        return false;
    }
    return true;
}

// One row of the alpha blend, each step taken by the kind of its source pixels as they are
// read: all transparent, skipped; all opaque, the opaque kernel; otherwise the mix. Steps of
// 16 pixels halve the tests and branches of eight-pixel steps while staying short enough for
// a sprite's edges (longer steps, and loops that stay in one kind, lost on the sprite tile).
// Inlined into the rows loop, so that the constants are set up once for all rows.
__attribute__((target("avx2"), always_inline)) inline void AlphaRowAvx2(std::uint32_t* target,
                                                                       const std::uint32_t* source, int count) {
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        // The top alpha bits, one cheap mask, settle most mixed steps (the case that costs,
        // so it goes first); where they all agree, the whole alpha bytes decide: all 255,
        // all 0 (nothing to do), or mixed after all.
        const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i + 8));
        auto* at = reinterpret_cast<__m256i*>(target + i);
        const unsigned tops = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(s0))) |
                              static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(s1))) << 8;
        if (tops - 1 < 0xFFFEu) {
            const __m256i d0 = _mm256_loadu_si256(at), d1 = _mm256_loadu_si256(at + 1);
            _mm256_storeu_si256(at, AlphaMixAvx2(d0, s0));
            _mm256_storeu_si256(at + 1, AlphaMixAvx2(d1, s1));
        } else if (_mm256_testc_si256(_mm256_and_si256(s0, s1), alphaBytes)) {
            const __m256i d0 = _mm256_loadu_si256(at), d1 = _mm256_loadu_si256(at + 1);
            _mm256_storeu_si256(at, OpaqueAvx2(d0, s0));
            _mm256_storeu_si256(at + 1, OpaqueAvx2(d1, s1));
        } else if (!_mm256_testz_si256(_mm256_or_si256(s0, s1), alphaBytes)) {
            const __m256i d0 = _mm256_loadu_si256(at), d1 = _mm256_loadu_si256(at + 1);
            _mm256_storeu_si256(at, AlphaMixAvx2(d0, s0));
            _mm256_storeu_si256(at + 1, AlphaMixAvx2(d1, s1));
        }
    }
    for (; i + 8 <= count; i += 8) {
        auto* at = reinterpret_cast<__m256i*>(target + i);
        __m256i out;
        if (EightByKind(_mm256_loadu_si256(at),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i)), out))
            _mm256_storeu_si256(at, out);
    }
    if (i < count) {
        // The last one to seven pixels under a mask: masked lanes read as 0 (alpha 0, so
        // they gain nothing) and are not written.
        const __m256i mask =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        auto* at = reinterpret_cast<int*>(target + i);
        const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(source + i), mask);
        _mm256_maskstore_epi32(at, mask, AlphaMixAvx2(_mm256_maskload_epi32(at, mask), s));
    }
}

}  // namespace

__attribute__((target("avx2"))) void AlphaBlendRowsAvx2(const PixelRows& rows) {
    auto* target = reinterpret_cast<std::uint8_t*>(rows.target);
    const auto* source = reinterpret_cast<const std::uint8_t*>(rows.source);
    for (int y = 0; y < rows.rows; ++y, target += rows.targetPitch, source += rows.sourcePitch) {
        AlphaRowAvx2(reinterpret_cast<std::uint32_t*>(target), reinterpret_cast<const std::uint32_t*>(source),
                     rows.columns);
    }
}

void AlphaBlendRowAvx2(std::uint32_t* target, const std::uint32_t* source, int count) {
    AlphaBlendRowsAvx2({target, 0, source, 0, count, 1});
}

namespace {

// The general mix and the opaque one as types, so that one row loop serves both.
struct MixEight {
    __attribute__((target("avx2"), always_inline)) static inline __m256i Of(__m256i d, __m256i s) {
        return AlphaMixAvx2(d, s);
    }
};
struct OpaqueEight {
    __attribute__((target("avx2"), always_inline)) static inline __m256i Of(__m256i d, __m256i s) {
        return OpaqueAvx2(d, s);
    }
};

// A run of `count` pixels by one kind of mix, eight a step. From eight pixels on, a ragged
// end is done as the last eight pixels, mixed first from the target as it was and stored
// last over the steps' own pixels, which they overlap with the same values: no masked
// store, which would hold up the loads of the next run in the row until it left the
// store queue.
template <typename Eight>
__attribute__((target("avx2"), always_inline)) inline void RunAvx2(std::uint32_t* target,
                                                                   const std::uint32_t* source, int count) {
    const auto at = [target](int i) { return reinterpret_cast<__m256i*>(target + i); };
    const auto from = [source](int i) { return reinterpret_cast<const __m256i*>(source + i); };
    if (count >= 8) {
        // Runs are mostly whole steps (RunTable.h): then there is no overlap to make.
        const bool ragged = count % 8 != 0;
        const __m256i last =
            ragged ? Eight::Of(_mm256_loadu_si256(at(count - 8)), _mm256_loadu_si256(from(count - 8)))
                   : _mm256_setzero_si256();
        int i = 0;
        // Four steps a turn: the loop's own work is then a small part of the cheap opaque kernel's.
        for (; i + 32 <= count; i += 32) {
            const __m256i d0 = _mm256_loadu_si256(at(i)), d1 = _mm256_loadu_si256(at(i + 8));
            const __m256i d2 = _mm256_loadu_si256(at(i + 16)), d3 = _mm256_loadu_si256(at(i + 24));
            _mm256_storeu_si256(at(i), Eight::Of(d0, _mm256_loadu_si256(from(i))));
            _mm256_storeu_si256(at(i + 8), Eight::Of(d1, _mm256_loadu_si256(from(i + 8))));
            _mm256_storeu_si256(at(i + 16), Eight::Of(d2, _mm256_loadu_si256(from(i + 16))));
            _mm256_storeu_si256(at(i + 24), Eight::Of(d3, _mm256_loadu_si256(from(i + 24))));
        }
        if (i + 16 <= count) {
            const __m256i d0 = _mm256_loadu_si256(at(i)), d1 = _mm256_loadu_si256(at(i + 8));
            _mm256_storeu_si256(at(i), Eight::Of(d0, _mm256_loadu_si256(from(i))));
            _mm256_storeu_si256(at(i + 8), Eight::Of(d1, _mm256_loadu_si256(from(i + 8))));
            i += 16;
        }
        if (i + 8 <= count)
            _mm256_storeu_si256(at(i), Eight::Of(_mm256_loadu_si256(at(i)), _mm256_loadu_si256(from(i))));
        if (ragged) _mm256_storeu_si256(at(count - 8), last);
        return;
    }
    if (count > 0) {
        // Masked lanes read as 0 on both sides (nothing to mix) and are not written.
        const __m256i mask =
            _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(source), mask);
        auto* to = reinterpret_cast<int*>(target);
        _mm256_maskstore_epi32(to, mask, Eight::Of(_mm256_maskload_epi32(to, mask), s));
    }
}

}  // namespace

__attribute__((target("avx2"))) void AlphaBlendRunsAvx2(const PixelRows& rows, const RunTable& table,
                                                        int sourceX, int sourceY) {
    const int from = sourceX, to = sourceX + rows.columns;
    auto* targetRow = reinterpret_cast<std::uint8_t*>(rows.target);
    const auto* sourceRow = reinterpret_cast<const std::uint8_t*>(rows.source);
    for (int y = 0; y < rows.rows; ++y, targetRow += rows.targetPitch, sourceRow += rows.sourcePitch) {
        const RowWork work = WorkForRow(table, sourceY + y, from, to);
        if (work.kind == RunKind::Clear) continue;
        if (!work.oneRun) {
            // The whole row, which the kernel's own tests skip through where it is clear: cut to
            // its runs, the row would start and end off the kernel's steps.
            AlphaRowAvx2(reinterpret_cast<std::uint32_t*>(targetRow),
                         reinterpret_cast<const std::uint32_t*>(sourceRow), rows.columns);
            continue;
        }
        auto* t = reinterpret_cast<std::uint32_t*>(targetRow) + (work.first - from);
        const auto* s = reinterpret_cast<const std::uint32_t*>(sourceRow) + (work.first - from);
        const int count = work.end - work.first;
        if (work.kind == RunKind::Opaque) {
            RunAvx2<OpaqueEight>(t, s, count);
        } else {
            RunAvx2<MixEight>(t, s, count);
        }
    }
}

__attribute__((target("avx2"))) void OpaqueRowsAvx2(const PixelRows& rows) {
    auto* target = reinterpret_cast<std::uint8_t*>(rows.target);
    const auto* source = reinterpret_cast<const std::uint8_t*>(rows.source);
    for (int y = 0; y < rows.rows; ++y, target += rows.targetPitch, source += rows.sourcePitch) {
        RunAvx2<OpaqueEight>(reinterpret_cast<std::uint32_t*>(target),
                             reinterpret_cast<const std::uint32_t*>(source), rows.columns);
    }
}

__attribute__((target("avx2"))) void OpaqueRowAvx2(std::uint32_t* target, const std::uint32_t* source,
                                                   int count) {
    RunAvx2<OpaqueEight>(target, source, count);
}

// Compares 16 pixels a step; from the first step that differs on, the rest of the row is
// copied (the equal pixels before it need no writing).
__attribute__((target("avx2"))) bool CopyChangedRowAvx2(std::uint32_t* target, const std::uint32_t* source,
                                                        int count) {
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const auto* a = reinterpret_cast<const __m256i*>(target + i);
        const auto* b = reinterpret_cast<const __m256i*>(source + i);
        const __m256i same =
            _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_loadu_si256(a), _mm256_loadu_si256(b)),
                             _mm256_cmpeq_epi32(_mm256_loadu_si256(a + 1), _mm256_loadu_si256(b + 1)));
        if (_mm256_movemask_epi8(same) != -1) break;
    }
    if (i + 16 > count) {
        // The last pixels (fewer than 16) decide alone.
        for (; i < count && target[i] == source[i]; ++i) {
        }
        if (i == count) return false;
    }
    std::memcpy(target + i, source + i, static_cast<std::size_t>(count - i) * 4);
    return true;
}

namespace {

// Weight 256 takes the source's colour; every lower weight mixes.
template <bool WholeWeight>
__attribute__((target("avx2"))) int BlendEightsAvx2(std::uint32_t* target, const std::uint32_t* source, int count,
                                                     int weight) {
    const __m256i weightHigh = _mm256_set1_epi16(static_cast<short>(weight << 8));
    const __m256i weightLow = _mm256_set1_epi16(static_cast<short>(weight));
    const __m256i rgbMask = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i magenta = _mm256_set1_epi32(static_cast<int>(MaskRgb));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + i));
        const __m256i skip = _mm256_cmpeq_epi32(_mm256_and_si256(s, rgbMask), magenta);
        const __m256i mixed =
            WholeWeight ? _mm256_blendv_epi8(d, s, rgbMask) : MixEvenOdd(d, s, weightHigh, weightLow);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), _mm256_blendv_epi8(mixed, d, skip));
    }
    return i;
}

}  // namespace

__attribute__((target("avx2"))) void BlendRowAvx2(std::uint32_t* target, const std::uint32_t* source, int count,
                                                  int weight) {
    const int done = weight >= 256 ? BlendEightsAvx2<true>(target, source, count, weight)
                                   : BlendEightsAvx2<false>(target, source, count, weight);
    BlendRowSse2(target + done, source + done, count - done, weight);
}

void FillRowSse2(std::uint32_t* target, int count, std::uint32_t colour) {
    const __m128i value = _mm_set1_epi32(static_cast<int>(colour));
    int i = 0;
    for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), value);
    for (; i < count; ++i) target[i] = colour;
}

// From eight pixels on: the first and the last eight unaligned, and between them aligned
// stores, which never straddle two cache lines. Overlapping stores of one value are harmless.
namespace {

__attribute__((target("avx2"), always_inline)) inline void FillRowBodyAvx2(std::uint32_t* target, int count,
                                                                           std::uint32_t colour) {
    if (count < 8) {
        FillRowSse2(target, count, colour);
        return;
    }
    const __m256i value = _mm256_set1_epi32(static_cast<int>(colour));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), value);
    const auto misalignment = static_cast<int>(reinterpret_cast<std::uintptr_t>(target) & 31);
    int i = ((32 - misalignment) & 31) / 4;
    // Four stores a turn: the loop's own work no longer outweighs the stores.
    for (; i + 32 <= count; i += 32) {
        auto* at = reinterpret_cast<__m256i*>(target + i);
        _mm256_store_si256(at, value);
        _mm256_store_si256(at + 1, value);
        _mm256_store_si256(at + 2, value);
        _mm256_store_si256(at + 3, value);
    }
    for (; i + 8 <= count; i += 8) _mm256_store_si256(reinterpret_cast<__m256i*>(target + i), value);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + count - 8), value);
}

}  // namespace

__attribute__((target("avx2"))) void FillRowAvx2(std::uint32_t* target, int count, std::uint32_t colour) {
    FillRowBodyAvx2(target, count, colour);
}

__attribute__((target("avx2"))) void FillRowsAvx2(std::uint32_t* first, std::ptrdiff_t pitch, int count,
                                                  int rows, std::uint32_t colour) {
    // Rows that follow each other without a gap (a clear of the whole page) are one row.
    if (pitch == std::ptrdiff_t{count} * 4 && static_cast<std::int64_t>(count) * rows <= INT32_MAX) {
        FillRowBodyAvx2(first, count * rows, colour);
        return;
    }
    auto* row = reinterpret_cast<std::uint8_t*>(first);
    for (int y = 0; y < rows; ++y, row += pitch)
        FillRowBodyAvx2(reinterpret_cast<std::uint32_t*>(row), count, colour);
}

// The block fill in 64-byte stores, half as many as AVX2's: on processors that store them
// whole, the fills of a pass (the clear, the frame's bands, the board's rows) go faster.
__attribute__((target("avx512f"))) void FillRowsAvx512(std::uint32_t* first, std::ptrdiff_t pitch, int count,
                                                       int rows, std::uint32_t colour) {
    auto* row = reinterpret_cast<std::uint8_t*>(first);
    if (count < 16) {
        for (int y = 0; y < rows; ++y, row += pitch) FillRowSse2(reinterpret_cast<std::uint32_t*>(row), count, colour);
        return;
    }
    const __m512i value = _mm512_set1_epi32(static_cast<int>(colour));
    for (int y = 0; y < rows; ++y, row += pitch) {
        // The first and the last sixteen unaligned, aligned stores between them.
        auto* target = reinterpret_cast<std::uint32_t*>(row);
        _mm512_storeu_si512(target, value);
        const auto misalignment = static_cast<int>(reinterpret_cast<std::uintptr_t>(target) & 63);
        for (int i = ((64 - misalignment) & 63) / 4; i + 16 <= count; i += 16) _mm512_store_si512(target + i, value);
        _mm512_storeu_si512(target + count - 16, value);
    }
}

}  // namespace platform

#endif
