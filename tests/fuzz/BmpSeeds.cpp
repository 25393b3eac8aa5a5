// Writes the seed corpus of the BMP fuzz target: one small file of every accepted form
// ("form-*.bmp"), of every malformed header ("bad-*.bmp") and of files cut short or
// claiming far more than they hold ("cut-*.bmp"). The corpus replay test expects status
// 0 from every form and 3 from every other seed.
// Usage: tumblix_bmp_seeds <folder>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/MalformedBmps.h"

namespace {

using namespace bmptest;

// Each entry pairs a seed name with the layout MakeBmp turns into a file. Fields that an entry
// leaves out keep BmpLayout's defaults, so an entry spells out only what sets its form apart.
// Names must stay unique, because main builds the file name from them and a repeated name would
// overwrite the earlier seed.
std::vector<std::pair<std::string, BmpLayout>> Forms() {
    const std::vector<std::uint32_t> rgb = {0xFF0000, 0xFF00, 0xFF};
    // The fourth mask takes the top byte, so the four masks cover a 32-bit pixel without
    // overlapping.
    const std::vector<std::uint32_t> rgba = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    // The run-length streams are written out by hand. In rle8-every-code, 4,1 fills the first row
    // with index 1 and 0,0 ends it; 0,3,2,3,4,0 is three literal pixels plus a padding byte, and
    // 1,5 completes that row; after the next 0,0, the delta 0,2,1,0 skips one pixel, 2,6 draws
    // two, and 0,1 ends the bitmap. The clipped forms have runs longer than the row, such as 10
    // pixels at width 3, and 8bit-colours-used has indices 2 and 255 beyond its two palette
    // entries.
    return {
        {"1bit", {.width = 9, .height = 2, .bits = 1, .palette = Greys(2), .rows = Ramp(9, 2, 1)}},
        {"4bit", {.width = 3, .height = 2, .bits = 4, .palette = Greys(16), .rows = Ramp(3, 2, 4)}},
        {"8bit", {.width = 3, .height = 2, .bits = 8, .palette = Greys(256), .rows = Ramp(3, 2, 8)}},
        {"8bit-core",
         {.infoSize = 12, .width = 3, .height = 2, .bits = 8, .palette = Greys(256), .rows = Ramp(3, 2, 8)}},
        {"8bit-header-64",
         {.infoSize = 64, .width = 3, .height = 2, .bits = 8, .palette = Greys(256), .rows = Ramp(3, 2, 8)}},
        {"8bit-colours-used",
         {.width = 4,
          .height = 1,
          .bits = 8,
          .coloursUsed = 2,
          .palette = Greys(2),
          .rows = {{0, 1, 2, 255}}}},
        {"8bit-top-down",
         {.width = 3, .height = -2, .bits = 8, .palette = Greys(256), .rows = Ramp(3, 2, 8)}},
        {"16bit-555", {.width = 3, .height = 2, .bits = 16, .rows = Ramp(3, 2, 16)}},
        {"16bit-565",
         {.width = 3,
          .height = 2,
          .bits = 16,
          .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F},
          .rows = Ramp(3, 2, 16)}},
        {"16bit-565-header-52",
         {.infoSize = 52,
          .width = 3,
          .height = 2,
          .bits = 16,
          .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F},
          .rows = Ramp(3, 2, 16)}},
        {"16bit-4444-v4",
         {.infoSize = 108,
          .width = 2,
          .height = 2,
          .bits = 16,
          .compression = 3,
          .masks = {0xF000, 0x0F00, 0x00F0, 0x000F},
          .rows = Ramp(2, 2, 16)}},
        {"24bit", {.width = 3, .height = 2, .bits = 24, .rows = Ramp(3, 2, 24)}},
        {"24bit-top-down", {.width = 3, .height = -2, .bits = 24, .rows = Ramp(3, 2, 24)}},
        {"24bit-core", {.infoSize = 12, .width = 3, .height = 2, .bits = 24, .rows = Ramp(3, 2, 24)}},
        {"24bit-header-16", {.infoSize = 16, .width = 3, .height = 2, .bits = 24, .rows = Ramp(3, 2, 24)}},
        {"24bit-planes-0", {.width = 3, .height = 2, .planes = 0, .bits = 24, .rows = Ramp(3, 2, 24)}},
        {"24bit-bitfields",
         {.width = 2,
          .height = 2,
          .bits = 24,
          .compression = 3,
          .masks = {0x000007, 0x000038, 0x0001C0},
          .rows = Ramp(2, 2, 24)}},
        {"32bit", {.width = 2, .height = 2, .bits = 32, .rows = Ramp(2, 2, 32)}},
        {"32bit-top-down", {.width = 2, .height = -2, .bits = 32, .rows = Ramp(2, 2, 32)}},
        {"32bit-v4-plain",
         {.infoSize = 108, .width = 2, .height = 2, .bits = 32, .masks = rgba, .rows = Ramp(2, 2, 32)}},
        {"32bit-bitfields",
         {.width = 2, .height = 2, .bits = 32, .compression = 3, .masks = rgb, .rows = Ramp(2, 2, 32)}},
        {"32bit-bitfields-top-down",
         {.width = 2, .height = -2, .bits = 32, .compression = 3, .masks = rgb, .rows = Ramp(2, 2, 32)}},
        {"32bit-header-56",
         {.infoSize = 56,
          .width = 2,
          .height = 2,
          .bits = 32,
          .compression = 3,
          .masks = rgba,
          .rows = Ramp(2, 2, 32)}},
        {"32bit-v4-alpha",
         {.infoSize = 108,
          .width = 2,
          .height = 2,
          .bits = 32,
          .compression = 3,
          .masks = rgba,
          .rows = Ramp(2, 2, 32)}},
        {"32bit-v5-1010102",
         {.infoSize = 124,
          .width = 2,
          .height = 2,
          .bits = 32,
          .compression = 3,
          .masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
          .rows = Ramp(2, 2, 32)}},
        {"32bit-zero-and-full-masks",
         {.infoSize = 108,
          .width = 2,
          .height = 1,
          .bits = 32,
          .compression = 3,
          .masks = {0xFFFFFFFF, 0, 0xFF, 0},
          .rows = Ramp(2, 1, 32)}},
        {"rle8-every-code",
         {.width = 4,
          .height = 3,
          .bits = 8,
          .compression = 1,
          .coloursUsed = 16,
          .palette = Greys(16),
          .data = {4, 1, 0, 0, 0, 3, 2, 3, 4, 0, 1, 5, 0, 0, 0, 2, 1, 0, 2, 6, 0, 1}}},
        {"rle8-clipped",
         {.width = 3,
          .height = 2,
          .bits = 8,
          .compression = 1,
          .coloursUsed = 16,
          .palette = Greys(16),
          .data = {10, 1, 0, 0, 0, 5, 7, 8, 9, 10, 11, 0, 0, 1}}},
        {"rle8-no-wrap",
         {.width = 3,
          .height = 2,
          .bits = 8,
          .compression = 1,
          .coloursUsed = 16,
          .palette = Greys(16),
          .data = {5, 1, 2, 2, 0, 0, 1, 3, 0, 1}}},
        {"rle8-ends-with-end-of-line",
         {.width = 2,
          .height = 2,
          .bits = 8,
          .compression = 1,
          .coloursUsed = 16,
          .palette = Greys(16),
          .data = {2, 1, 0, 0, 2, 2, 0, 0}}},
        {"rle8-delta-past-top",
         {.width = 2,
          .height = 3,
          .bits = 8,
          .compression = 1,
          .coloursUsed = 16,
          .palette = Greys(16),
          .data = {2, 1, 0, 2, 0, 5}}},
        {"rle8-delta-past-right",
         {.width = 2,
          .height = 2,
          .bits = 8,
          .compression = 1,
          .coloursUsed = 16,
          .palette = Greys(16),
          .data = {0, 2, 255, 0, 3, 1, 0, 0, 2, 2, 0, 1}}},
        {"rle4-every-code",
         {.width = 5,
          .height = 2,
          .bits = 4,
          .compression = 2,
          .palette = Greys(16),
          .data = {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 2, 1, 0, 2, 0x89, 0, 1}}},
        {"rle4-clipped",
         {.width = 3,
          .height = 2,
          .bits = 4,
          .compression = 2,
          .palette = Greys(16),
          .data = {9, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 1}}},
    };
}

