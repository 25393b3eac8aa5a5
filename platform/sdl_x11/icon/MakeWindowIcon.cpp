// A build-time tool of the window backend: reads the game's icon files (8-bit RGBA PNG, the
// form the picture generator writes, read by the tools' own reader, tools/png/Png.h) and
// writes the C++ source of WindowIcon(), the icon as the window hands it to the desktop
// (see WindowIcon.h).
//   MakeWindowIcon OUT.cpp ICON.png...
// Any other PNG form, a damaged file, a picture larger than an icon or a failed write ends
// it with a message and status 1, leaving no output behind.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/png/Png.h"

namespace {

// A side larger than this is no icon; refused before anything is inflated.
constexpr int MaxIconSide = 1024;

struct Icon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> argb;  // rows top first, 0xAARRGGBB, straight alpha
};

Icon ReadIcon(const std::filesystem::path& path) {
    const std::string name = path.string();
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(name + ": cannot be read");
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    pictures::RgbaPicture picture;
    try {
        picture = pictures::DecodePng(file, MaxIconSide);
    } catch (const std::exception& error) {
        throw std::runtime_error(name + ": " + error.what());
    }
    Icon icon;
    icon.width = static_cast<std::uint32_t>(picture.width);
    icon.height = static_cast<std::uint32_t>(picture.height);
    icon.argb.reserve(picture.rgba.size() / 4);
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
        const std::uint8_t* p = &picture.rgba[i];
        icon.argb.push_back(std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 |
                            p[2]);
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
        for (int k = 2; k < argc; ++k) icons.push_back(ReadIcon(argv[k]));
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
