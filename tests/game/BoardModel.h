// An independent model of the board for the tests: the blocks written out cell by cell,
// the quarter turn as a permutation, and the deal worked out from a generator of the
// tests' own (MT19937 with the game's seeding), so that expected boards never come
// from the code under test.
#pragma once

#include "tests/support/ReferenceMt.h"

#include <array>
#include <cstdint>
#include <vector>

namespace model {

using Cells = std::array<std::int32_t, 16>;

inline Cells Solved() {
    Cells c{};
    for (int k = 0; k < 16; ++k) c[k] = k + 1;
    return c;
}

// Cells (numbered from 1) of blocks 1..9 as top-left, top-right, bottom-left, bottom-right.
constexpr int BlockCells[10][4] = {
    {0, 0, 0, 0},   {1, 2, 5, 6},   {2, 3, 6, 7},    {3, 4, 7, 8},     {5, 6, 9, 10},
    {6, 7, 10, 11}, {7, 8, 11, 12}, {9, 10, 13, 14}, {10, 11, 14, 15}, {11, 12, 15, 16},
};

// A quarter turn: the left button (1) sends TR to TL, BR to TR, BL to BR and TL to BL;
// any other button the other way round. Block 10 is what the shuffle's top draw turns:
// block 8's cells.
inline void Turn(Cells& c, int block, int button) {
    const int* b = BlockCells[block == 10 ? 8 : block];
    const std::int32_t tl = c[b[0] - 1], tr = c[b[1] - 1], bl = c[b[2] - 1], br = c[b[3] - 1];
    if (button == 1) {
        c[b[0] - 1] = tr;
        c[b[1] - 1] = br;
        c[b[3] - 1] = bl;
        c[b[2] - 1] = tl;
    } else {
        c[b[0] - 1] = bl;
        c[b[1] - 1] = tl;
        c[b[3] - 1] = tr;
        c[b[2] - 1] = br;
    }
}

// The tests' own MT19937, independent of the platform's.
using Generator = tests::ReferenceMt;


struct DealtTurn {
    int block;      // 1..10
    int direction;  // 1 anticlockwise, 2 clockwise
};

// The 30 turns of one deal. A draw is output / 2^32; the thresholds are compared in
// integers: direction 2 from 1/2 on, block k (2..9) from (2k - 3)/18, block 10 from 17/18.
inline std::vector<DealtTurn> DealTurns(Generator& g) {
    std::vector<DealtTurn> turns;
    for (int i = 0; i < 30; ++i) {
        const std::uint64_t r1 = g.Next();
        const std::uint64_t r2 = g.Next();
        DealtTurn t{1, r1 >= (1ull << 31) ? 2 : 1};
        for (int k = 1; k <= 9; ++k) {
            if (r2 * 18 >= static_cast<std::uint64_t>(2 * k - 1) << 32) t.block = k + 1;
        }
        turns.push_back(t);
    }
    return turns;
}

inline Cells Apply(Cells c, const std::vector<DealtTurn>& turns) {
    for (const DealtTurn& t : turns) Turn(c, t.block, t.direction);
    return c;
}

}  // namespace model
