// The built-in font: every printable character has its own visible glyph, and glyphs
// keep the gap column and row that text spaced 8 pixels apart relies on.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "platform/font/Font8x8.h"

namespace {

using platform::Glyph;
using platform::GlyphSize;

using Rows = std::array<std::uint8_t, GlyphSize>;

Rows RowsOf(unsigned char c) {
    Rows rows{};
    for (int r = 0; r < GlyphSize; ++r) rows[r] = Glyph(c)[r];
    return rows;
}

TEST(Font8x8, EveryPrintableCharacterHasItsOwnGlyph) {
    std::map<Rows, unsigned char> owner;
    for (unsigned c = 0x21; c <= 0x7E; ++c) {
        const Rows rows = RowsOf(static_cast<unsigned char>(c));
        EXPECT_NE(rows, Rows{}) << "'" << static_cast<char>(c) << "' is blank";
        const auto [at, fresh] = owner.emplace(rows, static_cast<unsigned char>(c));
        EXPECT_TRUE(fresh) << "'" << static_cast<char>(c) << "' looks like '" << static_cast<char>(at->second)
                           << "'";
    }
}

TEST(Font8x8, SpaceAndBytesOutsidePrintableAsciiAreBlank) {
    for (unsigned c : {0x00u, 0x01u, 0x0Au, 0x1Fu, 0x20u, 0x7Fu, 0x80u, 0xC3u, 0xFFu})
        EXPECT_EQ(RowsOf(static_cast<unsigned char>(c)), Rows{}) << c;
}

TEST(Font8x8, GlyphsLeaveTheGapColumnAndRowFree) {
    // Only descenders reach into the bottom row; nothing reaches the right-hand column.
    const std::string descenders = "gjpqy,_";
    for (unsigned c = 0x20; c <= 0x7E; ++c) {
        const Rows rows = RowsOf(static_cast<unsigned char>(c));
        for (int r = 0; r < GlyphSize; ++r)
            EXPECT_EQ(rows[r] & 0x01, 0) << "'" << static_cast<char>(c) << "' row " << r;
        if (descenders.find(static_cast<char>(c)) == std::string::npos) {
            EXPECT_EQ(rows[GlyphSize - 1], 0) << "'" << static_cast<char>(c) << "'";
        }
    }
}

}  // namespace
