// The screen's pages, view, clear and page copy on the headless backend.
#include <gtest/gtest.h>

#include "platform/HeadlessBackend.h"
#include "platform/Platform.h"

namespace {

using namespace platform;

TEST(Screen, OpensTwoBlackPagesWithPageZeroShown) {
    HeadlessBackend backend;
    OpenScreen(240, 290);
    ASSERT_TRUE(ScreenOpen());
    EXPECT_EQ(backend.WindowOpenCount(), 1);
    const ScreenInfo info = GetScreenInfo();
    EXPECT_EQ(info.width, 240);
    EXPECT_EQ(info.height, 290);
    EXPECT_EQ(info.depth, 32);
    EXPECT_EQ(info.bytesPerPixel, 4);
    EXPECT_EQ(info.pitch, 960);
    for (std::uint32_t pixel : backend.VisiblePage()) ASSERT_EQ(pixel, 0xFF000000u);
    std::uint32_t* page0 = ScreenPointer();
    SetWorkPage(1);
    std::uint32_t* page1 = ScreenPointer();
    EXPECT_NE(page0, page1);
    for (int i = 0; i < 240 * 290; ++i) ASSERT_EQ(page1[i], 0xFF000000u);
}

TEST(Screen, ViewBoundsClearAndPageCopy) {
    HeadlessBackend backend;
    OpenScreen(240, 290);
    SetWorkPage(1);
    SetBackgroundColour(0x00BF005F);
    SetView(32, 55, 107, 130);
    Clear();
    PageCopy();
    const std::vector<std::uint32_t> page = backend.VisiblePage();
    for (int y = 0; y < 290; ++y) {
        for (int x = 0; x < 240; ++x) {
            const bool inside = x >= 32 && x <= 107 && y >= 55 && y <= 130;
            ASSERT_EQ(page[y * 240 + x], inside ? 0x00BF005Fu : 0xFF000000u) << x << "," << y;
        }
    }
    // A view past the screen is limited to it.
    SetView(0, 0, 240, 290);
    SetBackgroundColour(0x12345678);
    Clear();
    PageCopy();
    for (std::uint32_t pixel : backend.VisiblePage()) ASSERT_EQ(pixel, 0x12345678u);
}

}  // namespace
