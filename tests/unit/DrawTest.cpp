// Lines, boxes, filled boxes and text: exact pixels, clipping at every edge of an image
// and of the screen, far-away and overflowing coordinates, the colour stored as given.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "platform/font/Font8x8.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/core/Platform.h"
#include "tests/unit/TestCanvas.h"

namespace {

using namespace platform;
using tests::TestCanvas;

// The case tables below are written out against this 16 x 12 size: column 15 and row 11 are the
// last inside, column 16 and row 12 the first outside. Changing either constant means reworking
// their coordinates.
constexpr int Width = 16;
constexpr int Height = 12;
// Both targets are filled with this before a drawing call, so a pixel written by mistake shows up
// wherever its value differs. It must stay different from Colour, or a missing pixel would look
// like a drawn one.
constexpr std::uint32_t Sentinel = 0xA5C3E187;
constexpr std::uint32_t Colour = 0x12345678;  // alpha 0x12: stored as is, not blended

// A 16 x 12 screen (work page 1) and a 16 x 12 image: every case runs on both.
class Draw : public ::testing::Test {
protected:
    // The backend member is already constructed when this body runs, so the screen opens on it.
    // Work page 1 is selected before anything is drawn, and the nameless target of each case is
    // that page.
    Draw() {
        OpenScreen(Width, Height);
        SetWorkPage(1);
        canvases.push_back(TestCanvas::Image(Width, Height));
        canvases.push_back(TestCanvas::Screen());
        for (const TestCanvas& c : canvases) c.Fill(Sentinel);
    }

