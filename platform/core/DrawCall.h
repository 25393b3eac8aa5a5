// One drawing call as data: what the public drawing functions are turned into before they
// are carried out, so that a call can be carried out at once, kept in a pass's record and
// carried out later (clipped to the damage), or carried out again the plain way by the
// checked build. Two calls with equal bytes draw the same pixels on the same page.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/core/Core.h"
#include "platform/core/Platform.h"

namespace platform {

enum class DrawOp : std::uint8_t { Clear, Line, Box, Fill, Text, AlphaBlit, BlendBlit };

// 48 bytes, every byte set (padding included), so that equality is a byte compare.
struct alignas(16) DrawCall {
    DrawOp op = DrawOp::Clear;
    std::uint8_t relative = 0;  // the second point is relative to the first (lines, boxes)
    std::uint16_t view = 0;     // index into the record's views; 0 for a call carried out at once
    std::uint32_t colour = 0;   // clears, lines, boxes, text
    // Lines and boxes: the two points; text: x, y, length; blits: x, y and the source's
    // width and height (so that the call's box is known without the source).
    std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Blits: the source and its version. Text: its first 16 bytes, zero-padded, or, for a
    // longer text, the address of its bytes (the caller's, or the record's copy).
    union {
        struct {
            const ImageBuffer* source;
            std::uint64_t version;
        } image;
        char inlineText[16];
        const char* longText;
    };
    std::int32_t level = 0;  // the blend blit's level
    std::int32_t spare = 0;

    DrawCall() : image{nullptr, 0} {}
};
static_assert(sizeof(DrawCall) == 48, "a call is three 16-byte words");

constexpr std::int32_t InlineTextBytes = 16;

inline bool SameBytes(const DrawCall& a, const DrawCall& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A text call's bytes, wherever they are kept.
inline const char* TextOf(const DrawCall& call) {
    return call.x2 <= InlineTextBytes ? call.inlineText : call.longText;
}

// The same pixels from both calls: equal bytes, or texts of equal content kept apart.
inline bool SameCall(const DrawCall& a, const DrawCall& b) {
    if (SameBytes(a, b)) return true;
    if (a.op != DrawOp::Text || b.op != DrawOp::Text || a.x2 <= InlineTextBytes) return false;
    DrawCall x = a, y = b;
    x.longText = y.longText = nullptr;
    return SameBytes(x, y) && std::memcmp(a.longText, b.longText, static_cast<std::size_t>(a.x2)) == 0;
}

inline DrawCall ClearCall(std::uint32_t colour) {
    DrawCall c;
    c.colour = colour;
    return c;
}

inline DrawCall ShapeCall(DrawOp op, int x1, int y1, int x2, int y2, std::uint32_t colour, Corner second) {
    DrawCall c;
    c.op = op;
    c.relative = second == Corner::Relative ? 1 : 0;
    c.colour = colour;
    c.x1 = x1;
    c.y1 = y1;
    c.x2 = x2;
    c.y2 = y2;
    return c;
}

// `length` bytes of `text` from (x, y); the bytes are referred to, not copied, unless they
// fit in the call (a record copies longer ones itself).
inline DrawCall TextCall(int x, int y, const char* text, std::int32_t length, std::uint32_t colour) {
    DrawCall c;
    c.op = DrawOp::Text;
    c.colour = colour;
    c.x1 = x;
    c.y1 = y;
    c.x2 = length;
    if (length <= InlineTextBytes) {
        std::memcpy(c.inlineText, text, static_cast<std::size_t>(length));
    } else {
        c.longText = text;
    }
    return c;
}

inline DrawCall BlitCall(DrawOp op, int x, int y, const ImageBuffer* source, int level) {
    DrawCall c;
    c.op = op;
    c.x1 = x;
    c.y1 = y;
    c.x2 = source->width;
    c.y2 = source->height;
    c.image.source = source;
    c.image.version = ImageVersion(source);
    c.level = level;
    return c;
}

// The pixels a call may change on `surface`, in the surface's own pixels; empty when none.
ClipRect BoxOf(const DrawCall& call, const Surface& surface);

// Carries the call out on `surface`, within its clip, with its kernels. Each operation's
// pixels do not depend on the clip: drawn clipped to any rectangle, a call gives inside it
// exactly what it gives there drawn whole.
void Execute(const DrawCall& call, const Surface& surface);

// The operations behind Execute (Draw.cpp, Blit.cpp).
void ClearOn(const Surface& surface, std::uint32_t colour);
void FillOn(const Surface& surface, const DrawCall& call);
void BoxOn(const Surface& surface, const DrawCall& call);
void LineOn(const Surface& surface, const DrawCall& call);
void TextOn(const Surface& surface, const DrawCall& call);
void AlphaBlitOn(const Surface& surface, const DrawCall& call);
void BlendBlitOn(const Surface& surface, const DrawCall& call);

}  // namespace platform
