// A small zlib stream encoder for the generator's PNG files: deflate with LZ77 matches
// coded by the fixed Huffman tables, a stored block wherever that comes out shorter, and
// the Adler-32 check. Deterministic: the same bytes in give the same bytes out.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pictures {

std::uint32_t Adler32(std::span<const std::uint8_t> data);

// A complete zlib stream (header, deflate blocks, Adler-32) holding `data`.
std::vector<std::uint8_t> ZlibCompress(std::span<const std::uint8_t> data);

}  // namespace pictures
