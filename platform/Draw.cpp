// Lines, boxes, filled boxes and text: each pixel they cover takes the colour as is.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "platform/Core.h"
#include "platform/Font8x8.h"
#include "platform/Platform.h"

namespace platform {

namespace {

int AddClamped(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void Resolve(int x1, int y1, int& x2, int& y2, Corner second) {
    if (second == Corner::Relative) {
        x2 = AddClamped(x1, x2);
        y2 = AddClamped(y1, y2);
    }
}

void FillSpan(const Surface& s, int x1, int x2, int y, std::uint32_t colour) {
    // Coordinates are in the surface's own pixels here.
    if (y < s.clip.y1 || y > s.clip.y2) return;
    x1 = std::max(x1, s.clip.x1);
    x2 = std::min(x2, s.clip.x2);
    if (x1 > x2) return;
    std::fill(s.Row(y) + x1, s.Row(y) + x2 + 1, colour);
}

void FillRect(const Surface& s, int x1, int y1, int x2, int y2, std::uint32_t colour) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    const ClipRect r = Intersect({x1, y1, x2, y2}, s.clip);
    if (Empty(r)) return;
    for (int y = r.y1; y <= r.y2; ++y) std::fill(s.Row(y) + r.x1, s.Row(y) + r.x2 + 1, colour);
}

// Caller coordinates are 32-bit; moving them by the view's origin is done in 64 bits and
// clamped to a range far beyond any surface, so that no later arithmetic can overflow and
// a line reaching far outside costs at most a few million steps.
constexpr int CoordinateLimit = 1 << 20;
int Shift(int value, int origin) {
    const long long v = static_cast<long long>(value) + origin;
    return static_cast<int>(std::clamp<long long>(v, -CoordinateLimit, CoordinateLimit));
}

}  // namespace

void DrawLine(ImageBuffer* target, int x1, int y1, int x2, int y2, std::uint32_t colour, Corner second) {
    Surface s;
    if (!ResolveTarget(target, s)) return;
    Resolve(x1, y1, x2, y2, second);
    x1 = Shift(x1, s.originX);
    x2 = Shift(x2, s.originX);
    y1 = Shift(y1, s.originY);
    y2 = Shift(y2, s.originY);
    if (y1 == y2) {
        FillSpan(s, std::min(x1, x2), std::max(x1, x2), y1, colour);
        return;
    }
    if (x1 == x2) {
        FillRect(s, x1, y1, x2, y2, colour);
        return;
    }
    // Bresenham, stepping one pixel at a time; every pixel is tested against the clip.
    const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
    const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        if (x1 >= s.clip.x1 && x1 <= s.clip.x2 && y1 >= s.clip.y1 && y1 <= s.clip.y2) s.Row(y1)[x1] = colour;
        if (x1 == x2 && y1 == y2) break;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x1 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y1 += sy;
        }
    }
}

void DrawBox(ImageBuffer* target, int x1, int y1, int x2, int y2, std::uint32_t colour, Corner second) {
    Resolve(x1, y1, x2, y2, second);
    DrawLine(target, x1, y1, x2, y1, colour);
    DrawLine(target, x1, y2, x2, y2, colour);
    DrawLine(target, x1, y1, x1, y2, colour);
    DrawLine(target, x2, y1, x2, y2, colour);
}

void FillBox(ImageBuffer* target, int x1, int y1, int x2, int y2, std::uint32_t colour, Corner second) {
    Surface s;
    if (!ResolveTarget(target, s)) return;
    Resolve(x1, y1, x2, y2, second);
    FillRect(s, Shift(x1, s.originX), Shift(y1, s.originY), Shift(x2, s.originX), Shift(y2, s.originY), colour);
}

void DrawText(ImageBuffer* target, int x, int y, const char* text, std::uint32_t colour) {
    Surface s;
    if (text == nullptr || !ResolveTarget(target, s)) return;
    x = Shift(x, s.originX);
    y = Shift(y, s.originY);
    for (const char* p = text; *p != '\0'; ++p, x += GlyphSize) {
        if (x > s.clip.x2) break;
        if (x + GlyphSize - 1 < s.clip.x1) continue;
        const std::uint8_t* glyph = Glyph(static_cast<unsigned char>(*p));
        for (int row = 0; row < GlyphSize; ++row) {
            const int py = y + row;
            if (py < s.clip.y1 || py > s.clip.y2 || glyph[row] == 0) continue;
            std::uint32_t* out = s.Row(py);
            for (int column = 0; column < GlyphSize; ++column) {
                const int px = x + column;
                if ((glyph[row] & (0x80 >> column)) != 0 && px >= s.clip.x1 && px <= s.clip.x2) out[px] = colour;
            }
        }
    }
}

}  // namespace platform
