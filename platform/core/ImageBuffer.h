// The in-memory image format that the platform and the game's own blitter share:
// a 32-byte header followed by rows of 32-bit 0xAARRGGBB pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Fill of every new image; the blend blit skips source pixels whose RGB is magenta.
constexpr std::uint32_t MaskColour = 0xFFFF00FF;
constexpr std::uint32_t MaskRgb = 0x00FF00FF;

constexpr std::int32_t ImageHeaderType = 7;
constexpr std::int32_t ImageHeaderSize = 32;
// Bytes just before the header that belong to the platform (its bookkeeping of the image).
constexpr std::int32_t ImagePrefixSize = 32;

// The header. Pixel rows follow it directly in the same block of memory, so an
// ImageBuffer is only ever reached through a pointer that the platform handed out.
struct alignas(16) ImageBuffer {
    std::int32_t headerType;     // ImageHeaderType
    std::int32_t bytesPerPixel;  // always 4
    std::int32_t width;          // >= 1
    std::int32_t height;         // >= 1
    std::int32_t pitch;          // bytes per row: width * 4 rounded up to a multiple of 16
    std::uint8_t reserved[12];   // creation zeroes bytes 24..31; nothing reads them
};
static_assert(sizeof(ImageBuffer) == ImageHeaderSize, "the header is exactly 32 bytes");

// Row pitch for a width: 4 bytes a pixel, rounded up to 16. Computed in 64 bits so a
// hostile width cannot wrap it.
constexpr std::int64_t PitchForWidth(std::int64_t width) { return (width * 4 + 15) / 16 * 16; }

inline std::uint8_t* PixelBytes(ImageBuffer* image) {
    return reinterpret_cast<std::uint8_t*>(image) + ImageHeaderSize;
}
inline const std::uint8_t* PixelBytes(const ImageBuffer* image) {
    return reinterpret_cast<const std::uint8_t*>(image) + ImageHeaderSize;
}
inline std::uint32_t* PixelRow(ImageBuffer* image, int y) {
    return reinterpret_cast<std::uint32_t*>(PixelBytes(image) + static_cast<std::ptrdiff_t>(y) * image->pitch);
}
inline const std::uint32_t* PixelRow(const ImageBuffer* image, int y) {
    return reinterpret_cast<const std::uint32_t*>(PixelBytes(image) +
                                                  static_cast<std::ptrdiff_t>(y) * image->pitch);
}

}  // namespace platform
