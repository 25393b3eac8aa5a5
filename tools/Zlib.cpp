// Deflate (fixed Huffman codes with greedy LZ77 matching, or stored blocks) in a zlib
// wrapper. The input is cut into pieces of at most 65535 bytes, the most that one stored
// block holds; each piece is sent in whichever block type is shorter for it, and matches
// may reach back into earlier pieces, as the decoder's window holds them either way.
#include "tools/Zlib.h"

#include <algorithm>
#include <array>

namespace pictures {

namespace {

// Turns bytes into a zlib stream piece by piece. For each piece the matcher produces tokens, their
// exact size in fixed codes is weighed against the size of a stored block, and the cheaper form
// goes to a bit writer that all blocks share, since a block may begin in the middle of a byte. The
// matcher remembers earlier bytes in hash chains, so the pieces have to reach it in order from the
// start of the data. The checksum of the uncompressed input closes the stream once the last byte
// has been padded.
constexpr std::size_t WindowSize = 32768;
// The shortest match deflate can express, and also the number of bytes that Hash reads.
constexpr std::size_t MinMatch = 3;
constexpr std::size_t MaxMatch = 258;
constexpr int MaxChain = 256;  // candidates looked at per position: speed against ratio
constexpr std::size_t MaxStoredBlock = 65535;
constexpr int HashBits = 15;
constexpr std::uint32_t EndOfBlock = 256;

// Entry i belongs to symbol 257 + i, and the extra bits carry the distance above its base. Length
// 20 falls in entry 12 (base 19, 2 extra bits): symbol 269, then the value 1. Length 258 has an
// entry of its own without extra bits.
constexpr std::array<std::uint16_t, 29> LengthBase{3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                   15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                   67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> LengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The same scheme for distances: 100 falls in entry 13 (base 97, 5 extra bits), with the extra
// value 3. The last entry reaches 24577 + 8191 = 32768, exactly the window size.
constexpr std::array<std::uint16_t, 30> DistanceBase{
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> DistanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// A literal byte (length 0) or a match of `length` bytes `distance` back.
struct Token {
    // Sixteen bits hold the largest length, 258, and the largest distance, 32768. A real match is
    // at least 3 long, which leaves length 0 free to mark a literal.
    std::uint16_t length = 0;
    std::uint16_t distance = 0;
    std::uint8_t literal = 0;
};

// Collects bits in current_ and appends a byte to the caller's vector when the eighth arrives. Up
// to seven bits can be pending, so anything appended directly to the vector before AlignToByte
// would land ahead of them.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    // Low bit first, as deflate packs everything but Huffman codes.
    void Bits(std::uint32_t value, int count) {
        // A count of 0 writes nothing, which the symbols without extra bits rely on.
        for (int i = 0; i < count; ++i) Bit((value >> i) & 1U);
    }
    // Huffman codes go most significant bit first.
    void Code(std::uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1U);
    }
    void AlignToByte() {
        while (used_ != 0) Bit(0);
    }
    void Byte(std::uint8_t value) { out_.push_back(value); }  // only when aligned

private:
    void Bit(std::uint32_t bit) {
        // The first bit written takes the lowest place in the byte.
        current_ = static_cast<std::uint8_t>(current_ | (bit << used_));
        if (++used_ == 8) {
            out_.push_back(current_);
            current_ = 0;
            used_ = 0;
        }
    }
    std::vector<std::uint8_t>& out_;
    std::uint8_t current_ = 0;
    int used_ = 0;
};

// The fixed literal/length code of `symbol` and its length in bits.
void FixedCode(std::uint32_t symbol, std::uint32_t& code, int& length) {
    // The ranges follow deflate's fixed table. Literal 65 becomes 0x30 + 65 = 0x71 in 8 bits,
    // literal 200 becomes 0x190 + 56 = 0x1C8 in 9, and the end-of-block symbol 256 is seven zero
    // bits.
    if (symbol < 144) {
        code = 0x30 + symbol;
        length = 8;
    } else if (symbol < 256) {
        code = 0x190 + (symbol - 144);
        length = 9;
    } else if (symbol < 280) {
        code = symbol - 256;
        length = 7;
    } else {
        code = 0xC0 + (symbol - 280);
        length = 8;
    }
}

std::size_t LengthSymbolIndex(std::size_t length) {
    // Finds the last base not above the length. The length must be at least 3, the first base, or
    // the scan would run off the front of the table.
    std::size_t i = LengthBase.size() - 1;
    while (LengthBase[i] > length) --i;
    return i;
}

std::size_t DistanceSymbolIndex(std::size_t distance) {
    // As for lengths; the distance must be at least 1 for the scan to stop.
    std::size_t i = DistanceBase.size() - 1;
    while (DistanceBase[i] > distance) --i;
    return i;
}

std::size_t FixedCost(const std::vector<Token>& tokens) {
    std::size_t bits = 3 + 7;  // block header and end-of-block code
    for (const Token& t : tokens) {
        if (t.length == 0) {
            bits += t.literal < 144 ? 8 : 9;
            continue;
        }
        const std::size_t l = LengthSymbolIndex(t.length);
        // Symbols from 280 on, which are lengths from 115 up, take 8 bits instead of 7. These sums
        // have to agree with what WriteFixedBlock writes, or the wrong block type may be chosen. A
        // match of 3 at distance 1 costs 7 + 5 = 12 bits, against at least 24 for three literals.
        bits += (257 + l < 280 ? 7 : 8) + LengthExtra[l];
        bits += 5 + DistanceExtra[DistanceSymbolIndex(t.distance)];
    }
    return bits;
}

// Finds earlier copies through chains of positions with equal hashes. head_ gives the newest
// position for a hash, and previous_, a ring with one slot for each place in the window, leads
// from a position to the next older one. Positions must be inserted in rising order, and only
// after they have been searched for.
class Matcher {
public:
    explicit Matcher(std::span<const std::uint8_t> data)
        : data_(data), head_(std::size_t{1} << HashBits, 0), previous_(WindowSize, 0) {}

