// The game's share of each frame: the tiled background, the board's gradient (or the
// victory picture), the highlight of the block under the pointer, and the numbers.
#include <cassert>

#include "game/Layout.h"
#include "game/PuzzleGame.h"

namespace {

using layout::CellPitch, layout::NumbersLeft, layout::NumbersTop, layout::TileSize;
using layout::HighlightColour, layout::HighlightInset, layout::HighlightReach, layout::TurnCentreOffset;

constexpr int TileColumns = 6, TileRows = 6;
constexpr int TileLeft = 4, TileTop = 26;

constexpr int BoardLeft = 20, BoardRight = 219;
constexpr int BoardTop = 43, BoardLastRow = 242;    // the last row's box also paints row 243
constexpr std::uint32_t GradientBase = 0x00AF0000;  // red 0xAF; blue follows the row

constexpr int VictoryX = BoardLeft, VictoryY = BoardTop;  // the picture takes the board's place

// Cell k's number stands at (NumbersLeft + CellPitch * column, NumbersTop + CellPitch * row).
constexpr int BlocksPerRow = 3;

constexpr std::uint32_t HomeColour = 0xFF00FF00;
constexpr std::uint32_t AwayColour = 0xFFFFFFFF;

// The texts of the numbers, made once so that a frame formats nothing.
constexpr const char* NumberTexts[17] = {"",  "1",  "2",  "3",  "4",  "5",  "6",  "7", "8",
                                         "9", "10", "11", "12", "13", "14", "15", "16"};

}  // namespace

void PuzzleGame::DrawBackground() {
    for (int i = 0; i < TileColumns; ++i) {
        for (int j = 0; j < TileRows; ++j) {
            platform::AlphaBlit(nullptr, TileLeft + TileSize * i, TileTop + TileSize * j, tileImage);
        }
    }
}

void PuzzleGame::DrawBoardArea() {
    if (won == 1) {
        platform::AlphaBlit(nullptr, VictoryX, VictoryY, victoryImage);
    } else {
        // Two-row boxes, each painted over by the next: row 243 keeps row 242's colour.
        for (int y = BoardTop; y <= BoardLastRow; ++y) {
            const std::uint32_t colour = (static_cast<std::uint32_t>(y) + GradientBase) & 0x00FFFFFFu;
            platform::FillBox(nullptr, BoardLeft, y, BoardRight, y + 1, colour);
        }
    }

    // The zones tile (42, 65)-(191, 214) without overlap, so the zone holding the pointer
    // is found by division rather than by visiting all nine.
    const int mx = frameWindow->mouseX;
    const int my = frameWindow->mouseY;
    const int span = BlocksPerRow * CellPitch;
    if (mx < NumbersLeft || mx >= NumbersLeft + span || my < NumbersTop || my >= NumbersTop + span) {
        hoverBlock = 0;
        return;
    }
    if (won == 1) return;  // a win draws no highlight and keeps the last hover
    const int column = (mx - NumbersLeft) / CellPitch;
    const int row = (my - NumbersTop) / CellPitch;
    const int x0 = NumbersLeft + CellPitch * column;
    const int y0 = NumbersTop + CellPitch * row;
    platform::FillBox(nullptr, x0 - HighlightInset, y0 - HighlightInset, x0 + HighlightReach,
                      y0 + HighlightReach, HighlightColour);
    hoverCenterX = x0 + TurnCentreOffset;
    hoverCenterY = y0 + TurnCentreOffset;
    hoverBlock = BlocksPerRow * row + column + 1;
}

void PuzzleGame::DrawNumbers() {
    if (won == 1) return;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const int k = 4 * r + c + 1;
            const std::int32_t number = cells[static_cast<std::size_t>(k - 1)];
            // The board only ever holds 1..16; anything else would be a broken board, drawn blank.
            const char* text = number >= 1 && number <= 16 ? NumberTexts[number] : "";
            platform::DrawText(nullptr, NumbersLeft + CellPitch * c, NumbersTop + CellPitch * r, text,
                               CellColour(k));
        }
    }
}

std::uint32_t PuzzleGame::CellColour(int cell) const {
    assert(cell >= 1 && cell <= 16 && "cells are numbered 1 to 16");
    return cells[static_cast<std::size_t>(cell - 1)] == cell ? HomeColour : AwayColour;
}
