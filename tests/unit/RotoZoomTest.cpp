// The rotate-and-scale blitter: its box geometry, the pixels it writes (checked against
// the rule written out independently below), clipping, and the inputs that draw nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "gfx/RotoZoom.h"
#include "tests/support/GuardedImage.h"
#include "tests/support/RotoZoomFormula.h"
#include "gfx/RotoZoomKernels.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/core/Platform.h"

namespace {

using platform::ImageBuffer;

constexpr std::uint32_t Sentinel = 0x5A5A5A5Au;
constexpr float GameScale = 0.7f;  // bits 0x3F333333
constexpr int ScreenWidth = 240;
constexpr int ScreenHeight = 290;

// Every source pixel names itself: x in the low 16 bits, y in the high 16 (alpha plays
// no part in this blit). No source of these tests is wide or tall enough to make one
// the sentinel.
std::uint32_t Pattern(int x, int y) {
    return static_cast<std::uint32_t>(y) << 16 | static_cast<std::uint32_t>(x);
}

struct ImageDeleter {
    void operator()(ImageBuffer* image) const { platform::DestroyImage(image); }
};
using ImagePtr = std::unique_ptr<ImageBuffer, ImageDeleter>;

ImagePtr MakeSource(int width, int height) {
    ImagePtr image(platform::CreateImage(width, height));
    if (!image) return image;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) platform::PixelRow(image.get(), y)[x] = Pattern(x, y);
    }
    return image;
}

// A destination in memory of its own, with four words of slack past each row's pitch.
class GuardedImage : public tests::GuardedImage {
public:
    GuardedImage(int width, int height)
        : tests::GuardedImage(width, height, static_cast<int>(platform::PitchForWidth(width) / 4) + 4, Sentinel) {}
};

using tests::rotozoom::Box;
using tests::rotozoom::DirectBox;
using tests::rotozoom::DirectSample;
using tests::rotozoom::StepwiseBoxAngle;

// What a destination of pageWidth x pageHeight, filled with `before`, holds afterwards when
// the source is the pattern.
std::vector<std::uint32_t> DirectDraw(const std::vector<std::uint32_t>& before, int pageWidth, int pageHeight,
                                      int width, int height, int centreX, int centreY, float angle,
                                      float scale) {
    return tests::rotozoom::DirectDraw(before, pageWidth, pageHeight, width, height, centreX, centreY, angle,
                                       scale, Pattern);
}

std::vector<std::uint32_t> Filled(int width, int height) {
    return std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, Sentinel);
}

// Reports the first differing pixel and the count instead of thousands of lines.
::testing::AssertionResult SamePixels(const std::vector<std::uint32_t>& actual,
                                      const std::vector<std::uint32_t>& expected, int width) {
    if (actual.size() != expected.size()) return ::testing::AssertionFailure() << "sizes differ";
    std::size_t differing = 0, first = 0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i] && differing++ == 0) first = i;
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " pixels differ, first at (" << first % width << ", " << first / width
           << "): " << std::hex << actual[first] << " instead of " << expected[first];
}

class RotoZoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::OpenScreen(ScreenWidth, ScreenHeight);
        platform::SetWorkPage(1);
        std::fill_n(platform::ScreenPointer(), ScreenWidth * ScreenHeight, Sentinel);
    }
    std::vector<std::uint32_t> WorkPage() const {
        const std::uint32_t* page = platform::ScreenPointer();
        return {page, page + ScreenWidth * ScreenHeight};
    }
    platform::HeadlessBackend backend_;
};

// ---- The game's frames ------------------------------------------------------------

struct GameFrame {
    float angle;
    int radius;
    int margin;
    int boxFirst, boxLast;  // offsets from the centre, both axes
    int writtenLeft, writtenRight, writtenTop, writtenBottom;
};