    // Tokens for data[begin, end); matches never run past `end`.
    std::vector<Token> Tokens(std::size_t begin, std::size_t end) {
        std::vector<Token> tokens;
        std::size_t pos = begin;
        while (pos < end) {
            std::size_t bestLength = 0;
            std::size_t bestDistance = 0;
            FindMatch(pos, end, bestLength, bestDistance);
            if (bestLength >= MinMatch) {
                tokens.push_back(
                    {static_cast<std::uint16_t>(bestLength), static_cast<std::uint16_t>(bestDistance), 0});
                // Positions inside the match are indexed too, so that later matches can start at
                // them.
                for (std::size_t i = 0; i < bestLength; ++i) Insert(pos + i);
                pos += bestLength;
            } else {
                tokens.push_back({0, 0, data_[pos]});
                Insert(pos);
                ++pos;
            }
        }
        return tokens;
    }

private:
    std::uint32_t Hash(std::size_t pos) const {
        const std::uint32_t v =
            (std::uint32_t{data_[pos]} << 16) | (std::uint32_t{data_[pos + 1]} << 8) | data_[pos + 2];
        // The top 15 bits of the product index head_, which has 2^15 entries. Different byte
        // triples can share a hash; FindMatch compares the bytes themselves, so a collision costs
        // only time.
        return (v * 2654435761U) >> (32 - HashBits);
    }

    // head_ and previous_ hold position + 1, so 0 means "none".
    void Insert(std::size_t pos) {
        // The last two positions of the data have no three bytes to hash.
        if (pos + MinMatch > data_.size()) return;
        const std::uint32_t h = Hash(pos);
        // The old head has to be saved as this position's link before it is replaced. The slot
        // written belonged to the position 32768 earlier.
        previous_[pos % WindowSize] = head_[h];
        head_[h] = pos + 1;
    }

    void FindMatch(std::size_t pos, std::size_t end, std::size_t& bestLength,
                   std::size_t& bestDistance) const {
        // Since `end` is never beyond the data, this also keeps Hash within it.
        if (pos + MinMatch > end) return;
        const std::size_t limit = std::min(MaxMatch, end - pos);
        std::size_t candidate = head_[Hash(pos)];
        for (int chain = 0; candidate != 0 && chain < MaxChain; ++chain) {
            const std::size_t from = candidate - 1;
            // Chains run from newest to oldest, so once one candidate is too far back the rest are
            // as well.
            if (pos - from > WindowSize) break;
            // The copy may overlap the bytes it produces: six equal bytes become one literal and a
            // match of length 5 at distance 1, which a decoder repeats byte by byte.
            std::size_t length = 0;
            while (length < limit && data_[from + length] == data_[pos + length]) ++length;
            // Strictly longer, so among equal lengths the nearest wins, which never needs more
            // distance bits.
            if (length > bestLength) {
                bestLength = length;
                bestDistance = pos - from;
                if (length == limit) break;
            }
            const std::size_t next = previous_[from % WindowSize];
            if (next == 0 || next - 1 >= from) break;  // the slot was reused by a newer position
            candidate = next;
        }
    }

