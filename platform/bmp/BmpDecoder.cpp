// The BMP decoder: checks a file's headers completely, then converts the rows that land
// in the image, stored plainly or run-length encoded, into 0xAARRGGBB pixels.
//
// Accepted: signature "BM"; an info header of 12 bytes or of 16 and more; 1 or 0 planes;
// 1, 4, 8, 16, 24 or 32 bits a pixel; width >= 1, height != 0; compression 0 (none),
// 1 (RLE8, 8 bits only), 2 (RLE4, 4 bits only) or 3 (bit-field masks, 16, 24 and 32 bits
// only); a negative height (top row first) only without run-length coding. The pixel
// data must start at or after the end of the headers and of the masks that follow them.
//
// Points the format leaves to the reader, decided here:
// - A 12-byte info header has 3-byte palette entries; longer headers have 4-byte ones.
// - Only 1-, 4- and 8-bit pictures have a palette. It holds 2^bits entries, or fewer
//   when the colours-used count says so; pixels that index past it are opaque black. A
//   palette that the pixel data or the end of the file cuts short is a read error.
// - Masks live inside headers of 108 bytes and more (red, green, blue, alpha at 40..52),
//   and inside the 52-byte (red, green, blue) and 56-byte (and alpha) headers; after any
//   other header the three masks red, green, blue follow it. A mask of 0 gives 0.
// - 32-bit bit-field pictures take alpha from the alpha mask where the header has a
//   non-zero one; without one they are opaque, like every other depth but plain 32-bit
//   pictures, which keep their fourth byte. A picture that declares no transparency must
//   not come out invisible under the alpha blit.
// - Run-length pictures: pixels that the data skips (a delta, an early end of line or of
//   the picture) keep what the image held; a run is clipped to its row and never spills
//   into the next. A row is stored into the image when it ends, so data cut short leaves
//   the rows finished before it.
// - Raw image dumps (first byte 0xFD or 0xFE) are not a format this platform reads.
#include "platform/bmp/BmpDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "platform/core/Platform.h"

namespace platform {

namespace {

constexpr std::uint64_t FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12;
constexpr std::uint32_t MinInfoHeaderSize = 16;
constexpr std::uint32_t V2HeaderSize = 52;
constexpr std::uint32_t V3HeaderSize = 56;
constexpr std::uint32_t V4HeaderSize = 108;
constexpr std::size_t InfoBytesUsed = 56;  // nothing past the alpha mask is read
constexpr std::uint64_t MaskBytes = 12;    // red, green, blue after a short header
constexpr std::size_t StreamChunk = 64 * 1024;

constexpr std::uint32_t Opaque = 0xFF000000;
constexpr std::uint32_t OpaqueBlack = 0xFF000000;

enum Compression : std::uint32_t {
    CompressionNone = 0,
    CompressionRle8 = 1,
    CompressionRle4 = 2,
    CompressionBitFields = 3
};

// How the stored pixels of a row become 0xAARRGGBB.
enum class RowForm { Palette1, Palette4, Palette8, Masked16, Masked24, Masked32, Bgr24, Bgra32 };

std::uint32_t U16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8;
}
std::uint32_t U24(const std::uint8_t* p) { return U16(p) | static_cast<std::uint32_t>(p[2]) << 16; }
std::uint32_t U32(const std::uint8_t* p) { return U24(p) | static_cast<std::uint32_t>(p[3]) << 24; }

// One colour channel: cut out of the pixel by its mask, then widened to 8 bits by a table.
struct Channel {
    std::uint32_t mask = 0;
    unsigned shift = 0;  // the mask's lowest set bit
    unsigned drop = 0;   // low bits dropped from a field wider than 8 bits
    std::uint8_t widen[256] = {};