TEST_F(RotoZoomTest, GameFramesHaveTheirBoxesAndWrittenPixels) {
    const GameFrame frames[] = {
        {0.0f, 39, -11, -27, 27, -26, 26, -26, 26},  {45.0f, 54, 0, -38, 38, -37, 37, -38, 37},
        {90.0f, 38, -11, -27, 27, -26, 26, -26, 26}, {95.0f, 42, -9, -29, 29, -28, 29, -29, 28},
        {-45.0f, 54, 0, -38, 38, -38, 37, -37, 37},
    };
    ImagePtr source = MakeSource(76, 76);
    const int cx = 120, cy = 145;
    for (const GameFrame& f : frames) {
        SCOPED_TRACE(f.angle);
        gfx::RotoZoomGeometry g;
        ASSERT_TRUE(gfx::ComputeRotoZoomGeometry(76, 76, cx, cy, f.angle, GameScale, g));
        EXPECT_EQ(g.boxRadius, f.radius);
        EXPECT_EQ(g.marginX, f.margin);
        EXPECT_EQ(g.marginY, f.margin);
        EXPECT_EQ(g.left - cx, f.boxFirst);
        EXPECT_EQ(g.right - cx, f.boxLast);
        EXPECT_EQ(g.top - cy, f.boxFirst);
        EXPECT_EQ(g.bottom - cy, f.boxLast);

        std::fill_n(platform::ScreenPointer(), ScreenWidth * ScreenHeight, Sentinel);
        RotoZoomPut(nullptr, source.get(), cx, cy, f.angle, GameScale);
        const std::vector<std::uint32_t> page = WorkPage();
        EXPECT_TRUE(SamePixels(page,
                               DirectDraw(Filled(ScreenWidth, ScreenHeight), ScreenWidth, ScreenHeight, 76,
                                          76, cx, cy, f.angle, GameScale),
                               ScreenWidth));
        int left = 1000, right = -1000, top = 1000, bottom = -1000, written = 0;
        for (int y = 0; y < ScreenHeight; ++y) {
            for (int x = 0; x < ScreenWidth; ++x) {
                if (page[y * ScreenWidth + x] == Sentinel) continue;
                ++written;
                left = std::min(left, x - cx), right = std::max(right, x - cx);
                top = std::min(top, y - cy), bottom = std::max(bottom, y - cy);
            }
        }
        EXPECT_EQ(left, f.writtenLeft);
        EXPECT_EQ(right, f.writtenRight);
        EXPECT_EQ(top, f.writtenTop);
        EXPECT_EQ(bottom, f.writtenBottom);
        if (f.angle == 0.0f || f.angle == 90.0f) {
            EXPECT_EQ(written, 53 * 53);
        }
    }
}

TEST_F(RotoZoomTest, GameFrameAtZeroNeverSamplesSourceColumnOrRowZero) {
    ImagePtr source = MakeSource(76, 76);
    RotoZoomPut(nullptr, source.get(), 120, 145, 0.0f, GameScale);
    int firstColumn = 1000, lastColumn = -1, firstRow = 1000, lastRow = -1;
    for (std::uint32_t pixel : WorkPage()) {
        if (pixel == Sentinel) continue;
        const int x = pixel & 0xFFFF, y = pixel >> 16;
        firstColumn = std::min(firstColumn, x), lastColumn = std::max(lastColumn, x);
        firstRow = std::min(firstRow, y), lastRow = std::max(lastRow, y);
    }
    EXPECT_EQ(firstColumn, 1);
    EXPECT_EQ(lastColumn, 75);
    EXPECT_EQ(firstRow, 1);
    EXPECT_EQ(lastRow, 75);
}

// ---- Exact copies and quarter turns -------------------------------------------------

TEST_F(RotoZoomTest, ScaleOneAngleZeroIsAnExactCopyAndLeavesTheRestOfTheBox) {
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{8, 8}, Size{7, 7}, Size{8, 6}, Size{5, 2}, Size{1, 1}}) {
        SCOPED_TRACE(::testing::Message() << size.width << "x" << size.height);
        ImagePtr source = MakeSource(size.width, size.height);
        GuardedImage destination(20, 16);
        const int cx = 9, cy = 7, hw = size.width / 2, hh = size.height / 2;
        RotoZoomPut(destination.Image(), source.get(), cx, cy, 0.0f, 1.0f);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 20; ++x) {
                const int sx = x - (cx - hw), sy = y - (cy - hh);
                const bool inside = sx >= 0 && sx < size.width && sy >= 0 && sy < size.height;
                ASSERT_EQ(destination.At(x, y), inside ? Pattern(sx, sy) : Sentinel) << x << "," << y;
            }
        }
        EXPECT_TRUE(destination.GuardsIntact());
    }
    // The even square's box reaches one column and row beyond the copy on the left and
    // top and two on the right and bottom; the loop above saw those stay untouched.
    gfx::RotoZoomGeometry g;
    ASSERT_TRUE(gfx::ComputeRotoZoomGeometry(8, 8, 9, 7, 0.0f, 1.0f, g));
    EXPECT_EQ(g.boxRadius, 5);
    EXPECT_EQ(g.marginX, 1);
    EXPECT_EQ(g.left, 9 - 4 - 1);
    EXPECT_EQ(g.right, 9 - 4 + 8 + 1);
    EXPECT_EQ(g.top, 7 - 4 - 1);
    EXPECT_EQ(g.bottom, 7 - 4 + 8 + 1);
}

TEST_F(RotoZoomTest, QuarterTurnsAreExact) {
    for (const int size : {10, 9}) {
        for (const float angle : {90.0f, -90.0f}) {
            SCOPED_TRACE(::testing::Message() << size << " at " << angle);
            gfx::RotoZoomGeometry g;
            ASSERT_TRUE(gfx::ComputeRotoZoomGeometry(size, size, 0, 0, angle, 1.0f, g));
            EXPECT_EQ(g.cosStep, 0);
            EXPECT_EQ(g.sinStep, angle > 0 ? -1048576 : 1048576);

            ImagePtr source = MakeSource(size, size);
            GuardedImage destination(24, 22);
            const int cx = 11, cy = 10, h = size / 2;
            RotoZoomPut(destination.Image(), source.get(), cx, cy, angle, 1.0f);
            for (int y = 0; y < 22; ++y) {
                for (int x = 0; x < 24; ++x) {
                    const int dx = x - cx, dy = y - cy;
                    // Clockwise: (halfWidth + dy, halfHeight - dx); anticlockwise the mirror.
                    const int sx = angle > 0 ? h + dy : h - dy, sy = angle > 0 ? h - dx : h + dx;
                    const bool inside = sx >= 0 && sx < size && sy >= 0 && sy < size;
                    ASSERT_EQ(destination.At(x, y), inside ? Pattern(sx, sy) : Sentinel) << x << "," << y;
                }
            }
            EXPECT_TRUE(destination.GuardsIntact());
        }
    }
}

