// The malformed BMP files, one list for the loader's unit test (each must fail and leave
// its image alone) and for the fuzz target's seed corpus (written as bad-<name>.bmp), and
// the small well-formed files they are damaged from, which the cut-file tests share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/support/BmpWriter.h"

namespace bmptest {

using Bytes = std::vector<std::uint8_t>;
using Rows = std::vector<std::vector<std::uint8_t>>;

// `count` greys, evenly apart from black.
inline std::vector<std::uint32_t> Greys(std::uint32_t count) {
    std::vector<std::uint32_t> palette;
    // The step is a whole-number division: 16 greys go 0x00, 0x10 up to 0xF0, and 3 greys are
    // 0x00, 0x55, 0xAA, so white is reached only with 256. A count of 0 gives an empty palette
    // without dividing, and a count above 256 makes the step 0 and every entry black.
    for (std::uint32_t i = 0; i < count; ++i) palette.push_back((i * 0x010101u * (256 / count)) & 0xFFFFFF);
    return palette;
}

// `height` rows of a `width`-pixel picture at `bits`, each row a different byte ramp.
inline Rows Ramp(int width, int height, int bits) {
    Rows rows;
    // Rounded up to whole bytes: 5 pixels at 4 bits are 20 bits, so 3 bytes. The padding to 4 is
    // left to MakeBmp.
    const std::size_t bytes = (static_cast<std::size_t>(width) * bits + 7) / 8;
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> row;
        // Wraps at 256. At 8 bits a 2 x 2 picture gets the rows 1, 12 and 38, 49.
        for (std::size_t i = 0; i < bytes; ++i) row.push_back(static_cast<std::uint8_t>(y * 37 + i * 11 + 1));
        rows.push_back(row);
    }
    return rows;
}

// ---- Well-formed 2 x 2 files (the last two are malformed as they stand) ----------------

inline Bytes Base24() { return MakeBmp({.width = 2, .height = 2, .bits = 24, .rows = Ramp(2, 2, 24)}); }
// All 256 entries are present, so the pixels start at 14 + 40 + 1024 = 1078.
inline Bytes Base8() {
    return MakeBmp({.width = 2, .height = 2, .bits = 8, .palette = Greys(256), .rows = Ramp(2, 2, 8)});
}
// Palette entries take 3 bytes here, so the pixels start at 14 + 12 + 768 = 794, and width, height
// and bits are 16-bit fields at 18, 20 and 24.
inline Bytes BaseCore8() {
    return MakeBmp(
        {.infoSize = 12, .width = 2, .height = 2, .bits = 8, .palette = Greys(256), .rows = Ramp(2, 2, 8)});
}
// The 40-byte header has no room for masks: they follow it at 54 to 65, and the pixels start at
// 66.
inline Bytes BaseMasks16() {
    return MakeBmp({.width = 2,
                    .height = 2,
                    .bits = 16,
                    .compression = 3,
                    .masks = {0xF800, 0x07E0, 0x001F},
                    .rows = Ramp(2, 2, 16)});
}
// At 124 bytes the header holds the four masks itself, from file offset 54, and the pixels start
// at 138.
inline Bytes BaseV5() {
    return MakeBmp({.infoSize = 124,
                    .width = 2,
                    .height = 2,
                    .bits = 32,
                    .compression = 3,
                    .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                    .rows = Ramp(2, 2, 32)});
}
// The data reads: two pixels of index 1, end of line, two of index 2, end of picture. With no rows
// given, MakeBmp appends it as it is.
inline Bytes BaseRle8() {
    return MakeBmp({.width = 2,
                    .height = 2,
                    .bits = 8,
                    .compression = 1,
                    .coloursUsed = 16,
                    .palette = Greys(16),
                    .data = {2, 1, 0, 0, 2, 2, 0, 1}});
}
// A run's byte holds two alternating indices: 0x12 gives pixels 1 and 2, 0x34 gives 3 and 4.
inline Bytes BaseRle4() {
    return MakeBmp({.width = 2,
                    .height = 2,
                    .bits = 4,
                    .compression = 2,
                    .palette = Greys(16),
                    .data = {2, 0x12, 0, 0, 2, 0x34, 0, 1}});
}
// Fewer palette entries than the bits call for.
inline Bytes Base4ShortPalette() {
    // The row bytes 1, 12, 23 are the indices 0, 1, 0, 12, 1, and 12 lies past the three entries.
    return MakeBmp({.width = 5, .height = 1, .bits = 4, .palette = Greys(3), .rows = Ramp(5, 1, 4)});
}
inline Bytes Base1OneEntry() {
    // Each row uses index 1 once, but only entry 0 exists.
    return MakeBmp({.width = 2, .height = 2, .bits = 1, .palette = {0x112233}, .rows = {{0x40}, {0x80}}});
}

// ---- The malformed files ---------------------------------------------------------------

struct Malformed {
    const char* name;  // also the seed's file name: bad-<name>.bmp
    Bytes (*base)();
    // Edits the finished file in place and may change its length.
    std::function<void(Bytes&)> damage;

