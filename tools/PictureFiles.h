// The generator's picture files: 24-bit uncompressed bottom-up BMP, the simplest form
// that every BMP reader takes (the icons' PNG form is tools/png/Png.h), and writing a file
// whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace pictures {

// `rgb`: rows top first, three bytes a pixel in the order red, green, blue.
std::vector<std::uint8_t> EncodeBmp(int width, int height, std::span<const std::uint8_t> rgb);

// Writes the whole file or nothing: the bytes go to a temporary file beside the target,
// which then replaces it. Creates missing folders. Throws std::runtime_error naming the
// path on any failure.
void WriteFileWhole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace pictures
