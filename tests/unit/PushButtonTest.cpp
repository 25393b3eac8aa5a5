// The push button on the headless backend: both faces and their captions, the paint on
// the work page, the inclusive inside test, the click state machine, resizing and setters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/headless/HeadlessBackend.h"
#include "platform/core/Platform.h"
#include "widgets/PushButton.h"
#include "WidgetPixels.h"

namespace {

using namespace platform;
using namespace widgettest;

// A face's geometry and colours; the caption's corner in the normal face is worked out by
// hand for each case, not computed here.
struct Look {
    const char* name;
    int width, height;
    const char* caption;
    int captionX, captionY;
    std::uint32_t face = 0x00FF0000;
    std::uint32_t captionColour = 0x00000000;
    std::uint8_t captionAlpha = 255;
};

// Normal face: row r at alpha r * q (q = 255 / height), caption at its corner. Pressed
// face, drawn over the normal one: row 0 kept, row r >= 1 at alpha 255 - (r - 1) * q,
// caption two pixels down and right.
std::vector<std::uint32_t> ExpectedFace(const Look& look, bool pressed) {
    const int w = look.width, h = look.height, q = 255 / h;
    const std::uint32_t caption = Rgb(look.captionColour, look.captionAlpha);
    const std::vector<bool> normalMask = TextMask(w, h, look.captionX, look.captionY, look.caption);
    const std::vector<bool> pressedMask = TextMask(w, h, look.captionX + 2, look.captionY + 2, look.caption);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            const std::uint32_t normal = normalMask[i] ? caption : Rgb(look.face, y * q);
            if (!pressed || y == 0) {
                out[i] = normal;
            } else {
                out[i] = pressedMask[i] ? caption : Rgb(look.face, 255 - (y - 1) * q);
            }
        }
    }
    return out;
}

const Look GameReset{"game Reset", 50, 17, "Reset", 5, 4};

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        OpenScreen(240, 290);
        SetWorkPage(1);
    }

    HeadlessBackend backend;  // first, so it outlives every button
};

// The game's button: at (95, 260), 50 x 17, "Reset", red face, black caption, backing shown.
PushButton GameButton(const char* caption = "Reset") {
    return PushButton(95, 260, 50, 17, caption, 0x00FF0000, 0x00000000, 255, 0);
}

TEST_F(ButtonTest, GameButtonFacesHaveTheirRowAlphas) {
    PushButton button(95, 260, 50, 17, "Reset", 0x00FF0000, 0x00000000, 255, 0);
    ASSERT_NE(button.faceImage, nullptr);
    // Column 0 is clear of the caption, which starts at column 5 (7 when pressed).
    const std::uint32_t normal[17] = {0,   15,  30,  45,  60,  75,  90,  105, 120,
                                      135, 150, 165, 180, 195, 210, 225, 240};
    for (int y = 0; y < 17; ++y)
        EXPECT_EQ(PixelRow(button.faceImage, y)[0], 0x00FF0000u | normal[y] << 24) << y;
    button.RenderPressed();
    const std::uint32_t pressed[17] = {0,   255, 240, 225, 210, 195, 180, 165, 150,
                                       135, 120, 105, 90,  75,  60,  45,  30};
    for (int y = 0; y < 17; ++y)
        EXPECT_EQ(PixelRow(button.faceImage, y)[0], 0x00FF0000u | pressed[y] << 24) << y;
}

