// BMP and PNG encoding, and writing a file whole.
#include "tools/PictureFiles.h"

#include <array>
#include <cassert>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "tools/Zlib.h"

namespace pictures {

namespace {

void PutLe16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> body) {
    PutBe32(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBe32(out, Crc32(std::span(out).subspan(typeAt)));
}

int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// The row under PNG filter `type`: left is the byte one pixel back, up the byte above.
void FilterRow(int type, const std::uint8_t* row, const std::uint8_t* above, std::size_t size, int pixelBytes,
               std::uint8_t* out) {
    for (std::size_t i = 0; i < size; ++i) {
        const int left = i >= static_cast<std::size_t>(pixelBytes) ? row[i - pixelBytes] : 0;
        const int up = above != nullptr ? above[i] : 0;
        const int upLeft =
            above != nullptr && i >= static_cast<std::size_t>(pixelBytes) ? above[i - pixelBytes] : 0;
        int predicted = 0;
        switch (type) {
            case 1:
                predicted = left;
                break;
            case 2:
                predicted = up;
                break;
            case 3:
                predicted = (left + up) / 2;
                break;
            case 4:
                predicted = Paeth(left, up, upLeft);
                break;
            default:
                break;
        }
        out[i] = static_cast<std::uint8_t>((row[i] - predicted) & 0xFF);
    }
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> data) {
    static const std::array<std::uint32_t, 256> table = MakeCrcTable();
    std::uint32_t c = 0xFFFFFFFFU;
    for (std::uint8_t byte : data) c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFU;
}

std::vector<std::uint8_t> EncodeBmp(int width, int height, std::span<const std::uint8_t> rgb) {
    assert(width > 0 && height > 0 && rgb.size() == static_cast<std::size_t>(width) * height * 3 &&
           "pixel data must match the size");
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3U;  // rows pad to 4 bytes
    const std::uint32_t imageBytes = rowBytes * static_cast<std::uint32_t>(height);
    constexpr std::uint32_t FileHeaderBytes = 14;
    constexpr std::uint32_t InfoHeaderBytes = 40;
    constexpr std::uint32_t PixelsPerMetre = 2835;  // 72 dots per inch
    std::vector<std::uint8_t> out;
    out.reserve(FileHeaderBytes + InfoHeaderBytes + imageBytes);
    out.push_back('B');
    out.push_back('M');
    PutLe32(out, FileHeaderBytes + InfoHeaderBytes + imageBytes);
    PutLe32(out, 0);  // two reserved words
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
    for (int y = height - 1; y >= 0; --y) {
        const std::uint8_t* row = rgb.data() + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            out.push_back(row[3 * x + 2]);
            out.push_back(row[3 * x + 1]);
            out.push_back(row[3 * x]);
        }
        for (std::uint32_t pad = static_cast<std::uint32_t>(width) * 3; pad < rowBytes; ++pad)
            out.push_back(0);
    }
    return out;
}

std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint8_t> rgba) {
    assert(width > 0 && height > 0 && rgba.size() == static_cast<std::size_t>(width) * height * 4 &&
           "pixel data must match the size");
    constexpr int PixelBytes = 4;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * PixelBytes;

    // Each row takes the filter whose output has the smallest sum of magnitudes, the usual
    // guess at what compresses best.
    std::vector<std::uint8_t> filtered;
    filtered.reserve((rowBytes + 1) * height);
    std::vector<std::uint8_t> candidate(rowBytes);
    std::vector<std::uint8_t> best(rowBytes);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rgba.data() + y * rowBytes;
        const std::uint8_t* above = y > 0 ? row - rowBytes : nullptr;
        long bestScore = -1;
        int bestType = 0;
        for (int type = 0; type <= 4; ++type) {
            FilterRow(type, row, above, rowBytes, PixelBytes, candidate.data());
            long score = 0;
            for (std::uint8_t b : candidate) score += b < 128 ? b : 256 - b;
            if (bestScore < 0 || score < bestScore) {
                bestScore = score;
                bestType = type;
                best.swap(candidate);
            }
        }
        filtered.push_back(static_cast<std::uint8_t>(bestType));
        filtered.insert(filtered.end(), best.begin(), best.end());
    }

    std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBe32(header, static_cast<std::uint32_t>(width));
    PutBe32(header, static_cast<std::uint32_t>(height));
    header.push_back(8);  // bits per channel
    header.push_back(6);  // colour type: RGBA
    header.push_back(0);  // compression: deflate
    header.push_back(0);  // filter method: adaptive
    header.push_back(0);  // no interlace
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", ZlibCompress(filtered));
    PutChunk(out, "IEND", {});
    return out;
}

void WriteFileWhole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::error_code error;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            throw std::runtime_error("cannot create folder " + path.parent_path().string() + ": " +
                                     error.message());
    }
    std::filesystem::path temporary = path;
    temporary += ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (file)
            file.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        if (file) file.close();
        if (!file) {
            std::filesystem::remove(temporary, error);
            throw std::runtime_error("cannot write " + temporary.string());
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        const std::string reason = error.message();
        std::filesystem::remove(temporary, error);
        throw std::runtime_error("cannot replace " + path.string() + ": " + reason);
    }
}

}  // namespace pictures
