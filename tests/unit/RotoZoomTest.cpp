// The rotate-and-scale blitter: its box geometry, the pixels it writes (checked against
// the rule written out independently below), clipping, and the inputs that draw nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "gfx/RotoZoom.h"
#include "gfx/RotoZoomKernels.h"
#include "platform/HeadlessBackend.h"
#include "platform/Platform.h"

namespace {

using platform::ImageBuffer;

constexpr std::uint32_t Sentinel = 0x5A5A5A5Au;
constexpr float GameScale = 0.7f;  // bits 0x3F333333
constexpr int ScreenWidth = 240;
constexpr int ScreenHeight = 290;

// Every source pixel names itself: x in the low 12 bits, y in the next 12.
std::uint32_t Pattern(int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>(y) << 12 | static_cast<std::uint32_t>(x);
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

// A destination in memory of its own: guard words before the header and after the last
// row, and four words of slack past each row's pitch, all holding the sentinel.
class GuardedImage {
public:
    static constexpr int GuardWords = 16;
    static constexpr int SlackWords = 4;

    GuardedImage(int width, int height)
        : width_(width),
          height_(height),
          pitchWords_(static_cast<int>(platform::PitchForWidth(width) / 4) + SlackWords),
          words_(GuardWords + 8 + static_cast<std::size_t>(height) * pitchWords_ + GuardWords, Sentinel) {
        header_ = new (&words_[GuardWords]) ImageBuffer{};
        header_->headerType = platform::ImageHeaderType;
        header_->bytesPerPixel = 4;
        header_->width = width;
        header_->height = height;
        header_->pitch = pitchWords_ * 4;
    }
    GuardedImage(const GuardedImage&) = delete;
    GuardedImage& operator=(const GuardedImage&) = delete;

    ImageBuffer* Image() { return header_; }
    std::uint32_t At(int x, int y) const { return words_[FirstPixel() + y * pitchWords_ + x]; }
    std::vector<std::uint32_t> Pixels() const {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) pixels.push_back(At(x, y));
        }
        return pixels;
    }
    // Everything but the pixels themselves still holds the sentinel.
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < GuardWords; ++i) {
            if (words_[i] != Sentinel || words_[words_.size() - 1 - i] != Sentinel) return false;
        }
        for (int y = 0; y < height_; ++y) {
            for (int x = width_; x < pitchWords_; ++x) {
                if (At(x, y) != Sentinel) return false;
            }
        }
        return true;
    }

private:
    std::size_t FirstPixel() const { return GuardWords + 8; }
    int width_;
    int height_;
    int pitchWords_;
    std::vector<std::uint32_t> words_;
    ImageBuffer* header_ = nullptr;
};

// ---- The rule written out directly, sharing nothing with the blitter ----------------

float StepwiseBoxAngle(float angle) {
    float b = angle;
    while (b < 0) b = b + 360.0f;
    while (b > 360) b = b - 360.0f;
    while (b > 90) b = b - 90.0f;
    return b;
}

struct Box {
    std::int32_t cosStep;
    std::int32_t sinStep;
    double radius;
    double marginX, marginY;
    double left, top, right, bottom;  // double: huge scales give huge margins
};

Box DirectBox(int width, int height, int centreX, int centreY, float angle, float scale) {
    const double k = 0.0174532925199433;
    const int hw = width / 2, hh = height / 2;
    Box box{};
    box.cosStep = static_cast<std::int32_t>(std::nearbyint(std::cos(angle * k) * 1048576 / scale));
    box.sinStep = static_cast<std::int32_t>(std::nearbyint(-std::sin(angle * k) * 1048576 / scale));
    const float b = StepwiseBoxAngle(angle);
    box.radius = std::ceil(std::max(hw, hh) * std::sin((b + 45.0) * k) / 0.7071067811865475);
    box.marginX = std::nearbyint(box.radius * static_cast<double>(scale) - hw);
    box.marginY = std::nearbyint(box.radius * static_cast<double>(scale) - hh);
    box.left = double(centreX) - hw - box.marginX;
    box.right = double(centreX) - hw + width + box.marginX;
    box.top = double(centreY) - hh - box.marginY;
    box.bottom = double(centreY) - hh + height + box.marginY;
    return box;
}

