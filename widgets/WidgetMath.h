// The arithmetic both widgets share: a colour given its alpha byte, the size of the
// platform's font, and sums and lengths of caller-given geometry kept in int range.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace widgets {

// The platform's built-in font draws 8 x 8 pixels a character.
constexpr int GlyphWidth = 8;
constexpr int GlyphHeight = 8;

constexpr std::uint32_t WithAlpha(std::uint32_t colour, std::uint32_t alpha) {
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

// Sums and products of caller-given geometry are worked out in 64 bits and brought back
// into int range, so that no size, position or text length can overflow them.
inline int ToInt(long long value) {
    return static_cast<int>(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// base + delta without overflow.
inline int Shifted(int base, long long delta) { return ToInt(static_cast<long long>(base) + delta); }

// The length of a title or caption; nullptr counts as empty.
inline int TextLength(const char* text) {
    if (text == nullptr) return 0;
    return ToInt(static_cast<long long>(std::strlen(text)));
}

}  // namespace widgets
