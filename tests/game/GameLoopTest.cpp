// The real game on the headless backend, driven by queued events: turns from hover and
// press, the button's reset and new deal, the win, the two ways out, missing pictures,
// moves that come faster than the passes take them.
#include <cstring>

#include "platform/core/EventQueue.h"
#include "tests/game/BoardModel.h"
#include "tests/game/GameHarness.h"

namespace {

using harness::BlockCentre;
using harness::GameRun;
using harness::OnButton;

constexpr double Clock = 1700000000.5;  // seeds 1700000000
constexpr std::uint32_t Seed = 1700000000u;

model::Cells FirstDeal() {
    model::Generator g(Seed);
    return model::Apply(model::Solved(), model::DealTurns(g));
}

class GameLoop : public ::testing::Test {
protected:
    harness::PictureFolder pictures;
    GameRun run{Clock};
};

TEST_F(GameLoop, APressTurnsTheHoveredBlock) {
    // Pointer positions at the zones' edges; the press carries only the button.
    run.Move({91, 114});  // block 1
    run.Press(platform::ButtonLeft, true);
    run.Move({92, 114});  // block 2
    run.Press(platform::ButtonRight, true);
    run.Move({191, 214});  // block 9
    run.Press(platform::ButtonMiddle, true);
    run.PlayQueued();

    model::Cells expected = FirstDeal();
    model::Turn(expected, 1, 1);
    model::Turn(expected, 2, 2);
    model::Turn(expected, 9, 4);
    EXPECT_EQ(run.game->cells, expected);
    EXPECT_EQ(run.game->startCells, FirstDeal());
    EXPECT_EQ(run.TurnSleeps(), 3 * harness::TurnFrames);
    EXPECT_EQ(run.backend.Copies(), run.Copies() + 1);
}

// A press before any move, one on the button and a double click turn nothing.
TEST_F(GameLoop, PressesThatTurnNothing) {
    run.Press(platform::ButtonLeft, false);  // the pointer counts as (0, 0)
    run.Move(OnButton);
    run.Press(platform::ButtonLeft, false);
    run.Release();
    run.Move(BlockCentre(5));
    run.Queue({platform::EventDoubleClick, platform::ButtonLeft, 0, 0, 0});
    run.PlayQueued();

    EXPECT_EQ(run.game->cells, FirstDeal());
    EXPECT_EQ(run.TurnSleeps(), 0);
    EXPECT_EQ(run.backend.Copies(), run.Copies() + 1);
}

TEST_F(GameLoop, ResetRestoresTheDealtStartAndKeepsItsCaption) {
    run.TurnAt(1, platform::ButtonLeft);
    run.TurnAt(5, platform::ButtonRight);
    run.Move(OnButton);
    run.Press(platform::ButtonLeft, false);
    run.Release();
    run.TurnAt(9, platform::ButtonLeft);
    run.Move(OnButton);
    run.Press(platform::ButtonRight, false);
    run.Release(platform::ButtonRight);
    run.PlayQueued();

    EXPECT_EQ(run.game->cells, FirstDeal());
    EXPECT_EQ(run.game->startCells, FirstDeal());
    EXPECT_EQ(run.game->won, 0);
    EXPECT_STREQ(run.game->resetButton->caption, "Reset");
    EXPECT_EQ(run.TurnSleeps(), 3 * harness::TurnFrames);
}

// Queues the turns that undo the deal, last turn first, until the board is solved
// (a deal may pass through the solved board on its way); returns how many.
int QueueUndoOfTheDeal(GameRun& run, model::Generator& g) {
    const std::vector<model::DealtTurn> deal = model::DealTurns(g);
    model::Cells board = model::Apply(model::Solved(), deal);
    int undone = 0;
    for (auto t = deal.rbegin(); t != deal.rend() && board != model::Solved(); ++t, ++undone) {
        const int block = t->block == 10 ? 8 : t->block;
        const int button = t->direction == 1 ? platform::ButtonRight : platform::ButtonLeft;
        model::Turn(board, block, button);
        run.Move(BlockCentre(block));
        run.Press(button, true);
    }
    EXPECT_EQ(board, model::Solved());
    return undone;
}

// The last turn solves the board: the victory picture stands alone in the board area,
// the caption reads "New", and a press on the board turns nothing.
TEST_F(GameLoop, WinShowsTheVictoryPictureAndIgnoresTheBoard) {
    model::Generator g(Seed);
    const int undone = QueueUndoOfTheDeal(run, g);
    const int victoryPass = run.Move(BlockCentre(1));
    harness::Page shown;
    run.backend.At(victoryPass, [&] { shown = run.backend.VisiblePage(); });
    run.Press(platform::ButtonLeft, false);
    run.PlayQueued();

    EXPECT_EQ(run.game->won, 1);
    EXPECT_EQ(run.game->cells, model::Solved());
    EXPECT_STREQ(run.game->resetButton->caption, "New");
    EXPECT_EQ(run.TurnSleeps(), undone * harness::TurnFrames);
    // The victory picture over the plain background (the test tile is transparent), and
    // no trace of the gradient, the highlight or the numbers around it.
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(harness::ScreenWidth * harness::ScreenHeight));
    EXPECT_TRUE(harness::PageMatches(shown, 20, 43, 219, 243, [](int x, int y) -> std::uint32_t {
        if (x <= 218 && y <= 241)
            return harness::AlphaOver(harness::HighlightColour, harness::VictoryPixel(x - 20, y - 43));
        return harness::HighlightColour;
    }));
}