    // Every pixel is Colour where `covered` says so and Sentinel elsewhere.
    static void ExpectPixels(const TestCanvas& canvas,
                             const std::function<bool(long long, long long)>& covered, const char* what) {
        // Counts every mismatch but describes only the first three: the increment sits behind the
        // comparison, so it runs for wrong pixels alone. A fully wrong 16 x 12 canvas therefore
        // gives three details and one total of 192 rather than 192 messages.
        int wrong = 0;
        for (int y = 0; y < canvas.Height(); ++y) {
            for (int x = 0; x < canvas.Width(); ++x) {
                const std::uint32_t want = covered(x, y) ? Colour : Sentinel;
                if (canvas.At(x, y) != want && ++wrong <= 3) {
                    ADD_FAILURE() << what << " on the " << canvas.Name() << ": pixel (" << x << ", " << y
                                  << ") is 0x" << std::hex << canvas.At(x, y) << ", want 0x" << want;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << what << " on the " << canvas.Name();
    }

    // Declared before the canvases so that it is built first and destroyed last; the canvases go
    // away while the backend still exists.
    HeadlessBackend backend;
    std::vector<TestCanvas> canvases;
};

struct BoxCase {
    const char* name;
    int x1, y1, x2, y2;
    Corner corner;
    // Edges are inclusive and already sorted, left to right and top to bottom, whatever order the
    // corners were given in. They are 64-bit because a relative corner can leave the int range: 5
    // + INT_MAX is 2147483652.
    long long left, top, right, bottom;  // the box it stands for, before clipping
};

// The first four entries name one rectangle in four ways, so all must give the same pixels. With
// Corner::Relative the second pair is an offset from the first: 9 - 7 = 2 and 7 - 4 = 3 lead back
// to the corner (2, 3).
const BoxCase BoxCases[] = {
    {"inside", 2, 3, 9, 7, Corner::Absolute, 2, 3, 9, 7},
    {"relative", 2, 3, 7, 4, Corner::Relative, 2, 3, 9, 7},
    {"corners swapped", 9, 7, 2, 3, Corner::Absolute, 2, 3, 9, 7},
    {"relative backwards", 9, 7, -7, -4, Corner::Relative, 2, 3, 9, 7},
    {"one pixel", 0, 0, 0, 0, Corner::Absolute, 0, 0, 0, 0},
    {"last pixel", 15, 11, 0, 0, Corner::Relative, 15, 11, 15, 11},
    {"one row", 2, 5, 13, 5, Corner::Absolute, 2, 5, 13, 5},
    {"over the left edge", -3, 2, 4, 6, Corner::Absolute, -3, 2, 4, 6},
    {"over the right edge", 12, 2, 20, 6, Corner::Absolute, 12, 2, 20, 6},
    {"over the top edge", 3, -4, 8, 2, Corner::Absolute, 3, -4, 8, 2},
    {"over the bottom edge", 3, 9, 8, 15, Corner::Absolute, 3, 9, 8, 15},
    {"edges exactly", 0, 0, 15, 11, Corner::Absolute, 0, 0, 15, 11},
    {"over every edge", -5, -5, 30, 30, Corner::Absolute, -5, -5, 30, 30},
    {"left of it", -10, 2, -1, 6, Corner::Absolute, -10, 2, -1, 6},
    {"right of it", 16, 2, 25, 6, Corner::Absolute, 16, 2, 25, 6},
    {"above it", 2, -9, 6, -1, Corner::Absolute, 2, -9, 6, -1},
    {"below it", 2, 12, 6, 40, Corner::Absolute, 2, 12, 6, 40},
    {"the whole int range", INT_MIN, INT_MIN, INT_MAX, INT_MAX, Corner::Absolute, INT_MIN, INT_MIN, INT_MAX,
     INT_MAX},
    {"relative past INT_MAX", 5, 4, INT_MAX, INT_MAX, Corner::Relative, 5, 4, 5LL + INT_MAX, 4LL + INT_MAX},
    {"relative past INT_MIN", -1, -1, INT_MIN, INT_MIN, Corner::Relative, -1LL + INT_MIN, -1LL + INT_MIN, -1,
     -1},
};

TEST_F(Draw, FilledBoxCoversItsRectangleClipped) {
    for (const BoxCase& c : BoxCases) {
        for (const TestCanvas& canvas : canvases) {
            canvas.Fill(Sentinel);
            FillBox(canvas.Target(), c.x1, c.y1, c.x2, c.y2, Colour, c.corner);
            ExpectPixels(
                canvas,
                [&](long long x, long long y) {
                    // The test uses the unclipped edges, and clipping comes from asking only about
                    // pixels on the canvas. For the box over the right edge, columns 12 to 20,
                    // this expects columns 12 to 15 in rows 2 to 6, which is 20 pixels.
                    return x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                },
                c.name);
        }
    }
}

TEST_F(Draw, BoxOutlineCoversItsBorderClipped) {
    for (const BoxCase& c : BoxCases) {
        for (const TestCanvas& canvas : canvases) {
            canvas.Fill(Sentinel);
            DrawBox(canvas.Target(), c.x1, c.y1, c.x2, c.y2, Colour, c.corner);
            ExpectPixels(
                canvas,
                [&](long long x, long long y) {
                    const bool inX = x >= c.left && x <= c.right, inY = y >= c.top && y <= c.bottom;
                    // A side lying outside the canvas must vanish, not move to the canvas edge.
                    // The box from -5 to 30 thus expects no pixel at all, and the one from column
                    // -3 to 4 leaves column 0 untouched in rows 3 to 5, between its top and bottom
                    // sides.
                    return (inY && (x == c.left || x == c.right)) || (inX && (y == c.top || y == c.bottom));
                },
                c.name);
        }
    }
}

// Lines: a line drawn into the small canvas must give exactly the pixels of the same line
// drawn whole into a larger image, and that whole line must be a proper digital line.
struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
};

// The corner cases are exact diagonals, so a single pixel decides them. Along (-3, 3) to (3, -3) x
// + y is 0, which meets the canvas only at (0, 0); one column further left the sum is -1 and
// nothing shows. From (12, 14) to (18, 8) the sum is 26, met only at (15, 11).
const LineCase LineCases[] = {
    {"shallow, inside", 0, 0, 4, 2},
    {"steep, inside", 1, 0, 3, 5},
    {"across left and right", -5, 3, 20, 8},
    {"across top and bottom", 3, -6, 10, 17},
    {"backwards across everything", 20, -3, -4, 14},
    {"diagonal through two corners", -3, -3, 18, 18},
    {"from the last pixel out", 15, 11, -10, 0},
    {"grazing the top-left corner", -3, 3, 3, -3},
    {"missing the top-left corner", -4, 3, 3, -4},
    {"near the bottom-right corner", 12, 14, 18, 8},
    {"left of it", -8, 5, -1, 9},
    {"right of it", 17, -5, 30, 20},
    {"vertical over the bottom", 7, 4, 7, 30},
    {"horizontal over the left", -9, 6, 3, 6},
};

TEST_F(Draw, LineClippedGivesThePixelsOfTheWholeLine) {
    // Every line of the table must fit whole into the 64 x 60 image this margin gives, that is x
    // from -24 to 39 and y from -24 to 35. A line reaching further would be clipped there too, and
    // the pixel count below would fail.
    constexpr int Margin = 24;
    for (const LineCase& c : LineCases) {
        TestCanvas whole = TestCanvas::Image(Width + 2 * Margin, Height + 2 * Margin);
        whole.Fill(Sentinel);
        DrawLine(whole.Target(), c.x1 + Margin, c.y1 + Margin, c.x2 + Margin, c.y2 + Margin, Colour);

        // The whole line: exactly one pixel for each step i = 0..steps along its longer
        // axis, each within half a pixel of the ideal line across it. In integers: with
        // the minor offset m at step i, |2 m steps - 2 i d| <= steps.
        const long long dx = c.x2 - c.x1, dy = c.y2 - c.y1;
        // An exact diagonal counts as x-major; both axes then have the same number of steps, so
        // the choice does not affect the checks.
        const bool xMajor = std::llabs(dx) >= std::llabs(dy);
        const long long steps = xMajor ? std::llabs(dx) : std::llabs(dy);
        const long long minorDelta = xMajor ? dy : dx;
        std::set<long long> stepsSeen;
        int set = 0;
        for (int y = 0; y < whole.Height(); ++y) {
            for (int x = 0; x < whole.Width(); ++x) {
                if (whole.At(x, y) == Sentinel) continue;
                ASSERT_EQ(whole.At(x, y), Colour);
                ++set;
                const long long along = xMajor ? x - Margin - c.x1 : y - Margin - c.y1;
                const long long across = xMajor ? y - Margin - c.y1 : x - Margin - c.x1;
                // Turns the position into a step counted from the line's start, whichever way it
                // runs. For (20, -3) to (-4, 14) dx is -24, so x = 20 gives step 0 and x = -4
                // gives step 24.
                const long long i = (xMajor ? dx : dy) >= 0 ? along : -along;
                EXPECT_TRUE(i >= 0 && i <= steps)
                    << c.name << ": pixel off the segment at " << x - Margin << "," << y - Margin;
                // A tie passes on either side. For (0, 0) to (4, 2) at step 1, both across = 0 and
                // across = 1 give a difference of 4, equal to steps. Which of the two is right is
                // settled by LineRoundsHalvesTowardsItsEnd.
                EXPECT_LE(std::llabs(2 * across * steps - 2 * i * minorDelta), steps)
                    << c.name << ": pixel off the line at " << x - Margin << "," << y - Margin;
                EXPECT_TRUE(stepsSeen.insert(i).second) << c.name << ": two pixels at step " << i;
            }
        }
        // Together with the range and no-duplicate checks, this count proves that no step was left
        // out: steps + 1 different values within 0 to steps must be all of them.
        EXPECT_EQ(set, steps + 1) << c.name;

        for (const TestCanvas& canvas : canvases) {
            canvas.Fill(Sentinel);
            DrawLine(canvas.Target(), c.x1, c.y1, c.x2, c.y2, Colour);
            // The reference is the whole line just checked, read back with the margin added. A
            // clipper that restarted the line at the canvas edge with a fresh rounding error would
            // differ here by a pixel.
            ExpectPixels(
                canvas, [&](long long x, long long y) { return whole.At(x + Margin, y + Margin) == Colour; },
                c.name);
        }
    }
}

TEST_F(Draw, LineRoundsHalvesTowardsItsEnd) {
    // (0,0)-(4,2): the minor axis moves i * 2 / 4 rounded half up: 0, 1, 1, 2, 2.
    // (1,0)-(3,5): x moves i * 2 / 5 rounded: 0, 0, 1, 1, 2, 2.
    const std::set<std::pair<long long, long long>> shallow = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
    const std::set<std::pair<long long, long long>> steep = {{1, 0}, {1, 1}, {2, 2}, {2, 3}, {3, 4}, {3, 5}};
    for (const TestCanvas& canvas : canvases) {
        canvas.Fill(Sentinel);
        DrawLine(canvas.Target(), 0, 0, 4, 2, Colour);
        ExpectPixels(
            canvas,
            [&](long long x, long long y) {
                return shallow.count({x, y}) != 0;
            },
            "shallow");
        canvas.Fill(Sentinel);
        // The relative end is (1 + 2, 0 + 5) = (3, 5), so this is the steep line of the comment
        // above.
        DrawLine(canvas.Target(), 1, 0, 2, 5, Colour, Corner::Relative);
        ExpectPixels(
            canvas,
            [&](long long x, long long y) {
                return steep.count({x, y}) != 0;
            },
            "steep");
    }
}

TEST_F(Draw, FarReachingLinesKeepTheirSlope) {
    for (const TestCanvas& canvas : canvases) {
        // Through the origin at slope 1/2 from millions of pixels away: y = floor((x + 1) / 2)
        // as for the short line (0,0)-(4,2).
        canvas.Fill(Sentinel);
        // Halves round towards the end, so step 4000000 + x lands on row floor((x + 1) / 2):
        // column 1 on row 1, column 15 on row 8. Products of step and delta here go far beyond 32
        // bits.
        DrawLine(canvas.Target(), -4000000, -2000000, 4000000, 2000000, Colour);
        ExpectPixels(
            canvas, [](long long x, long long y) { return y == (x + 1) / 2; }, "slope 1/2");

        canvas.Fill(Sentinel);
        // Each delta is 2^32 - 1, more than an int holds, yet the line must still pass through (0,
        // 0) to (11, 11).
        DrawLine(canvas.Target(), INT_MIN, INT_MIN, INT_MAX, INT_MAX, Colour);
        ExpectPixels(
            canvas, [](long long x, long long y) { return x == y; }, "corner to corner of the int range");

        canvas.Fill(Sentinel);
        DrawLine(canvas.Target(), INT_MAX, INT_MIN, INT_MIN, INT_MAX, Colour);
        // From (2^31 - 1, -2^31) to (-2^31, 2^31 - 1): x + y = -1 throughout, so nothing shows.
        ExpectPixels(
            canvas, [](long long, long long) { return false; }, "anti-diagonal outside");

        canvas.Fill(Sentinel);
        DrawLine(canvas.Target(), 5, 3, INT_MAX, 0, Colour, Corner::Relative);
        ExpectPixels(
            canvas, [](long long x, long long y) { return y == 3 && x >= 5; }, "relative past INT_MAX");
    }
}

TEST_F(Draw, ImagesWiderThanAMillionPixelsAreDrawnWhereAsked) {
    constexpr int Wide = (1 << 21) + 8;
    constexpr int Far = 1500000;
    // This image is not filled with Sentinel; untouched pixels are expected to hold MaskColour
    // from its creation.
    TestCanvas wide = TestCanvas::Image(Wide, 3);
    ASSERT_NE(wide.Image(), nullptr);
    DrawLine(wide.Target(), Far, -5, Far, 5, Colour);
    DrawLine(wide.Target(), Far + 1, 0, Far + 3, 2, Colour);
    FillBox(wide.Target(), Wide - 2, 1, Wide + 5, 1, Colour);
    DrawText(wide.Target(), Far + 100, 0, "|", Colour);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(wide.At(Far, y), Colour);
        EXPECT_EQ(wide.At(Far + 1 + y, y), Colour);
        EXPECT_EQ(wide.At(Wide - 1, y), y == 1 ? Colour : MaskColour);
        EXPECT_EQ(wide.At(Far - 1, y), MaskColour);
        // Column 1048576 is where a coordinate limited to 2^20 would end up, so it must stay
        // untouched.
        EXPECT_EQ(wide.At(1 << 20, y), MaskColour);
    }
    EXPECT_EQ(wide.At(Far + 102, 0), Colour);  // the '|' stem
}

// Text: a pixel is set exactly where a glyph bit of the character over it is set.
bool TextCovers(const char* text, long long originX, long long originY, long long x, long long y) {
    const long long dx = x - originX, row = y - originY;
    // A negative dx has to be refused before the division, which truncates towards zero: dx = -3
    // would otherwise give index 0 and the first character would appear to cover pixels left of
    // the text.
    if (dx < 0 || row < 0 || row >= GlyphSize) return false;
    const long long index = dx / GlyphSize;
    if (index >= static_cast<long long>(std::strlen(text))) return false;
    // The cast keeps bytes from 0x80 up positive where char is signed; 0xFF would otherwise reach
    // Glyph as -1.
    const std::uint8_t bits = Glyph(static_cast<unsigned char>(text[index]))[row];
    // The top bit is the leftmost column. With the text at x = -3, canvas column 0 is dx 3 and
    // tests bit 0x10 of the first character, while column 5 is dx 8 and starts the second.
    return (bits & (0x80 >> (dx % GlyphSize))) != 0;
}

TEST_F(Draw, TextWritesOnlyTheGlyphsSetPixelsClipped) {
    struct TextCase {
        const char* name;
        int x, y;
    };
    const TextCase cases[] = {
        {"at the corner", 0, 0},
        {"over the left and top edges", -3, -2},
        {"over the right and bottom edges", 10, 6},
        {"first characters off the left", -20, 2},
        {"one row showing at the top", 1, -7},
        {"one row showing at the bottom", 1, 11},
        {"one column showing at the right", 15, 0},
        {"above it", 2, -8},
        {"below it", 2, 12},
        {"right of it", 16, 0},
        {"at INT_MIN", INT_MIN, INT_MIN},
        {"at INT_MAX", INT_MAX, INT_MAX},
    };
    const char* text = "Tumblix";
    for (const TextCase& c : cases) {
        for (const TestCanvas& canvas : canvases) {
            canvas.Fill(Sentinel);
            DrawText(canvas.Target(), c.x, c.y, text, Colour);
            ExpectPixels(
                canvas, [&](long long x, long long y) { return TextCovers(text, c.x, c.y, x, y); }, c.name);
        }
    }
}

TEST_F(Draw, TextOutsidePrintableAsciiIsBlankButTakesItsPlace) {
    TestCanvas wide = TestCanvas::Image(48, 8);
    wide.Fill(Sentinel);
    // The literal is split because a hex escape takes in every hex digit after it: "\x01A" and
    // "\xFFB" would each be one escape. The six bytes take 8 columns each, which puts A at 8 and B
    // at 40 and fills the 48.
    const char* text =
        "\x01"
        "A\x7F\x80\xFF"
        "B";
    DrawText(wide.Target(), 0, 0, text, Colour);
    ExpectPixels(
        wide,
        [](long long x, long long y) { return TextCovers("A", 8, 0, x, y) || TextCovers("B", 40, 0, x, y); },
        "non-printable bytes");
    DrawText(wide.Target(), 0, 0, nullptr, Colour);  // no text: nothing happens
    DrawText(wide.Target(), 0, 0, "", Colour);
}

// A plain TEST, since the Draw fixture would open a screen. Here a backend exists but OpenScreen
// is never called, so the null target has no page behind it.
TEST(DrawWithoutScreen, TouchesNothing) {
    HeadlessBackend backend;
    // No screen: none of these may touch memory.
    DrawLine(nullptr, 0, 0, 10, 10, Colour);
    DrawBox(nullptr, 0, 0, 10, 10, Colour);
    FillBox(nullptr, 0, 0, 10, 10, Colour);
    DrawText(nullptr, 0, 0, "x", Colour);
    EXPECT_FALSE(ScreenOpen());
    EXPECT_EQ(ScreenPointer(), nullptr);
}

}  // namespace
