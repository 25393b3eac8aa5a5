// The alpha blit and the blend blit, clipped to the target. Both keep the target's alpha
// byte and mix red, green and blue by d + floor((s - d) * w / 256): with C++20's
// arithmetic right shift, (s - d) * w >> 8 is that floor for negative differences too.
#include "platform/core/Blit.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Core.h"
#include "platform/core/DrawCall.h"
#include "platform/core/PassRecord.h"
#include "platform/core/Platform.h"
#include "platform/core/RunTable.h"

namespace platform {

namespace {

// The part of `source` whose top-left lands at (left, top) that falls inside the clip.
struct BlitSpan {
    int sourceX = 0, sourceY = 0;  // first source pixel
    int targetX = 0, targetY = 0;  // where it lands, in surface pixels
    int columns = 0, rows = 0;
};

bool ClipBlit(const Surface& s, std::int64_t left, std::int64_t top, const ImageBuffer* source, BlitSpan& span) {
    const std::int64_t x1 = std::max<std::int64_t>(left, s.clip.x1);
    const std::int64_t y1 = std::max<std::int64_t>(top, s.clip.y1);
    const std::int64_t x2 = std::min<std::int64_t>(left + source->width - 1, s.clip.x2);
    const std::int64_t y2 = std::min<std::int64_t>(top + source->height - 1, s.clip.y2);
    if (x1 > x2 || y1 > y2) return false;
    span.targetX = static_cast<int>(x1);
    span.targetY = static_cast<int>(y1);
    span.sourceX = static_cast<int>(x1 - left);
    span.sourceY = static_cast<int>(y1 - top);
    span.columns = static_cast<int>(x2 - x1 + 1);
    span.rows = static_cast<int>(y2 - y1 + 1);
    return true;
}

}  // namespace

void AlphaBlendRowReference(std::uint32_t* target, const std::uint32_t* source, int count) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t s = source[i];
        const std::uint32_t d = target[i];
        target[i] = MixPixel(d, s, static_cast<int>(s >> 24));
    }
}

void OpaqueRowReference(std::uint32_t* target, const std::uint32_t* source, int count) {
    for (int i = 0; i < count; ++i) target[i] = MixPixel(target[i], source[i], 0xFF);
}

bool CopyChangedRowReference(std::uint32_t* target, const std::uint32_t* source, int count) {
    const std::size_t bytes = static_cast<std::size_t>(count) * 4;
    if (count <= 0 || std::memcmp(target, source, bytes) == 0) return false;
    std::memcpy(target, source, bytes);
    return true;
}

void BlendRowReference(std::uint32_t* target, const std::uint32_t* source, int count, int weight) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t s = source[i];
        if ((s & 0x00FFFFFF) == MaskRgb) continue;
        target[i] = MixPixel(target[i], s, weight);
    }
}

// Each row by the work its runs call for: transparent stretches skipped, a row of one
// opaque run by the opaque kernel, the rest blended.
void AlphaBlendRunsByRows(const PixelRows& rows, const RunTable& table, int sourceX, int sourceY) {
    const RowKernels& kernels = ChosenRowKernels();
    const int from = sourceX, to = sourceX + rows.columns;
    auto* targetRow = reinterpret_cast<std::uint8_t*>(rows.target);
    const auto* sourceRow = reinterpret_cast<const std::uint8_t*>(rows.source);
    for (int y = 0; y < rows.rows; ++y, targetRow += rows.targetPitch, sourceRow += rows.sourcePitch) {
        const RowWork work = WorkForRow(table, sourceY + y, from, to);
        if (work.kind == RunKind::Clear) continue;
        auto* t = reinterpret_cast<std::uint32_t*>(targetRow) + (work.first - from);
        const auto* s = reinterpret_cast<const std::uint32_t*>(sourceRow) + (work.first - from);
        if (work.oneRun && work.kind == RunKind::Opaque) {
            kernels.opaque(t, s, work.end - work.first);
        } else {
            kernels.alphaBlend(t, s, work.end - work.first);
        }
    }
}

void AlphaBlitAt(const Surface& s, std::int64_t left, std::int64_t top, const ImageBuffer* source,
                 const RunTable* table) {
    BlitSpan span;
    if (!ClipBlit(s, left, top, source, span)) return;
    const PixelRows rows{s.Row(span.targetY) + span.targetX,
                         s.pitch,
                         PixelRow(source, span.sourceY) + span.sourceX,
                         source->pitch,
                         span.columns,
                         span.rows};
    const RowKernels& kernels = *s.kernels;
    // A table of mixed runs only has nothing to skip: the block kernel's own tests serve it better.
    if (table == nullptr || table->dense || (table->oneKind && table->whole == RunKind::Mixed)) {
        kernels.alphaBlendRows(rows);
    } else if (table->whole == RunKind::Opaque) {
        kernels.opaqueRows(rows);
    } else if (table->whole != RunKind::Clear) {
        kernels.alphaBlendRuns(rows, *table, span.sourceX, span.sourceY);
    }
}

void BlendBlitAt(const Surface& s, std::int64_t left, std::int64_t top, const ImageBuffer* source, int level) {
    const int weight = std::min(level, 255) + 1;
    BlitSpan span;
    if (!ClipBlit(s, left, top, source, span)) return;
    const auto blendRow = s.kernels->blend;
    for (int row = 0; row < span.rows; ++row) {
        const std::uint32_t* from = PixelRow(source, span.sourceY + row) + span.sourceX;
        blendRow(s.Row(span.targetY + row) + span.targetX, from, span.columns, weight);
    }
}

