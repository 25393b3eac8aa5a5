// The built-in 8 x 8 font.
#include "platform/Font8x8.h"

namespace platform {

namespace {
constexpr std::uint8_t Blank[GlyphSize] = {};
}

const std::uint8_t* Glyph(unsigned char) { return Blank; }

}  // namespace platform
