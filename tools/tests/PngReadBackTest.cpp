// The tools' PNG reader, which compares committed icons with fresh ones by their pixels and
// feeds the window icon's build tool: every row filter undone to values worked out by
// hand, the generator's own files read back, the same pixels found whatever deflate made of
// them, damaged files and critical chunks it does not know refused, the caller's size
// limit kept.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/Pictures.h"
#include "tools/png/Png.h"

namespace pictures {
namespace {

using Bytes = std::vector<std::uint8_t>;

void PutBe32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The parts one after another.
Bytes Join(std::initializer_list<const Bytes*> parts) {
    Bytes out;
    for (const Bytes* part : parts) std::copy(part->begin(), part->end(), std::back_inserter(out));
    return out;
}

void PutChunk(Bytes& out, const std::string& type, const Bytes& body) {
    PutBe32(out, static_cast<std::uint32_t>(body.size()));
    const Bytes typeBytes(type.begin(), type.end());
    const Bytes typed = Join({&typeBytes, &body});
    std::copy(typed.begin(), typed.end(), std::back_inserter(out));
    PutBe32(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

struct PngParts {
    std::uint32_t width = 2;
    std::uint32_t height = 2;
    std::uint8_t colourType = 6;
    Bytes rows;  // each row's filter byte, then its filtered bytes
    int level = 9;
    std::string extraType = {};  // a chunk between the header and the data, when not empty
    Bytes extraBody = {};
};

Bytes MakePng(const PngParts& parts) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutBe32(header, parts.width);
    PutBe32(header, parts.height);
    header.insert(header.end(), {8, parts.colourType, 0, 0, 0});
    PutChunk(out, "IHDR", header);
    if (!parts.extraType.empty()) PutChunk(out, parts.extraType, parts.extraBody);
    uLongf size = compressBound(static_cast<uLong>(parts.rows.size()));
    Bytes data(size);
    EXPECT_EQ(
        compress2(data.data(), &size, parts.rows.data(), static_cast<uLong>(parts.rows.size()), parts.level),
        Z_OK);
    data.resize(size);
    PutChunk(out, "IDAT", data);
    PutChunk(out, "IEND", {});
    return out;
}

// Two pixels a row. The first row is stored as it is; the second, under each filter, holds
// the same bytes, so that each filter's prediction shows in what it decodes to.
const Bytes FirstRow{10, 20, 100, 40, 12, 20, 50, 200};
const Bytes SecondRowFiltered{100, 2, 50, 4, 5, 6, 7, 8};

Bytes TwoRows(std::uint8_t filter) {
    const Bytes none{0};
    const Bytes second{filter};
    return Join({&none, &FirstRow, &second, &SecondRowFiltered});
}

TEST(PngReadBack, EachFilterIsUndone) {
    struct Case {
        const char* filter;
        std::uint8_t type;
        Bytes second;
    };
    const Case cases[]{
        {"none", 0, {100, 2, 50, 4, 5, 6, 7, 8}},
        // Each byte plus the byte one pixel to its left.
        {"sub", 1, {100, 2, 50, 4, 105, 8, 57, 12}},
        // Plus the byte above.
        {"up", 2, {110, 22, 150, 44, 17, 26, 57, 208}},
        // Plus the mean of left and above, rounded down: (105 + 12) / 2 = 58, (24 + 200) / 2 = 112.
        {"average", 3, {105, 12, 100, 24, 63, 22, 82, 120}},
        // Plus whichever of left, above and above-left is nearest to left + above - above-left:
        // above for the first pixel (nothing is left of it); then left (110), left (22),
        // above-left (100, the estimate 150 + 50 - 100 being 100 itself) and above (200).
        {"Paeth", 4, {110, 22, 150, 44, 115, 28, 107, 208}},
    };
    for (const Case& c : cases) {
        const RgbaPicture picture = DecodePng(MakePng({.rows = TwoRows(c.type)}));
        ASSERT_EQ(picture.width, 2) << c.filter;
        ASSERT_EQ(picture.height, 2) << c.filter;
        EXPECT_EQ(picture.rgba, Join({&FirstRow, &c.second})) << c.filter;
    }
}

TEST(PngReadBack, TheGeneratorsFilesGiveBackTheirPixels) {
    std::vector<RgbaPicture> pictures{IconPicture(48), IconPicture(64)};
    // Noise and a single pixel: every filter is tried on each row, and bytes wrap around.
    RgbaPicture noise{37, 11, {}};
    std::uint32_t state = 12345;
    for (int i = 0; i < 37 * 11 * 4; ++i) {
        state = state * 1103515245U + 12345U;
        noise.rgba.push_back(static_cast<std::uint8_t>(state >> 23));
    }
    pictures.push_back(noise);
    pictures.push_back({1, 1, {255, 0, 128, 7}});
    for (const RgbaPicture& picture : pictures) {
        const RgbaPicture back = DecodePng(EncodePng(picture.width, picture.height, picture.rgba));
        EXPECT_EQ(back.width, picture.width);
        EXPECT_EQ(back.height, picture.height);
        EXPECT_EQ(back.rgba, picture.rgba) << picture.width << " x " << picture.height;
    }
}

TEST(PngReadBack, OtherDeflateBytesGiveTheSamePixels) {
    const Bytes stored = MakePng({.rows = TwoRows(4), .level = 0});
    const Bytes best = MakePng({.rows = TwoRows(4), .level = 9});
    ASSERT_NE(stored, best);
    EXPECT_EQ(DecodePng(stored).rgba, DecodePng(best).rgba);
}

TEST(PngReadBack, DamagedFilesAreRefused) {
    const Bytes good = MakePng({.rows = TwoRows(1)});
    Bytes badSignature = good;
    badSignature[1] = 'Q';
    Bytes badCrc = good;
    badCrc[8 + 8 + 13] ^= 1;  // the header chunk's CRC
    Bytes unknownFilter = TwoRows(1);
    unknownFilter[9] = 5;
    Bytes shortRows = TwoRows(1);
    shortRows.pop_back();
    const struct {
        const char* what;
        Bytes file;
    } cases[]{
        {"no signature", badSignature},
        {"wrong CRC", badCrc},
        {"cut inside a chunk", Bytes(good.begin(), good.end() - 6)},
        {"no end chunk", Bytes(good.begin(), good.end() - 12)},
        {"RGB, not RGBA", MakePng({.colourType = 2, .rows = TwoRows(1)})},
        {"a row missing", MakePng({.height = 3, .rows = TwoRows(1)})},
        {"a byte missing", MakePng({.rows = shortRows})},
        {"more data than the rows hold", MakePng({.width = 1, .height = 3, .rows = TwoRows(1)})},
        {"unknown filter", MakePng({.rows = unknownFilter})},
        {"zero width", MakePng({.width = 0, .rows = TwoRows(1)})},
        {"wider than the limit", MakePng({.width = PngMaxSide + 1, .rows = TwoRows(1)})},
        // Critical chunks (upper-case first letter) change what the pixels mean.
        {"a palette", MakePng({.rows = TwoRows(1), .extraType = "PLTE", .extraBody = {0, 0, 0}})},
        {"a second header", MakePng({.rows = TwoRows(1),
                                     .extraType = "IHDR",
                                     .extraBody = {0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0}})},
        {"an unknown critical chunk", MakePng({.rows = TwoRows(1), .extraType = "ABCD", .extraBody = {1}})},
    };
    for (const auto& c : cases) EXPECT_THROW(DecodePng(c.file), std::runtime_error) << c.what;
}

TEST(PngReadBack, AncillaryChunksAreSkipped) {
    const Bytes plain = MakePng({.rows = TwoRows(2)});
    const Bytes withText = MakePng({.rows = TwoRows(2), .extraType = "tEXt", .extraBody = {'a', 0, 'b'}});
    EXPECT_EQ(DecodePng(withText).rgba, DecodePng(plain).rgba);
}

TEST(PngReadBack, TheCallersSideLimitHoldsEachWay) {
    // Files of transparent black rows, each under filter 0.
    const auto blank = [](std::uint32_t width, std::uint32_t height) {
        return MakePng({.width = width, .height = height, .rows = Bytes((width * 4 + 1) * height, 0)});
    };
    EXPECT_EQ(DecodePng(blank(2, 2), 2).rgba, Bytes(16, 0));
    EXPECT_THROW(DecodePng(blank(3, 2), 2), std::runtime_error);
    EXPECT_THROW(DecodePng(blank(2, 3), 2), std::runtime_error);
    EXPECT_EQ(DecodePng(blank(3, 2)).width, 3);
}

}  // namespace
}  // namespace pictures
