// One drawing call as data: what the public drawing functions are turned into before they
// are carried out, so that a call can be carried out at once, kept in a pass's record and
// carried out later (clipped to the damage), or carried out again the plain way by the
// checked build. Two calls with equal words draw the same pixels on the same page.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/core/Core.h"
#include "platform/core/Platform.h"

namespace platform {

enum class DrawOp : std::uint8_t { Clear, Line, Box, Fill, Text, AlphaBlit, BlendBlit };

constexpr std::int32_t InlineTextBytes = 16;

// Six 64-bit words, each written whole, so that a call compares by six loads of the same
// width as the stores that made it (narrower stores read back by wider loads stall).
struct alignas(16) DrawCall {
    // 0: the operation (bits 0-7), whether the second point is relative to the first (lines
    //    and boxes; 8-15), the view (an index into the record's views, 16-31) and the colour
    //    (clears, lines, boxes, text; 32-63).
    // 1, 2: x1 and y1, x2 and y2, low half first. Lines and boxes: the two points; text: x,
    //    y, length; blits: x, y and the source's width and height (so that the call's box is
    //    known without the source).
    // 3, 4: blits: the source and its version. Text: its first 16 bytes, zero-padded, or,
    //    for a longer text, the address of its bytes (the caller's, or the record's copy).
    // 5: the blend blit's level (low half).
    std::uint64_t w[6] = {0, 0, 0, 0, 0, 0};

    DrawOp Op() const { return static_cast<DrawOp>(w[0] & 0xFF); }
    bool Relative() const { return ((w[0] >> 8) & 0xFF) != 0; }
    std::uint16_t View() const { return static_cast<std::uint16_t>(w[0] >> 16); }
    std::uint32_t Colour() const { return static_cast<std::uint32_t>(w[0] >> 32); }
    std::int32_t X1() const { return Low(w[1]); }
    std::int32_t Y1() const { return High(w[1]); }
    std::int32_t X2() const { return Low(w[2]); }
    std::int32_t Y2() const { return High(w[2]); }
    std::int32_t Level() const { return Low(w[5]); }
    const ImageBuffer* Source() const { return reinterpret_cast<const ImageBuffer*>(static_cast<std::uintptr_t>(w[3])); }
    std::uint64_t Version() const { return w[4]; }
    bool IsBlit() const { return Op() == DrawOp::AlphaBlit || Op() == DrawOp::BlendBlit; }
    bool HasLongText() const { return Op() == DrawOp::Text && X2() > InlineTextBytes; }
    const char* LongText() const { return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(w[3])); }
    void SetLongText(const char* text) { w[3] = reinterpret_cast<std::uintptr_t>(text); }
    void SetView(std::uint16_t view) { w[0] = (w[0] & ~0xFFFF0000ull) | std::uint64_t{view} << 16; }

    static std::uint64_t Pair(std::int32_t low, std::int32_t high) {
        return static_cast<std::uint32_t>(low) | std::uint64_t{static_cast<std::uint32_t>(high)} << 32;
    }
    static std::uint64_t Head(DrawOp op, bool relative, std::uint32_t colour) {
        return static_cast<std::uint64_t>(op) | std::uint64_t{relative ? 1u : 0u} << 8 | std::uint64_t{colour} << 32;
    }
    static std::int32_t Low(std::uint64_t word) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(word)); }
    static std::int32_t High(std::uint64_t word) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(word >> 32));
    }
};
static_assert(sizeof(DrawCall) == 48, "a call is three 16-byte words");

inline bool SameWords(const DrawCall& a, const DrawCall& b) {
    return ((a.w[0] ^ b.w[0]) | (a.w[1] ^ b.w[1]) | (a.w[2] ^ b.w[2]) | (a.w[3] ^ b.w[3]) | (a.w[4] ^ b.w[4]) |
            (a.w[5] ^ b.w[5])) == 0;
}

// A text call's bytes, wherever they are kept.
inline const char* TextOf(const DrawCall& call) {
    return call.HasLongText() ? call.LongText() : reinterpret_cast<const char*>(&call.w[3]);
}

// The same pixels from both calls: equal words, or texts of equal content kept apart.
inline bool SameCall(const DrawCall& a, const DrawCall& b) {
    if (SameWords(a, b)) return true;
    if (!a.HasLongText() || !b.HasLongText()) return false;
    DrawCall x = a, y = b;
    x.w[3] = y.w[3] = 0;
    return SameWords(x, y) && std::memcmp(a.LongText(), b.LongText(), static_cast<std::size_t>(a.X2())) == 0;
}

inline DrawCall ClearCall(std::uint32_t colour) {
    DrawCall c;
    c.w[0] = DrawCall::Head(DrawOp::Clear, false, colour);
    return c;
}

inline DrawCall ShapeCall(DrawOp op, int x1, int y1, int x2, int y2, std::uint32_t colour, Corner second) {
    DrawCall c;
    c.w[0] = DrawCall::Head(op, second == Corner::Relative, colour);
    c.w[1] = DrawCall::Pair(x1, y1);
    c.w[2] = DrawCall::Pair(x2, y2);
    return c;
}

// `length` bytes of `text` from (x, y); the bytes are referred to, not copied, unless they
// fit in the call (a record copies longer ones itself).
inline DrawCall TextCall(int x, int y, const char* text, std::int32_t length, std::uint32_t colour) {
    DrawCall c;
    c.w[0] = DrawCall::Head(DrawOp::Text, false, colour);
    c.w[1] = DrawCall::Pair(x, y);
    c.w[2] = DrawCall::Pair(length, 0);
    if (length <= InlineTextBytes) {
        std::uint64_t bytes[2] = {0, 0};
        std::memcpy(bytes, text, static_cast<std::size_t>(length));
        c.w[3] = bytes[0];
        c.w[4] = bytes[1];
    } else {
        c.SetLongText(text);
    }
    return c;
}

inline DrawCall BlitCall(DrawOp op, int x, int y, const ImageBuffer* source, int level) {
    DrawCall c;
    c.w[0] = DrawCall::Head(op, false, 0);
    c.w[1] = DrawCall::Pair(x, y);
    c.w[2] = DrawCall::Pair(source->width, source->height);
    c.w[3] = reinterpret_cast<std::uintptr_t>(source);
    c.w[4] = ImageVersion(source);
    c.w[5] = DrawCall::Pair(level, 0);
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
