// The turn animation and the intro as the visible page shows them, frame by frame.
#include <cmath>

#include "tests/game/BoardModel.h"
#include "tests/game/GameHarness.h"
#include "tests/support/RotoZoomFormula.h"

namespace {

using harness::GameRun;
using harness::Page;
using harness::PageMatches;

constexpr int Block = 4;  // turn centre (67, 140); its square runs from (32, 105) to (107, 180)
constexpr harness::Point Centre = harness::BlockCentre(Block);
constexpr int SquareLeft = Centre.x - 35, SquareTop = Centre.y - 35;
constexpr int SquareRight = Centre.x + 40, SquareBottom = Centre.y + 40;

bool InSquare(int x, int y) {
    return x >= SquareLeft && x <= SquareRight && y >= SquareTop && y <= SquareBottom;
}

// Records, for one turn, the visible page of the pass before the press and the square
// of every animation frame, and whether anything outside the square changed meanwhile.
struct TurnRecording {
    Page before;
    std::vector<Page> frames;  // whole pages, one per animation frame
    int framesChangingOutside = 0;

    void Attach(GameRun& run, int pressPassEnd) {
        const int firstFrame = pressPassEnd - harness::TurnFrames;  // the copy before is the press pass's own
        run.backend.OnEveryCopy([this, &run, firstFrame](int copy) {
            if (copy == firstFrame - 1) before = run.backend.VisiblePage();
            if (copy < firstFrame || copy >= firstFrame + harness::TurnFrames) return;
            Page page = run.backend.VisiblePage();
            for (int y = 0; y < harness::ScreenHeight; ++y) {
                for (int x = 0; x < harness::ScreenWidth; ++x) {
                    if (!InSquare(x, y) && harness::At(page, x, y) != harness::At(before, x, y)) {
                        ++framesChangingOutside;
                        y = harness::ScreenHeight;
                        break;
                    }
                }
            }
            frames.push_back(std::move(page));
        });
    }
};

// The square's content must vary, or every angle would look alike and prove nothing.
bool SquareVaries(const Page& page) {
    for (int y = SquareTop; y <= SquareBottom; ++y) {
        for (int x = SquareLeft; x <= SquareRight; ++x) {
            if (harness::At(page, x, y) != harness::At(page, SquareLeft, SquareTop)) return true;
        }
    }
    return false;
}

class TurnAnimation : public ::testing::TestWithParam<int> {
protected:
    harness::PictureFolder pictures;
    GameRun run;
};

// The frames are the square as the pass before showed it, turned by the rule at 0, -1, ...,
// -95 for the left button and 0, 1, ..., 95 for the others at 0.7 of its size, each on the
// cleared square; the rest of the window keeps the frame before the press.
TEST_P(TurnAnimation, NinetySixFramesAtOneDegreeEach) {
    const int button = GetParam();
    const int pressPassEnd = run.TurnAt(Block, button);
    TurnRecording recording;
    recording.Attach(run, pressPassEnd);
    run.PlayQueued();

    ASSERT_EQ(recording.frames.size(), static_cast<std::size_t>(harness::TurnFrames));
    EXPECT_EQ(run.TurnSleeps(), harness::TurnFrames);
    EXPECT_EQ(recording.framesChangingOutside, 0);

    // The capture is this pass's drawing of the square, as the pass before showed it.
    const platform::ImageBuffer* capture = run.game->captureImage;
    ASSERT_EQ(capture->width, 76);
    ASSERT_EQ(capture->height, 76);
    ASSERT_EQ(capture->pitch, 304);
    for (int y = 0; y < 76; ++y) {
        for (int x = 0; x < 76; ++x) {
            ASSERT_EQ(platform::PixelRow(capture, y)[x],
                      harness::At(recording.before, SquareLeft + x, SquareTop + y))
                << "capture pixel (" << x << ", " << y << ")";
        }
    }
    ASSERT_TRUE(SquareVaries(recording.before)) << "a plain square (no glyphs?) cannot tell the angles apart";

    Page cleared = recording.before;
    for (int y = SquareTop; y <= SquareBottom; ++y) {
        for (int x = SquareLeft; x <= SquareRight; ++x) {
            cleared[static_cast<std::size_t>(y) * harness::ScreenWidth + x] = harness::HighlightColour;
        }
    }
    const auto square = [&](int sx, int sy) {
        return harness::At(recording.before, SquareLeft + sx, SquareTop + sy);
    };
    const float sign = button == platform::ButtonLeft ? -1.0f : 1.0f;
    for (int f = 0; f < harness::TurnFrames; ++f) {
        const Page expected =
            tests::rotozoom::DirectDraw(cleared, harness::ScreenWidth, harness::ScreenHeight, 76, 76,
                                        Centre.x, Centre.y, sign * static_cast<float>(f), 0.7f, square);
        // The blitter writes past the square at some angles; only the square reaches the window.
        EXPECT_TRUE(PageMatches(recording.frames[f], SquareLeft, SquareTop, SquareRight, SquareBottom,
                                [&](int x, int y) { return harness::At(expected, x, y); }))
            << "frame " << f << " should be at angle " << sign * f;
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, TurnAnimation,
                         ::testing::Values(platform::ButtonLeft, platform::ButtonRight,
                                           platform::ButtonMiddle));

// The first frame, worked out from the fixed-point rule alone: the square at 0.7 of its
// size, the capture's pixel (38, 38) on the turn centre, pixels -26..26 around it
// written and the rest of the square left cleared.
TEST(TurnAnimationFirstFrame, TheBlockAtSevenTenthsOnTheTurnCentre) {
    harness::PictureFolder pictures;
    GameRun run;
    const int pressPassEnd = run.TurnAt(Block, platform::ButtonLeft);
    TurnRecording recording;
    recording.Attach(run, pressPassEnd);
    run.PlayQueued();
    ASSERT_FALSE(recording.frames.empty());

    const std::int64_t step =
        std::llround(1048576.0 / static_cast<double>(0.7f));  // one screen pixel in source pixels, 2^20 units
    auto sample = [step](int d) {
        const std::int64_t u = step * d;
        return 38 + static_cast<int>((u + (1 << 19)) >> 20);  // nearest, halves up
    };
    EXPECT_EQ(sample(-26), 1);
    EXPECT_EQ(sample(26), 75);
    EXPECT_TRUE(PageMatches(recording.frames[0], SquareLeft, SquareTop, SquareRight, SquareBottom,
                            [&](int x, int y) -> std::uint32_t {
                                const int dx = x - Centre.x, dy = y - Centre.y;
                                if (std::abs(dx) > 26 || std::abs(dy) > 26) return harness::HighlightColour;
                                return harness::At(recording.before, SquareLeft + sample(dx),
                                                   SquareTop + sample(dy));
                            }));
    EXPECT_EQ(harness::At(recording.frames[0], Centre.x, Centre.y),
              harness::At(recording.before, Centre.x + 3, Centre.y + 3));
}

// After a turn the view is the whole window again: the next passes clear and copy all
// of it, with the origin back at the window's corner.
TEST(TurnAnimationAfter, TheWholeWindowIsDrawnAgain) {
    harness::PictureFolder pictures;
    GameRun run;
    run.TurnAt(Block, platform::ButtonLeft);
    run.Move(harness::BlockCentre(9));
    const int shownPass = run.Idle();
    Page shown;
    run.backend.At(shownPass, [&] { shown = run.backend.VisiblePage(); });
    run.PlayQueued();

    ASSERT_FALSE(shown.empty());
    // Block 9's highlight, (132, 155) to (207, 230), far outside block 4's square; its
    // corners and edges carry no number.
    for (harness::Point p :
         {harness::Point{132, 155}, {207, 155}, {132, 230}, {207, 230}, {131, 154}, {208, 231}}) {
        const bool inside = p.x >= 132 && p.x <= 207 && p.y >= 155 && p.y <= 230;
        EXPECT_EQ(harness::At(shown, p.x, p.y) == harness::HighlightColour, inside)
            << "(" << p.x << ", " << p.y << ")";
    }
    // Block 4's square shows the gradient again outside its numbers, not the last frame.
    EXPECT_EQ(harness::At(shown, SquareLeft, SquareBottom),
              0x00AF0000u | static_cast<std::uint32_t>(SquareBottom));
}

// Events and Esc that come during a turn wait: the turn plays to its end, Esc released
// again has no effect, and the events are handled afterwards one a pass.
TEST(TurnAnimationInput, WaitsForTheMainLoop) {
    harness::PictureFolder pictures;
    GameRun run(1700000000.5);
    const int pressPassEnd = run.TurnAt(Block, platform::ButtonLeft);
    const int firstFrame = pressPassEnd - harness::TurnFrames;
    run.backend.At(firstFrame + 3, [&] {
        run.backend.Move(harness::BlockCentre(9).x, harness::BlockCentre(9).y);
        run.backend.Push({platform::EventPointerEntered, 0, 0, 0, 0});
        run.backend.Press(platform::ButtonRight);
        run.backend.SetKey(platform::ScanCodeEscape, true);
    });
    run.backend.At(firstFrame + 50, [&] { run.backend.SetKey(platform::ScanCodeEscape, false); });
    // Three passes for the three events, the last one turning block 9.
    const int end = pressPassEnd + 3 + harness::TurnFrames;
    run.Play(end);

    EXPECT_EQ(run.backend.Copies(), end);
    EXPECT_EQ(run.TurnSleeps(), 2 * harness::TurnFrames);
    model::Generator g(1700000000u);
    model::Cells expected = model::Apply(model::Solved(), model::DealTurns(g));
    model::Turn(expected, Block, 1);
    model::Turn(expected, 9, 2);
    EXPECT_EQ(run.game->cells, expected);
}

// The intro blends its picture in at the opacities 0, 0, 1, 1, 1, 2, ..., 33, 33 (frame i
// at i / 3), each over the last, leaving the picture's mask pixels out; its first frame
// is the frame window on the black page.
TEST(Intro, BuildsThePictureUpFrameByFrame) {
    harness::PictureFolder pictures;
    GameRun run;
    Page expected, first, last;
    int wrongFrames = 0;
    std::string firstWrong;
    run.backend.OnEveryCopy([&](int copy) {
        if (copy > harness::IntroCopies) return;
        const Page shown = run.backend.VisiblePage();
        if (copy == harness::IntroCopies) last = shown;
        if (copy == 1) {
            expected = first = shown;  // opacity 0: nothing drawn over the frame
            return;
        }
        for (int y = 28; y < 28 + 257; ++y) {
            for (int x = 5; x < 5 + 230; ++x) {
                std::uint32_t& d = expected[static_cast<std::size_t>(y) * harness::ScreenWidth + x];
                d = harness::BlendOver(d, harness::EmblemPixel(x - 5, y - 28), copy / 3);
            }
        }
        const ::testing::AssertionResult same =
            PageMatches(shown, 0, 0, 239, 289, [&](int x, int y) { return harness::At(expected, x, y); });
        if (!same && wrongFrames++ == 0) firstWrong = "frame " + std::to_string(copy) + ": " + same.message();
    });
    run.Play(harness::IntroCopies + 1);

    EXPECT_EQ(wrongFrames, 0) << firstWrong;
    ASSERT_FALSE(first.empty());
    // It starts from the black page and ends with the picture built up, but where the
    // picture has the mask colour the page is as it began.
    EXPECT_EQ(harness::At(first, 100, 150), 0xFF000000u);
    EXPECT_NE(harness::At(last, 100, 150), 0xFF000000u);
    ASSERT_EQ(harness::EmblemPixel(0, 5), platform::MaskColour);
    EXPECT_EQ(harness::At(last, 5, 33), harness::At(first, 5, 33));
}

}  // namespace
