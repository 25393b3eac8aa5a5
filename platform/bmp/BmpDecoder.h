// The BMP decoder behind LoadBmp, for platform code and tests that hold the bytes some
// other way (the fuzz target decodes straight from memory). The game uses LoadBmp only.
//
// Every field of the file is untrusted: sizes, offsets and counts are worked out in 64
// bits and checked against the bytes that are really there and against the image before
// anything is read or written, and nothing is allocated by what the file claims. The
// image's header never changes, and nothing outside the top-left min(width) x min(height)
// pixels of the image is written.
//
// Statuses are those of LoadBmp: LoadOk, LoadIllegalCall (no image, or an image header
// that is not a valid image), LoadFormatError (not an accepted BMP, or cut short; the
// rows converted before the fault stay).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/ImageBuffer.h"

namespace platform {

// Random access to the bytes of one file.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Bytes in the source as far as is known; reads past it fail.
    virtual std::uint64_t Size() const = 0;
    // Reads exactly `count` bytes at `offset` into `into`; false when they are not all there.
    virtual bool ReadAt(std::uint64_t offset, void* into, std::size_t count) = 0;
};

// True when `image` has the header of an image that can be loaded into: header type
// ImageHeaderType, 4 bytes a pixel, a positive size and a pitch that holds a row.
bool LoadableImage(const ImageBuffer* image);

// Decodes the BMP in `source` into `image`.
int DecodeBmp(ByteSource& source, ImageBuffer* image);

// Decodes `size` bytes at `data` as a BMP file into `image`.
int LoadBmpFromMemory(const std::uint8_t* data, std::size_t size, ImageBuffer* image);

}  // namespace platform
