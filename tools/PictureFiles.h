// The generator's file formats: 24-bit uncompressed bottom-up BMP, the simplest form that
// every BMP reader takes, and 8-bit RGBA PNG for the desktop icons, with a reader of those
// PNG files for comparing pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "tools/Pictures.h"

namespace pictures {

// The CRC-32 that PNG chunks carry (zlib's).
std::uint32_t Crc32(std::span<const std::uint8_t> data);

// `rgb`: rows top first, three bytes a pixel in the order red, green, blue.
std::vector<std::uint8_t> EncodeBmp(int width, int height, std::span<const std::uint8_t> rgb);

// `rgba`: rows top first, four bytes a pixel (red, green, blue, straight alpha).
std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint8_t> rgba);

// The pixels of a PNG file of the form EncodePng writes, whatever deflate produced its
// data. Throws std::runtime_error saying what is wrong with any other file.
RgbaPicture DecodePng(std::span<const std::uint8_t> file);

// Writes the whole file or nothing: the bytes go to a temporary file beside the target,
// which then replaces it. Creates missing folders. Throws std::runtime_error naming the
// path on any failure.
void WriteFileWhole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace pictures