    Bytes Make() const {
        // Built anew on each call, so one damage never carries over into another file.
        Bytes bytes = base();
        damage(bytes);
        return bytes;
    }
};

inline std::vector<Malformed> MalformedFiles() {
    // Offsets count from the start of the file, so a header field sits 14 past its place in the
    // header: the width, at 4, is at 18. The values are captured by copy, as the returned function
    // outlives this call. Put32 checks no bounds, so the offset must lie inside the base file.
    const auto set32 = [](std::size_t at, std::uint32_t v) { return [=](Bytes& b) { Put32(b, at, v); }; };
    const auto set16 = [](std::size_t at, std::uint32_t v) { return [=](Bytes& b) { Put16(b, at, v); }; };
    const auto asIs = [](Bytes&) {};
    // Some values sit right at a limit. An info size of 0xFFFFFFF2 plus 14 is 0 in 32 bits; the
    // file size less 13 ends the header one byte past the end; offset 53 is the header's last
    // byte, and 62 is where the third mask starts.
    return {
        {"signature-BA", Base24, [](Bytes& b) { b[1] = 'A'; }},
        {"signature-bm", Base24,
         [](Bytes& b) {
             b[0] = 'b';
             b[1] = 'm';
         }},
        {"raw-dump-FD", Base24, [](Bytes& b) { b[0] = 0xFD; }},
        {"raw-dump-FE", Base24, [](Bytes& b) { b[0] = 0xFE; }},
        {"empty", Base24, [](Bytes& b) { b.clear(); }},
        {"info-size-0", Base24, set32(14, 0)},
        {"info-size-11", Base24, set32(14, 11)},
        {"info-size-13", Base24, set32(14, 13)},
        {"info-size-15", Base24, set32(14, 15)},
        {"info-size-past-end", Base24,
         [](Bytes& b) { Put32(b, 14, static_cast<std::uint32_t>(b.size() - 13)); }},
        {"info-size-wraps", Base24, set32(14, 0xFFFFFFF2)},
        {"info-size-max", Base24, set32(14, 0xFFFFFFFF)},
        {"width-0", Base24, set32(18, 0)},
        {"width-negative", Base24, set32(18, 0xFFFFFFFE)},
        {"width-max", Base24, set32(18, 0x7FFFFFFF)},
        {"height-0", Base24, set32(22, 0)},
        {"height-max", Base24, set32(22, 0x7FFFFFFF)},
        {"width-height-max-32bit", BaseV5,
         [](Bytes& b) {
             // At 4 bytes a pixel a row alone passes 32 bits, and the whole picture passes a
             // signed 64-bit size.
             Put32(b, 18, 0x7FFFFFFF);
             Put32(b, 22, 0x7FFFFFFF);
         }},
        {"planes-2", Base24, set16(26, 2)},
        {"planes-max", Base24, set16(26, 0xFFFF)},
        {"bits-0", Base24, set16(28, 0)},
        {"bits-2", Base8, set16(28, 2)},
        {"bits-15", Base24, set16(28, 15)},
        {"bits-33", Base24, set16(28, 33)},
        {"bits-max", Base24, set16(28, 0xFFFF)},
        {"compression-4", Base24, set32(30, 4)},
        {"compression-6", BaseV5, set32(30, 6)},
        {"compression-max", Base24, set32(30, 0xFFFFFFFF)},
        {"rle8-24bit", Base24, set32(30, 1)},
        {"rle4-8bit", Base8, set32(30, 2)},
        {"rle8-4bit", BaseRle4, set32(30, 1)},
        {"rle8-top-down", BaseRle8, set32(22, 0xFFFFFFFE)},
        {"rle4-top-down", BaseRle4, set32(22, 0xFFFFFFFE)},
        {"bitfields-8bit", Base8, set32(30, 3)},
        {"offset-0", Base24, set32(10, 0)},
        {"offset-in-info-header", Base24, set32(10, 53)},
        {"offset-in-masks", BaseMasks16, set32(10, 62)},
        {"offset-at-end", Base24, [](Bytes& b) { Put32(b, 10, static_cast<std::uint32_t>(b.size())); }},
        {"offset-max", Base8, set32(10, 0xFFFFFFFF)},
        {"offset-max-rle8", BaseRle8, set32(10, 0xFFFFFFFF)},
        {"core-width-0", BaseCore8, set16(18, 0)},
        {"core-height-0", BaseCore8, set16(20, 0)},
        {"core-bits-9", BaseCore8, set16(24, 9)},
        // The palette entries a picture uses must all be there before its pixel data.
        {"palette-cut-by-pixels", Base8, set32(10, 14 + 40 + 255 * 4)},
        {"palette-cut-by-pixels-core", BaseCore8, set32(10, 14 + 12 + 255 * 3)},
        {"palette-short-4bit", Base4ShortPalette, asIs},
        {"palette-short-1bit", Base1OneEntry, asIs},
        {"colours-used-beyond-palette", Base1OneEntry, set32(46, 2)},
    };
}

}  // namespace bmptest
