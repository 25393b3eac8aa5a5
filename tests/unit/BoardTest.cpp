// The board's rules: the quarter turn, the deal, the reset and the solved test, checked
// against the tests' own model of the board.
#include <gtest/gtest.h>

#include <optional>

#include "game/PuzzleGame.h"
#include "platform/headless/HeadlessBackend.h"
#include "tests/game/BoardModel.h"

namespace {

Board ToBoard(const model::Cells& c) { return c; }

// A board with a different number in every cell, nothing at home.
Board Scrambled() {
    // Number n is at home at index n - 1. Index k holds 16 - k, which equals k + 1 for no whole k.
    // With all numbers different, any cell that moves shows.
    Board b{};
    for (int k = 0; k < 16; ++k) b[k] = 16 - k;
    return b;
}

TEST(TurnBlock, WorkedExampleFromTheSolvedBoard) {
    Board left = ToBoard(model::Solved());
    // Block 1 is the cells at indices 0, 1, 4 and 5. Button 1 turns them anticlockwise, so 1 2 / 5
    // 6 becomes 2 6 / 1 5; button 2 below gives 5 1 / 6 2.
    TurnBlock(left, 1, 1);
    EXPECT_EQ(left, (Board{2, 6, 3, 4, 1, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));

    Board right = ToBoard(model::Solved());
    TurnBlock(right, 1, 2);
    EXPECT_EQ(right, (Board{5, 1, 3, 4, 6, 2, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

TEST(TurnBlock, EveryBlockAndButtonMatchesThePermutation) {
    for (int block = 1; block <= 10; ++block) {
        for (int button : {1, 2, 4}) {
            Board actual = Scrambled();
            TurnBlock(actual, block, button);
            model::Cells expected = Scrambled();
            model::Turn(expected, block, button);
            EXPECT_EQ(actual, expected) << "block " << block << " button " << button;
        }
    }
}

TEST(TurnBlock, BlockTenTurnsTheCellsOfBlockEight) {
    for (int button : {1, 2}) {
        Board ten = Scrambled(), eight = Scrambled();
        TurnBlock(ten, 10, button);
        TurnBlock(eight, 8, button);
        EXPECT_EQ(ten, eight);
        // Without this, two turns that did nothing would count as equal.
        EXPECT_NE(ten, Scrambled());
    }
}

TEST(TurnBlock, FourTurnsAndOppositeTurnsRestore) {
    for (int block = 1; block <= 9; ++block) {
        for (int button : {1, 2, 4}) {
            Board b = Scrambled();
            // One, two or three quarter turns must not restore the board; only the fourth may. A
            // half turn made by mistake would already fail after the second.
            for (int i = 0; i < 3; ++i) {
                TurnBlock(b, block, button);
                EXPECT_NE(b, Scrambled()) << "block " << block << " after " << i + 1 << " turns";
            }
            TurnBlock(b, block, button);
            EXPECT_EQ(b, Scrambled()) << "block " << block << " button " << button;
        }
        for (int other : {2, 4}) {
            Board b = Scrambled();
            TurnBlock(b, block, 1);
            TurnBlock(b, block, other);
            EXPECT_EQ(b, Scrambled()) << "block " << block << " left then " << other;
        }
    }
}

TEST(TurnBlock, ButtonsOtherThanLeftTurnClockwise) {
    for (int block = 1; block <= 9; ++block) {
        Board two = Scrambled(), four = Scrambled(), seven = Scrambled();
        TurnBlock(two, block, 2);
        TurnBlock(four, block, 4);
        // 7 has the lowest bit set and still turns clockwise, so the button must be compared with
        // 1 as a whole and not tested bit by bit.
        TurnBlock(seven, block, 7);
        EXPECT_EQ(two, four);
        EXPECT_EQ(two, seven);
    }
}

// Block 11 still lies on the board (cells 11, 12, 15, 16); 0, 12 and beyond would reach
// past it and must leave the board alone rather than touch memory beside it.
TEST(TurnBlock, BlocksOffTheBoardChangeNothing) {
    Board eleven = Scrambled();
    TurnBlock(eleven, 11, 1);
    model::Cells expected = Scrambled();
    // Block 9 has the same four cells as block 11, so the model's turn of 9 gives the expected
    // board.
    model::Turn(expected, 9, 1);
    EXPECT_EQ(eleven, expected);

    for (int block : {0, -1, 12, 16, 1000}) {
        Board b = Scrambled();
        TurnBlock(b, block, 1);
        EXPECT_EQ(b, Scrambled()) << "block " << block;
    }
}

// A real game, ended by Esc after its first pass, whose operations the rules tests call.
class BoardRules : public ::testing::Test {
protected:
    // The order matters. The old game goes before the backend it ran on is replaced, and the clock
    // and the Esc key are set before the new game is built, because its construction takes the
    // seed and runs the first pass.
    void Start(double clock) {
        game.reset();
        backend.emplace();
        backend->SetClock(clock);
        backend->SetKey(platform::ScanCodeEscape, true);
        game.emplace();
    }
    // The whole seconds, 1754321098, are the seed that the shuffle test gives its own generator;
    // the two must change together.
    void SetUp() override { Start(1754321098.75); }
    void TearDown() override {
        game.reset();
        backend.reset();
    }

    // Optional, so that Start can build the pair again with another clock. The game is declared
    // after the backend and so would also be destroyed before it.
    std::optional<platform::HeadlessBackend> backend;
    std::optional<PuzzleGame> game;
};

// The seed is the clock's whole seconds, so starts within one second deal alike.
TEST_F(BoardRules, TheDealMatchesTheModelOfTheClockSeed) {
    const struct {
        double clock;
        std::uint32_t seed;
    } cases[] = {{0.0, 0u},
                 {1.999999, 1u},
                 {1754321098.01, 1754321098u},
                 {1754321098.99, 1754321098u},
                 {4294967295.5, 4294967295u}};
    int blockTenDraws = 0;
    for (const auto& c : cases) {
        Start(c.clock);
        model::Generator g(c.seed);
        const std::vector<model::DealtTurn> turns = model::DealTurns(g);
        // The comparison adds 1 for a draw of block 10 and 0 for others; the check after the loop
        // fails if none of the seeds draws it.
        for (const model::DealtTurn& t : turns) blockTenDraws += t.block == 10;
        const model::Cells dealt = model::Apply(model::Solved(), turns);
        EXPECT_EQ(game->startCells, dealt) << "clock " << c.clock;
        EXPECT_EQ(game->cells, dealt) << "clock " << c.clock;
        EXPECT_EQ(game->won, 0);
    }
    EXPECT_GT(blockTenDraws, 0) << "the seeds should exercise the top draw, block 10";
}

TEST_F(BoardRules, ShuffleGoesOnFromTheBoardAsItStands) {
    model::Generator g(1754321098u);
    // The result is dropped on purpose: the call brings the model's generator to the state the
    // game's has after its first deal, so the next deal draws the same turns.
    model::DealTurns(g);  // the deal at start-up
    game->cells = Scrambled();
    game->Shuffle();
    const model::Cells expected = model::Apply(Scrambled(), model::DealTurns(g));
    EXPECT_EQ(game->cells, expected);
    // The shuffled board also becomes the one that a reset returns to.
    EXPECT_EQ(game->startCells, expected);
}

TEST_F(BoardRules, ResetGivesBackTheLastDealEveryTime) {
    const Board start = game->startCells;
    TurnBlock(game->cells, 1, 1);
    TurnBlock(game->cells, 5, 2);
    TurnBlock(game->cells, 9, 4);
    // Makes sure that the three turns changed the board, or the reset would have nothing to prove.
    ASSERT_NE(game->cells, start);
    game->ResetToStart();
    EXPECT_EQ(game->cells, start);
    TurnBlock(game->cells, 3, 1);
    game->ResetToStart();
    // A second reset in a row shows that resetting leaves the stored deal as it is.
    game->ResetToStart();
    EXPECT_EQ(game->cells, start);
    EXPECT_EQ(game->startCells, start);
}

TEST_F(BoardRules, SolvedOnlyWithAllSixteenHome) {
    game->cells = model::Solved();
    EXPECT_EQ(game->CheckSolved(), 1);
    // Any two numbers swapped: fourteen at home is not enough.
    for (int a = 0; a < 16; ++a) {
        // Starting at a + 1 takes each of the 120 pairs once and leaves out swapping a cell with
        // itself, which would keep the board solved.
        for (int b = a + 1; b < 16; ++b) {
            game->cells = model::Solved();
            std::swap(game->cells[a], game->cells[b]);
            EXPECT_EQ(game->CheckSolved(), 0) << "cells " << a + 1 << " and " << b + 1 << " swapped";
        }
    }
    game->cells = Scrambled();
    EXPECT_EQ(game->CheckSolved(), 0);
}

}  // namespace
