// Capture of a work-page rectangle into an image: the rewritten header, the pixels taken
// as they are, nothing at all for a rectangle outside the view or too big for the image.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/headless/HeadlessBackend.h"
#include "platform/core/Platform.h"
#include "tests/unit/TestCanvas.h"

namespace {

using namespace platform;
using tests::TestCanvas;

// Every work-page pixel names its place, alpha byte included.
std::uint32_t PagePixel(int x, int y) {
    return static_cast<std::uint32_t>((x * 7 + y) & 0xFF) << 24 | static_cast<std::uint32_t>(y) << 12 |
           static_cast<std::uint32_t>(x);
}

class ScreenCapture : public ::testing::Test {
protected:
    ScreenCapture() {
        OpenScreen(240, 290);
        SetWorkPage(1);
        std::uint32_t* page = ScreenPointer();
        for (int y = 0; y < 290; ++y)
            for (int x = 0; x < 240; ++x) page[y * 240 + x] = PagePixel(x, y);
    }

    // The whole block of an image as bytes: header and every row it was created with.
    static std::vector<std::uint8_t> Bytes(const ImageBuffer* image, std::size_t pixelBytes) {
        const auto* at = reinterpret_cast<const std::uint8_t*>(image);
        return {at, at + ImageHeaderSize + pixelBytes};
    }

