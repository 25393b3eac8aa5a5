// Writes BMP files for the loader's tests and seed corpus. Every header field is set by
// the caller, so both valid pictures and each kind of malformed one can be made; the
// writer checks nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace bmptest {

struct BmpLayout {
    std::uint32_t infoSize = 40;  // 12 writes the 16-bit core header
    std::int32_t width = 1;
    std::int32_t height = 1;  // negative: rows are stored top row first
    std::uint16_t planes = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    // Bit-field masks red, green, blue (alpha): written inside headers of 52 bytes and
    // more at 40.., as far as the header reaches, else right after the header.
    std::vector<std::uint32_t> masks{};
    std::vector<std::uint32_t> palette{};           // 0x00RRGGBB; 3 bytes an entry after a core header
    std::vector<std::vector<std::uint8_t>> rows{};  // top row first, unpadded; the writer pads to 4
    std::vector<std::uint8_t> data{};               // raw pixel data (run-length), used when rows is empty
    std::optional<std::uint32_t> pixelOffset{};     // default: right after the palette
};

inline void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    Put16(out, at, v & 0xFFFFu);
    Put16(out, at + 2, v >> 16);
}

inline std::vector<std::uint8_t> MakeBmp(const BmpLayout& layout) {
    const bool core = layout.infoSize == 12;
    const bool masksInside = layout.infoSize >= 52;
    std::vector<std::uint8_t> out(14 + layout.infoSize, 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 14, layout.infoSize);
    if (core) {
        Put16(out, 18, static_cast<std::uint32_t>(layout.width));
        Put16(out, 20, static_cast<std::uint32_t>(layout.height));
        Put16(out, 22, layout.planes);
        Put16(out, 24, layout.bits);
    } else {
        const auto field = [&](std::size_t at, std::uint32_t v, std::size_t size) {
            if (at + size > layout.infoSize) return;  // a short header leaves the field out
            size == 2 ? Put16(out, 14 + at, v) : Put32(out, 14 + at, v);
        };
        field(4, static_cast<std::uint32_t>(layout.width), 4);
        field(8, static_cast<std::uint32_t>(layout.height), 4);
        field(12, layout.planes, 2);
        field(14, layout.bits, 2);
        field(16, layout.compression, 4);
        field(32, layout.coloursUsed, 4);
        if (masksInside) {
            for (std::size_t i = 0; i < layout.masks.size(); ++i) field(40 + 4 * i, layout.masks[i], 4);
        }
    }
    if (!masksInside) {
        for (std::uint32_t mask : layout.masks) {
            out.resize(out.size() + 4);
            Put32(out, out.size() - 4, mask);
        }
    }
    for (std::uint32_t colour : layout.palette) {
        out.push_back(static_cast<std::uint8_t>(colour));
        out.push_back(static_cast<std::uint8_t>(colour >> 8));
        out.push_back(static_cast<std::uint8_t>(colour >> 16));
        if (!core) out.push_back(0);
    }
    const std::uint32_t offset = layout.pixelOffset.value_or(static_cast<std::uint32_t>(out.size()));
    if (out.size() < offset) out.resize(offset, 0);
    const bool topDown = layout.height < 0;
    for (std::size_t i = 0; i < layout.rows.size(); ++i) {
        const auto& row = layout.rows[topDown ? i : layout.rows.size() - 1 - i];
        out.insert(out.end(), row.begin(), row.end());
        out.resize(out.size() + (4 - row.size() % 4) % 4, 0);
    }
    if (layout.rows.empty()) out.insert(out.end(), layout.data.begin(), layout.data.end());
    Put32(out, 2, static_cast<std::uint32_t>(out.size()));
    Put32(out, 10, offset);
    return out;
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace bmptest