TEST_F(ButtonTest, FacesAndCaptionPositions) {
    const Look looks[] = {
        GameReset,
        {"game New", 50, 17, "New", 13, 4},
        // Taller than 255 rows: q = 0, so the normal face is clear and the pressed one opaque.
        {"tall", 20, 300, "A", 6, 146, 0x0000FF00, 0x000000FF, 0x80},
        // Wider caption than face: cx = (30 - 40) / 2 = -5, the text clipped at both edges.
        {"wide caption", 30, 17, "Reset", -5, 4},
        // Shorter than a glyph: cy = (5 - 8) / 2 = -1, truncated toward zero.
        {"short", 40, 5, "Hi", 12, -1, 0x00123456, 0x00ABCDEF, 0x40},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        PushButton button(10, 20, look.width, look.height, look.caption, look.face, look.captionColour,
                          look.captionAlpha, 0);
        ASSERT_NE(button.faceImage, nullptr);
        EXPECT_TRUE(SamePixels(Pixels(button.faceImage), ExpectedFace(look, false), look.width));
        button.RenderPressed();
        EXPECT_TRUE(SamePixels(Pixels(button.faceImage), ExpectedFace(look, true), look.width));
        button.RenderNormal();
        EXPECT_TRUE(SamePixels(Pixels(button.faceImage), ExpectedFace(look, false), look.width));
    }
    if (FontDraws()) {
        PushButton button = GameButton();
        int captionPixels = 0;
        for (std::uint32_t pixel : Pixels(button.faceImage)) captionPixels += pixel == 0xFF000000u;
        EXPECT_GT(captionPixels, 0);
    }
}

TEST_F(ButtonTest, DrawPaintsTheBackingThenBlendsTheFace) {
    constexpr std::uint32_t Sentinel = 0xFF123456;
    const std::vector<std::uint32_t> face = ExpectedFace(GameReset, false);
    for (std::uint8_t hideBacking : {0, 1}) {
        SCOPED_TRACE(hideBacking ? "backing hidden" : "backing shown");
        SetBackgroundColour(Sentinel);
        Clear();
        PushButton button(95, 260, 50, 17, "Reset", 0x00FF0000, 0x00000000, 255, hideBacking);
        button.Draw(InputEvent{});
        // Backing over columns 94..145 and rows 260..277; the face over 95..144 and 260..276.
        std::vector<std::uint32_t> expected(240 * 290, Sentinel);
        for (int y = 260; y <= 277; ++y) {
            for (int x = 94; x <= 145; ++x) {
                std::uint32_t p = hideBacking ? Sentinel : 0x00F0F0F0;
                if (x >= 95 && x <= 144 && y <= 276) p = Blend(p, face[(y - 260) * 50 + (x - 95)]);
                expected[y * 240 + x] = p;
            }
        }
        const std::vector<std::uint32_t> page(ScreenPointer(), ScreenPointer() + 240 * 290);
        EXPECT_TRUE(SamePixels(page, expected, 240));
    }
    // By hand for the shown backing: row 0 leaves it, row 1 (alpha 15) gives
    // 240 + floor(15*15/256) and 240 + floor(-240*15/256).
    PushButton button = GameButton();
    button.Draw(InputEvent{});
    EXPECT_EQ(ScreenPointer()[260 * 240 + 95], 0x00F0F0F0u);
    EXPECT_EQ(ScreenPointer()[261 * 240 + 95], 0x00F0E1E1u);
    EXPECT_EQ(ScreenPointer()[270 * 240 + 145], 0x00F0F0F0u);
}

TEST_F(ButtonTest, InsideTestIsInclusiveOnAllFourEdgesForPressAndRelease) {
    struct Case {
        int x, y;
        bool inside;
    };
    const Case cases[] = {
        {95, 260, true},  {145, 277, true},  {145, 260, true},  {95, 277, true},   {120, 268, true},
        {94, 270, false}, {146, 270, false}, {120, 278, false}, {120, 259, false},
    };
    PushButton button = GameButton();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        button.HandleEvent({EventMouseMove, c.x, c.y, 0, 0});
        EXPECT_EQ(button.PointerInside(), c.inside);
        button.Draw({EventButtonPress, ButtonLeft, 0, 0, 0});
        EXPECT_EQ(button.IsPressed(), c.inside ? 1u : 0u);
        EXPECT_EQ(button.HandleEvent({EventButtonRelease, ButtonLeft, 0, 0, 0}), c.inside ? 1 : 0);
        EXPECT_EQ(button.IsPressed(), 0u);
    }
}

