// The per-row kernels behind the blits: a plain reference form, which states the
// arithmetic, and the form the blits use, which must give the same pixels.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/core/Core.h"

namespace platform {

struct RunTable;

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

// Alpha blend a row: each source pixel weighs by its own alpha byte. The plain form.
void AlphaBlendRowReference(std::uint32_t* target, const std::uint32_t* source, int count);

// The alpha blend of a row whose source pixels all have alpha 255: there the rule is
// floor((d + 255 s) / 256) = s - (s > d ? 1 : 0) per channel, which is not a copy.
void OpaqueRowReference(std::uint32_t* target, const std::uint32_t* source, int count);

// Copies a row of `count` pixels when it differs from the target; false (and nothing
// written) when they are equal. The plain form compares, then copies.
bool CopyChangedRowReference(std::uint32_t* target, const std::uint32_t* source, int count);

// Blend a row at one weight (level + 1, 1..256), skipping mask-coloured source pixels.
void BlendRowReference(std::uint32_t* target, const std::uint32_t* source, int count, int weight);

// A block of rows: `columns` pixels in each of `rows` rows, the next row of each side
// `targetPitch` / `sourcePitch` bytes further on.
struct PixelRows {
    std::uint32_t* target = nullptr;
    std::ptrdiff_t targetPitch = 0;
    const std::uint32_t* source = nullptr;
    std::ptrdiff_t sourcePitch = 0;
    int columns = 0;
    int rows = 0;
};

#if defined(__x86_64__)
// The wide forms, each reached directly by the tests: SSE2 is baseline x86-64; the AVX2
// ones run only where CpuHasAvx2().
void AlphaBlendRowSse2(std::uint32_t* target, const std::uint32_t* source, int count);
void AlphaBlendRowAvx2(std::uint32_t* target, const std::uint32_t* source, int count);
void AlphaBlendRowsAvx2(const PixelRows& rows);
void BlendRowSse2(std::uint32_t* target, const std::uint32_t* source, int count, int weight);
void BlendRowAvx2(std::uint32_t* target, const std::uint32_t* source, int count, int weight);
void OpaqueRowSse2(std::uint32_t* target, const std::uint32_t* source, int count);
void OpaqueRowAvx2(std::uint32_t* target, const std::uint32_t* source, int count);
void OpaqueRowsAvx2(const PixelRows& rows);
void AlphaBlendRunsAvx2(const PixelRows& rows, const RunTable& table, int sourceX, int sourceY);
bool CopyChangedRowAvx2(std::uint32_t* target, const std::uint32_t* source, int count);
void FillRowSse2(std::uint32_t* target, int count, std::uint32_t colour);
void FillRowAvx2(std::uint32_t* target, int count, std::uint32_t colour);
void FillRowsAvx2(std::uint32_t* first, std::ptrdiff_t pitch, int count, int rows, std::uint32_t colour);
// AVX-512F: only the block fill, where CpuHasAvx512F().
bool CpuHasAvx512F();
void FillRowsAvx512(std::uint32_t* first, std::ptrdiff_t pitch, int count, int rows, std::uint32_t colour);
#endif

// The row kernels that drawing runs: the widest forms this processor has, chosen once.
// The alpha blend takes a whole block, so that its set-up is paid once per blit.
struct RowKernels {
    void (*alphaBlendRows)(const PixelRows& rows);
    void (*alphaBlend)(std::uint32_t* target, const std::uint32_t* source, int count);
    void (*blend)(std::uint32_t* target, const std::uint32_t* source, int count, int weight);
    void (*fill)(std::uint32_t* target, int count, std::uint32_t colour);
    void (*opaqueRows)(const PixelRows& rows);
    void (*opaque)(std::uint32_t* target, const std::uint32_t* source, int count);
    bool (*copyChanged)(std::uint32_t* target, const std::uint32_t* source, int count);
    // A block by the source's runs; the block's columns start at (sourceX, sourceY) of the
    // image the table was made from.
    void (*alphaBlendRuns)(const PixelRows& rows, const RunTable& table, int sourceX, int sourceY);
    // `count` pixels in each of `rows` rows, `pitch` bytes apart.
    void (*fillRows)(std::uint32_t* first, std::ptrdiff_t pitch, int count, int rows, std::uint32_t colour);
};

// The runs walk through the chosen one-row kernels: the form for processors without a
// wider one, and the reference the wider one is tested against.
void AlphaBlendRunsByRows(const PixelRows& rows, const RunTable& table, int sourceX, int sourceY);
const RowKernels& ChosenRowKernels();
// The plain forms, every pixel by the rule: what the checked build draws its copy with.
const RowKernels& PlainRowKernels();

// The widest instruction set the chosen kernels may use. Drawing takes all the processor
// has; tests and benchmarks cap it to run what a processor without the wider sets runs
// (Plain: the reference forms). A cap above what the processor has changes nothing.
enum class KernelSet { Plain, Sse2, Avx2, Avx512 };
void CapRowKernels(KernelSet widest);

// `count` pixels set to `colour` in each of `rows` rows `pitch` bytes apart.
inline void FillRows(std::uint32_t* first, std::ptrdiff_t pitch, int count, int rows, std::uint32_t colour) {
    ChosenRowKernels().fillRows(first, pitch, count, rows, colour);
}

// The blits' work on a surface, the source's top-left at (left, top) in surface pixels.
// The alpha blit follows `table`, the source's current run table (RunTable.h), or blends
// every pixel without one: both give the same pixels.
void AlphaBlitAt(const Surface& surface, std::int64_t left, std::int64_t top, const ImageBuffer* source,
                 const RunTable* table);
void BlendBlitAt(const Surface& surface, std::int64_t left, std::int64_t top, const ImageBuffer* source,
                 int level);

}  // namespace platform
