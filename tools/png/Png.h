// The one PNG form the build-time tools write and read: 8 bits a channel, RGBA with
// straight alpha, no interlace. The picture generator writes the icons in it; the picture
// comparer and the window icon's build tool read them back. The data is deflated by zlib.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pictures {

struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // rows top first, red, green, blue, straight alpha
};

// `rgba`: rows top first, four bytes a pixel (red, green, blue, straight alpha).
std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint8_t> rgba);

// The widest and tallest picture DecodePng takes unless told less.
constexpr int PngMaxSide = 1 << 14;

// The pixels of a PNG file of the form EncodePng writes, whatever deflate produced its
// data; a width or height above `maxSide` is refused before anything is inflated. Throws
// std::runtime_error saying what is wrong with any other file.
RgbaPicture DecodePng(std::span<const std::uint8_t> file, int maxSide = PngMaxSide);

}  // namespace pictures
