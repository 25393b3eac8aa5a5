// The per-row kernels behind the blits: a plain reference form, which states the
// arithmetic, and the form the blits use, which must give the same pixels.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/Core.h"

namespace platform {

// One channel-wise mix: each of red, green and blue becomes d + floor((s - d) * w / 256);
// the alpha byte of `d` stays. `w` is 0..256.
inline std::uint32_t MixPixel(std::uint32_t d, std::uint32_t s, int w) {
    std::uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int dc = static_cast<int>((d >> shift) & 0xFF);
        const int sc = static_cast<int>((s >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(dc + (((sc - dc) * w) >> 8)) << shift;
    }
    return out;
}

// Alpha blend a row: each source pixel weighs by its own alpha byte.
void AlphaBlendRowReference(std::uint32_t* target, const std::uint32_t* source, int count);
void AlphaBlendRow(std::uint32_t* target, const std::uint32_t* source, int count);

// Blend a row at one weight (level + 1, 1..256), skipping mask-coloured source pixels.
void BlendRowReference(std::uint32_t* target, const std::uint32_t* source, int count, int weight);
void BlendRow(std::uint32_t* target, const std::uint32_t* source, int count, int weight);

#if defined(__x86_64__)
// The wide forms: SSE2 is baseline x86-64; AVX2 only where CpuHasAvx2().
void AlphaBlendRowSse2(std::uint32_t* target, const std::uint32_t* source, int count);
void AlphaBlendRowAvx2(std::uint32_t* target, const std::uint32_t* source, int count);
void BlendRowSse2(std::uint32_t* target, const std::uint32_t* source, int count, int weight);
void BlendRowAvx2(std::uint32_t* target, const std::uint32_t* source, int count, int weight);
bool CpuHasAvx2();
void FillRowSse2(std::uint32_t* target, int count, std::uint32_t colour);
void FillRowAvx2(std::uint32_t* target, int count, std::uint32_t colour);
#endif

// `count` pixels of a row set to `colour`, in the widest form this processor has.
inline void FillRow(std::uint32_t* target, int count, std::uint32_t colour) {
#if defined(__x86_64__)
    if (CpuHasAvx2()) return FillRowAvx2(target, count, colour);
    return FillRowSse2(target, count, colour);
#else
    std::fill_n(target, count, colour);
#endif
}

// The blits' work on a surface, the source's top-left at (left, top) in surface pixels.
void AlphaBlitAt(const Surface& surface, std::int64_t left, std::int64_t top, const ImageBuffer* source);
void BlendBlitAt(const Surface& surface, std::int64_t left, std::int64_t top, const ImageBuffer* source,
                 int level);

}  // namespace platform
