// The alpha blit and the blend blit, clipped to the target. Both keep the target's alpha
// byte and mix red, green and blue by d + floor((s - d) * w / 256): with C++20's
// arithmetic right shift, (s - d) * w >> 8 is that floor for negative differences too.
#include <algorithm>

#include "platform/Blit.h"
#include "platform/Core.h"
#include "platform/Platform.h"

namespace platform {

namespace {

// The part of `source` placed at (x, y) that lands inside the surface's clip.
struct BlitSpan {
    int sourceX = 0, sourceY = 0;  // first source pixel
    int targetX = 0, targetY = 0;  // where it lands, in surface pixels
    int columns = 0, rows = 0;
};

bool ClipBlit(const Surface& s, int x, int y, const ImageBuffer* source, BlitSpan& span) {
    if (source == nullptr || source->width < 1 || source->height < 1) return false;
    const long long left = static_cast<long long>(x) + s.originX;
    const long long top = static_cast<long long>(y) + s.originY;
    const long long x1 = std::max<long long>(left, s.clip.x1);
    const long long y1 = std::max<long long>(top, s.clip.y1);
    const long long x2 = std::min<long long>(left + source->width - 1, s.clip.x2);
    const long long y2 = std::min<long long>(top + source->height - 1, s.clip.y2);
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

void BlendRowReference(std::uint32_t* target, const std::uint32_t* source, int count, int weight) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t s = source[i];
        if ((s & 0x00FFFFFF) == MaskRgb) continue;
        target[i] = MixPixel(target[i], s, weight);
    }
}

void AlphaBlit(ImageBuffer* target, int x, int y, const ImageBuffer* source) {
    Surface s;
    BlitSpan span;
    if (!ResolveTarget(target, s) || !ClipBlit(s, x, y, source, span)) return;
    for (int row = 0; row < span.rows; ++row) {
        const std::uint32_t* from = PixelRow(source, span.sourceY + row) + span.sourceX;
        AlphaBlendRow(s.Row(span.targetY + row) + span.targetX, from, span.columns);
    }
}

void BlendBlit(ImageBuffer* target, int x, int y, const ImageBuffer* source, int level) {
    if (level <= 0) return;
    const int weight = std::min(level, 255) + 1;
    Surface s;
    BlitSpan span;
    if (!ResolveTarget(target, s) || !ClipBlit(s, x, y, source, span)) return;
    for (int row = 0; row < span.rows; ++row) {
        const std::uint32_t* from = PixelRow(source, span.sourceY + row) + span.sourceX;
        BlendRow(s.Row(span.targetY + row) + span.targetX, from, span.columns, weight);
    }
}

// Until a wider path is chosen, the plain rows are the rows.
void AlphaBlendRow(std::uint32_t* target, const std::uint32_t* source, int count) {
    AlphaBlendRowReference(target, source, count);
}
void BlendRow(std::uint32_t* target, const std::uint32_t* source, int count, int weight) {
    BlendRowReference(target, source, count, weight);
}

}  // namespace platform
