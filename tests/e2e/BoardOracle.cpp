// What the end-to-end tests need to know about the game that a screenshot cannot tell
// them: the boards that a clock seed deals, a way back to the solved board for each,
// and the shapes of the built-in font's glyphs. The deals run the game's own rules: the
// platform's generator seeded as the game seeds it and the game's TurnBlock.
//
// Usage:
//   BoardOracle deal SEED [COUNT]  COUNT deals (default 1) from one seeding, each from the
//                                  solved board as after a win; per deal two lines:
//                                    board N1 ... N16      the numbers of cells 1..16
//                                    solution B:K ...      turns of block B with button K
//   BoardOracle glyphs             one line per printable character: its code, then its
//                                  eight rows in hexadecimal (bit 7 the leftmost pixel)
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "game/PuzzleGame.h"
#include "platform/font/Font8x8.h"
#include "platform/core/Platform.h"

namespace {

constexpr int DealTurns = 30;
constexpr int BlockCount = 9;
// The shuffle's top draw, 10, turns the cells of block 8 (TurnBlock's rule for n > 9).
constexpr int TopDraw = 10;
constexpr int TopDrawBlock = 8;

struct Turn {
    int block;
    int button;
};

Board Solved() {
    Board board{};
    for (int k = 1; k <= 16; ++k) board[static_cast<std::size_t>(k - 1)] = k;
    return board;
}

// The game's shuffle, draw for draw: the direction first, then the block, each rounded
// to nearest with ties to even.
std::vector<Turn> Deal(Board& board) {
    std::vector<Turn> turns;
    for (int i = 0; i < DealTurns; ++i) {
        const int direction = static_cast<int>(std::nearbyint(platform::Random() * 1.0 + 1.0));
        const int block = static_cast<int>(std::nearbyint(platform::Random() * 9.0 + 1.0));
        TurnBlock(board, block, direction);
        turns.push_back({block, direction});
    }
    return turns;
}

// Undoes the dealt turns, last first, each with the other direction. Consecutive turns of
// one block are merged (as quarter turns anticlockwise, modulo 4), so the way back is
// never longer than the deal and often shorter.
std::vector<Turn> WayBack(const std::vector<Turn>& dealt) {
    std::vector<std::pair<int, int>> merged;  // block, quarter turns anticlockwise 1..3
    for (auto it = dealt.rbegin(); it != dealt.rend(); ++it) {
        const int block = it->block == TopDraw ? TopDrawBlock : it->block;
        const int undo = it->button == platform::ButtonLeft ? 3 : 1;  // clockwise is 3 anticlockwise
        if (!merged.empty() && merged.back().first == block) {
            merged.back().second = (merged.back().second + undo) % 4;
            if (merged.back().second == 0) merged.pop_back();
        } else {
            merged.push_back({block, undo});
        }
    }
    std::vector<Turn> turns;
    for (const auto& [block, quarters] : merged) {
        if (quarters == 3) {
            turns.push_back({block, platform::ButtonRight});
        } else {
            for (int q = 0; q < quarters; ++q) turns.push_back({block, platform::ButtonLeft});
        }
    }
    return turns;
}

bool ParseWhole(const char* text, long long low, long long high, long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

int Usage(const char* program) {
    std::fprintf(stderr, "usage: %s deal SEED [COUNT] | %s glyphs\n", program, program);
    return 2;
}

int PrintDeals(long long seed, long long count) {
    platform::SeedRandom(static_cast<double>(seed));
    for (long long d = 0; d < count; ++d) {
        Board board = Solved();
        const std::vector<Turn> turns = Deal(board);
        const std::vector<Turn> back = WayBack(turns);
        Board check = board;
        for (const Turn& t : back) {
            if (t.block < 1 || t.block > BlockCount) {
                std::fprintf(stderr, "BoardOracle: way back turns block %d\n", t.block);
                return 1;
            }
            TurnBlock(check, t.block, t.button);
        }
        if (check != Solved()) {
            std::fprintf(stderr, "BoardOracle: the way back of deal %lld does not solve it\n", d + 1);
            return 1;
        }
        std::printf("board");
        for (std::int32_t n : board) std::printf(" %d", n);
        std::printf("\nsolution");
        for (const Turn& t : back) std::printf(" %d:%d", t.block, t.button);
        std::printf("\n");
    }
    return 0;
}

int PrintGlyphs() {
    for (int c = 0x20; c <= 0x7E; ++c) {
        const std::uint8_t* rows = platform::Glyph(static_cast<unsigned char>(c));
        std::printf("%d", c);
        for (int r = 0; r < platform::GlyphSize; ++r) std::printf(" %02X", rows[r]);
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && argc <= 4 && std::strcmp(argv[1], "deal") == 0) {
        long long seed = 0;
        long long count = 1;
        // Seeds are the clock's whole seconds, which the generator takes modulo 2^32.
        if (!ParseWhole(argv[2], 0, 0xFFFFFFFFLL, seed) ||
            (argc == 4 && !ParseWhole(argv[3], 1, 1000, count))) {
            return Usage(argv[0]);
        }
        return PrintDeals(seed, count);
    }
    if (argc == 2 && std::strcmp(argv[1], "glyphs") == 0) return PrintGlyphs();
    return Usage(argv[0]);
}
