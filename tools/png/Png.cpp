// PNG encoding and decoding of the one form in Png.h.
#include "tools/png/Png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace pictures {

namespace {

// The CRC-32 that PNG chunks carry.
std::uint32_t Crc32(std::span<const std::uint8_t> data) {
    // 0 is the starting value for a fresh CRC. zlib returns an unsigned long, which may be wider
    // than the 32 bits kept.
    return static_cast<std::uint32_t>(crc32_z(0, data.data(), data.size()));
}

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // High byte first, the order of PNG's integers.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

void PutChunk(std::vector<std::uint8_t>& out, const char (&type)[5], std::span<const std::uint8_t> body) {
    // The length counts the body alone, while the CRC covers the four type letters and the body;
    // typeAt marks where that range begins.
    PutBe32(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t typeAt = out.size();
    // The array's fifth character is the string's terminating zero, which does not belong in the
    // file.
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    // The CRC is finished before PutBe32 appends, so the span is no longer in use if the vector
    // reallocates.
    PutBe32(out, Crc32(std::span(out).subspan(typeAt)));
}

// A zlib stream of `data` at the best compression. zlib's bytes may change with its
// version; the pixels they decode to cannot.
std::vector<std::uint8_t> Deflate(std::span<const std::uint8_t> data) {
    // The bound is enough for even incompressible data. compress2 takes `size` as the room
    // available and replaces it with the bytes used, to which the vector is then cut.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> out(size);
    const int status =
        compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
    if (status != Z_OK)
        throw std::runtime_error(std::string("zlib cannot compress the image data: ") + zError(status));
    out.resize(size);
    return out;
}

constexpr std::array<std::uint8_t, 8> PngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The header's last five bytes, the only form written and read: 8 bits a channel, colour
// type RGBA, deflate, adaptive filters, no interlace.
constexpr std::array<std::uint8_t, 5> PngFormat{8, 6, 0, 0, 0};
constexpr int PixelBytes = 4;

int Paeth(int a, int b, int c) {
    // Estimates the byte as left + up - upper left and returns the neighbour nearest to that: for
    // 10, 20 and 10 the estimate is 20, so the upper one is chosen. Ties go to a, then b, and that
    // order is part of the format, as the reader has to make the same choice.
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// What PNG filter `type` predicts for byte i of a row from the bytes before it and the
// row above (nullptr for the first row): the same for writing and for reading back.
int Predicted(int type, const std::uint8_t* row, const std::uint8_t* above, std::size_t i, int pixelBytes) {
    // Left means the same channel one pixel back, so the first pixel's four bytes have no left
    // neighbour. Neighbours outside the picture count as 0.
    const bool hasLeft = i >= static_cast<std::size_t>(pixelBytes);
    const int left = hasLeft ? row[i - pixelBytes] : 0;
    const int up = above != nullptr ? above[i] : 0;
    const int upLeft = above != nullptr && hasLeft ? above[i - pixelBytes] : 0;
    switch (type) {
        case 1:
            return left;
        case 2:
            return up;
        case 3:
            // The sum is taken in int, so it does not wrap at 255: 200 and 250 average to 225.
            return (left + up) / 2;
        case 4:
            return Paeth(left, up, upLeft);
        default:
            return 0;
    }
}

// The row under PNG filter `type`.
void FilterRow(int type, const std::uint8_t* row, const std::uint8_t* above, std::size_t size, int pixelBytes,
               std::uint8_t* out) {
    // Differences wrap modulo 256: 10 with a prediction of 250 is stored as 16, and 16 + 250 wraps
    // back to 10. `out` must be a separate buffer, as predictions read the unfiltered row.
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<std::uint8_t>((row[i] - Predicted(type, row, above, i, pixelBytes)) & 0xFF);
}

// Undoes FilterRow in place.
void UnfilterRow(int type, std::uint8_t* row, const std::uint8_t* above, std::size_t size, int pixelBytes) {
    // Has to run from left to right, since a prediction may use bytes of this row that were just
    // restored. The row above must already be restored in full.
    for (std::size_t i = 0; i < size; ++i)
        row[i] = static_cast<std::uint8_t>((row[i] + Predicted(type, row, above, i, pixelBytes)) & 0xFF);
}

std::uint32_t GetBe32(std::span<const std::uint8_t> bytes, std::size_t at) {
    // The caller makes sure that four bytes exist from `at`. Widening before the shift keeps a
    // high first byte out of the sign bit of an int.
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, std::span<const std::uint8_t> rgba) {
    assert(width > 0 && height > 0 && rgba.size() == static_cast<std::size_t>(width) * height * 4 &&
           "pixel data must match the size");
    const std::size_t rowBytes = static_cast<std::size_t>(width) * PixelBytes;

    // Each row takes the filter whose output has the smallest sum of magnitudes, the usual
    // guess at what compresses best.
    std::vector<std::uint8_t> filtered;
    // Each row is preceded by one byte naming its filter.
    filtered.reserve((rowBytes + 1) * height);
    std::vector<std::uint8_t> candidate(rowBytes);
    std::vector<std::uint8_t> best(rowBytes);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rgba.data() + y * rowBytes;
        // Points into the original pixels, which is what the reader will have restored by the time
        // it reaches this row.
        const std::uint8_t* above = y > 0 ? row - rowBytes : nullptr;
        // Negative means no filter has been tried yet, so type 0 is always taken first.
        long bestScore = -1;
        int bestType = 0;
        for (int type = 0; type <= 4; ++type) {
            FilterRow(type, row, above, rowBytes, PixelBytes, candidate.data());
            long score = 0;
            // Bytes count as signed differences: 255 stands for -1 and adds 1, and 128 adds the
            // most.
            for (std::uint8_t b : candidate) score += b < 128 ? b : 256 - b;
            // On a tie the lower filter type stays, which keeps the choice deterministic.
            if (bestScore < 0 || score < bestScore) {
                bestScore = score;
                bestType = type;
                // Swapping keeps the winner without copying; the buffer handed back is overwritten
                // in full by the next FilterRow.
                best.swap(candidate);
            }
        }
        filtered.push_back(static_cast<std::uint8_t>(bestType));
        filtered.insert(filtered.end(), best.begin(), best.end());
    }

    std::vector<std::uint8_t> out(PngSignature.begin(), PngSignature.end());
    std::vector<std::uint8_t> header;
    PutBe32(header, static_cast<std::uint32_t>(width));
    PutBe32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), PngFormat.begin(), PngFormat.end());
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", Deflate(filtered));
    PutChunk(out, "IEND", {});
    return out;
}

