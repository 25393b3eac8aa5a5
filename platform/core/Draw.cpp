// Lines, boxes, filled boxes and text: each pixel they cover takes the colour as is.
//
// Caller coordinates are 32-bit, but a relative corner or the view's origin can carry
// them past that range, so every position is worked out in 64 bits and clipped before
// anything is converted back. Each call clips once; the loops that write pixels only
// walk pixels known to be inside the clip.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/core/Core.h"
#include "platform/core/DrawCall.h"
#include "platform/core/PassRecord.h"
#include "platform/font/Font8x8.h"
#include "platform/core/Blit.h"
#include "platform/core/Platform.h"

namespace platform {

namespace {

using Coord = std::int64_t;
// Products in the line set-up reach about 2^69 (differences of 2^34 times twice as much).
__extension__ typedef __int128 WideCoord;

struct Points {
    Coord x1, y1, x2, y2;
};

// The two points on the surface: the second made absolute if it is relative, both moved
// by the surface's origin.
Points Place(const Surface& s, int x1, int y1, int x2, int y2, Corner second) {
    Coord ex = x2, ey = y2;
    if (second == Corner::Relative) {
        ex += x1;
        ey += y1;
    }
    return {Coord{x1} + s.originX, Coord{y1} + s.originY, ex + s.originX, ey + s.originY};
}

void FillRect(const Surface& s, Coord x1, Coord y1, Coord x2, Coord y2, std::uint32_t colour) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    const Coord left = std::max<Coord>(x1, s.clip.x1), right = std::min<Coord>(x2, s.clip.x2);
    const Coord top = std::max<Coord>(y1, s.clip.y1), bottom = std::min<Coord>(y2, s.clip.y2);
    if (left > right || top > bottom) return;
    const int first = static_cast<int>(left);
    const int count = static_cast<int>(right - left + 1);
    s.kernels->fillRows(s.Row(static_cast<int>(top)) + first, s.pitch, count, static_cast<int>(bottom - top + 1),
                        colour);
}

// ceil(n / d) for d > 0.
WideCoord CeilDiv(WideCoord n, WideCoord d) { return n >= 0 ? (n + d - 1) / d : -((-n) / d); }

// A line that is neither horizontal nor vertical. Along its major axis it moves one pixel
// a step, `major` steps in all; after step i the minor axis has moved
// floor((2 i minor + major) / (2 major)), which is i * minor / major rounded half up, so
// both end points are exact. The steps that land inside the clip are found by division,
// then walked with an error term, so a line reaching far outside costs nothing extra.
template <bool XMajor>
void WalkLine(const Surface& s, Coord m0, Coord n0, Coord major, Coord minor, int stepM, int stepN,
              std::uint32_t colour) {
    const Coord clipM1 = XMajor ? s.clip.x1 : s.clip.y1, clipM2 = XMajor ? s.clip.x2 : s.clip.y2;
    const Coord clipN1 = XMajor ? s.clip.y1 : s.clip.x1, clipN2 = XMajor ? s.clip.y2 : s.clip.x2;

    // Steps whose major coordinate is inside the clip.
    Coord first = stepM > 0 ? clipM1 - m0 : m0 - clipM2;
    Coord last = stepM > 0 ? clipM2 - m0 : m0 - clipM1;
    // Minor offsets inside the clip, then the steps that have them.
    const Coord lowOffset = std::max<Coord>(0, stepN > 0 ? clipN1 - n0 : n0 - clipN2);
    const Coord highOffset = std::min<Coord>(minor, stepN > 0 ? clipN2 - n0 : n0 - clipN1);
    if (lowOffset > highOffset) return;
    const WideCoord twiceMajor = WideCoord{major} * 2, twiceMinor = WideCoord{minor} * 2;
    if (lowOffset > 0) {
        const WideCoord from = CeilDiv((2 * WideCoord{lowOffset} - 1) * major, twiceMinor);
        first = std::max<Coord>(first, static_cast<Coord>(from));
    }
    if (highOffset < minor) {
        const WideCoord to = CeilDiv((2 * WideCoord{highOffset} + 1) * major, twiceMinor) - 1;
        last = std::min<Coord>(last, static_cast<Coord>(to));
    }
    first = std::max<Coord>(first, 0);
    last = std::min<Coord>(last, major);
    if (first > last) return;

    const WideCoord numerator = twiceMinor * first + major;
    const Coord offset = static_cast<Coord>(numerator / twiceMajor);
    Coord error = static_cast<Coord>(numerator % twiceMajor);  // 0 <= error < 2 major
    const Coord errorStep = static_cast<Coord>(twiceMinor), errorWrap = static_cast<Coord>(twiceMajor);

    const int m = static_cast<int>(m0 + stepM * first);
    const int n = static_cast<int>(n0 + stepN * offset);
    const int x = XMajor ? m : n, y = XMajor ? n : m;
    std::uint8_t* row = s.base + y * s.pitch;
    std::ptrdiff_t column = x;
    const std::ptrdiff_t rowStep = s.pitch * (XMajor ? stepN : stepM);
    const std::ptrdiff_t columnStep = XMajor ? stepM : stepN;
    // The walk stops on the last pixel, so the row pointer never leaves the surface.
    for (Coord i = first;; ++i) {
        reinterpret_cast<std::uint32_t*>(row)[column] = colour;
        if (i == last) break;
        if constexpr (XMajor) {
            column += columnStep;
        } else {
            row += rowStep;
        }
        error += errorStep;
        if (error >= errorWrap) {
            error -= errorWrap;
            if constexpr (XMajor) {
                row += rowStep;
            } else {
                column += columnStep;
            }
        }
    }
}

void Line(const Surface& s, const Points& p, std::uint32_t colour) {
    if (p.x1 == p.x2 || p.y1 == p.y2) {
        FillRect(s, p.x1, p.y1, p.x2, p.y2, colour);
        return;
    }
    const Coord dx = p.x2 > p.x1 ? p.x2 - p.x1 : p.x1 - p.x2;
    const Coord dy = p.y2 > p.y1 ? p.y2 - p.y1 : p.y1 - p.y2;
    const int sx = p.x2 > p.x1 ? 1 : -1, sy = p.y2 > p.y1 ? 1 : -1;
    if (dx >= dy) {
        WalkLine<true>(s, p.x1, p.y1, dx, dy, sx, sy, colour);
    } else {
        WalkLine<false>(s, p.y1, p.x1, dy, dx, sy, sx, colour);
    }
}

void TextAt(const Surface& s, Coord left, Coord top, const char* text, std::uint32_t length,
            std::uint32_t colour) {
    // Every character shares the glyph rows that fall inside the clip.
    const Coord rowFrom = std::max<Coord>(0, s.clip.y1 - top);
    const Coord rowTo = std::min<Coord>(GlyphSize - 1, s.clip.y2 - top);
    if (rowFrom > rowTo) return;
    const int firstRow = static_cast<int>(rowFrom), lastRow = static_cast<int>(rowTo);
    Coord at = left;
    for (std::uint32_t i = 0; i < length; ++i, at += GlyphSize) {
        if (at > s.clip.x2) break;
        if (at + GlyphSize - 1 < s.clip.x1) continue;
        // Columns of this glyph inside the clip, as a mask over its row bits.
        const int firstColumn = static_cast<int>(std::max<Coord>(0, s.clip.x1 - at));
        const int lastColumn = static_cast<int>(std::min<Coord>(GlyphSize - 1, s.clip.x2 - at));
        const unsigned visible = (0xFFu >> firstColumn) & (0xFFu << (GlyphSize - 1 - lastColumn));
        const std::uint8_t* glyph = Glyph(static_cast<unsigned char>(text[i]));
        const int originX = static_cast<int>(at);  // may be left of the clip; only visible bits are written
        for (int row = firstRow; row <= lastRow; ++row) {
            const unsigned bits = glyph[row] & visible;
            if (bits == 0) continue;
            std::uint32_t* out = s.Row(static_cast<int>(top) + row);
            for (int column = 0; column < GlyphSize; ++column) {
                if ((bits & (0x80u >> column)) != 0) out[originX + column] = colour;
            }
        }
    }
}

Coord FloorDiv(Coord n, Coord d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

}  // namespace

void FillOn(const Surface& s, const DrawCall& call) {
    const Points p = Place(s, call.X1(), call.Y1(), call.X2(), call.Y2(), call.Relative() ? Corner::Relative : Corner::Absolute);
    FillRect(s, p.x1, p.y1, p.x2, p.y2, call.Colour());
}

void BoxOn(const Surface& s, const DrawCall& call) {
    const Points p = Place(s, call.X1(), call.Y1(), call.X2(), call.Y2(), call.Relative() ? Corner::Relative : Corner::Absolute);
    FillRect(s, p.x1, p.y1, p.x2, p.y1, call.Colour());
    FillRect(s, p.x1, p.y2, p.x2, p.y2, call.Colour());
    FillRect(s, p.x1, p.y1, p.x1, p.y2, call.Colour());
    FillRect(s, p.x2, p.y1, p.x2, p.y2, call.Colour());
}

void LineOn(const Surface& s, const DrawCall& call) {
    Line(s, Place(s, call.X1(), call.Y1(), call.X2(), call.Y2(), call.Relative() ? Corner::Relative : Corner::Absolute),
         call.Colour());
}

void TextOn(const Surface& s, const DrawCall& call) {
    const Coord left = Coord{call.X1()} + s.originX, top = Coord{call.Y1()} + s.originY;
    // Only the characters that can reach the clip are drawn: character i covers columns
    // left + 8 i to left + 8 i + 7.
    const Coord first = std::max<Coord>(0, FloorDiv(s.clip.x1 - left, GlyphSize));
    const Coord last = std::min<Coord>(Coord{call.X2()} - 1, FloorDiv(s.clip.x2 - left, GlyphSize));
    if (first > last || top > s.clip.y2 || top + GlyphSize - 1 < s.clip.y1) return;
    TextAt(s, left + first * GlyphSize, top, TextOf(call) + first, static_cast<std::uint32_t>(last - first + 1),
           call.Colour());
}

namespace {

// The calls that did not repeat the last shown pass's (PassRecord::Repeats), out of line so
// that the repeat test costs its caller no stack frame.
__attribute__((noinline)) void DrawShape(ImageBuffer* target, std::uint64_t w0, std::uint64_t w1,
                                         std::uint64_t w2) {
    DrawCall call;
    call.w[0] = w0;
    call.w[1] = w1;
    call.w[2] = w2;
    Draw(target, call);
}

void Shape(ImageBuffer* target, DrawOp op, int x1, int y1, int x2, int y2, std::uint32_t colour, Corner second) {
    const std::uint64_t w0 = DrawCall::Head(op, second == Corner::Relative, colour);
    const std::uint64_t w1 = DrawCall::Pair(x1, y1), w2 = DrawCall::Pair(x2, y2);
    if (target == nullptr && RepeatsShownShape(w0, w1, w2)) return;
    DrawShape(target, w0, w1, w2);
}

}  // namespace

void DrawLine(ImageBuffer* target, int x1, int y1, int x2, int y2, std::uint32_t colour, Corner second) {
    Shape(target, DrawOp::Line, x1, y1, x2, y2, colour, second);
}

void DrawBox(ImageBuffer* target, int x1, int y1, int x2, int y2, std::uint32_t colour, Corner second) {
    Shape(target, DrawOp::Box, x1, y1, x2, y2, colour, second);
}

void FillBox(ImageBuffer* target, int x1, int y1, int x2, int y2, std::uint32_t colour, Corner second) {
    Shape(target, DrawOp::Fill, x1, y1, x2, y2, colour, second);
}

void DrawText(ImageBuffer* target, int x, int y, const char* text, std::uint32_t colour) {
    if (text == nullptr) return;
    ClipRect clip;
    Coord left = x, top = y;
    if (target != nullptr) {
        clip = {0, 0, target->width - 1, target->height - 1};
    } else {
        const Screen& s = TheScreen();
        if (s.width == 0) return;
        clip = s.view;
        if (s.viewSet) {
            left += s.view.x1;
            top += s.view.y1;
        }
    }
    // The call keeps only the characters that can reach the target's clip, so that two
    // texts that draw alike compare alike, and a long text costs no more than its visible part.
    if (top > clip.y2 || top + GlyphSize - 1 < clip.y1) return;
    const auto length = static_cast<Coord>(std::strlen(text));
    const Coord first = std::max<Coord>(0, FloorDiv(clip.x1 - left, GlyphSize));
    const Coord last = std::min<Coord>(length - 1, FloorDiv(clip.x2 - left, GlyphSize));
    if (first > last) return;
    const DrawCall call = TextCall(static_cast<int>(x + first * GlyphSize), y, text + first,
                                   static_cast<std::int32_t>(last - first + 1), colour);
    if (target == nullptr && RepeatsShownCall(call.w[0], call.w[1], call.w[2], call.w[3], call.w[4])) return;
    Draw(target, call);
}

}  // namespace platform
