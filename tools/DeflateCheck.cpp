// Test helper: compresses a file into a zlib stream with the generator's encoder, and
// prints the CRC-32 of the input, so that a test can check both with an independent
// decoder.   DeflateCheck IN OUT
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/PictureFiles.h"
#include "tools/Zlib.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN OUT\n", argc > 0 ? argv[0] : "DeflateCheck");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    try {
        pictures::WriteFileWhole(argv[2], pictures::ZlibCompress(data));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("%08x\n", static_cast<unsigned>(pictures::Crc32(data)));
    return 0;
}