// The source sample of destination pixel (x, y), or false when it lies outside.
bool DirectSample(const Box& box, int width, int height, int centreX, int centreY, std::int64_t x,
                  std::int64_t y, int& sx, int& sy) {
    const auto dx = static_cast<std::uint32_t>(x - centreX), dy = static_cast<std::uint32_t>(y - centreY);
    const auto c = static_cast<std::uint32_t>(box.cosStep), s = static_cast<std::uint32_t>(box.sinStep);
    const std::uint32_t u = c * dx - s * dy, v = s * dx + c * dy;
    sx = width / 2 + (static_cast<std::int32_t>(u) >> 20) + static_cast<int>((u >> 19) & 1);
    sy = height / 2 + (static_cast<std::int32_t>(v) >> 20) + static_cast<int>((v >> 19) & 1);
    return sx >= 0 && sx < width && sy >= 0 && sy < height;
}

// What a destination of pageWidth x pageHeight, filled with `before`, holds afterwards.
std::vector<std::uint32_t> DirectDraw(const std::vector<std::uint32_t>& before, int pageWidth, int pageHeight,
                                      int width, int height, int centreX, int centreY, float angle,
                                      float scale) {
    std::vector<std::uint32_t> page = before;
    const Box box = DirectBox(width, height, centreX, centreY, angle, scale);
    for (double y = std::max(box.top, 0.0); y <= std::min(box.bottom, pageHeight - 1.0); ++y) {
        for (double x = std::max(box.left, 0.0); x <= std::min(box.right, pageWidth - 1.0); ++x) {
            int sx = 0, sy = 0;
            if (DirectSample(box, width, height, centreX, centreY, std::int64_t(x), std::int64_t(y), sx,
                             sy)) {
                page[std::size_t(y) * pageWidth + std::size_t(x)] = Pattern(sx, sy);
            }
        }
    }
    return page;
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
        const int x = pixel & 0xFFF, y = (pixel >> 12) & 0xFFF;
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
    int wrapped = 0;
    for (int round = 0; round < 100; ++round) {
        const bool wide = round % 2 == 0;
        const int length = uniform(4400, 9000), thickness = uniform(1, 5);
        const int width = wide ? length : thickness, height = wide ? thickness : length;
        const auto scale = static_cast<float>(real(0.5, 2));
        // Nearly along the picture's length, or the thin side soon misses the source.
        const float turns[] = {0, 180, -180, static_cast<float>(real(-0.02, 0.02))};
        const float angle = turns[round % 4] + (wide ? 0.0f : 90.0f);
        // The destination where the 2^20-fold source offset passes 2^31: beyond 2048
        // source pixels from the centre.
        const int reach = static_cast<int>(real(2100, length / 2) * scale) * (round % 8 < 4 ? 1 : -1);
        const int cx = 16 - (wide ? reach : 0), cy = 14 - (wide ? 0 : reach);
        SCOPED_TRACE(::testing::Message() << width << "x" << height << " at " << cx << "," << cy << " angle "
                                          << angle << " scale " << scale);
        ImagePtr source = MakeSource(width, height);
        GuardedImage destination(33, 29);
        RotoZoomPut(destination.Image(), source.get(), cx, cy, angle, scale);
        const std::vector<std::uint32_t> pixels = destination.Pixels();
        ASSERT_TRUE(
            SamePixels(pixels, DirectDraw(Filled(33, 29), 33, 29, width, height, cx, cy, angle, scale), 33));
        ASSERT_TRUE(destination.GuardsIntact());

        // Count the calls that drew while u or v left 32 bits at a corner of the page.
        const Box box = DirectBox(width, height, cx, cy, angle, scale);
        bool outOfRange = false;
        for (const std::int64_t x : {0, 32}) {
            for (const std::int64_t y : {0, 28}) {
                const std::int64_t u =
                    std::int64_t(box.cosStep) * (x - cx) - std::int64_t(box.sinStep) * (y - cy);
                const std::int64_t v =
                    std::int64_t(box.sinStep) * (x - cx) + std::int64_t(box.cosStep) * (y - cy);
                outOfRange |= std::max(std::abs(u), std::abs(v)) > std::numeric_limits<std::int32_t>::max();
            }
        }
        const bool drew =
            std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p != Sentinel; });
        if (outOfRange && drew) ++wrapped;
    }
    EXPECT_GT(wrapped, 30);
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