TEST_F(RotoZoomTest, NegativeZeroDrawsWhatZeroDraws) {
    ImagePtr source = MakeSource(76, 76);
    for (const float scale : {GameScale, 1.0f}) {
        GuardedImage positive(90, 90), negative(90, 90);
        RotoZoomPut(positive.Image(), source.get(), 45, 45, 0.0f, scale);
        RotoZoomPut(negative.Image(), source.get(), 45, 45, -0.0f, scale);
        EXPECT_EQ(positive.Pixels(), negative.Pixels());
    }
}

// ---- Clipping ---------------------------------------------------------------------

TEST_F(RotoZoomTest, BoxesNearTheEdgesAreClipped) {
    struct Case {
        int cx, cy;
        float angle;
        int left, right, top, bottom;  // the clipped box
    };
    const Case cases[] = {
        {10, 280, 95.0f, 0, 39, 251, 289},     // bottom-left corner
        {235, 3, 95.0f, 206, 239, 0, 32},      // top-right corner
        {-20, 145, 0.0f, 0, 7, 118, 172},      // mostly off the left edge
        {120, 300, 45.0f, 82, 158, 262, 289},  // centre below the screen
    };
    ImagePtr source = MakeSource(76, 76);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cx << "," << c.cy << " at " << c.angle);
        gfx::RotoZoomPlan plan;
        ASSERT_TRUE(gfx::PlanRotoZoom(nullptr, source.get(), c.cx, c.cy, c.angle, GameScale, plan));
        EXPECT_EQ(plan.left, c.left);
        EXPECT_EQ(plan.right, c.right);
        EXPECT_EQ(plan.top, c.top);
        EXPECT_EQ(plan.bottom, c.bottom);

        std::fill_n(platform::ScreenPointer(), ScreenWidth * ScreenHeight, Sentinel);
        RotoZoomPut(nullptr, source.get(), c.cx, c.cy, c.angle, GameScale);
        EXPECT_TRUE(SamePixels(WorkPage(),
                               DirectDraw(Filled(ScreenWidth, ScreenHeight), ScreenWidth, ScreenHeight, 76,
                                          76, c.cx, c.cy, c.angle, GameScale),
                               ScreenWidth));
    }
}

TEST_F(RotoZoomTest, BoxWhollyOffTheScreenDrawsNothing) {
    ImagePtr source = MakeSource(76, 76);
    gfx::RotoZoomGeometry g;
    ASSERT_TRUE(gfx::ComputeRotoZoomGeometry(76, 76, -60, 100, 10.0f, GameScale, g));
    EXPECT_EQ(g.left, -91);
    EXPECT_EQ(g.right, -29);
    // At 10 degrees the box reaches 31 pixels either side of the centre.
    struct Centre {
        int x, y;
        bool onScreen;
    };
    const Centre centres[] = {{-60, 100, false}, {-32, 100, false}, {-31, 100, true},  {271, 100, false},
                              {270, 100, true},  {120, -32, false}, {120, 321, false}, {120, 320, true}};
    for (const Centre& c : centres) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        gfx::RotoZoomPlan plan;
        EXPECT_EQ(gfx::PlanRotoZoom(nullptr, source.get(), c.x, c.y, 10.0f, GameScale, plan), c.onScreen);
        if (c.onScreen) continue;
        RotoZoomPut(nullptr, source.get(), c.x, c.y, 10.0f, GameScale);
        EXPECT_TRUE(SamePixels(WorkPage(), Filled(ScreenWidth, ScreenHeight), ScreenWidth));
    }
}

TEST_F(RotoZoomTest, SourceLargerThanTheScreenCoversIt) {
    ImagePtr source = MakeSource(400, 400);
    RotoZoomPut(nullptr, source.get(), 120, 145, 0.0f, 1.0f);
    const std::vector<std::uint32_t> page = WorkPage();
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            ASSERT_EQ(page[y * ScreenWidth + x], Pattern(200 + x - 120, 200 + y - 145)) << x << "," << y;
        }
    }
}

