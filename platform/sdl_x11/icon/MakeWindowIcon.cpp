// A build-time tool of the window backend: reads the game's icon files (8-bit RGBA PNG, the
// form the picture generator writes) and writes the C++ source of WindowIcon(), the icon
// as the window hands it to the desktop (see WindowIcon.h).
//   MakeWindowIcon OUT.cpp ICON.png...
// Any other PNG form, a damaged file or a failed write ends it with a message and status 1,
// leaving no output behind.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Icon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> argb;  // rows top first, 0xAARRGGBB, straight alpha
};

std::uint32_t Be32(const std::vector<unsigned char>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | static_cast<std::uint32_t>(bytes[at + 3]);
}

int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = p > a ? p - a : a - p;
    const int pb = p > b ? p - b : b - p;
    const int pc = p > c ? p - c : c - p;
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

Icon ReadPng(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(name + ": cannot be read");
    const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    constexpr std::array<unsigned char, 8> Signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < Signature.size() || !std::equal(Signature.begin(), Signature.end(), file.begin())) {
        throw std::runtime_error(name + ": not a PNG file");
    }
    Icon icon;
    std::vector<unsigned char> compressed;
    bool header = false;
    bool ended = false;
    for (std::size_t at = Signature.size(); !ended;) {
        if (file.size() - at < 12) throw std::runtime_error(name + ": cut short");
        const std::uint32_t length = Be32(file, at);
        if (length > file.size() - at - 12) throw std::runtime_error(name + ": a chunk runs past the end");
        const std::string type(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               file.begin() + static_cast<std::ptrdiff_t>(at + 8));
        const unsigned char* body = file.data() + at + 8;
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), file.data() + at + 4, length + 4);
        if (crc != Be32(file, at + 8 + length))
            throw std::runtime_error(name + ": bad check value in " + type);
        if (type == "IHDR") {
            if (length != 13) throw std::runtime_error(name + ": bad header");
            icon.width = Be32(file, at + 8);
            icon.height = Be32(file, at + 12);
            // 8 bits per channel, red-green-blue-alpha, the one filter method, no interlace.
            if (body[8] != 8 || body[9] != 6 || body[10] != 0 || body[11] != 0 || body[12] != 0) {
                throw std::runtime_error(name + ": not 8-bit RGBA without interlace");
            }
            if (icon.width == 0 || icon.height == 0 || icon.width > 1024 || icon.height > 1024) {
                throw std::runtime_error(name + ": not an icon's size");
            }
            header = true;
        } else if (type == "IDAT") {
            compressed.insert(compressed.end(), body, body + length);
        } else if (type == "IEND") {
            ended = true;
        } else if ((type[0] & 0x20) == 0) {
            throw std::runtime_error(name + ": unknown critical chunk " + type);
        }
        at += 12 + static_cast<std::size_t>(length);
    }
    if (!header) throw std::runtime_error(name + ": no header");

    const std::size_t stride = static_cast<std::size_t>(icon.width) * 4;
    std::vector<unsigned char> raw(static_cast<std::size_t>(icon.height) * (stride + 1));
    uLongf got = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &got, compressed.data(), static_cast<uLong>(compressed.size())) != Z_OK ||
        got != raw.size()) {
        throw std::runtime_error(name + ": the pixel data does not inflate to the picture's size");
    }
    // Undo each row's filter in place; the row above is already undone.
    icon.argb.reserve(static_cast<std::size_t>(icon.width) * icon.height);
    for (std::size_t y = 0; y < icon.height; ++y) {
        unsigned char* row = raw.data() + y * (stride + 1);
        const unsigned char filter = row[0];
        unsigned char* pixels = row + 1;
        const unsigned char* above = y > 0 ? pixels - (stride + 1) : nullptr;
        if (filter > 4) throw std::runtime_error(name + ": unknown row filter");
        for (std::size_t i = 0; i < stride; ++i) {
            const int left = i >= 4 ? pixels[i - 4] : 0;
            const int up = above != nullptr ? above[i] : 0;
            const int upLeft = above != nullptr && i >= 4 ? above[i - 4] : 0;
            const int predicted = filter == 1   ? left
                                  : filter == 2 ? up
                                  : filter == 3 ? (left + up) / 2
                                  : filter == 4 ? Paeth(left, up, upLeft)
                                                : 0;
            pixels[i] = static_cast<unsigned char>((pixels[i] + predicted) & 0xFF);
        }
        for (std::size_t x = 0; x < stride; x += 4) {
            icon.argb.push_back(static_cast<std::uint32_t>(pixels[x + 3]) << 24 |
                                static_cast<std::uint32_t>(pixels[x]) << 16 |
                                static_cast<std::uint32_t>(pixels[x + 1]) << 8 | pixels[x + 2]);
        }
    }
    return icon;
}

std::string Source(const std::vector<Icon>& icons) {
    std::string out =
        "// Made at build time by MakeWindowIcon from the game's icon files; not to be edited.\n"
        "#include \"platform/sdl_x11/WindowIcon.h\"\n\n"
        "namespace platform {\n\n"
        "std::span<const std::uint32_t> WindowIcon() {\n"
        "    static const std::uint32_t words[] = {\n";
    char text[16];
    for (const Icon& icon : icons) {
        std::snprintf(text, sizeof text, "%u, %u,", icon.width, icon.height);
        out += std::string("        ") + text + "\n";
        for (std::size_t i = 0; i < icon.argb.size(); ++i) {
            if (i % 8 == 0) out += "       ";
            std::snprintf(text, sizeof text, " 0x%08X,", icon.argb[i]);
            out += text;
            if (i % 8 == 7 || i + 1 == icon.argb.size()) out += "\n";
        }
    }
    out += "    };\n    return words;\n}\n\n}  // namespace platform\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.cpp ICON.png...\n", argc > 0 ? argv[0] : "MakeWindowIcon");
        return 2;
    }
    const std::filesystem::path target = argv[1];
    const std::filesystem::path temporary = target.string() + ".part";
    try {
        std::vector<Icon> icons;
        for (int k = 2; k < argc; ++k) icons.push_back(ReadPng(argv[k]));
        const std::string source = Source(icons);
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(source.data(), static_cast<std::streamsize>(source.size()));
            out.close();
            if (!out) throw std::runtime_error(temporary.string() + ": cannot be written");
        }
        std::filesystem::rename(temporary, target);
    } catch (const std::exception& error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        std::fprintf(stderr, "MakeWindowIcon: %s\n", error.what());
        return 1;
    }
    return 0;
}