TEST_F(GameLoop, AfterAWinTheButtonDealsANewBoard) {
    model::Generator g(Seed);
    QueueUndoOfTheDeal(run, g);
    run.Move(OnButton);
    run.Press(platform::ButtonLeft, false);
    run.Release();
    run.TurnAt(1, platform::ButtonLeft);  // playing again: presses turn
    run.PlayQueued();

    // The new deal goes on with the generator, from the solved board.
    const model::Cells second = model::Apply(model::Solved(), model::DealTurns(g));
    model::Cells turned = second;
    model::Turn(turned, 1, 1);
    EXPECT_EQ(run.game->startCells, second);
    EXPECT_EQ(run.game->cells, turned);
    EXPECT_EQ(run.game->won, 0);
    EXPECT_STREQ(run.game->resetButton->caption, "Reset");
}

TEST_F(GameLoop, EscCountsOnlyWhenHeldAtTheEndOfAPass) {
    run.backend.At(10, [&] { run.backend.SetKey(platform::ScanCodeEscape, true); });
    run.backend.At(11, [&] { run.backend.SetKey(platform::ScanCodeEscape, false); });
    run.Play(harness::IntroCopies + 3);
    EXPECT_EQ(run.backend.Copies(), harness::IntroCopies + 3);
    // The intro's 100 pauses of 20 ms, then one of 1 ms a pass.
    const std::vector<int>& sleeps = run.backend.Sleeps();
    ASSERT_EQ(sleeps.size(), 103u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(sleeps[i], 20) << i;
    for (int i = 100; i < 103; ++i) EXPECT_EQ(sleeps[i], 1) << i;
}

// A close-box press made during the intro waits for the main loop, then ends the process
// with status 0 at once.
TEST_F(GameLoop, CloseBoxEndsTheProcessWithStatusZero) {
    EXPECT_EXIT(
        {
            run.backend.At(harness::IntroCopies, [] { std::fputs("intro over\n", stderr); });
            run.Move({220, 10});
            run.Press(platform::ButtonLeft, false);
            run.backend.At(run.Copies(), [] { std::fputs("survived the close box\n", stderr); });
            run.Play(run.Copies() + 5);
        },
        ::testing::ExitedWithCode(0), "^intro over\n$");
}

// A press made during the intro with a thousand moves after it, far more than the queue
// holds: the moves merge, so the press is taken once the main loop runs, on the block the
// pointer was over, and the hover then follows the pointer to where it came to rest.
TEST_F(GameLoop, APressDuringTheIntroIsTakenBehindAThousandMoves) {
    constexpr harness::Point Pressed = BlockCentre(5), Rest = BlockCentre(9);
    std::size_t queued = 0;
    run.backend.At(harness::IntroCopies / 2, [&] {
        run.backend.Move(Pressed.x, Pressed.y);
        run.backend.Press(platform::ButtonLeft);
        // Over the whole board, blocks 1 to 9, and the title bar.
        for (int i = 1; i < 1000; ++i) run.backend.Move(30 + i % 180, 5 + (i * 7) % 240, 1, -2);
        run.backend.Move(Rest.x, Rest.y, 1, -2);
        queued = platform::TheEventQueue().Size();
    });
    // After the intro: a pass takes the move, one the press and its turn, one the moves, and
    // one draws the hover they leave.
    run.Play(harness::IntroCopies + 1 + (1 + harness::TurnFrames) + 1 + 1);

    EXPECT_EQ(queued, 3u);
    model::Cells expected = FirstDeal();
    model::Turn(expected, 5, platform::ButtonLeft);
    EXPECT_EQ(run.game->cells, expected);
    EXPECT_EQ(run.TurnSleeps(), harness::TurnFrames);
    EXPECT_EQ(run.game->hoverBlock, 9);
    EXPECT_EQ(run.game->frameWindow->mouseX, Rest.x);
    EXPECT_EQ(run.game->frameWindow->mouseY, Rest.y);
    EXPECT_EQ(run.game->lastEvent.dx, 1000);
    EXPECT_EQ(run.game->lastEvent.dy, -2000);
}

// A drag whose moves all come within one pass: the window goes the whole way, in one step.
TEST_F(GameLoop, ADragFasterThanThePassesLandsExactly) {
    run.Move({60, 12});  // the title bar
    const int pressed = run.Press(platform::ButtonLeft, false);
    int fromX = 0, fromY = 0, setsBefore = 0;
    run.backend.At(pressed, [&] {
        fromX = run.backend.WindowX();
        fromY = run.backend.WindowY();
        setsBefore = run.backend.PositionSets();
        for (int i = 0; i < 1000; ++i) run.backend.Move(60, 12, 1, i % 2 == 0 ? -1 : 0);
        run.backend.Release();
    });
    run.Play(pressed + 3);

    EXPECT_EQ(run.backend.WindowX(), fromX + 1000);
    EXPECT_EQ(run.backend.WindowY(), fromY - 500);
    EXPECT_EQ(run.backend.PositionSets() - setsBefore, 1);
    EXPECT_EQ(run.game->frameWindow->dragging, 0);
}

TEST(GameWithoutPictures, RunsWithMagentaTiles) {
    harness::PictureFolder empty(false);
    GameRun run;
    harness::Page firstIntroFrame;
    bool introDrewNothing = true;
    run.backend.OnEveryCopy([&](int copy) {
        if (copy == 1) firstIntroFrame = run.backend.VisiblePage();
        if (copy > 1 && copy <= harness::IntroCopies && run.backend.VisiblePage() != firstIntroFrame)
            introDrewNothing = false;
    });
    run.TurnAt(5, platform::ButtonLeft);
    run.PlayQueued();

    EXPECT_TRUE(introDrewNothing);
    EXPECT_EQ(run.TurnSleeps(), harness::TurnFrames);
    // A tile's opaque magenta over the background, outside the board and the frame.
    const std::uint32_t tile = harness::AlphaOver(harness::HighlightColour, platform::MaskColour);
    EXPECT_EQ(tile, 0x00FE00FEu);
    for (harness::Point p : {harness::Point{10, 40}, {230, 250}, {4, 27}, {235, 285}}) {
        EXPECT_EQ(run.backend.VisiblePixel(p.x, p.y), tile) << "(" << p.x << ", " << p.y << ")";
    }
}

}  // namespace
