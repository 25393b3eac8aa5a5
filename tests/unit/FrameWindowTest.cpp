// The frame window on the headless backend: its rendered images, its paint on the work
// page, the hit zones, dragging, the close-box hover, resizing, the setters and the close box.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/HeadlessBackend.h"
#include "platform/core/Platform.h"
#include "widgets/FrameWindow.h"
#include "WidgetPixels.h"

namespace {

using namespace platform;
using namespace widgettest;

// Everything that decides how the frame image looks; defaults are the game's frame.
struct FrameLook {
    int width = 240;
    int height = 290;
    const char* title = "Tumblix";
    std::uint32_t titleBar = 0x00FF0000;
    std::uint32_t titleColour = 0x00000000;
    std::uint32_t plate = 0x00FF0000;
    std::uint32_t frame = 0x00E0E0E0;
    std::uint32_t closeBox = 0x00000000;
    std::uint32_t closeMark = 0x00FF0000;
    bool hideCloseBox = false;
    bool hideTitle = false;
    bool hidePlate = false;
};

// The frame image as the rendering rules describe it, later primitives winning: gradient
// 9 r on rows 0..26, the body from row 27, the close box outline and its "x", the plate
// at alpha 0x28 and the opaque title.
std::vector<std::uint32_t> ExpectedFrameImage(const FrameLook& look) {
    const int w = look.width, h = look.height;
    const int length = static_cast<int>(std::strlen(look.title));
    const int tx = (w - 8 * length) / 2;
    const std::vector<bool> titleMask = TextMask(w, h, tx, 10, look.title);
    const std::vector<bool> markMask = TextMask(w, h, w - 18, 6, "x");
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            std::uint32_t p = y >= 27 ? look.frame : Rgb(look.titleBar, 9 * y);
            const bool inBox = x >= w - 29 && x <= w - 3 && y >= 1 && y <= 20;
            const bool onOutline = inBox && (x == w - 29 || x == w - 3 || y == 1 || y == 20);
            if (!look.hideCloseBox && onOutline) p = Rgb(look.closeBox, 0xFF);
            if (!look.hideCloseBox && markMask[i]) p = Rgb(look.closeMark, 0xFF);
            if (!look.hidePlate && x >= tx - 2 && x <= tx + 8 * length && y >= 6 && y <= 21)
                p = Rgb(look.plate, 0x28);
            if (!look.hideTitle && titleMask[i]) p = Rgb(look.titleColour, 0xFF);
            out[i] = p;
        }
    }
    return out;
}

// The game's frame: at (0, 0), 240 x 290, "Tumblix", red bar, black title, red plate.
class GameFrame : public ::testing::Test {
protected:
    void SetUp() override { frame.SetTitlePlateColour(0x00FF0000); }

    void Move(int x, int y, int dx = 0, int dy = 0) { frame.HandleEvent({EventMouseMove, x, y, dx, dy}); }
    void Press(int button = ButtonLeft) { frame.HandleEvent({EventButtonPress, button, 0, 0, 0}); }
    void Release(int button = ButtonLeft) { frame.HandleEvent({EventButtonRelease, button, 0, 0, 0}); }
    std::uint32_t WorkPixel(int x, int y) const { return ScreenPointer()[y * 240 + x]; }

    HeadlessBackend backend;  // first, so it outlives the frame
    FrameWindow frame{0, 0, 240, 290, "Tumblix", 0x00FF0000, 0x00000000};
};

// The headless desktop is 1024 x 768, so a centred 240 x 290 window stands at (392, 239).
constexpr int CentredX = 392, CentredY = 239;

