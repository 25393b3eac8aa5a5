// Tells whether a freshly drawn picture file matches the committed one:
//   ComparePictures FRESH COMMITTED
// BMP files (our own uncompressed encoding) must match byte for byte; PNG files by their
// pixels, since zlib may deflate the same rows to other bytes in another version. Exits 0
// when they match, 1 with the first difference when they do not, 2 when a file cannot be
// read or decoded.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/png/Png.h"

namespace {

std::vector<std::uint8_t> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

pictures::RgbaPicture Decode(const char* path) {
    try {
        return pictures::DecodePng(ReadFile(path));
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string(path) + ": " + error.what());
    }
}

// The first difference between the two files, or "" when they match.
std::string Difference(const char* fresh, const char* committed) {
    const std::string name = fresh;
    if (!name.ends_with(".png")) return ReadFile(fresh) == ReadFile(committed) ? "" : "the bytes differ";
    const pictures::RgbaPicture a = Decode(fresh);
    const pictures::RgbaPicture b = Decode(committed);
    if (a.width != b.width || a.height != b.height)
        return "the size is " + std::to_string(a.width) + " x " + std::to_string(a.height) + ", committed " +
               std::to_string(b.width) + " x " + std::to_string(b.height);
    for (std::size_t i = 0; i < a.rgba.size(); ++i) {
        if (a.rgba[i] == b.rgba[i]) continue;
        const std::size_t pixel = i / 4;
        return "pixel (" + std::to_string(pixel % a.width) + ", " + std::to_string(pixel / a.width) +
               ") differs in channel " + std::to_string(i % 4);
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FRESH COMMITTED\n", argc > 0 ? argv[0] : "ComparePictures");
        return 2;
    }
    try {
        const std::string difference = Difference(argv[1], argv[2]);
        if (difference.empty()) return 0;
        std::printf("%s: %s\n", argv[2], difference.c_str());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ComparePictures: %s\n", error.what());
        return 2;
    }
}
