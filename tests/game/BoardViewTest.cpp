// The board's drawing and hover test, called directly on a real game that has played
// its intro and one pass, with the work page cleared to a known colour first.
#include <cstring>

#include "platform/core/Core.h"
#include "tests/game/BoardModel.h"
#include "tests/game/GameHarness.h"

namespace {

using harness::Page;
using harness::PageMatches;

constexpr std::uint32_t Sentinel = 0x12345678;

class BoardView : public ::testing::Test {
protected:
    void SetUp() override {
        run.Play(harness::IntroCopies + 1);
        game = &*run.game;
    }

    static void ClearTo(std::uint32_t colour) {
        platform::SetBackgroundColour(colour);
        platform::Clear();
    }
    void PointAt(int x, int y) {
        game->frameWindow->mouseX = x;
        game->frameWindow->mouseY = y;
    }

    harness::PictureFolder pictures;
    harness::GameRun run;
    PuzzleGame* game = nullptr;
};

TEST_F(BoardView, HoverFindsTheBlockUnderThePointer) {
    const struct {
        int x, y, block, centreX, centreY;
    } cases[] = {
        {91, 114, 1, 67, 90},    {92, 114, 2, 117, 90}, {42, 65, 1, 67, 90},     {141, 65, 2, 117, 90},
        {142, 65, 3, 167, 90},   {191, 65, 3, 167, 90}, {42, 115, 4, 67, 140},   {117, 140, 5, 117, 140},
        {191, 164, 6, 167, 140}, {42, 214, 7, 67, 190}, {141, 165, 8, 117, 190}, {191, 214, 9, 167, 190},
    };
    for (const auto& c : cases) {
        PointAt(c.x, c.y);
        game->DrawBoardArea();
        EXPECT_EQ(game->hoverBlock, c.block) << "(" << c.x << ", " << c.y << ")";
        EXPECT_EQ(game->hoverCenterX, c.centreX) << "(" << c.x << ", " << c.y << ")";
        EXPECT_EQ(game->hoverCenterY, c.centreY) << "(" << c.x << ", " << c.y << ")";
    }
}

// Off every zone there is no block; the turn centre keeps the last hovered block's.
TEST_F(BoardView, OffTheZonesNoBlockAndTheCentreStays) {
    const struct {
        int x, y;
    } outside[] = {{41, 65}, {192, 214}, {42, 64}, {191, 215}, {0, 0}, {120, 268}, {-5, 100}};
    for (const auto& p : outside) {
        PointAt(191, 214);
        game->DrawBoardArea();
        ASSERT_EQ(game->hoverBlock, 9);
        PointAt(p.x, p.y);
        game->DrawBoardArea();
        EXPECT_EQ(game->hoverBlock, 0) << "(" << p.x << ", " << p.y << ")";
        EXPECT_EQ(game->hoverCenterX, 167);
        EXPECT_EQ(game->hoverCenterY, 190);
    }
}

// The tile repeats from (4, 26) to past the window's right and bottom edges, each
// pixel blended by its own alpha.
TEST_F(BoardView, BackgroundTilesFromItsCorner) {
    auto tile = [](int x, int y) {
        return static_cast<std::uint32_t>((x * 4 + y) & 0xFF) << 24 | static_cast<std::uint32_t>(x) << 16 |
               static_cast<std::uint32_t>(y) << 8 | 0x80u;
    };
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) platform::PixelRow(game->tileImage, y)[x] = tile(x, y);
    }
    platform::NoteImageChanged(game->tileImage);  // written past the drawing calls
    ClearTo(Sentinel);
    game->DrawBackground();
    EXPECT_TRUE(PageMatches(harness::WorkPage(), 0, 0, 239, 289, [&](int x, int y) {
        if (x < 4 || y < 26) return Sentinel;
        return harness::AlphaOver(Sentinel, tile((x - 4) % 64, (y - 26) % 64));
    }));
}