RgbaPicture DecodePng(std::span<const std::uint8_t> file, int maxSide) {
    // The size is tested first so that the comparison cannot read past a short file.
    if (file.size() < PngSignature.size() ||
        !std::equal(PngSignature.begin(), PngSignature.end(), file.begin()))
        throw std::runtime_error("not a PNG file");
    // A negative limit becomes 0, which refuses every picture.
    const auto sideLimit = static_cast<std::uint32_t>(std::max(maxSide, 0));
    RgbaPicture image;
    std::vector<std::uint8_t> compressed;
    bool ended = false;
    // `at` stays at the start of a chunk and never passes the end of the file, so the subtractions
    // below cannot wrap. Reading stops at IEND, and bytes after it are ignored.
    for (std::size_t at = PngSignature.size(); !ended;) {
        // 12 bytes is the smallest chunk: length, type and CRC around an empty body.
        if (file.size() - at < 12) throw std::runtime_error("the file ends inside a chunk");
        const std::uint32_t length = GetBe32(file, at);
        // The claimed length is compared with what is left instead of being added to `at`, so a
        // huge value cannot overflow the test.
        if (length > file.size() - at - 12) throw std::runtime_error("the file ends inside a chunk");
        const auto typeAndBody = file.subspan(at + 4, 4 + length);
        if (Crc32(typeAndBody) != GetBe32(file, at + 8 + length))
            throw std::runtime_error("a chunk's CRC is wrong");
        const std::string type(typeAndBody.begin(), typeAndBody.begin() + 4);
        const auto body = typeAndBody.subspan(4);
        // Position decides what counts as the header: an IHDR further on falls through to the
        // critical-chunk error.
        if (at == PngSignature.size()) {  // the first chunk
            // The length is checked before the format bytes at offset 8 are read.
            if (type != "IHDR" || length != 13 ||
                !std::equal(PngFormat.begin(), PngFormat.end(), body.begin() + 8))
                throw std::runtime_error("not an 8-bit RGBA PNG without interlace");
            const std::uint32_t width = GetBe32(body, 0);
            const std::uint32_t height = GetBe32(body, 4);
            // Compared while still unsigned; the limit came from an int, so sides that pass also
            // fit the casts below.
            if (width == 0 || height == 0 || width > sideLimit || height > sideLimit)
                throw std::runtime_error("the image size " + std::to_string(width) + " x " +
                                         std::to_string(height) + " is out of range (1 to " +
                                         std::to_string(sideLimit) + ")");
            image.width = static_cast<int>(width);
            image.height = static_cast<int>(height);
        } else if (type == "IDAT") {
            // The zlib stream may be split over several IDAT chunks at any byte, so the bodies are
            // joined before inflating.
            compressed.insert(compressed.end(), body.begin(), body.end());
        } else if (type == "IEND") {
            ended = true;
        } else if ((type[0] & 0x20) == 0) {
            // A chunk whose first letter is upper case changes what the pixels mean (a second
            // header, a palette): one this reader does not know cannot be skipped.
            throw std::runtime_error("a critical chunk " + type + " that this form does not have");
        }
        at += 12 + length;
    }
    // A file whose first chunk is not a valid header has been refused by now, so both sides are at
    // least 1.
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * PixelBytes;
    std::vector<std::uint8_t> filtered((rowBytes + 1) * image.height);
    uLongf size = static_cast<uLongf>(filtered.size());
    // The buffer is exactly as large as the rows require. A stream that inflates to more fails in
    // uncompress, and one that gives less shows in the updated `size`.
    const int status =
        uncompress(filtered.data(), &size, compressed.data(), static_cast<uLong>(compressed.size()));
    if (status != Z_OK || size != filtered.size())
        throw std::runtime_error(std::string("the image data does not inflate to its rows: ") +
                                 (status == Z_OK ? "too short" : zError(status)));
    image.rgba.resize(rowBytes * image.height);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* in = filtered.data() + y * (rowBytes + 1);
        // Predicted treats an unknown type like filter 0, so without this test a damaged row would
        // pass unnoticed.
        if (in[0] > 4) throw std::runtime_error("row " + std::to_string(y) + " has an unknown filter");
        std::uint8_t* row = image.rgba.data() + y * rowBytes;
        std::copy(in + 1, in + 1 + rowBytes, row);
        // Rows are restored from the top down, so the row above in image.rgba already holds final
        // pixels.
        UnfilterRow(in[0], row, y > 0 ? row - rowBytes : nullptr, rowBytes, PixelBytes);
    }
    return image;
}

}  // namespace pictures