    void Set(std::uint32_t newMask) {
        mask = newMask;
        shift = drop = 0;
        std::fill(std::begin(widen), std::end(widen), std::uint8_t{0});
        if (mask == 0) return;  // no field: the channel reads 0
        shift = static_cast<unsigned>(std::countr_zero(mask));
        const unsigned bits = static_cast<unsigned>(std::bit_width(mask >> shift));
        drop = bits > 8 ? bits - 8 : 0;
        const unsigned kept = bits - drop;
        // A narrow field moves to the top, and its bits repeat down into the freed low
        // bits, so that all ones stays 0xFF and zero stays 0.
        for (std::uint32_t v = 0; v < (1u << kept); ++v) {
            std::uint32_t wide = v << (8 - kept);
            for (unsigned filled = kept; filled < 8; filled += kept) wide |= wide >> kept;
            widen[v] = static_cast<std::uint8_t>(wide);
        }
    }
    std::uint32_t Of(std::uint32_t pixel) const { return widen[((pixel & mask) >> shift) >> drop]; }
};

// Everything the headers say, checked.
struct Picture {
    std::int64_t width = 0;
    std::int64_t height = 0;  // rows, always positive
    bool topDown = false;
    unsigned bits = 0;
    std::uint32_t compression = CompressionNone;
    std::uint64_t pixelOffset = 0;
    RowForm form = RowForm::Palette8;
    Channel red, green, blue, alpha;
    std::uint32_t fixedAlpha = 0;  // 0xFF000000 for pictures opaque whatever their pixels say
    std::uint32_t palette[256] = {};
};

bool ReadHeaders(ByteSource& source, Picture& p) {
    const std::uint64_t fileSize = source.Size();
    std::uint8_t file[FileHeaderSize];
    if (!source.ReadAt(0, file, sizeof file)) return false;
    if (file[0] != 'B' || file[1] != 'M') return false;
    p.pixelOffset = U32(file + 10);

    std::uint8_t info[InfoBytesUsed] = {};
    if (!source.ReadAt(FileHeaderSize, info, 4)) return false;
    const std::uint32_t infoSize = U32(info);
    if (infoSize != CoreHeaderSize && infoSize < MinInfoHeaderSize) return false;
    const std::uint64_t infoEnd = FileHeaderSize + infoSize;  // 64 bits: cannot wrap
    if (infoEnd > fileSize) return false;
    if (!source.ReadAt(FileHeaderSize, info, std::min<std::size_t>(infoSize, sizeof info))) return false;

    const bool core = infoSize == CoreHeaderSize;
    std::uint32_t planes = 0;
    std::uint32_t coloursUsed = 0;
    if (core) {
        p.width = U16(info + 4);
        p.height = U16(info + 6);
        planes = U16(info + 8);
        p.bits = U16(info + 10);
    } else {
        p.width = static_cast<std::int32_t>(U32(info + 4));
        const std::int64_t height = static_cast<std::int32_t>(U32(info + 8));
        p.topDown = height < 0;
        p.height = height < 0 ? -height : height;
        planes = U16(info + 12);
        p.bits = U16(info + 14);
        if (infoSize >= 20) p.compression = U32(info + 16);
        if (infoSize >= 36) coloursUsed = U32(info + 32);
    }

    const bool acceptedDepth =
        p.bits == 1 || p.bits == 4 || p.bits == 8 || p.bits == 16 || p.bits == 24 || p.bits == 32;
    if (!acceptedDepth) return false;
    if (planes > 1 || p.width < 1 || p.height == 0) return false;
    const bool hasPalette = p.bits <= 8;
    switch (p.compression) {
        case CompressionNone:
            break;
        case CompressionRle8:
            if (p.bits != 8 || p.topDown) return false;
            break;
        case CompressionRle4:
            if (p.bits != 4 || p.topDown) return false;
            break;
        case CompressionBitFields:
            if (hasPalette) return false;
            break;
        default:
            return false;
    }

    std::uint64_t headersEnd = infoEnd;
    if (p.compression == CompressionBitFields) {
        std::uint32_t masks[4] = {0, 0, 0, 0};
        if (infoSize >= V4HeaderSize || infoSize == V3HeaderSize) {
            for (int i = 0; i < 4; ++i) masks[i] = U32(info + 40 + 4 * i);
        } else if (infoSize == V2HeaderSize) {
            for (int i = 0; i < 3; ++i) masks[i] = U32(info + 40 + 4 * i);
        } else {
            std::uint8_t after[MaskBytes];
            if (!source.ReadAt(infoEnd, after, sizeof after)) return false;
            for (int i = 0; i < 3; ++i) masks[i] = U32(after + 4 * i);
            headersEnd += MaskBytes;
        }
        p.red.Set(masks[0]);
        p.green.Set(masks[1]);
        p.blue.Set(masks[2]);
        p.alpha.Set(masks[3]);
        p.fixedAlpha = p.bits < 32 || masks[3] == 0 ? Opaque : 0;
        p.form = p.bits == 16 ? RowForm::Masked16 : p.bits == 24 ? RowForm::Masked24 : RowForm::Masked32;
    } else if (p.bits == 16) {
        p.red.Set(0x7C00);
        p.green.Set(0x03E0);
        p.blue.Set(0x001F);
        p.fixedAlpha = Opaque;
        p.form = RowForm::Masked16;
    } else if (p.bits == 24) {
        p.form = RowForm::Bgr24;
    } else if (p.bits == 32) {
        p.form = RowForm::Bgra32;
    } else {
        p.form = p.bits == 1 ? RowForm::Palette1 : p.bits == 4 ? RowForm::Palette4 : RowForm::Palette8;
    }
    if (p.pixelOffset < headersEnd) return false;

    if (hasPalette) {
        const std::uint64_t entrySize = core ? 3 : 4;
        std::uint64_t count = std::uint64_t{1} << p.bits;
        if (coloursUsed != 0 && coloursUsed < count) count = coloursUsed;
        // headersEnd <= fileSize (the headers were read) and <= pixelOffset (checked).
        const std::uint64_t room = (std::min(p.pixelOffset, fileSize) - headersEnd) / entrySize;
        if (room < count) return false;
        std::uint8_t entries[256 * 4];
        if (!source.ReadAt(headersEnd, entries, static_cast<std::size_t>(count * entrySize))) return false;
        for (std::uint64_t i = 0; i < 256; ++i) {
            const std::uint8_t* e = entries + i * entrySize;
            p.palette[i] = i < count ? Opaque | U24(e) : OpaqueBlack;
        }
    }
    return true;
}

inline std::uint32_t Masked(const Picture& p, std::uint32_t v) {
    return p.fixedAlpha | p.alpha.Of(v) << 24 | p.red.Of(v) << 16 | p.green.Of(v) << 8 | p.blue.Of(v);
}

void ConvertRow(const Picture& p, const std::uint8_t* in, std::uint32_t* out, std::size_t count) {
    switch (p.form) {
        case RowForm::Palette1:
            for (std::size_t x = 0; x < count; ++x) out[x] = p.palette[(in[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        case RowForm::Palette4:
            for (std::size_t x = 0; x < count; ++x) {
                out[x] = p.palette[(in[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
            }
            break;
        case RowForm::Palette8:
            for (std::size_t x = 0; x < count; ++x) out[x] = p.palette[in[x]];
            break;
        case RowForm::Masked16:
            for (std::size_t x = 0; x < count; ++x) out[x] = Masked(p, U16(in + 2 * x));
            break;
        case RowForm::Masked24:
            for (std::size_t x = 0; x < count; ++x) out[x] = Masked(p, U24(in + 3 * x));
            break;
        case RowForm::Masked32:
            for (std::size_t x = 0; x < count; ++x) out[x] = Masked(p, U32(in + 4 * x));
            break;
        case RowForm::Bgr24:
            for (std::size_t x = 0; x < count; ++x) out[x] = Opaque | U24(in + 3 * x);
            break;
        case RowForm::Bgra32:
            for (std::size_t x = 0; x < count; ++x) out[x] = U32(in + 4 * x);
            break;
    }
}

// Rows stored plainly: each padded to 4 bytes, at a fixed distance. Only the rows and
// the leading bytes of each row that land in the image are read; whether the rest of the
// picture is in the file follows from its size, without reading it.
int DecodeRows(ByteSource& source, const Picture& p, ImageBuffer* image) {
    const std::int64_t keptWidth = std::min<std::int64_t>(p.width, image->width);
    const std::int64_t keptHeight = std::min<std::int64_t>(p.height, image->height);
    // width < 2^31 and bits <= 32, so none of these can overflow 64 bits.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(p.width) * p.bits + 31) / 32 * 4;
    const auto usedBytes = static_cast<std::size_t>((static_cast<std::uint64_t>(keptWidth) * p.bits + 7) / 8);
    const std::uint64_t fileSize = source.Size();
    const std::uint64_t height = static_cast<std::uint64_t>(p.height);
    const std::uint64_t rowsInFile =
        p.pixelOffset > fileSize ? 0 : std::min(height, (fileSize - p.pixelOffset) / rowBytes);

    // In file order a top-down picture's rows for the image come first, a bottom-up
    // picture's last; the rows before them are skipped, not read.
    const std::uint64_t first = p.topDown ? 0 : height - static_cast<std::uint64_t>(keptHeight);
    const std::uint64_t end = std::min(first + static_cast<std::uint64_t>(keptHeight), rowsInFile);
    std::vector<std::uint8_t> row(usedBytes);
    for (std::uint64_t stored = first; stored < end; ++stored) {
        // stored < rowsInFile, so the offset lies within the file.
        if (!source.ReadAt(p.pixelOffset + stored * rowBytes, row.data(), usedBytes)) return LoadFormatError;
        const std::uint64_t y = p.topDown ? stored : height - 1 - stored;
        ConvertRow(p, row.data(), PixelRow(image, static_cast<int>(y)), static_cast<std::size_t>(keptWidth));
    }
    return rowsInFile < height ? LoadFormatError : LoadOk;
}

// Sequential reads in bounded chunks, for run-length data of unknown length.
class Stream {
public:
    Stream(ByteSource& source, std::uint64_t start) : source_(source), position_(start) {}
    bool Next(std::uint8_t& byte) {
        if (at_ == length_ && !Refill()) return false;
        byte = chunk_[at_++];
        return true;
    }

private:
    bool Refill() {
        const std::uint64_t size = source_.Size();
        if (position_ >= size) return false;
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(StreamChunk, size - position_));
        if (chunk_.size() < count) chunk_.resize(count);
        if (!source_.ReadAt(position_, chunk_.data(), count)) return false;
        position_ += count;
        at_ = 0;
        length_ = count;
        return true;
    }

    ByteSource& source_;
    std::uint64_t position_;
    std::vector<std::uint8_t> chunk_;
    std::size_t at_ = 0;
    std::size_t length_ = 0;
};

// Run-length data, bottom row first. Pairs (n > 0, c) are runs of n pixels (RLE4: the two
// nibbles of c in turn); (0, 0) ends a row, (0, 1) the picture, (0, 2, dx, dy) moves
// right and up; (0, n >= 3) is followed by n literal pixels padded to an even byte count.
// The row being decoded is built in `line` from the image's own pixels and stored when
// the row ends.
int DecodeRle(ByteSource& source, const Picture& p, ImageBuffer* image) {
    const std::int64_t keptWidth = std::min<std::int64_t>(p.width, image->width);
    const std::int64_t keptHeight = std::min<std::int64_t>(p.height, image->height);
    const bool nibbles = p.compression == CompressionRle4;
    const std::size_t lineBytes = static_cast<std::size_t>(keptWidth) * 4;
    std::vector<std::uint32_t> line(static_cast<std::size_t>(keptWidth));
    Stream in(source, p.pixelOffset);
    std::int64_t y = p.height - 1;
    std::int64_t x = 0;

    auto loadRow = [&] {
        if (y < keptHeight) std::memcpy(line.data(), PixelRow(image, static_cast<int>(y)), lineBytes);
    };
    auto storeRow = [&] {
        if (y < keptHeight) std::memcpy(PixelRow(image, static_cast<int>(y)), line.data(), lineBytes);
    };
    auto put = [&](std::uint32_t index) {
        if (y < keptHeight && x < keptWidth) line[static_cast<std::size_t>(x)] = p.palette[index];
        if (x < p.width) ++x;
    };

    loadRow();
    for (;;) {
        std::uint8_t count = 0, value = 0;
        if (!in.Next(count) || !in.Next(value)) return LoadFormatError;
        if (count > 0) {
            if (y < keptHeight) {
                const std::uint32_t even = p.palette[nibbles ? value >> 4 : value];
                const std::uint32_t odd = p.palette[nibbles ? value & 15 : value];
                const std::int64_t stop = std::min<std::int64_t>(x + count, keptWidth);
                for (std::int64_t i = x; i < stop; ++i) {
                    line[static_cast<std::size_t>(i)] = ((i - x) & 1) ? odd : even;
                }
            }
            x = std::min<std::int64_t>(x + count, p.width);
            continue;
        }
        switch (value) {
            case 0:  // end of the row
                storeRow();
                if (--y < 0) return LoadOk;
                x = 0;
                loadRow();
                break;
            case 1:  // end of the picture
                storeRow();
                return LoadOk;
            case 2: {  // delta: the pixels passed over keep their values
                std::uint8_t dx = 0, dy = 0;
                if (!in.Next(dx) || !in.Next(dy)) return LoadFormatError;
                x = std::min<std::int64_t>(x + dx, p.width);
                if (dy > 0) {
                    storeRow();
                    y -= dy;
                    if (y < 0) return LoadOk;  // moved past the top row: nothing more to draw
                    loadRow();
                }
                break;
            }
            default: {  // literal pixels
                const unsigned pixels = value;
                const unsigned bytes = nibbles ? (pixels + 1) / 2 : pixels;
                for (unsigned i = 0; i < bytes; ++i) {
                    std::uint8_t b = 0;
                    if (!in.Next(b)) return LoadFormatError;
                    if (!nibbles) {
                        put(b);
                    } else {
                        put(b >> 4u);
                        if (2 * i + 1 < pixels) put(b & 15u);
                    }
                }
                std::uint8_t pad = 0;
                if ((bytes & 1) != 0 && !in.Next(pad)) return LoadFormatError;
                break;
            }
        }
    }
}

}  // namespace

bool LoadableImage(const ImageBuffer* image) {
    return image != nullptr && image->headerType == ImageHeaderType && image->bytesPerPixel == 4 &&
           image->width >= 1 && image->height >= 1 && image->pitch % 4 == 0 &&
           image->pitch >= static_cast<std::int64_t>(image->width) * 4;
}

int DecodeBmp(ByteSource& source, ImageBuffer* image) {
    if (!LoadableImage(image)) return LoadIllegalCall;
    try {
        Picture picture;
        if (!ReadHeaders(source, picture)) return LoadFormatError;
        if (picture.compression == CompressionRle8 || picture.compression == CompressionRle4) {
            return DecodeRle(source, picture, image);
        }
        return DecodeRows(source, picture, image);
    } catch (const std::bad_alloc&) {
        // Only the row buffers are allocated, no larger than the image's own rows.
        return LoadFormatError;
    }
}

}  // namespace platform
