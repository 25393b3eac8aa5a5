// The game object: the 4 x 4 board of numbers, its nine turnable 2 x 2 blocks, the
// drawing of every frame, the turn animation and the intro. Constructing it runs the
// whole game; the constructor returns when the player ends it with Esc.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/core/Platform.h"
#include "widgets/FrameWindow.h"
#include "widgets/PushButton.h"

// Cell k (1..16) is element k - 1, row by row; cell k is the home of the number k.
using Board = std::array<std::int32_t, 16>;

// Turns block `block` of `board` a quarter turn: anticlockwise on the screen for button
// code 1 (left), clockwise for any other code. Blocks 1..9 are numbered row by row by
// their top-left cell; the shuffle also passes 10, which by the same rule turns cells
// 10, 11, 14 and 15 (block 8's cells). Numbers whose block would leave the board
// (below 1 or above 11) change nothing.
void TurnBlock(Board& board, int block, int button);

class PuzzleGame {
public:
    // Opens the window, loads the pictures, deals a board, plays the intro and runs the
    // main loop until Esc.
    PuzzleGame();
    // Releases the four images; the widgets go with the game.
    ~PuzzleGame();
    PuzzleGame(const PuzzleGame&) = delete;
    PuzzleGame& operator=(const PuzzleGame&) = delete;

    // One frame per pass and at most one event; returns when Esc is down at a pass's end.
    void RunMainLoop();

    // Board rules.
    void Shuffle();       // 30 random turns, then the start copy
    void ResetToStart();  // the board back to the start copy
    int CheckSolved() const;

    // Board view. DrawBoardArea also finds the block under the pointer.
    void DrawBackground();
    void DrawBoardArea();
    void DrawNumbers();
    std::uint32_t CellColour(int cell) const;

    // Animations; both hold up the main loop and take no input.
    void AnimateTurn(int button);
    void PlayIntro();

    Board cells{};
    Board startCells{};
    std::int32_t hoverBlock = 0;  // 1..9, 0 = none
    std::int32_t hoverCenterX = 0;
    std::int32_t hoverCenterY = 0;
    std::int32_t won = 0;  // 1 while the board stands solved after a turn
    platform::ImageBuffer* captureImage = nullptr;
    platform::ImageBuffer* tileImage = nullptr;
    platform::ImageBuffer* emblemImage = nullptr;
    platform::ImageBuffer* victoryImage = nullptr;
    std::unique_ptr<FrameWindow> frameWindow;
    std::unique_ptr<PushButton> resetButton;
    // The last event the main loop took; kept while no new one comes, and read by the
    // widgets in every pass.
    platform::InputEvent lastEvent{};
};
