// The alpha blit and the blend blit, clipped to the target. Both keep the target's alpha
// byte and mix red, green and blue by d + floor((s - d) * w / 256): with C++20's
// arithmetic right shift, (s - d) * w >> 8 is that floor for negative differences too.
#include "platform/core/Blit.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Core.h"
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

void Blit(ImageBuffer* target, int x, int y, const ImageBuffer* source, bool blend, int level) {
    if (source == nullptr || source->width < 1 || source->height < 1) return;
    const TargetAccess access(target);
    if (!access.ok) return;
    const Surface& s = access.surface;
    const std::int64_t left = std::int64_t{x} + s.originX, top = std::int64_t{y} + s.originY;
    if (blend) {
        BlendBlitAt(s, left, top, source, level);
    } else {
        // A source that is also the target changes under the blit: its runs would not
        // hold past the first row written.
        AlphaBlitAt(s, left, top, source, source == target ? nullptr : CurrentRunTable(source));
    }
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

void OpaqueOverColourRowsReference(const PixelRows& rows, std::uint32_t colour) {
    auto* target = reinterpret_cast<std::uint8_t*>(rows.target);
    const auto* source = reinterpret_cast<const std::uint8_t*>(rows.source);
    for (int y = 0; y < rows.rows; ++y, target += rows.targetPitch, source += rows.sourcePitch) {
        auto* t = reinterpret_cast<std::uint32_t*>(target);
        std::fill_n(t, rows.columns, colour);
        OpaqueRowReference(t, reinterpret_cast<const std::uint32_t*>(source), rows.columns);
    }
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
    if (s.clear != nullptr && s.clear->AnyPending()) {
        const DeferredClear::Rect r{span.targetX, span.targetY, span.targetX + span.columns - 1,
                                    span.targetY + span.rows - 1};
        if (table != nullptr && !table->dense && table->whole == RunKind::Opaque &&
            s.clear->OpaqueOver(s.Row(0), r, rows))
            return;
        // Every other blit reads the target.
        s.clear->MaterialiseAll(s.Row(0));
    }
    if (table == nullptr || table->dense) {
        ChosenRowKernels().alphaBlendRows(rows);
    } else if (table->whole == RunKind::Opaque) {
        ChosenRowKernels().opaqueRows(rows);
    } else if (table->whole != RunKind::Clear) {
        ChosenRowKernels().alphaBlendRuns(rows, *table, span.sourceX, span.sourceY);
    }
}

void BlendBlitAt(const Surface& s, std::int64_t left, std::int64_t top, const ImageBuffer* source, int level) {
    const int weight = std::min(level, 255) + 1;
    BlitSpan span;
    if (!ClipBlit(s, left, top, source, span)) return;
    if (s.clear != nullptr) s.clear->MaterialiseAll(s.Row(0));
    const auto blendRow = ChosenRowKernels().blend;
    for (int row = 0; row < span.rows; ++row) {
        const std::uint32_t* from = PixelRow(source, span.sourceY + row) + span.sourceX;
        blendRow(s.Row(span.targetY + row) + span.targetX, from, span.columns, weight);
    }
}

void AlphaBlit(ImageBuffer* target, int x, int y, const ImageBuffer* source) {
    Blit(target, x, y, source, false, 0);
}

void BlendBlit(ImageBuffer* target, int x, int y, const ImageBuffer* source, int level) {
    if (level <= 0) return;
    Blit(target, x, y, source, true, level);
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

#if !defined(__x86_64__)
void FillRowPlain(std::uint32_t* target, int count, std::uint32_t colour) {
    std::fill_n(target, count, colour);
}
#endif

RowKernels ChooseRowKernels() {
#if defined(__x86_64__)
    if (CpuHasAvx2()) {
        const auto fillRows = CpuHasAvx512F() ? FillRowsAvx512 : FillRowsAvx2;
        return {AlphaBlendRowsAvx2, AlphaBlendRowAvx2,       BlendRowAvx2,       FillRowAvx2,
                OpaqueRowsAvx2,     OpaqueRowAvx2,           CopyChangedRowAvx2, AlphaBlendRunsAvx2,
                fillRows,           OpaqueOverColourRowsAvx2};
    }
    return {EachRow<AlphaBlendRowSse2>,
            AlphaBlendRowSse2,
            BlendRowSse2,
            FillRowSse2,
            EachRow<OpaqueRowSse2>,
            OpaqueRowSse2,
            CopyChangedRowReference,
            AlphaBlendRunsByRows,
            EachFillRow<FillRowSse2>,
            OpaqueOverColourRowsReference};
#else
    return {EachRow<AlphaBlendRowReference>,
            AlphaBlendRowReference,
            BlendRowReference,
            FillRowPlain,
            EachRow<OpaqueRowReference>,
            OpaqueRowReference,
            CopyChangedRowReference,
            AlphaBlendRunsByRows,
            EachFillRow<FillRowPlain>,
            OpaqueOverColourRowsReference};
#endif
}

}  // namespace

// Every form gives the reference's pixels; the choice is made on the first use, once.
const RowKernels& ChosenRowKernels() {
    static const RowKernels chosen = ChooseRowKernels();
    return chosen;
}

}  // namespace platform
