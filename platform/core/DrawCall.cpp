// A drawing call's box and its carrying out.
#include "platform/core/DrawCall.h"

#include <algorithm>

#include "platform/font/Font8x8.h"

namespace platform {

namespace {

using Coord = std::int64_t;

// Takes inclusive corners in either order and intersects them with the clip. The sums arrive in 64
// bits, so adding an origin to a 32-bit coordinate cannot overflow.
ClipRect Clipped(Coord x1, Coord y1, Coord x2, Coord y2, const ClipRect& clip) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    const Coord left = std::max<Coord>(x1, clip.x1), right = std::min<Coord>(x2, clip.x2);
    const Coord top = std::max<Coord>(y1, clip.y1), bottom = std::min<Coord>(y2, clip.y2);
    if (left > right || top > bottom) return {};
    // Narrowing is lossless here: past the test above, both edges of each axis lie within the
    // clip's own int bounds.
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
}

}  // namespace

ClipRect BoxOf(const DrawCall& call, const Surface& s) {
    const Coord x = Coord{call.X1()} + s.originX, y = Coord{call.Y1()} + s.originY;
    switch (call.Op()) {
        case DrawOp::Clear:
            return s.clip;
        case DrawOp::Line:
        case DrawOp::Box:
        case DrawOp::Fill: {
            Coord ex = call.X2(), ey = call.Y2();
            // A relative second point is an offset from the first: (10, 20) with (5, -3) ends at
            // (15, 17). The origin is added once, afterwards.
            if (call.Relative()) {
                ex += call.X1();
                ey += call.Y1();
            }
            return Clipped(x, y, ex + s.originX, ey + s.originY, s.clip);
        }
        case DrawOp::Text:
            // Without this, length 0 would put the right edge at x - 1, and the swap in Clipped
            // would make a non-empty box.
            if (call.X2() <= 0) return {};
            return Clipped(x, y, x + Coord{GlyphSize} * call.X2() - 1, y + GlyphSize - 1, s.clip);
        case DrawOp::AlphaBlit:
        case DrawOp::BlendBlit:
            // Edges are inclusive, hence the - 1: x = 10 and width 4 cover 10 to 13.
            return Clipped(x, y, x + call.X2() - 1, y + call.Y2() - 1, s.clip);
    }
    return {};
}

// Only dispatches; an operation value outside the enumerators draws nothing.
void Execute(const DrawCall& call, const Surface& surface) {
    switch (call.Op()) {
        case DrawOp::Clear:
            ClearOn(surface, call.Colour());
            break;
        case DrawOp::Line:
            LineOn(surface, call);
            break;
        case DrawOp::Box:
            BoxOn(surface, call);
            break;
        case DrawOp::Fill:
            FillOn(surface, call);
            break;
        case DrawOp::Text:
            TextOn(surface, call);
            break;
        case DrawOp::AlphaBlit:
            AlphaBlitOn(surface, call);
            break;
        case DrawOp::BlendBlit:
            BlendBlitOn(surface, call);
            break;
    }
}

}  // namespace platform
