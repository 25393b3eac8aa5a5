// The alpha blit and the blend blit, clipped to the target. Both keep the target's alpha
// byte and mix red, green and blue by d + floor((s - d) * w / 256): with C++20's
// arithmetic right shift, (s - d) * w >> 8 is that floor for negative differences too.
#include <algorithm>

#include "platform/Blit.h"
#include "platform/Core.h"
#include "platform/Platform.h"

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
        AlphaBlitAt(s, left, top, source);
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

void BlendRowReference(std::uint32_t* target, const std::uint32_t* source, int count, int weight) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t s = source[i];
        if ((s & 0x00FFFFFF) == MaskRgb) continue;
        target[i] = MixPixel(target[i], s, weight);
    }
}

void AlphaBlitAt(const Surface& s, std::int64_t left, std::int64_t top, const ImageBuffer* source) {
    BlitSpan span;
    if (!ClipBlit(s, left, top, source, span)) return;
    for (int row = 0; row < span.rows; ++row) {
        const std::uint32_t* from = PixelRow(source, span.sourceY + row) + span.sourceX;
        AlphaBlendRow(s.Row(span.targetY + row) + span.targetX, from, span.columns);
    }
}

void BlendBlitAt(const Surface& s, std::int64_t left, std::int64_t top, const ImageBuffer* source, int level) {
    const int weight = std::min(level, 255) + 1;
    BlitSpan span;
    if (!ClipBlit(s, left, top, source, span)) return;
    for (int row = 0; row < span.rows; ++row) {
        const std::uint32_t* from = PixelRow(source, span.sourceY + row) + span.sourceX;
        BlendRow(s.Row(span.targetY + row) + span.targetX, from, span.columns, weight);
    }
}

void AlphaBlit(ImageBuffer* target, int x, int y, const ImageBuffer* source) {
    Blit(target, x, y, source, false, 0);
}

void BlendBlit(ImageBuffer* target, int x, int y, const ImageBuffer* source, int level) {
    if (level <= 0) return;
    Blit(target, x, y, source, true, level);
}

// The widest form this processor has; every form gives the reference's pixels.
void AlphaBlendRow(std::uint32_t* target, const std::uint32_t* source, int count) {
#if defined(__x86_64__)
    if (CpuHasAvx2()) return AlphaBlendRowAvx2(target, source, count);
    return AlphaBlendRowSse2(target, source, count);
#else
    AlphaBlendRowReference(target, source, count);
#endif
}

void BlendRow(std::uint32_t* target, const std::uint32_t* source, int count, int weight) {
#if defined(__x86_64__)
    if (CpuHasAvx2()) return BlendRowAvx2(target, source, count, weight);
    return BlendRowSse2(target, source, count, weight);
#else
    BlendRowReference(target, source, count, weight);
#endif
}

}  // namespace platform
