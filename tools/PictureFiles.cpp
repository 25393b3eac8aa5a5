// BMP encoding, and writing a file whole.
#include "tools/PictureFiles.h"

#include <cassert>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace pictures {

namespace {

// Low byte first, as BMP headers need: 0x1234 becomes 34 12. Bits above the lowest 16 are dropped.
void PutLe16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

}  // namespace

// Writes the two headers, then the pixel rows. Header fields have no names in the output, so the
// order of the Put calls is the format. The size check is an assert and vanishes in builds that
// define NDEBUG, so callers must pass exactly width * height * 3 bytes.
std::vector<std::uint8_t> EncodeBmp(int width, int height, std::span<const std::uint8_t> rgb) {
    assert(width > 0 && height > 0 && rgb.size() == static_cast<std::size_t>(width) * height * 3 &&
           "pixel data must match the size");
    // Adding 3 and clearing the two low bits rounds up to a multiple of 4: width 230 needs 690
    // bytes and takes 692, while width 64 stays at 192.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3U;  // rows pad to 4 bytes
    const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(height);
    constexpr std::uint32_t FileHeaderBytes = 14;
    constexpr std::uint32_t InfoHeaderBytes = 40;
    constexpr std::uint32_t PixelsPerMetre = 2835;  // 72 dots per inch
    std::vector<std::uint8_t> out;
    out.reserve(FileHeaderBytes + InfoHeaderBytes + imageBytes);
    out.push_back('B');
    out.push_back('M');
    // Size of the whole file, headers included: 230 x 257 gives 54 + 692 * 257 = 177898.
    PutLe32(out, FileHeaderBytes + InfoHeaderBytes + imageBytes);
    PutLe32(out, 0);  // two reserved words
    // Where the pixels start: right after both headers, as there is no palette.
    PutLe32(out, FileHeaderBytes + InfoHeaderBytes);
    PutLe32(out, InfoHeaderBytes);
    PutLe32(out, static_cast<std::uint32_t>(width));
    PutLe32(out, static_cast<std::uint32_t>(height));  // positive: bottom row first
    PutLe16(out, 1);                                   // planes
    PutLe16(out, 24);                                  // bits per pixel
    PutLe32(out, 0);                                   // no compression
    PutLe32(out, imageBytes);
    PutLe32(out, PixelsPerMetre);
    PutLe32(out, PixelsPerMetre);
    PutLe32(out, 0);  // palette entries
    PutLe32(out, 0);  // important colours
    // The input has its top row first, so it is walked backwards to match the positive height in
    // the header.
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* row = rgb.data() + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            // BMP stores blue, green, red, the reverse of the input.
            out.push_back(row[3 * x + 2]);
            out.push_back(row[3 * x + 1]);
            out.push_back(row[3 * x]);
        }
        // Fills the row up to rowBytes. Without it each later row would be read from a shifted
        // position whenever the width is not a multiple of 4.
        for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    return out;
}

void WriteFileWhole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::error_code error;
    // A bare file name has no parent, and there is no folder to create. Folders that already exist
    // are not an error.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            throw std::runtime_error("cannot create folder " + path.parent_path().string() + ": " +
                                     error.message());
    }
    std::filesystem::path temporary = path;
    // Staying in the target's folder keeps the rename within one file system in the usual case,
    // where it needs no copying.
    temporary += ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (file)
            file.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        // Buffered bytes may reach the disk only on closing, so a full disk can first show here.
        // The check that follows covers a failed open, write or close alike.
        if (file) file.close();
        if (!file) {
            std::filesystem::remove(temporary, error);
            throw std::runtime_error("cannot write " + temporary.string());
        }
    }
    // The inner scope has ended, so the stream is closed before the file is renamed.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        // The message is taken first because the remove below overwrites `error`.
        const std::string reason = error.message();
        std::filesystem::remove(temporary, error);
        throw std::runtime_error("cannot replace " + path.string() + ": " + reason);
    }
}

}  // namespace pictures