    // A view, not a copy: the data must outlive the matcher.
    std::span<const std::uint8_t> data_;
    std::vector<std::size_t> head_;
    std::vector<std::size_t> previous_;
};

void WriteFixedBlock(BitWriter& bits, const std::vector<Token>& tokens, bool final) {
    bits.Bits(final ? 1 : 0, 1);
    // Block type 1, fixed codes; a stored block is type 0.
    bits.Bits(1, 2);
    std::uint32_t code = 0;
    int length = 0;
    for (const Token& t : tokens) {
        if (t.length == 0) {
            FixedCode(t.literal, code, length);
            bits.Code(code, length);
            continue;
        }
        const std::size_t l = LengthSymbolIndex(t.length);
        FixedCode(static_cast<std::uint32_t>(257 + l), code, length);
        bits.Code(code, length);
        bits.Bits(t.length - LengthBase[l], LengthExtra[l]);
        const std::size_t d = DistanceSymbolIndex(t.distance);
        // Fixed distance codes are plain 5-bit numbers, but as Huffman codes they still go high
        // bit first, while the extra bits after them go low bit first.
        bits.Code(static_cast<std::uint32_t>(d), 5);
        bits.Bits(t.distance - DistanceBase[d], DistanceExtra[d]);
    }
    FixedCode(EndOfBlock, code, length);
    bits.Code(code, length);
}

void WriteStoredBlock(BitWriter& bits, std::span<const std::uint8_t> piece, bool final) {
    bits.Bits(final ? 1 : 0, 1);
    bits.Bits(0, 2);
    // LEN must start on a byte boundary, and Byte bypasses any pending bits.
    bits.AlignToByte();
    const auto size = static_cast<std::uint16_t>(piece.size());
    // The complement lets a decoder check the length: a piece of 5 bytes gives 05 00 FA FF.
    const auto complement = static_cast<std::uint16_t>(~size);
    bits.Byte(static_cast<std::uint8_t>(size & 0xFF));
    bits.Byte(static_cast<std::uint8_t>(size >> 8));
    bits.Byte(static_cast<std::uint8_t>(complement & 0xFF));
    bits.Byte(static_cast<std::uint8_t>(complement >> 8));
    for (std::uint8_t b : piece) bits.Byte(b);
}

}  // namespace

std::uint32_t Adler32(std::span<const std::uint8_t> data) {
    constexpr std::uint32_t Modulus = 65521;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (std::uint8_t byte : data) {
        // Reducing at each step keeps both sums below 65521, so nothing overflows and b fits the
        // upper 16 bits. Empty data gives 1.
        a = (a + byte) % Modulus;
        b = (b + a) % Modulus;
    }
    return (b << 16) | a;
}

std::vector<std::uint8_t> ZlibCompress(std::span<const std::uint8_t> data) {
    // Read as one big-endian number, 0x7801 is 30721 = 31 * 991; the format requires a multiple of
    // 31.
    std::vector<std::uint8_t> out{0x78, 0x01};  // deflate, 32 KiB window; header check bits
    BitWriter bits(out);
    Matcher matcher(data);
    std::size_t begin = 0;
    // The body runs at least once, so empty input still gets its one final block.
    do {
        const std::size_t end = std::min(data.size(), begin + MaxStoredBlock);
        const bool final = end == data.size();
        // Needed even for a piece that ends up stored, because this is also what indexes its bytes
        // for matches from later pieces.
        const std::vector<Token> tokens = matcher.Tokens(begin, end);
        // A stored block costs its header, up to 7 bits of alignment, LEN and NLEN.
        const std::size_t storedCost = 3 + 7 + 32 + 8 * (end - begin);
        if (FixedCost(tokens) <= storedCost) {
            WriteFixedBlock(bits, tokens, final);
        } else {
            WriteStoredBlock(bits, data.subspan(begin, end - begin), final);
        }
        begin = end;
    } while (begin < data.size());
    // The last block may end within a byte, and the checksum is appended straight to `out`, high
    // byte first.
    bits.AlignToByte();
    const std::uint32_t check = Adler32(data);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(check >> shift));
    return out;
}

}  // namespace pictures