TEST_F(RotoZoomTest, IgnoresThePlatformsView) {
    ImagePtr source = MakeSource(76, 76);
    platform::SetView(50, 60, 125, 135);
    RotoZoomPut(nullptr, source.get(), 30, 40, 30.0f, GameScale);
    platform::SetView(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    const std::vector<std::uint32_t> page = WorkPage();
    // Screen coordinates, not view ones, and pixels outside the view are written.
    EXPECT_TRUE(SamePixels(page,
                           DirectDraw(Filled(ScreenWidth, ScreenHeight), ScreenWidth, ScreenHeight, 76, 76,
                                      30, 40, 30.0f, GameScale),
                           ScreenWidth));
    EXPECT_EQ(page[40 * ScreenWidth + 30], Pattern(38, 38));
}

// ---- Incremental stepping against the direct formula ---------------------------------

TEST_F(RotoZoomTest, EveryWholeGameAngleMatchesTheDirectFormulaAndTheBoxHoldsThePicture) {
    ImagePtr source = MakeSource(76, 76);
    const int cx = 120, cy = 145;
    for (int degrees = -95; degrees <= 95; ++degrees) {
        SCOPED_TRACE(degrees);
        const float angle = static_cast<float>(degrees);
        std::fill_n(platform::ScreenPointer(), ScreenWidth * ScreenHeight, Sentinel);
        RotoZoomPut(nullptr, source.get(), cx, cy, angle, GameScale);
        ASSERT_TRUE(SamePixels(WorkPage(),
                               DirectDraw(Filled(ScreenWidth, ScreenHeight), ScreenWidth, ScreenHeight, 76,
                                          76, cx, cy, angle, GameScale),
                               ScreenWidth));
        // No pixel outside the box would have shown part of the picture.
        const Box box = DirectBox(76, 76, cx, cy, angle, GameScale);
        for (int y = cy - 80; y <= cy + 80; ++y) {
            for (int x = cx - 80; x <= cx + 80; ++x) {
                const bool inBox = x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
                int sx = 0, sy = 0;
                if (!inBox) {
                    ASSERT_FALSE(DirectSample(box, 76, 76, cx, cy, x, y, sx, sy)) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(RotoZoomTest, RandomCallsMatchTheDirectFormula) {
    std::mt19937 random(20240611);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto real = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    for (int degrees = -95; degrees <= 95; ++degrees) {
        for (int round = 0; round < 4; ++round) {
            const int width = uniform(1, 40), height = uniform(1, 40);
            const int pageWidth = uniform(1, 48), pageHeight = uniform(1, 40);
            const int cx = uniform(-30, pageWidth + 30), cy = uniform(-30, pageHeight + 30);
            const auto scale = static_cast<float>(std::exp2(real(-2, 2)));
            const float angle =
                round == 0 ? static_cast<float>(degrees) : static_cast<float>(real(-400, 400));
            SCOPED_TRACE(::testing::Message()
                         << width << "x" << height << " into " << pageWidth << "x" << pageHeight << " at "
                         << cx << "," << cy << " angle " << angle << " scale " << scale);
            ImagePtr source = MakeSource(width, height);
            GuardedImage destination(pageWidth, pageHeight);
            RotoZoomPut(destination.Image(), source.get(), cx, cy, angle, scale);
            ASSERT_TRUE(SamePixels(destination.Pixels(),
                                   DirectDraw(Filled(pageWidth, pageHeight), pageWidth, pageHeight, width,
                                              height, cx, cy, angle, scale),
                                   pageWidth));
            ASSERT_TRUE(destination.GuardsIntact());
        }
    }
}

// Any centre, angle and scale the blitter accepts, far centres and tiny scales included.
TEST_F(RotoZoomTest, ExtremeRandomCallsMatchTheDirectFormula) {
    std::mt19937 random(7);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto real = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    for (int round = 0; round < 300; ++round) {
        const int width = uniform(1, 300), height = uniform(1, 300);
        const int limit = std::numeric_limits<int>::max();
        const int cx = round % 2 ? uniform(-limit - 1, limit) : uniform(-3000, 3000);
        const int cy = round % 3 ? uniform(-limit - 1, limit) : uniform(-3000, 3000);
        const auto scale =
            std::max(static_cast<float>(std::exp2(real(-11, 11))), std::nextafter(1.0f / 2048, 1.0f));
        const auto angle = static_cast<float>(real(-1e5, 1e5));
        SCOPED_TRACE(::testing::Message() << width << "x" << height << " at " << cx << "," << cy << " angle "
                                          << angle << " scale " << scale);
        ImagePtr source = MakeSource(width, height);
        GuardedImage destination(33, 29);
        RotoZoomPut(destination.Image(), source.get(), cx, cy, angle, scale);
        ASSERT_TRUE(SamePixels(destination.Pixels(),
                               DirectDraw(Filled(33, 29), 33, 29, width, height, cx, cy, angle, scale), 33));
        ASSERT_TRUE(destination.GuardsIntact());
    }
}

// Inside the box u and v stay near 2^20 times the source's half-size, so they wrap around
// 32 bits only for sources over about 4096 pixels; such a source's far end then samples
// pixels from the other side, by the rule.
TEST_F(RotoZoomTest, WrapAroundMatchesTheDirectFormula) {
    std::mt19937 random(11);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto real = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    int wrappedIn = 0;  // pixels drawn whose unwrapped sample lies outside the source
    for (int round = 0; round < 160; ++round) {
        const bool wide = round % 2 == 0;
        const int length = uniform(4400, 9000), thickness = uniform(1, 5);
        const int width = wide ? length : thickness, height = wide ? thickness : length;
        const auto scale = static_cast<float>(real(0.5, 2));
        const int side = round % 8 < 4 ? 1 : -1;
        float angle = 0;
        int cx = 0, cy = 0;
        if (round < 100) {
            // Nearly along the picture's length (or the thin side soon misses the source),
            // with the destination where the 2^20-fold offset passes 2^31: beyond 2048
            // source pixels from the centre.
            const float turns[] = {0, 180, -180, static_cast<float>(real(-0.02, 0.02))};
            angle = turns[round % 4] + (wide ? 0.0f : 90.0f);
            const int reach = static_cast<int>(real(2100, length / 2) * scale) * side;
            cx = 16 - (wide ? reach : 0), cy = 14 - (wide ? 0 : reach);
        } else {
            // At 45 degrees the box's corners lie far beyond the picture's ends, where u or
            // v wraps back into the source.
            angle = round % 3 == 0 ? 45.0f : -45.0f;
            const int reach = static_cast<int>(real(1500, length / 2 * 1.4) * scale) * side;
            const bool sameSigns = (angle > 0) == wide;
            cx = 16 - reach, cy = 14 - (sameSigns ? reach : -reach);
        }
        SCOPED_TRACE(::testing::Message() << width << "x" << height << " at " << cx << "," << cy << " angle "
                                          << angle << " scale " << scale);
        ImagePtr source = MakeSource(width, height);
        GuardedImage destination(33, 29);
        RotoZoomPut(destination.Image(), source.get(), cx, cy, angle, scale);
        const std::vector<std::uint32_t> pixels = destination.Pixels();
        ASSERT_TRUE(
            SamePixels(pixels, DirectDraw(Filled(33, 29), 33, 29, width, height, cx, cy, angle, scale), 33));
        ASSERT_TRUE(destination.GuardsIntact());

        const Box box = DirectBox(width, height, cx, cy, angle, scale);
        for (int y = 0; y < 29; ++y) {
            for (int x = 0; x < 33; ++x) {
                if (pixels[y * 33 + x] == Sentinel) continue;
                const std::int64_t u =
                    std::int64_t(box.cosStep) * (x - cx) - std::int64_t(box.sinStep) * (y - cy);
                const std::int64_t v =
                    std::int64_t(box.sinStep) * (x - cx) + std::int64_t(box.cosStep) * (y - cy);
                const std::int64_t sx = width / 2 + ((u + 524288) >> 20),
                                   sy = height / 2 + ((v + 524288) >> 20);
                wrappedIn += sx < 0 || sx >= width || sy < 0 || sy >= height;
            }
        }
    }
    EXPECT_GT(wrappedIn, 100);
}

TEST_F(RotoZoomTest, IncrementalAndReferenceLoopsAgree) {
    std::mt19937 random(99);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 200; ++round) {
        const int width = uniform(1, 120), height = uniform(1, 120);
        ImagePtr source = MakeSource(width, height);
        GuardedImage incremental(64, 48), reference(64, 48);
        const int cx = uniform(-80, 140), cy = uniform(-80, 120);
        const auto angle = static_cast<float>(uniform(-720000, 720000)) / 1000.0f;
        const float scale = std::exp2(static_cast<float>(uniform(-3000, 3000)) / 1000.0f);
        gfx::RotoZoomPlan plan;
        if (!gfx::PlanRotoZoom(incremental.Image(), source.get(), cx, cy, angle, scale, plan)) continue;
        gfx::RotoZoomPutIncremental(plan);
        ASSERT_TRUE(gfx::PlanRotoZoom(reference.Image(), source.get(), cx, cy, angle, scale, plan));
        gfx::RotoZoomPutReference(plan);
        ASSERT_EQ(incremental.Pixels(), reference.Pixels()) << round;
    }
}

// ---- The fast loops against the reference ------------------------------------------

// Draws one call with the reference, the one-pixel fast loop and (where the processor
// has it) the eight-pixel one, each into a fresh guarded destination, and compares them.
// `planned` tells whether the call had anything to draw.
::testing::AssertionResult FastLoopsMatch(const ImageBuffer* source, int pageWidth, int pageHeight, int cx,
                                          int cy, float angle, float scale, bool& planned) {
    static const bool avx2 = platform::CpuHasAvx2();
    GuardedImage reference(pageWidth, pageHeight);
    gfx::RotoZoomPlan plan;
    planned = gfx::PlanRotoZoom(reference.Image(), source, cx, cy, angle, scale, plan);
    if (!planned) return ::testing::AssertionSuccess();
    gfx::RotoZoomPutReference(plan);
    const std::vector<std::uint32_t> expected = reference.Pixels();
    for (const auto loop : {gfx::RotoZoomPutSpans, gfx::RotoZoomPutSpansAvx2}) {
        if (loop == gfx::RotoZoomPutSpansAvx2 && !avx2) continue;
        GuardedImage fast(pageWidth, pageHeight);
        if (!gfx::PlanRotoZoom(fast.Image(), source, cx, cy, angle, scale, plan)) {
            return ::testing::AssertionFailure() << "no plan the second time";
        }
        loop(plan);
        const char* name = loop == gfx::RotoZoomPutSpans ? "one-pixel loop: " : "eight-pixel loop: ";
        ::testing::AssertionResult same = SamePixels(fast.Pixels(), expected, pageWidth);
        if (!same) return ::testing::AssertionFailure() << name << same.message();
        if (!fast.GuardsIntact())
            return ::testing::AssertionFailure() << name << "wrote outside the destination";
    }
    return ::testing::AssertionSuccess();
}

// Random calls of every kind: small and large pictures and destinations, the game's
// scale, tiny and huge scales, far centres, and sources long enough to wrap u or v
// (where the fast loops fall back to the plain one).
TEST_F(RotoZoomTest, FastLoopsAreBitIdenticalToTheReference) {
    if (!platform::CpuHasAvx2())
        std::printf("No AVX2 on this processor: only the one-pixel fast loop is compared.\n");
    std::mt19937 random(424242);
    auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto real = [&](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    int drawn = 0;
    for (int round = 0; round < 1500; ++round) {
        const int kind = round % 10;
        const bool large = kind == 0;
        int width = large ? uniform(1, 1024) : uniform(1, 120);
        int height = large ? uniform(1, 1024) : uniform(1, 120);
        if (kind == 1) (round % 20 == 1 ? width : height) = uniform(4000, 9000);
        const int pageWidth = large ? uniform(300, 700) : uniform(1, 90);
        const int pageHeight = large ? uniform(300, 600) : uniform(1, 90);
        const int limit = std::numeric_limits<int>::max();
        const bool far = kind == 2;
        const int cx = far ? uniform(-limit - 1, limit) : uniform(-100, pageWidth + 100);
        const int cy = far ? uniform(-limit - 1, limit) : uniform(-100, pageHeight + 100);
        float scale = static_cast<float>(std::exp2(real(-2, 2)));
        if (kind == 3) scale = GameScale;
        if (kind == 4 || far) {
            scale = std::max(static_cast<float>(std::exp2(real(-11, 24))), std::nextafter(1.0f / 2048, 1.0f));
        }
        const float angle =
            kind < 6 ? static_cast<float>(uniform(-95, 95)) : static_cast<float>(real(-1e6, 1e6));
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << ": " << width << "x" << height << " into " << pageWidth << "x"
                     << pageHeight << " at " << cx << "," << cy << " angle " << angle << " scale " << scale);
        ImagePtr source = MakeSource(width, height);
        bool planned = false;
        ASSERT_TRUE(FastLoopsMatch(source.get(), pageWidth, pageHeight, cx, cy, angle, scale, planned));
        drawn += planned;
    }
    EXPECT_GT(drawn, 600);
}

// Samples exactly on the source's edges and on the halves between pixels are where a
// run's ends are easiest to get wrong by one.
TEST_F(RotoZoomTest, FastLoopsMatchTheReferenceWhereSamplesFallOnEdges) {
    int drawn = 0;
    bool planned = false;
    // Steps that are round multiples of a pixel.
    for (const float scale : {0.5f, 2.0f / 3.0f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 8.0f}) {
        for (const float angle : {0.0f, 90.0f, 180.0f, -90.0f, 45.0f}) {
            for (int width = 1; width <= 12; ++width) {
                for (int height = 1; height <= 12; height += 3) {
                    ImagePtr source = MakeSource(width, height);
                    for (const int cx : {-7, 0, 13, 31}) {
                        SCOPED_TRACE(::testing::Message() << width << "x" << height << " at " << cx
                                                          << " angle " << angle << " scale " << scale);
                        ASSERT_TRUE(FastLoopsMatch(source.get(), 32, 24, cx, 11, angle, scale, planned));
                        drawn += planned;
                    }
                }
            }
        }
    }
    // Huge scales give steps of a few units, so u or v takes every value on the way: the
    // centre is put where the first and last inside values cross the destination. (A
    // 1 x 1 source has a 2 x 2 box at any scale, so sizes start at 2.) Steps 75 and 91
    // with sources of 74 to 91 pixels put the ends on exact multiples of the step, where
    // the run's floating-point first guess comes out one too high.
    for (const int step : {1, 2, 3, 5, 75, 91}) {
        const auto scale = static_cast<float>(1048576.0 / step);
        for (const float angle : {0.0f, 90.0f, 180.0f, -90.0f}) {
            for (const int size : {2, 3, 4, 5, 6, 7, 74, 75, 90, 91}) {
                ImagePtr source = MakeSource(size, size);
                const std::int64_t half = size / 2;
                for (const std::int64_t edge :
                     {-half * 1048576 - 524288, (size - half) * 1048576 - 524288 - 1}) {
                    for (const int sign : {-1, 1}) {
                        for (int shift = -4; shift <= 4; ++shift) {
                            const int cx = static_cast<int>(16 + sign * edge / step + shift);
                            SCOPED_TRACE(::testing::Message()
                                         << size << " at " << cx << " angle " << angle << " step " << step);
                            ASSERT_TRUE(FastLoopsMatch(source.get(), 32, 24, cx, 11, angle, scale, planned));
                            drawn += planned;
                        }
                    }
                }
            }
        }
    }
    // Small steps along both axes (a huge scale at an angle whose cosine and sine steps
    // are small whole numbers) move a run's ends by fractions of a column from row to row
    // and land them on exact multiples of the step again and again.
    struct Steps {
        int cosStep, sinStep;
    };
    for (const Steps steps :
         {Steps{3, -2}, Steps{2, -3}, Steps{5, 4}, Steps{1, -1}, Steps{7, 3}, Steps{-4, 5}}) {
        const double radians = std::atan2(-steps.sinStep, steps.cosStep);
        const auto angle = static_cast<float>(radians / 0.0174532925199433);
        const auto scale = static_cast<float>(1048576.0 / std::hypot(steps.cosStep, steps.sinStep));
        gfx::RotoZoomGeometry g;
        ASSERT_TRUE(gfx::ComputeRotoZoomGeometry(40, 40, 0, 0, angle, scale, g));
        ASSERT_EQ(g.cosStep, steps.cosStep);
        ASSERT_EQ(g.sinStep, steps.sinStep);
        for (const int size : {20, 21, 40}) {
            ImagePtr source = MakeSource(size, size);
            const std::int64_t half = size / 2;
            for (const std::int64_t edge : {-half * 1048576 - 524288, (size - half) * 1048576 - 524288 - 1}) {
                for (const int along : {steps.cosStep, steps.sinStep}) {  // an edge of u, then of v
                    for (int shift = -3; shift <= 3; ++shift) {
                        const int cx = static_cast<int>(16 - edge / along + shift);
                        SCOPED_TRACE(::testing::Message() << size << " at " << cx << " steps "
                                                          << steps.cosStep << "," << steps.sinStep);
                        ASSERT_TRUE(FastLoopsMatch(source.get(), 32, 24, cx, 11, angle, scale, planned));
                        drawn += planned;
                    }
                }
            }
        }
    }
    EXPECT_GT(drawn, 2800);
}

// Far from the centre of a long source the fixed-point sample coordinates approach 2^31
// (and, offset by the centre, 2^32) without wrapping; the fast loops keep them exact.
TEST_F(RotoZoomTest, FastLoopsReachTheFarPixelsOfLongSources) {
    int drawn = 0;
    bool planned = false;
    for (const int length : {2100, 3000, 4095, 4096, 4097, 6000, 8000}) {
        for (const bool wide : {true, false}) {
            ImagePtr source = wide ? MakeSource(length, 3) : MakeSource(3, length);
            const int half = length / 2;
            for (const int target : {2047, 2048, 4095, 4096, half + 2040, length - 5}) {
                if (target >= length) continue;
                for (const float angle : {0.0f, 0.01f, 180.0f}) {
                    // The page's middle pixel samples the source pixel `target` along its length.
                    const int reach = (target - half) * (angle == 180.0f ? -1 : 1);
                    const int cx = wide ? 16 - reach : 16, cy = wide ? 11 : 11 - reach;
                    SCOPED_TRACE(::testing::Message() << (wide ? "wide " : "tall ") << length << " sample "
                                                      << target << " angle " << angle);
                    ASSERT_TRUE(FastLoopsMatch(source.get(), 32, 24, cx, cy, angle, 1.0f, planned));
                    drawn += planned;
                }
            }
        }
    }
    EXPECT_GT(drawn, 150);
}

// ---- The box angle --------------------------------------------------------------

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(RotoZoomBoxAngle, ReducesStepByStepInSinglePrecision) {
    struct Case {
        float angle, box;
    };
    for (const Case c :
         {Case{90, 90}, Case{360, 90}, Case{-360, 0}, Case{95, 5}, Case{-30, 60}, Case{720, 90},
          Case{-0.0f, -0.0f}, Case{450, 90}, Case{-1e-10f, 90}, Case{1e-10f, 1e-10f}}) {
        float box = -1;
        ASSERT_TRUE(gfx::ReduceBoxAngle(c.angle, box)) << c.angle;
        EXPECT_TRUE(SameBits(box, c.box)) << c.angle << " gave " << box;
    }
}

// The reduction takes shortcuts for large angles; it must land where the plain loop does.
TEST(RotoZoomBoxAngle, LargeAnglesLandWhereThePlainLoopDoes) {
    std::vector<float> angles;
    std::mt19937 random(3);
    for (int i = 0; i < 4000; ++i) {
        float angle = std::exp2(std::uniform_real_distribution<float>(-20.0f, 27.0f)(random));
        angles.push_back(i % 2 ? -angle : angle);
    }
    // Every binade where a step rounds, from 2^27 (spacing 16) to 2^32 (spacing 512): its
    // edges and inside; then 2^33, the largest angle that still reduces.
    for (int exponent = 27; exponent <= 32; ++exponent) {
        const float low = std::ldexp(1.0f, exponent);
        for (float angle : {low, std::nextafter(low, 0.0f), std::nextafter(low, 2 * low), low + 360,
                            low + 720, low * 1.37f, std::nextafter(2 * low, 0.0f)}) {
            angles.push_back(angle);
            angles.push_back(-angle);
        }
    }
    angles.push_back(8589934592.0f);
    angles.push_back(-8589934592.0f);
    for (const float angle : angles) {
        float box = -1;
        ASSERT_TRUE(gfx::ReduceBoxAngle(angle, box)) << angle;
        const float stepwise = StepwiseBoxAngle(angle);
        ASSERT_TRUE(SameBits(box, stepwise)) << angle << " gave " << box << " instead of " << stepwise;
    }
}

TEST(RotoZoomBoxAngle, RefusesAnglesThatNeverReduce) {
    const float tooLarge = std::nextafter(8589934592.0f, 1e30f);  // 2^33 + 1024: 360 is below half a step
    for (const float angle :
         {tooLarge, -tooLarge, 1e30f, -3.4e38f, std::numeric_limits<float>::infinity(),
          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        float box = -1;
        EXPECT_FALSE(gfx::ReduceBoxAngle(angle, box)) << angle;
    }
    float box = -1;
    EXPECT_TRUE(gfx::ReduceBoxAngle(8589934592.0f, box));  // 2^33 - 360 rounds to 2^33 - 512
}

// ---- Inputs the game never passes -----------------------------------------------------

TEST_F(RotoZoomTest, OpenInputsDrawNothing) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Call {
        float angle, scale;
    };
    const Call calls[] = {
        {nan, 1},          {inf, 1},          {-inf, 1},    {1e10f, 1},   {-1e10f, 1}, {3.4e38f, 1},
        {30, 0},           {30, -0.0f},       {30, -1},     {30, -inf},   {30, inf},   {30, nan},
        {30, 1.0f / 2048}, {30, 1.0f / 4096}, {30, 1e-30f}, {30, 1e-45f}, {nan, nan},
    };
    ImagePtr source = MakeSource(76, 76);
    GuardedImage destination(90, 90);
    const std::vector<std::uint32_t> untouched = destination.Pixels();
    for (const Call& c : calls) {
        SCOPED_TRACE(::testing::Message() << c.angle << " " << c.scale);
        RotoZoomPut(destination.Image(), source.get(), 45, 45, c.angle, c.scale);
        RotoZoomPut(nullptr, source.get(), 120, 145, c.angle, c.scale);
        EXPECT_EQ(destination.Pixels(), untouched);
        EXPECT_TRUE(SamePixels(WorkPage(), Filled(ScreenWidth, ScreenHeight), ScreenWidth));
    }
    RotoZoomPut(destination.Image(), nullptr, 45, 45, 0, 1);
    RotoZoomPut(nullptr, nullptr, 120, 145, 0, 1);
    EXPECT_EQ(destination.Pixels(), untouched);
    EXPECT_TRUE(SamePixels(WorkPage(), Filled(ScreenWidth, ScreenHeight), ScreenWidth));

    // Drawing an image into itself would read pixels the same call has written.
    ImagePtr self = MakeSource(40, 40);
    RotoZoomPut(self.get(), self.get(), 20, 20, 30, 1);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) ASSERT_EQ(platform::PixelRow(self.get(), y)[x], Pattern(x, y));
    }
}

// The edges of what is accepted draw by the rule.
TEST_F(RotoZoomTest, ExtremeButValidInputsDrawByTheRule) {
    struct Call {
        float angle, scale;
        int cx, cy;
    };
    const Call calls[] = {
        {30, std::nextafter(1.0f / 2048, 1.0f), 40, 40},  // the smallest scale: steps just below 2^31
        {8589934592.0f, 0.7f, 45, 45},                    // the largest angle that reduces
        {-8589934592.0f, 1.3f, 45, 45},
        {12345.0f, 3.4e38f, 20, 70},  // huge scale: every pixel shows the centre pixel
        {-7.0f, 1e20f, -2147483647 - 1, 2147483647},
    };
    ImagePtr source = MakeSource(76, 76);
    for (const Call& c : calls) {
        SCOPED_TRACE(::testing::Message() << c.angle << " " << c.scale);
        GuardedImage destination(90, 90);
        RotoZoomPut(destination.Image(), source.get(), c.cx, c.cy, c.angle, c.scale);
        EXPECT_TRUE(SamePixels(destination.Pixels(),
                               DirectDraw(Filled(90, 90), 90, 90, 76, 76, c.cx, c.cy, c.angle, c.scale), 90));
        EXPECT_TRUE(destination.GuardsIntact());
    }
    GuardedImage destination(90, 90);
    RotoZoomPut(destination.Image(), source.get(), 20, 70, 12345.0f, 3.4e38f);
    for (std::uint32_t pixel : destination.Pixels()) ASSERT_EQ(pixel, Pattern(38, 38));
}

}  // namespace
