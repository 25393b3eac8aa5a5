// The built-in 8 x 8 font: one glyph a printable ASCII character (0x20 to 0x7E).
#pragma once

#include <cstdint>

namespace platform {

constexpr int GlyphSize = 8;

// Eight rows, top first; in each row bit 7 is the leftmost pixel. Bytes outside
// printable ASCII get the blank glyph.
const std::uint8_t* Glyph(unsigned char character);

}  // namespace platform