bool Save(const std::string& folder, const std::string& name, const Bytes& bytes) {
    const std::string path = folder + "/" + name + ".bmp";
    WriteFile(path, bytes);
    // WriteFile's outcome is judged by opening the path again for reading; the contents are not
    // compared.
    std::FILE* check = std::fopen(path.c_str(), "rb");
    if (check == nullptr) {
        std::fprintf(stderr, "tumblix_bmp_seeds: cannot write %s\n", path.c_str());
        return false;
    }
    std::fclose(check);
    return true;
}

}  // namespace

// Exit status 2 means wrong usage, 1 that at least one seed could not be saved, and 0 that all
// were. A failed save is reported but does not stop the remaining seeds.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tumblix_bmp_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    // Save stands to the left of && so that it still runs once ok is false; the other way round,
    // the first failure would skip every later file.
    for (const auto& [name, layout] : Forms()) ok = Save(folder, "form-" + name, MakeBmp(layout)) && ok;
    for (const Malformed& file : MalformedFiles()) {
        ok = Save(folder, "bad-" + std::string(file.name), file.Make()) && ok;
    }

    // Cut at each header boundary, inside the palette and the masks, and inside the rows.
    const std::pair<const char*, Bytes (*)()> bases[] = {{"24bit", Base24},   {"8bit", Base8},
                                                         {"core", BaseCore8}, {"masks", BaseMasks16},
                                                         {"v5", BaseV5},      {"rle8", BaseRle8}};
    // Each base is built once and then cut at several lengths. The length is part of the file
    // name, so when two cut points coincide, as infoEnd and offset do if pixel data directly
    // follows the info header, the same bytes are simply written again.
    for (const auto& [name, base] : bases) {
        const Bytes whole = base();
        // Low two bytes of the little-endian pixel data offset, enough for offsets below 65536.
        // For example, 0x36 and 0x04 give 0x436, or 1078: 14 + 40 bytes of headers and 256 palette
        // entries of 4 bytes.
        const std::size_t offset = whole[10] | whole[11] << 8;
        // The info header follows the 14-byte file header and starts with its own size. One byte
        // is enough for sizes below 256; a 124-byte header ends at 138.
        const std::size_t infoEnd = 14 + whole[14];
        // With infoEnd 54 and offset 1078, the midpoint cut falls at 566, inside the palette. The
        // cut at offset keeps all headers but no pixel data, and the last one drops just the final
        // byte.
        for (std::size_t length :
             {std::size_t{1}, std::size_t{2}, std::size_t{10}, std::size_t{14}, std::size_t{18}, infoEnd - 1,
              infoEnd, (infoEnd + offset) / 2, offset, offset + 3, whole.size() - 1}) {
            // A length at or past the end would leave the file whole, which is no cut seed, and
            // would take the iterator below beyond the end.
            if (length == 0 || length >= whole.size()) continue;
            // Only the tail is dropped; the header fields kept still describe the whole file.
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            // The std::string conversion is needed because name is a plain pointer, and two
            // character pointers cannot be added.
            ok = Save(folder, "cut-" + std::string(name) + "-at-" + std::to_string(length), cut) && ok;
        }
    }
    // Sizes far beyond the bytes in the file.
    BmpLayout huge{.width = 100000, .height = -100000, .bits = 8, .coloursUsed = 16, .palette = Greys(16)};
    // The header claims 100000 x 100000 one-byte pixels, 10^10 bytes, against 64 present. That
    // product exceeds 32 bits and would wrap to 1410065408. Index 7 lies within the 16-entry
    // palette.
    huge.data = Bytes(64, 7);
    ok = Save(folder, "cut-huge-top-down", MakeBmp(huge)) && ok;
    // Only the sign of the height changes, so the pair differs in row order alone.
    huge.height = 100000;
    ok = Save(folder, "cut-huge-bottom-up", MakeBmp(huge)) && ok;
    Bytes lowest = MakeBmp({.width = 2, .height = -2, .bits = 24, .rows = Ramp(2, 2, 24)});
    // Offset 22 is the height field: 14 bytes of file header, then 4 of header size and 4 of
    // width. The value is the lowest 32-bit signed integer, whose negation does not fit in 32
    // bits. It is patched in afterwards so that MakeBmp builds its rows from an ordinary height.
    Put32(lowest, 22, 0x80000000);
    ok = Save(folder, "cut-height-min", lowest) && ok;
    // These are the same eight data bytes as in the accepted form rle8-ends-with-end-of-line, so
    // the claimed dimensions are what sets this seed apart.
    ok = Save(folder, "cut-huge-rle8",
              MakeBmp({.width = 100000,
                       .height = 100000,
                       .bits = 8,
                       .compression = 1,
                       .coloursUsed = 16,
                       .palette = Greys(16),
                       .data = {2, 1, 0, 0, 2, 2, 0, 0}})) &&
         ok;
    return ok ? 0 : 1;
}