void AlphaBlitOn(const Surface& s, const DrawCall& call) {
    const ImageBuffer* source = call.Source();
    const bool sourceIsTarget = PixelBytes(source) == s.base;
    // Run tables follow the chosen kernels; the plain way blends every pixel. A source that
    // is also the target changes under the blit: its runs would not hold past the first row.
    const bool tables = s.kernels == &ChosenRowKernels() && !sourceIsTarget;
    AlphaBlitAt(s, std::int64_t{call.X1()} + s.originX, std::int64_t{call.Y1()} + s.originY, source,
                tables ? CurrentRunTable(source) : nullptr);
}

void BlendBlitOn(const Surface& s, const DrawCall& call) {
    BlendBlitAt(s, std::int64_t{call.X1()} + s.originX, std::int64_t{call.Y1()} + s.originY, call.Source(),
                call.Level());
}

namespace {

// A blit that did not repeat the last shown pass's (PassRecord::Repeats), out of line so
// that the repeat test costs its caller no stack frame.
__attribute__((noinline)) void DrawBlit(ImageBuffer* target, DrawOp op, int x, int y, const ImageBuffer* source,
                                        int level) {
    Draw(target, BlitCall(op, x, y, source, level));
}

void Blit(ImageBuffer* target, DrawOp op, int x, int y, const ImageBuffer* source, int level) {
    if (target == nullptr &&
        RepeatsShownCall(DrawCall::Head(op, false, 0), DrawCall::Pair(x, y),
                         DrawCall::Pair(source->width, source->height), reinterpret_cast<std::uintptr_t>(source),
                         ImageVersion(source), DrawCall::Pair(level, 0)))
        return;
    DrawBlit(target, op, x, y, source, level);
}

}  // namespace

void AlphaBlit(ImageBuffer* target, int x, int y, const ImageBuffer* source) {
    if (source == nullptr || source->width < 1 || source->height < 1) return;
    Blit(target, DrawOp::AlphaBlit, x, y, source, 0);
}

void BlendBlit(ImageBuffer* target, int x, int y, const ImageBuffer* source, int level) {
    if (level <= 0 || source == nullptr || source->width < 1 || source->height < 1) return;
    Blit(target, DrawOp::BlendBlit, x, y, source, level);
}

namespace {

// A block through a one-row form.
template <void (*Row)(std::uint32_t*, const std::uint32_t*, int)>
void EachRow(const PixelRows& r) {
    auto* target = reinterpret_cast<std::uint8_t*>(r.target);
    const auto* source = reinterpret_cast<const std::uint8_t*>(r.source);
    for (int y = 0; y < r.rows; ++y, target += r.targetPitch, source += r.sourcePitch) {
        Row(reinterpret_cast<std::uint32_t*>(target), reinterpret_cast<const std::uint32_t*>(source), r.columns);
    }
}

// A block fill through a one-row form.
template <void (*Row)(std::uint32_t*, int, std::uint32_t)>
void EachFillRow(std::uint32_t* first, std::ptrdiff_t pitch, int count, int rows, std::uint32_t colour) {
    auto* row = reinterpret_cast<std::uint8_t*>(first);
    for (int y = 0; y < rows; ++y, row += pitch) Row(reinterpret_cast<std::uint32_t*>(row), count, colour);
}

void FillRowPlain(std::uint32_t* target, int count, std::uint32_t colour) { std::fill_n(target, count, colour); }

// The plain forms: every pixel by the rule, no shortcut.
constexpr RowKernels PlainKernels{EachRow<AlphaBlendRowReference>,
                                  AlphaBlendRowReference,
                                  BlendRowReference,
                                  FillRowPlain,
                                  EachRow<AlphaBlendRowReference>,
                                  AlphaBlendRowReference,
                                  CopyChangedRowReference,
                                  AlphaBlendRunsByRows,
                                  EachFillRow<FillRowPlain>};

RowKernels ChooseRowKernels(KernelSet widest) {
#if defined(__x86_64__)
    if (widest >= KernelSet::Avx2 && CpuHasAvx2()) {
        const auto fillRows = widest >= KernelSet::Avx512 && CpuHasAvx512F() ? FillRowsAvx512 : FillRowsAvx2;
        return {AlphaBlendRowsAvx2, AlphaBlendRowAvx2,       BlendRowAvx2,       FillRowAvx2,
                OpaqueRowsAvx2,     OpaqueRowAvx2,           CopyChangedRowAvx2, AlphaBlendRunsAvx2,
                fillRows};
    }
    if (widest >= KernelSet::Sse2) {
        return {EachRow<AlphaBlendRowSse2>,
                AlphaBlendRowSse2,
                BlendRowSse2,
                FillRowSse2,
                EachRow<OpaqueRowSse2>,
                OpaqueRowSse2,
                CopyChangedRowReference,
                AlphaBlendRunsByRows,
                EachFillRow<FillRowSse2>};
    }
#else
    (void)widest;
#endif
    return PlainKernels;
}

// Main thread only, as all drawing.
RowKernels& Kernels() {
    static RowKernels chosen = ChooseRowKernels(KernelSet::Avx512);
    return chosen;
}

}  // namespace

const RowKernels& PlainRowKernels() { return PlainKernels; }

// Every form gives the reference's pixels; the choice is made on the first use, and again
// at a cap.
const RowKernels& ChosenRowKernels() { return Kernels(); }

void CapRowKernels(KernelSet widest) { Kernels() = ChooseRowKernels(widest); }

}  // namespace platform
