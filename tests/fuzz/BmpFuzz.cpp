// libFuzzer target for the BMP decoder. Each input is decoded into images of several
// sizes, each built in a block fenced by guard bytes, with room before the header for the
// platform's bookkeeping (its change note writes there). Whatever the input, the decoder
// must leave the image's header, the row slack and the fences as they were, and answer
// with a format status; AddressSanitizer catches any access past the block.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bmp/BmpDecoder.h"
#include "platform/core/Platform.h"

namespace {

using namespace platform;

constexpr std::size_t FenceBytes = 64;
constexpr std::uint8_t FenceByte = 0xA5;
constexpr std::uint32_t SlackWord = 0x5A5A5A5A;

struct Size {
    int width;
    int height;
};
// One pixel, slack of every width (0 to 3 words), a wide-and-short and a tall-and-thin image.
constexpr Size Sizes[] = {{1, 1}, {3, 2}, {5, 7}, {16, 3}, {2, 33}, {67, 5}};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "BMP fuzz: %s\n", what);
    std::abort();
}

void Check(const std::uint8_t* data, std::size_t size, Size s) {
    const auto pitch = static_cast<std::size_t>(PitchForWidth(s.width));
    const std::size_t pixelBytes = pitch * static_cast<std::size_t>(s.height);
    constexpr std::size_t Prefix = ImagePrefixSize;
    const std::size_t blockBytes = FenceBytes + Prefix + ImageHeaderSize + pixelBytes + FenceBytes;
    // A 64-byte fence and the 32-byte prefix keep the header on the 16-byte boundary an
    // image needs.
    auto* block = static_cast<std::uint8_t*>(std::aligned_alloc(64, (blockBytes + 63) / 64 * 64));
    if (block == nullptr) Fail("out of memory");
    std::memset(block, FenceByte, blockBytes);

    std::memset(block + FenceBytes, 0, Prefix);
    auto* image = reinterpret_cast<ImageBuffer*>(block + FenceBytes + Prefix);
    image->headerType = ImageHeaderType;
    image->bytesPerPixel = 4;
    image->width = s.width;
    image->height = s.height;
    image->pitch = static_cast<std::int32_t>(pitch);
    for (int i = 0; i < 12; ++i) image->reserved[i] = static_cast<std::uint8_t>(0x30 + i);
    const ImageBuffer header = *image;
    for (int y = 0; y < s.height; ++y) {
        std::uint32_t* row = PixelRow(image, y);
        for (std::size_t x = 0; x < pitch / 4; ++x) {
            row[x] = x < static_cast<std::size_t>(s.width) ? MaskColour : SlackWord;
        }
    }

    const int status = LoadBmpFromMemory(data, size, image);
    if (status != LoadOk && status != LoadFormatError) Fail("a status other than 0 or 3 for a valid image");
    if (std::memcmp(&header, image, sizeof header) != 0) Fail("the image header changed");
    for (std::size_t i = 0; i < FenceBytes; ++i) {
        if (block[i] != FenceByte || block[blockBytes - 1 - i] != FenceByte) Fail("a fence byte changed");
    }
    for (int y = 0; y < s.height; ++y) {
        const std::uint32_t* row = PixelRow(image, y);
        for (std::size_t x = static_cast<std::size_t>(s.width); x < pitch / 4; ++x) {
            if (row[x] != SlackWord) Fail("the row slack changed");
        }
    }
    std::free(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const Size& s : Sizes) Check(data, size, s);
    return 0;
}