// The gradient covers x 20..219, y 43..243 with red 0xAF and blue the row (row 243
// repeats 242); the hovered block's highlight covers its 76 x 76 square; nothing else
// is touched.
TEST_F(BoardView, GradientAndHighlight) {
    for (int block : {1, 5, 9}) {
        ClearTo(Sentinel);
        const harness::Point p = harness::BlockCentre(block);
        PointAt(p.x, p.y);
        game->DrawBoardArea();
        const int x0 = p.x - 25, y0 = p.y - 25;
        EXPECT_TRUE(PageMatches(harness::WorkPage(), 0, 0, 239, 289,
                                [&](int x, int y) -> std::uint32_t {
                                    if (x >= x0 - 10 && x <= x0 + 65 && y >= y0 - 10 && y <= y0 + 65)
                                        return harness::HighlightColour;
                                    if (x >= 20 && x <= 219 && y >= 43 && y <= 243)
                                        return 0x00AF0000u | static_cast<std::uint32_t>(y <= 242 ? y : 242);
                                    return Sentinel;
                                }))
            << "block " << block;
    }
    // Spot values of the gradient's ends.
    const Page page = harness::WorkPage();
    EXPECT_EQ(harness::At(page, 20, 43), 0x00AF002Bu);
    EXPECT_EQ(harness::At(page, 219, 242), 0x00AF00F2u);
    EXPECT_EQ(harness::At(page, 219, 243), 0x00AF00F2u);
}

// Each number in its cell's place, green at home and white elsewhere; only a glyph's
// set pixels are written.
TEST_F(BoardView, NumbersGreenExactlyAtHome) {
    model::Cells cells = model::Solved();
    model::Turn(cells, 1, 1);  // 1, 2, 5 and 6 leave home
    model::Turn(cells, 9, 2);  // 11, 12, 15 and 16 too
    game->cells = cells;
    for (int k = 1; k <= 16; ++k) {
        const bool home = cells[k - 1] == k;
        EXPECT_EQ(game->CellColour(k), home ? 0xFF00FF00u : 0xFFFFFFFFu) << "cell " << k;
    }

    ClearTo(0);
    game->DrawNumbers();
    // What the platform's text draws for each number at the rules' place and colour.
    platform::ImageBuffer* expected = platform::CreateImage(harness::ScreenWidth, harness::ScreenHeight);
    ASSERT_NE(expected, nullptr);
    platform::FillBox(expected, 0, 0, harness::ScreenWidth - 1, harness::ScreenHeight - 1, 0);
    for (int k = 1; k <= 16; ++k) {
        const std::string text = std::to_string(cells[k - 1]);
        const std::uint32_t colour = cells[k - 1] == k ? 0xFF00FF00u : 0xFFFFFFFFu;
        platform::DrawText(expected, 42 + 50 * ((k - 1) % 4), 65 + 50 * ((k - 1) / 4), text.c_str(), colour);
    }
    int glyphPixels = 0;
    for (int y = 0; y < harness::ScreenHeight; ++y) {
        for (int x = 0; x < harness::ScreenWidth; ++x) glyphPixels += platform::PixelRow(expected, y)[x] != 0;
    }
    EXPECT_TRUE(PageMatches(harness::WorkPage(), 0, 0, 239, 289,
                            [&](int x, int y) { return platform::PixelRow(expected, y)[x]; }));
    platform::DestroyImage(expected);
    EXPECT_GT(glyphPixels, 0) << "the numbers drew no pixels, so their places and colours went unchecked";
}

// While won: the victory picture at (20, 43) alone, no gradient, highlight or numbers,
// and the hover test leaves its block as it was (but still finds none off the zones).
TEST_F(BoardView, WonShowsOnlyTheVictoryPicture) {
    game->won = 1;
    game->hoverBlock = 4;
    game->hoverCenterX = 1;
    game->hoverCenterY = 2;
    ClearTo(0);
    PointAt(117, 140);
    game->DrawBoardArea();
    game->DrawNumbers();
    EXPECT_EQ(game->hoverBlock, 4);
    EXPECT_EQ(game->hoverCenterX, 1);
    EXPECT_EQ(game->hoverCenterY, 2);
    EXPECT_TRUE(PageMatches(harness::WorkPage(), 0, 0, 239, 289, [](int x, int y) -> std::uint32_t {
        if (x >= 20 && x <= 218 && y >= 43 && y <= 241)
            return harness::AlphaOver(0, harness::VictoryPixel(x - 20, y - 43));
        return 0;
    }));

    PointAt(0, 0);
    game->DrawBoardArea();
    EXPECT_EQ(game->hoverBlock, 0);
}

}  // namespace