    HeadlessBackend backend;
};

TEST_F(ScreenCapture, RewritesTheHeaderAndCopiesTheRectangle) {
    TestCanvas image = TestCanvas::Image(90, 90);
    ImageBuffer* buffer = image.Image();
    // The reserved bytes are left as they were, whatever they hold.
    for (int i = 0; i < 4; ++i) buffer->reserved[i] = static_cast<std::uint8_t>(0xC0 + i);
    std::uint8_t reservedBefore[12];
    std::memcpy(reservedBefore, buffer->reserved, sizeof reservedBefore);

    platform::Capture(buffer, 30, 40, 75, 75);  // (30, 40) to (105, 115): 76 x 76

    EXPECT_EQ(buffer->headerType, 7);
    EXPECT_EQ(buffer->bytesPerPixel, 4);
    EXPECT_EQ(buffer->width, 76);
    EXPECT_EQ(buffer->height, 76);
    EXPECT_EQ(buffer->pitch, 304);
    EXPECT_EQ(std::memcmp(buffer->reserved, reservedBefore, sizeof reservedBefore), 0);
    for (int i = 4; i < 12; ++i) EXPECT_EQ(buffer->reserved[i], 0) << "header byte " << 20 + i;
    for (int y = 0; y < 76; ++y)
        for (int x = 0; x < 76; ++x)
            ASSERT_EQ(PixelRow(buffer, y)[x], PagePixel(30 + x, 40 + y)) << x << "," << y;
    // Beyond the 76 rows of 304 bytes the memory still holds the fill of creation.
    const auto* words = reinterpret_cast<const std::uint32_t*>(PixelBytes(buffer));
    for (std::size_t i = 76 * 304 / 4; i < 90 * 368 / 4; ++i) ASSERT_EQ(words[i], MaskColour) << i;
}

TEST_F(ScreenCapture, TheSecondCornerMayLieOnEitherSide) {
    TestCanvas forward = TestCanvas::Image(20, 20);
    TestCanvas backward = TestCanvas::Image(20, 20);
    platform::Capture(forward.Image(), 10, 20, 4, 2);
    platform::Capture(backward.Image(), 14, 22, -4, -2);
    EXPECT_EQ(forward.Image()->width, 5);
    EXPECT_EQ(forward.Image()->height, 3);
    EXPECT_EQ(Bytes(forward.Image(), 20 * 80), Bytes(backward.Image(), 20 * 80));
    EXPECT_EQ(PixelRow(forward.Image(), 2)[4], PagePixel(14, 22));
}

TEST_F(ScreenCapture, OutsideTheViewNothingIsWritten) {
    struct Case {
        const char* name;
        int x, y, dx, dy;
    };
    // The whole screen (no view set), then the view (32, 55)-(107, 130) with its origin.
    const Case screenCases[] = {
        {"over the left edge", -1, 0, 10, 10},         {"over the right edge", 230, 0, 10, 10},
        {"over the top edge", 0, -1, 10, 10},          {"over the bottom edge", 0, 280, 10, 10},
        {"far away", INT_MIN, INT_MIN, 5, 5},          {"reaching to INT_MAX", 0, 0, INT_MAX, INT_MAX},
        {"back past INT_MIN", 0, 0, INT_MIN, INT_MIN},
    };
    const Case viewCases[] = {
        {"over the view's left edge", -1, 0, 10, 10}, {"over the view's right edge", 70, 0, 6, 10},
        {"over the view's top edge", 0, -1, 10, 10},  {"over the view's bottom edge", 0, 70, 10, 6},
        {"the view and one more", 0, 0, 76, 75},
    };
    TestCanvas image = TestCanvas::Image(90, 90);
    const std::vector<std::uint8_t> before = Bytes(image.Image(), 90 * 368);
    for (const Case& c : screenCases) {
        platform::Capture(image.Image(), c.x, c.y, c.dx, c.dy);
        ASSERT_EQ(Bytes(image.Image(), 90 * 368), before) << c.name;
    }
    SetView(32, 55, 107, 130);
    for (const Case& c : viewCases) {
        platform::Capture(image.Image(), c.x, c.y, c.dx, c.dy);
        ASSERT_EQ(Bytes(image.Image(), 90 * 368), before) << c.name;
    }
    // The view exactly, counted from its corner.
    platform::Capture(image.Image(), 0, 0, 75, 75);
    EXPECT_EQ(image.Image()->width, 76);
    EXPECT_EQ(PixelRow(image.Image(), 0)[0], PagePixel(32, 55));
    EXPECT_EQ(PixelRow(image.Image(), 75)[75], PagePixel(107, 130));
}

TEST_F(ScreenCapture, ARectangleTooBigForTheImagesMemoryWritesNothing) {
    // A 10 x 10 image has 10 rows of 48 bytes, 480 in all.
    struct Case {
        int dx, dy;
        bool fits;
        int pitch;
    };
    const Case cases[] = {
        {11, 9, true, 48},    // 12 wide (pitch 48) x 10 rows: exactly 480 bytes
        {11, 10, false, 48},  // 12 x 11: 528
        {12, 8, false, 64},   // 13 wide, pitch 64, x 9: 576
        {3, 29, true, 16},    // 4 wide (pitch 16) x 30 rows: 480
        {3, 30, false, 16},   // 4 x 31: 496
    };
    for (const Case& c : cases) {
        TestCanvas image = TestCanvas::Image(10, 10);
        const std::vector<std::uint8_t> before = Bytes(image.Image(), 480);
        platform::Capture(image.Image(), 100, 100, c.dx, c.dy);
        if (c.fits) {
            EXPECT_EQ(image.Image()->width, c.dx + 1);
            EXPECT_EQ(image.Image()->height, c.dy + 1);
            EXPECT_EQ(image.Image()->pitch, c.pitch);
            EXPECT_EQ(PixelRow(image.Image(), c.dy)[c.dx], PagePixel(100 + c.dx, 100 + c.dy));
        } else {
            EXPECT_EQ(Bytes(image.Image(), 480), before) << c.dx << " x " << c.dy;
        }
    }
}

TEST_F(ScreenCapture, NothingWithoutAnImageOrAScreen) {
    platform::Capture(nullptr, 0, 0, 5, 5);
    TestCanvas image = TestCanvas::Image(8, 8);
    const std::vector<std::uint8_t> before = Bytes(image.Image(), 8 * 32);
    InstallBackend(nullptr);  // the screen is gone
    platform::Capture(image.Image(), 0, 0, 5, 5);
    EXPECT_EQ(Bytes(image.Image(), 8 * 32), before);
    InstallBackend(&backend);
}

}  // namespace
