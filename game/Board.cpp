// The board's rules: the quarter turn of a block, the shuffle that deals a board, the
// reset to the dealt start and the solved test.
#include <cmath>
#include <utility>

#include "game/PuzzleGame.h"

namespace {

constexpr int ShuffleTurns = 30;

// Element of cell k (counted from 1).
std::int32_t& Cell(Board& board, int k) { return board[static_cast<std::size_t>(k - 1)]; }

}  // namespace

void TurnBlock(Board& board, int block, int button) {
    // Blocks of row 2 and 3 skip the board's last column; anything else starts at its own cell.
    int topLeft = block;
    if (block >= 4 && block <= 6) {
        topLeft = block + 1;
    } else if (block >= 7 && block <= 9) {
        topLeft = block + 2;
    }
    if (topLeft < 1 || topLeft + 5 > 16) return;  // the block would reach past the board
    std::int32_t& tl = Cell(board, topLeft);
    std::int32_t& tr = Cell(board, topLeft + 1);
    std::int32_t& bl = Cell(board, topLeft + 4);
    std::int32_t& br = Cell(board, topLeft + 5);
    if (button == platform::ButtonLeft) {
        std::swap(tl, tr);
        std::swap(tr, br);
        std::swap(bl, br);
    } else {
        std::swap(tl, tr);
        std::swap(tl, bl);
        std::swap(br, bl);
    }
}

void PuzzleGame::Shuffle() {
    for (int i = 0; i < ShuffleTurns; ++i) {
        // Direction before block; both rounded to nearest, ties to even, in double.
        const int direction = static_cast<int>(std::nearbyint(platform::Random() * 1.0 + 1.0));
        const int block = static_cast<int>(std::nearbyint(platform::Random() * 9.0 + 1.0));
        TurnBlock(cells, block, direction);
    }
    startCells = cells;
}

void PuzzleGame::ResetToStart() { cells = startCells; }

int PuzzleGame::CheckSolved() const {
    int home = 0;
    for (int k = 1; k <= 16; ++k) {
        if (cells[static_cast<std::size_t>(k - 1)] == k) ++home;
    }
    return home == 16 ? 1 : 0;
}