TEST(FrameWindowOpen, OpensTheScreenAndPlacesTheWindowByTheSumOfItsPosition) {
    struct Case {
        int x, y;
        int expectX, expectY, positionSets;
    };
    const Case cases[] = {
        {0, 0, CentredX, CentredY, 0},     // the game's: centred
        {10, -10, CentredX, CentredY, 0},  // the sum is 0: left where the platform put it
        {30, 40, 30, 40, 1},
        {-5, 0, -5, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        HeadlessBackend backend;
        FrameWindow frame(c.x, c.y, 240, 290, "Tumblix", 0x00FF0000, 0);
        EXPECT_EQ(backend.WindowOpenCount(), 1);
        EXPECT_EQ(backend.WindowWidth(), 240);
        EXPECT_EQ(backend.WindowHeight(), 290);
        EXPECT_EQ(backend.WindowX(), c.expectX);
        EXPECT_EQ(backend.WindowY(), c.expectY);
        EXPECT_EQ(backend.PositionSets(), c.positionSets);
        EXPECT_EQ(frame.titleLength, 7);
    }
}

TEST(FrameWindowOpen, DrawsOnPageOneWhilePageZeroStaysVisible) {
    HeadlessBackend backend;
    FrameWindow frame(0, 0, 240, 290, "Tumblix", 0x00FF0000, 0);
    FillBox(nullptr, 100, 100, 100, 100, 0x00ABCDEF);
    EXPECT_EQ(backend.VisiblePixel(100, 100), 0xFF000000u);
    PageCopy();
    EXPECT_EQ(backend.VisiblePixel(100, 100), 0x00ABCDEFu);
}

TEST(FrameWindowOpen, ZeroSizeOpensNothingAndHasNoImages) {
    for (const auto& [width, height] : {std::pair{0, 290}, std::pair{240, 0}}) {
        HeadlessBackend backend;
        FrameWindow frame(30, 40, width, height, "Tumblix", 0x00FF0000, 0);
        EXPECT_EQ(backend.WindowOpenCount(), 0);
        EXPECT_EQ(backend.PositionSets(), 0);
        EXPECT_EQ(frame.frameImage, nullptr);
        EXPECT_EQ(frame.sideBorderImage, nullptr);
        EXPECT_EQ(frame.bottomBorderImage, nullptr);
        frame.Draw();  // nothing to draw on and nothing to blit: must not fail
    }
}

TEST(FrameWindowOpen, FrameShorterThanItsTitleBarHasNoBody) {
    // The body would run from row 27 up to row 19: it must paint nothing, not row 19.
    HeadlessBackend backend;
    FrameWindow frame(0, 0, 240, 20, "Tumblix", 0x00FF0000, 0);
    frame.SetTitlePlateColour(0x00FF0000);
    ASSERT_NE(frame.frameImage, nullptr);
    FrameLook look;
    look.height = 20;
    EXPECT_TRUE(SamePixels(Pixels(frame.frameImage), ExpectedFrameImage(look), 240));
    EXPECT_EQ(PixelRow(frame.frameImage, 19)[0], 0xABFF0000u);  // alpha 9 * 19
}

TEST_F(GameFrame, FrameImageCarriesTheGradientPlateCloseBoxAndTitle) {
    ASSERT_NE(frame.frameImage, nullptr);
    ASSERT_EQ(frame.frameImage->width, 240);
    ASSERT_EQ(frame.frameImage->height, 290);
    const std::vector<std::uint32_t> actual = Pixels(frame.frameImage);
    EXPECT_TRUE(SamePixels(actual, ExpectedFrameImage(FrameLook{}), 240));

    // Stated straight from the rule: outside the plate (columns 90..148, rows 6..21) and the
    // close box (columns 211..237, rows 1..20), row r holds red at alpha 9 r; the body is
    // the frame colour as is.
    for (int y = 0; y < 290; ++y) {
        for (int x = 0; x < 240; ++x) {
            const bool plate = x >= 90 && x <= 148 && y >= 6 && y <= 21;
            const bool closeBox = x >= 211 && x <= 237 && y >= 1 && y <= 20;
            if (plate || closeBox) continue;
            const std::uint32_t expected =
                y < 27 ? 0x00FF0000u | static_cast<std::uint32_t>(9 * y) << 24 : 0x00E0E0E0u;
            ASSERT_EQ(actual[y * 240 + x], expected) << x << "," << y;
        }
    }
    EXPECT_EQ(actual[26 * 240 + 0], 0xEAFF0000u);  // row 26: alpha 234
    EXPECT_EQ(actual[6 * 240 + 90], 0x28FF0000u);  // the plate's corners
    EXPECT_EQ(actual[21 * 240 + 148], 0x28FF0000u);
    EXPECT_EQ(actual[1 * 240 + 211], 0xFF000000u);  // the close box outline's corners
    EXPECT_EQ(actual[20 * 240 + 237], 0xFF000000u);

    if (FontDraws()) {
        int titlePixels = 0;
        for (int y = 10; y <= 17; ++y) {
            for (int x = 92; x <= 147; ++x) titlePixels += actual[y * 240 + x] == 0xFF000000u;
        }
        EXPECT_GT(titlePixels, 0);
    }
}

TEST_F(GameFrame, BorderImagesAreOpaqueTitleBarColour) {
    ASSERT_NE(frame.sideBorderImage, nullptr);
    ASSERT_NE(frame.bottomBorderImage, nullptr);
    EXPECT_EQ(frame.sideBorderImage->width, 4);
    EXPECT_EQ(frame.sideBorderImage->height, 290);
    EXPECT_EQ(frame.bottomBorderImage->width, 232);
    EXPECT_EQ(frame.bottomBorderImage->height, 4);
    for (const ImageBuffer* image : {frame.sideBorderImage, frame.bottomBorderImage}) {
        for (std::uint32_t pixel : Pixels(image)) ASSERT_EQ(pixel, 0xFFFF0000u);
    }
}

TEST_F(GameFrame, DrawPaintsBackingsBlendsTheImagesAndLeavesTheBodyAlone) {
    constexpr std::uint32_t Body = 0xFF123456;
    SetBackgroundColour(Body);
    Clear();
    frame.Draw();

    // Backing boxes in frameColour, then the frame image, the bottom strip at (4, 286) and
    // the side strip at (236, 27) and (0, 27), each blended by its own alpha.
    const std::vector<std::uint32_t> image = ExpectedFrameImage(FrameLook{});
    std::vector<std::uint32_t> expected(240 * 290);
    for (int y = 0; y < 290; ++y) {
        for (int x = 0; x < 240; ++x) {
            const bool backed = y <= 26 || x <= 3 || x >= 236 || y >= 286;
            std::uint32_t p = backed ? 0x00E0E0E0 : Body;
            p = Blend(p, image[y * 240 + x]);
            if (y >= 286 && x >= 4 && x <= 235) p = Blend(p, 0xFFFF0000);
            if (y >= 27 && (x <= 3 || x >= 236)) p = Blend(p, 0xFFFF0000);
            expected[y * 240 + x] = p;
        }
    }
    const std::vector<std::uint32_t> page(ScreenPointer(), ScreenPointer() + 240 * 290);
    EXPECT_TRUE(SamePixels(page, expected, 240));

    // The same worked by hand at a few places.
    EXPECT_EQ(WorkPixel(0, 0), 0x00E0E0E0u);   // alpha 0: the backing's grey
    EXPECT_EQ(WorkPixel(5, 1), 0x00E1D8D8u);   // alpha 9: 224 + floor(31*9/256), 224 + floor(-224*9/256)
    EXPECT_EQ(WorkPixel(0, 26), 0x00FC1313u);  // alpha 234: 224 + 28, 224 - 205
    EXPECT_EQ(WorkPixel(90, 6), 0x00E4BDBDu);  // the plate, alpha 40: 224 + 4, 224 - 35
    EXPECT_EQ(WorkPixel(0, 27), 0x00FE0000u);  // borders, alpha 255: 224 + 30, 224 - 224
    EXPECT_EQ(WorkPixel(239, 289), 0x00FE0000u);
    EXPECT_EQ(WorkPixel(120, 289), 0x00FE0000u);
    EXPECT_EQ(WorkPixel(4, 27), Body);  // the body shows what was there
    EXPECT_EQ(WorkPixel(235, 285), Body);
}

TEST_F(GameFrame, HitZonesForWidth240AndWhatAPressThereDoes) {
    struct Case {
        int x, y, hit;
    };
    const Case cases[] = {
        {185, 10, HitTitleBar},    {200, 10, HitBesideClose}, {200, 25, HitNone},     {211, 20, HitCloseBox},
        {210, 20, HitBesideClose}, {0, 0, HitNone},           {120, 0, HitNone},      {225, 0, HitNone},
        {0, 1, HitTitleBar},       {0, 30, HitTitleBar},      {185, 30, HitTitleBar}, {120, 31, HitNone},
        {186, 1, HitBesideClose},  {186, 21, HitNone},        {240, 1, HitCloseBox},  {240, 20, HitCloseBox},
        {240, 21, HitNone},        {241, 10, HitNone},        {-1, 10, HitNone},      {225, 25, HitNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Move(c.x, c.y);
        EXPECT_EQ(frame.HitTest(), c.hit);
        if (c.hit == HitCloseBox) continue;  // a press there ends the process: its own test
        Press();
        EXPECT_EQ(frame.dragging, c.hit == HitTitleBar || c.hit == HitBesideClose ? 1 : 0);
        Release();
        EXPECT_EQ(frame.dragging, 0);
    }
}

// Drag with every button; any button's release ends it:
//   event                     window        dragging
//   move (100, 10)            (392, 239)    0
//   press P                   (392, 239)    1
//   move (105, 12) by (5, 2)  (397, 241)    1
//   move (90, 40) by (-15, 28) (382, 269)   1   (the pointer may leave the bar)
//   pointer left              (382, 269)    1   (leaving does not end a drag)
//   move by (3, -4)           (385, 265)    1
//   release R (any button)    (385, 265)    0
//   move by (7, 7)            (385, 265)    0
TEST_F(GameFrame, DragStartsWithAnyButtonFollowsThePointerAndEndsOnAnyRelease) {
    const std::pair<int, int> buttons[] = {{ButtonLeft, ButtonLeft},
                                           {ButtonRight, ButtonMiddle},
                                           {ButtonMiddle, ButtonLeft},
                                           {ButtonLeft, ButtonRight}};
    for (const auto& [press, release] : buttons) {
        SCOPED_TRACE("press " + std::to_string(press) + ", release " + std::to_string(release));
        backend.SetWindowPosition(CentredX, CentredY);
        const int setsBefore = backend.PositionSets();

        Move(100, 10);
        EXPECT_EQ(frame.dragging, 0);
        Press(press);
        EXPECT_EQ(frame.dragging, 1);
        Move(105, 12, 5, 2);
        EXPECT_EQ(frame.dragWindowX, CentredX);  // read before the move
        EXPECT_EQ(frame.dragWindowY, CentredY);
        EXPECT_EQ(backend.WindowX(), 397);
        EXPECT_EQ(backend.WindowY(), 241);
        Move(90, 40, -15, 28);
        EXPECT_EQ(backend.WindowX(), 382);
        EXPECT_EQ(backend.WindowY(), 269);
        frame.HandleEvent({EventPointerLeft, 0, 0, 0, 0});
        EXPECT_EQ(frame.dragging, 1);
        Move(93, 36, 3, -4);
        EXPECT_EQ(backend.WindowX(), 385);
        EXPECT_EQ(backend.WindowY(), 265);
        Release(release);
        EXPECT_EQ(frame.dragging, 0);
        Move(100, 43, 7, 7);
        EXPECT_EQ(backend.WindowX(), 385);
        EXPECT_EQ(backend.WindowY(), 265);
        EXPECT_EQ(backend.PositionSets() - setsBefore, 3);
    }
}

TEST_F(GameFrame, DoubleClickNeitherDragsNorCloses) {
    for (const auto& [x, y] : {std::pair{100, 10}, std::pair{220, 10}}) {
        Move(x, y);
        frame.HandleEvent({EventDoubleClick, ButtonLeft, 0, 0, 0});
        EXPECT_EQ(frame.dragging, 0);
        Move(x, y, 10, 10);
        EXPECT_EQ(backend.WindowX(), CentredX);
        EXPECT_EQ(backend.WindowY(), CentredY);
    }
}

// Close hover, and the outline that Draw paints for it:
//   event                 closeHovered
//   move (220, 10)        1   on the close box
//   move (220, 40)        1   below row 30: kept
//   move (100, 200)       1   kept
//   move (100, 0)         1   row 0: kept
//   move (100, 10)        0   on the title bar
//   move (230, 15)        1
//   pointer left          0
//   move (120, 100)       0   kept
//   move (225, 5)         1
//   move (225, 25)        0   rows 21..30 beside the close box are no zone
TEST_F(GameFrame, CloseHoverIsSetKeptBelowTheBarAndClearedWhenThePointerLeaves) {
    struct Step {
        int type, x, y;
        int hovered;
    };
    const Step steps[] = {
        {EventMouseMove, 220, 10, 1}, {EventMouseMove, 220, 40, 1},  {EventMouseMove, 100, 200, 1},
        {EventMouseMove, 100, 0, 1},  {EventMouseMove, 100, 10, 0},  {EventMouseMove, 230, 15, 1},
        {EventPointerLeft, 0, 0, 0},  {EventMouseMove, 120, 100, 0}, {EventMouseMove, 225, 5, 1},
        {EventMouseMove, 225, 25, 0},
    };
    frame.SetCloseHoverColour(0x00ABCDEF);
    int index = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        frame.HandleEvent({s.type, s.x, s.y, 0, 0});
        EXPECT_EQ(frame.closeHovered, s.hovered);
        frame.Draw();
        // The outline's corners and one inner pixel; the outline is not blended.
        for (const auto& [x, y] : {std::pair{211, 1}, std::pair{237, 20}, std::pair{224, 1}}) {
            if (s.hovered == 1) {
                EXPECT_EQ(WorkPixel(x, y), 0x00ABCDEFu) << x << "," << y;
            } else {
                EXPECT_NE(WorkPixel(x, y), 0x00ABCDEFu) << x << "," << y;
            }
        }
    }
}

TEST_F(GameFrame, ResizeOpensTheScreenAnewWithNewImagesOfTheNewSize) {
    frame.Resize(300, 200);
    EXPECT_EQ(backend.WindowOpenCount(), 2);
    EXPECT_EQ(backend.WindowWidth(), 300);
    EXPECT_EQ(backend.WindowHeight(), 200);
    EXPECT_EQ(GetScreenInfo().width, 300);
    ASSERT_NE(frame.frameImage, nullptr);
    ASSERT_NE(frame.sideBorderImage, nullptr);
    ASSERT_NE(frame.bottomBorderImage, nullptr);
    EXPECT_EQ(frame.sideBorderImage->height, 200);
    EXPECT_EQ(frame.bottomBorderImage->width, 292);
    FrameLook look;
    look.width = 300;
    look.height = 200;
    EXPECT_TRUE(SamePixels(Pixels(frame.frameImage), ExpectedFrameImage(look), 300));
    for (const ImageBuffer* image : {frame.sideBorderImage, frame.bottomBorderImage}) {
        for (std::uint32_t pixel : Pixels(image)) ASSERT_EQ(pixel, 0xFFFF0000u);
    }
    // The page must also be drawn on at the new size: page 1 is the work page again.
    FillBox(nullptr, 299, 199, 299, 199, 0x00ABCDEF);
    EXPECT_EQ(backend.VisiblePixel(299, 199), 0xFF000000u);
}

TEST_F(GameFrame, ResizeReleasesTheImagesOfTheOldSize) {
    // Each resize creates about 400 kB of images; if the old ones were kept, twenty resizes
    // would leave megabytes more in use. (Under the address sanitizer the leak checker
    // catches the same fault.)
    // Blocks this large may come from mmap, which the heap's arena count leaves out.
    const auto inUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    frame.Resize(300, 320);
    const std::size_t before = inUse();
    for (int i = 0; i < 20; ++i) frame.Resize(300, 320);
    const std::size_t after = inUse();
    EXPECT_LT(after, before + 300 * 320 * 4);
}

TEST_F(GameFrame, SettersRenderAtOnce) {
    struct Case {
        const char* name;
        void (*apply)(FrameWindow&, FrameLook&);
    };
    const Case cases[] = {
        {"title bar", [](FrameWindow& f, FrameLook& l) { f.SetTitleBarColour(l.titleBar = 0x0000FF00); }},
        {"title", [](FrameWindow& f, FrameLook& l) { f.SetTitleColour(l.titleColour = 0x000000FF); }},
        {"plate", [](FrameWindow& f, FrameLook& l) { f.SetTitlePlateColour(l.plate = 0x0012AB34); }},
        {"frame", [](FrameWindow& f, FrameLook& l) { f.SetFrameColour(l.frame = 0x80102030); }},
        {"close box", [](FrameWindow& f, FrameLook& l) { f.SetCloseBoxColour(l.closeBox = 0x00445566); }},
        {"close mark", [](FrameWindow& f, FrameLook& l) { f.SetCloseMarkColour(l.closeMark = 0x00778899); }},
        {"hide close box", [](FrameWindow& f, FrameLook& l) { f.SetHideCloseBox(l.hideCloseBox = true); }},
        {"hide title", [](FrameWindow& f, FrameLook& l) { f.SetHideTitle(l.hideTitle = true); }},
        {"hide plate", [](FrameWindow& f, FrameLook& l) { f.SetHideTitlePlate(l.hidePlate = true); }},
        {"title text", [](FrameWindow& f, FrameLook& l) { f.SetTitle(l.title = "Ab"); }},
    };
    FrameLook look;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.apply(frame, look);
        EXPECT_TRUE(SamePixels(Pixels(frame.frameImage), ExpectedFrameImage(look), 240));
    }
    EXPECT_EQ(frame.titleLength, 2);
    for (std::uint32_t pixel : Pixels(frame.sideBorderImage)) ASSERT_EQ(pixel, 0xFF00FF00u);
}

TEST_F(GameFrame, PressOnTheCloseBoxEndsTheProcessWithStatusZero) {
    Move(225, 10);
    EXPECT_EXIT(
        {
            Press(ButtonRight);
            std::fputs("the press returned", stderr);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(GameFrame, HiddenCloseBoxIsNotRenderedYetHoversAndCloses) {
    frame.SetHideCloseBox(1);
    FrameLook look;
    look.hideCloseBox = true;
    EXPECT_TRUE(SamePixels(Pixels(frame.frameImage), ExpectedFrameImage(look), 240));

    Move(211, 20);
    EXPECT_EQ(frame.closeHovered, 1);
    frame.Draw();
    EXPECT_EQ(WorkPixel(211, 1), 0x00FFFFFFu);
    EXPECT_EQ(WorkPixel(237, 20), 0x00FFFFFFu);
    EXPECT_EXIT(
        {
            Press();
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