// The click state machine, pass by pass as the main loop runs it: Draw(last event), then
// at most one new event into HandleEvent. Setter rows call a setter between passes.
enum class Do { Move, Press, Release, DoubleClick, Idle, SetCaption };
enum class Face { Normal, Pressed, Any };

struct Step {
    Do what;
    int a = 0, b = 0;  // the move's position, or the button
    int click = 0;     // what HandleEvent returned in the pass
    std::uint32_t pressed = 0;
    Face image = Face::Normal;  // the face in the image after the pass
    Face shown = Face::Any;     // the face the pass's Draw put on the work page
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

// Inside is (120, 268), outside (200, 200) or (60, 268).
const Sequence Sequences[] = {
    {"press in, release in",
     {{Do::Move, 120, 268, 0, 0, Face::Normal, Face::Normal},
      {Do::Press, ButtonLeft, 0, 0, 0, Face::Normal, Face::Normal},
      {Do::Idle, 0, 0, 0, 1, Face::Pressed, Face::Normal},  // rendered after this pass's blit
      {Do::Idle, 0, 0, 0, 1, Face::Pressed, Face::Pressed},
      {Do::Release, ButtonLeft, 0, 1, 0, Face::Normal, Face::Pressed},
      {Do::Idle, 0, 0, 0, 0, Face::Normal, Face::Normal}}},
    {"press in, move out, release out; a later release in is no click",
     {{Do::Move, 120, 268, 0, 0, Face::Normal, Face::Normal},
      {Do::Press, ButtonLeft, 0, 0, 0, Face::Normal, Face::Normal},
      {Do::Idle, 0, 0, 0, 1, Face::Pressed, Face::Normal},
      {Do::Move, 200, 200, 0, 1, Face::Pressed, Face::Pressed},
      {Do::Release, ButtonLeft, 0, 0, 0, Face::Normal, Face::Pressed},
      {Do::Move, 120, 268, 0, 0, Face::Normal, Face::Normal},
      {Do::Release, ButtonLeft, 0, 0, 0, Face::Normal, Face::Normal}}},
    {"press out, move in, release in",
     {{Do::Move, 60, 268, 0, 0, Face::Normal, Face::Normal},
      {Do::Press, ButtonLeft, 0, 0, 0, Face::Normal, Face::Normal},
      {Do::Idle, 0, 0, 0, 0, Face::Normal, Face::Normal},
      {Do::Move, 120, 268, 0, 0, Face::Normal, Face::Normal},
      {Do::Idle, 0, 0, 0, 0, Face::Normal, Face::Normal},
      {Do::Release, ButtonLeft, 0, 0, 0, Face::Normal, Face::Normal}}},
    {"right button",
     {{Do::Move, 120, 268, 0, 0, Face::Normal, Face::Normal},
      {Do::Press, ButtonRight, 0, 0, 0, Face::Normal, Face::Normal},
      {Do::Idle, 0, 0, 0, 1, Face::Pressed, Face::Normal},
      {Do::Release, ButtonRight, 0, 1, 0, Face::Normal, Face::Pressed}}},
    {"middle button, released as left",
     {{Do::Move, 120, 268, 0, 0, Face::Normal, Face::Normal},
      {Do::Press, ButtonMiddle, 0, 0, 0, Face::Normal, Face::Normal},
      {Do::Idle, 0, 0, 0, 1, Face::Pressed, Face::Normal},
      {Do::Release, ButtonLeft, 0, 1, 0, Face::Normal, Face::Pressed}}},
    {"release in the very next pass: clicks, the pressed face never shown",
     {{Do::Move, 120, 268, 0, 0, Face::Normal, Face::Normal},
      {Do::Press, ButtonLeft, 0, 0, 0, Face::Normal, Face::Normal},
      {Do::Release, ButtonLeft, 0, 1, 0, Face::Normal, Face::Normal},
      {Do::Idle, 0, 0, 0, 0, Face::Normal, Face::Normal}}},
    {"double click: the second press starts nothing",
     {{Do::Move, 120, 268, 0, 0, Face::Normal, Face::Normal},
      {Do::Press, ButtonLeft, 0, 0, 0, Face::Normal, Face::Normal},
      {Do::Idle, 0, 0, 0, 1, Face::Pressed, Face::Normal},
      {Do::Release, ButtonLeft, 0, 1, 0, Face::Normal, Face::Pressed},
      {Do::DoubleClick, ButtonLeft, 0, 0, 0, Face::Normal, Face::Normal},
      {Do::Idle, 0, 0, 0, 0, Face::Normal, Face::Normal},
      {Do::Release, ButtonLeft, 0, 0, 0, Face::Normal, Face::Normal}}},
    {"setter during a press: normal face, still pressed, still clicks",
     {{Do::Move, 120, 268, 0, 0, Face::Normal, Face::Normal},
      {Do::Press, ButtonLeft, 0, 0, 0, Face::Normal, Face::Normal},
      {Do::Idle, 0, 0, 0, 1, Face::Pressed, Face::Normal},
      {Do::SetCaption, 0, 0, 0, 1, Face::Normal, Face::Any},
      {Do::Idle, 0, 0, 0, 1, Face::Normal, Face::Normal},  // the same press again: no re-render
      {Do::Release, ButtonLeft, 0, 1, 0, Face::Normal, Face::Normal}}},
};

// Image row 1 at column 0 has alpha 15 in the normal face and 255 in the pressed one; on
// the work page over the backing 0xF0F0F0 that gives 0xF0E1E1 and 0xFE0000.
Face ImageFace(const PushButton& button) {
    const std::uint32_t alpha = PixelRow(button.faceImage, 1)[0] >> 24;
    return alpha == 15 ? Face::Normal : alpha == 255 ? Face::Pressed : Face::Any;
}
Face ShownFace() {
    const std::uint32_t pixel = ScreenPointer()[261 * 240 + 95];
    return pixel == 0x00F0E1E1u ? Face::Normal : pixel == 0x00FE0000u ? Face::Pressed : Face::Any;
}

TEST_F(ButtonTest, ClickStateMachine) {
    for (const Sequence& sequence : Sequences) {
        SCOPED_TRACE(sequence.name);
        PushButton button = GameButton();
        InputEvent lastEvent;
        int index = 0;
        for (const Step& step : sequence.steps) {
            SCOPED_TRACE("step " + std::to_string(index++));
            if (step.what == Do::SetCaption) {
                button.SetCaption("New");
            } else {
                button.Draw(lastEvent);
                const Face shown = ShownFace();
                int click = 0;
                if (step.what != Do::Idle) {
                    switch (step.what) {
                        case Do::Move:
                            lastEvent = {EventMouseMove, step.a, step.b, 0, 0};
                            break;
                        case Do::Press:
                            lastEvent = {EventButtonPress, step.a, 0, 0, 0};
                            break;
                        case Do::Release:
                            lastEvent = {EventButtonRelease, step.a, 0, 0, 0};
                            break;
                        default:
                            lastEvent = {EventDoubleClick, step.a, 0, 0, 0};
                            break;
                    }
                    click = button.HandleEvent(lastEvent);
                }
                EXPECT_EQ(click, step.click);
                if (step.shown != Face::Any) {
                    EXPECT_EQ(shown, step.shown);
                }
            }
            EXPECT_EQ(button.IsPressed(), step.pressed);
            EXPECT_EQ(ImageFace(button), step.image);
        }
    }
}

TEST_F(ButtonTest, ButtonWithoutAFaceImagePaintsOnlyItsBackingAndStillClicks) {
    HeadlessBackend fresh;  // no screen open yet: the face image cannot be created
    PushButton button = GameButton();
    EXPECT_EQ(button.faceImage, nullptr);
    OpenScreen(240, 290);
    SetBackgroundColour(0xFF123456);
    Clear();
    button.Draw(InputEvent{});
    for (int y = 259; y <= 278; ++y) {
        for (int x = 93; x <= 146; ++x) {
            const bool backing = x >= 94 && x <= 145 && y >= 260 && y <= 277;
            ASSERT_EQ(ScreenPointer()[y * 240 + x], backing ? 0x00F0F0F0u : 0xFF123456u) << x << "," << y;
        }
    }
    button.HandleEvent({EventMouseMove, 100, 265, 0, 0});
    button.Draw({EventButtonPress, ButtonLeft, 0, 0, 0});
    EXPECT_EQ(button.IsPressed(), 1u);
    EXPECT_EQ(button.HandleEvent({EventButtonRelease, ButtonLeft, 0, 0, 0}), 1);
}

TEST_F(ButtonTest, ZeroSizeHasNoFaceImage) {
    for (const auto& [width, height] : {std::pair{0, 17}, std::pair{50, 0}}) {
        PushButton button(95, 260, width, height, "Reset", 0x00FF0000, 0, 255, 0);
        EXPECT_EQ(button.faceImage, nullptr);
    }
}

TEST_F(ButtonTest, ResizeMakesANewFaceClearsTheWorkPageAndRendersTheNormalFace) {
    PushButton button = GameButton();
    button.Draw(InputEvent{});
    SetBackgroundColour(0x00336699);
    button.Resize(60, 20);
    ASSERT_NE(button.faceImage, nullptr);
    EXPECT_EQ(button.width, 60);
    EXPECT_EQ(button.height, 20);
    EXPECT_EQ(button.faceImage->width, 60);
    EXPECT_EQ(button.faceImage->height, 20);
    for (int i = 0; i < 240 * 290; ++i) ASSERT_EQ(ScreenPointer()[i], 0x00336699u) << i;
    // (60 - 40) / 2 = 10 and (20 - 8) / 2 = 6; q = 12.
    EXPECT_TRUE(
        SamePixels(Pixels(button.faceImage), ExpectedFace({"60 x 20", 60, 20, "Reset", 10, 6}, false), 60));

    const ImageBuffer* before = button.faceImage;
    for (const auto& [width, height] : {std::pair{0, 30}, std::pair{30, 0}}) {
        button.Resize(width, height);
        EXPECT_EQ(button.faceImage, before);
        EXPECT_EQ(button.width, 60);
        EXPECT_EQ(button.height, 20);
    }
}

TEST_F(ButtonTest, SettersStoreAndRenderTheNormalFace) {
    PushButton button = GameButton();
    Look look = GameReset;
    button.SetFaceColour(look.face = 0x0000FF00);
    EXPECT_TRUE(SamePixels(Pixels(button.faceImage), ExpectedFace(look, false), 50));
    button.SetCaptionColour(look.captionColour = 0x000000FF);
    EXPECT_TRUE(SamePixels(Pixels(button.faceImage), ExpectedFace(look, false), 50));
    button.SetCaption("New");
    look.caption = "New";
    look.captionX = 13;
    EXPECT_EQ(button.captionLength, 3);
    EXPECT_TRUE(SamePixels(Pixels(button.faceImage), ExpectedFace(look, false), 50));

    button.SetBackingColour(0x00102030);
    button.SetPosition(10, 30);
    button.RenderPressed();
    button.SetPosition(10, 30);  // a setter renders the normal face again
    EXPECT_TRUE(SamePixels(Pixels(button.faceImage), ExpectedFace(look, false), 50));
    SetBackgroundColour(0xFF000000);
    Clear();
    button.Draw(InputEvent{});
    EXPECT_EQ(ScreenPointer()[30 * 240 + 9], 0x00102030u);   // backing from (9, 30)
    EXPECT_EQ(ScreenPointer()[47 * 240 + 60], 0x00102030u);  // to (60, 47)
    EXPECT_EQ(ScreenPointer()[30 * 240 + 10], 0x00102030u);  // face row 0 is clear
    EXPECT_EQ(ScreenPointer()[48 * 240 + 60], 0xFF000000u);
}

}  // namespace
