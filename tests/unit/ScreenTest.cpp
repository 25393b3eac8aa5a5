// The screen's pages, view, clear and page copy on the headless backend.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Backend.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/core/Platform.h"
#include "tests/unit/TestCanvas.h"

namespace {

using namespace platform;
using tests::TestCanvas;

constexpr std::uint32_t Black = 0xFF000000;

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
    EXPECT_EQ(info.refreshRate, 0);  // unknown until the backend is told one
    for (std::uint32_t pixel : backend.VisiblePage()) ASSERT_EQ(pixel, 0xFF000000u);
    std::uint32_t* page0 = ScreenPointer();
    SetWorkPage(1);
    std::uint32_t* page1 = ScreenPointer();
    EXPECT_NE(page0, page1);
    for (int i = 0; i < 240 * 290; ++i) ASSERT_EQ(page1[i], 0xFF000000u);
}

TEST(Screen, InformationCarriesTheBackendsRefreshRateAndName) {
    HeadlessBackend backend;
    backend.SetRefreshRate(75);
    EXPECT_EQ(GetScreenInfo().refreshRate, 0);  // no screen, nothing to tell
    OpenScreen(240, 290);
    EXPECT_EQ(GetScreenInfo().refreshRate, 75);
    EXPECT_STREQ(GetScreenInfo().driverName, "headless");
    backend.SetRefreshRate(0);
    EXPECT_EQ(GetScreenInfo().refreshRate, 0);  // unknown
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

TEST(Screen, DrawingInAViewIsRelativeToItsCornerAndClippedToIt) {
    HeadlessBackend backend;
    OpenScreen(240, 290);
    SetWorkPage(1);
    SetView(107, 130, 32, 55);  // corners in either order: (32, 55)-(107, 130), 76 x 76
    constexpr std::uint32_t Colour = 0x01020304;
    TestCanvas tile = TestCanvas::Image(4, 4);
    tile.Fill(0xFF0000FF);

    FillBox(nullptr, -5, -5, 3, 2, Colour);                      // over the view's top-left corner
    FillBox(nullptr, 70, 73, 10, 10, Colour, Corner::Relative);  // over its bottom-right corner
    DrawLine(nullptr, -50, 40, 200, 40, Colour);                 // across it, and far beyond
    DrawText(nullptr, 72, 20, "H", Colour);                      // cut by its right edge
    BlendBlit(nullptr, 74, -2, tile.Image(), 255);               // over its top-right corner
    Capture(tile.Image(), 0, 0, 1, 1);                           // counted from the corner too

    const std::uint32_t* page = ScreenPointer();
    std::vector<bool> drawn(240 * 290, false);
    auto mark = [&](int x1, int y1, int x2, int y2) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) drawn[y * 240 + x] = true;
    };
    mark(32, 55, 35, 57);      // (-5, -5)-(3, 2) from the corner, cut at its left and top
    mark(102, 128, 107, 130);  // (70, 73)-(80, 83) cut at its right and bottom
    mark(32, 95, 107, 95);     // row 40 from the corner, the view's width only
    // 'H' at view x 72..77: its left stem (columns 0-1) and bar show; its right stem at
    // columns 4-5 falls at 108-109, past the view.
    mark(104, 75, 105, 81);
    mark(104, 78, 107, 78);
    mark(106, 55, 107, 56);  // the tile's top-right quarter, cut at the view's right and top
    for (int y = 0; y < 290; ++y) {
        for (int x = 0; x < 240; ++x) {
            const std::uint32_t want = !drawn[y * 240 + x]     ? Black
                                       : (x >= 106 && y <= 56) ? 0xFF0000FFu
                                                               : Colour;
            ASSERT_EQ(page[y * 240 + x], want) << x << "," << y;
        }
    }
    EXPECT_EQ(tile.Image()->width, 2);
    EXPECT_EQ(PixelRow(tile.Image(), 0)[0], Colour);  // the screen's (32, 55)

    // Only the view reaches the visible page.
    PageCopy();
    const std::vector<std::uint32_t> shown = backend.VisiblePage();
    for (int y = 0; y < 290; ++y) {
        for (int x = 0; x < 240; ++x) {
            const bool inView = x >= 32 && x <= 107 && y >= 55 && y <= 130;
            ASSERT_EQ(shown[y * 240 + x], inView ? page[y * 240 + x] : Black) << x << "," << y;
        }
    }
}

TEST(Screen, WorkPageOutsideTheViewStaysOffTheVisiblePage) {
    HeadlessBackend backend;
    OpenScreen(240, 290);
    SetWorkPage(1);
    std::uint32_t* page = ScreenPointer();
    for (int i = 0; i < 240 * 290; ++i) page[i] = 0x00C0FFEE;
    SetView(10, 20, 10, 20);  // one pixel
    PageCopy();
    const std::vector<std::uint32_t> shown = backend.VisiblePage();
    for (int i = 0; i < 240 * 290; ++i) ASSERT_EQ(shown[i], i == 20 * 240 + 10 ? 0x00C0FFEEu : Black) << i;
}

TEST(Screen, AViewOffTheScreenHoldsNothing) {
    HeadlessBackend backend;
    OpenScreen(240, 290);
    SetWorkPage(1);
    SetBackgroundColour(0x11111111);
    const int views[][4] = {{240, 0, 300, 100}, {-50, -50, -1, -1}, {INT_MIN, 0, INT_MIN, 10}};
    for (const auto& view : views) {
        SetView(view[0], view[1], view[2], view[3]);
        Clear();
        FillBox(nullptr, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0x22222222);
        DrawLine(nullptr, -1000, -1000, 1000, 1000, 0x22222222);
        DrawText(nullptr, 0, 0, "x", 0x22222222);
        PageCopy();
        const std::uint32_t* page = ScreenPointer();
        for (int i = 0; i < 240 * 290; ++i) ASSERT_EQ(page[i], Black) << view[0] << " pixel " << i;
        for (std::uint32_t pixel : backend.VisiblePage()) ASSERT_EQ(pixel, Black);
    }
}

TEST(Screen, OpeningAgainStartsAfresh) {
    HeadlessBackend backend;
    OpenScreen(240, 290);
    SetWorkPage(1);
    SetView(5, 5, 10, 10);
    FillBox(nullptr, 0, 0, 3, 3, 0x12345678);
    OpenScreen(100, 50);
    EXPECT_EQ(backend.WindowOpenCount(), 2);
    EXPECT_EQ(GetScreenInfo().width, 100);
    SetWorkPage(1);
    FillBox(nullptr, 0, 0, 0, 0, 0x12345678);  // no view: from the screen's corner
    const std::uint32_t* page = ScreenPointer();
    EXPECT_EQ(page[0], 0x12345678u);
    for (int i = 1; i < 100 * 50; ++i) ASSERT_EQ(page[i], Black) << i;
}

TEST(Screen, SizesThatCannotBeAddressedOpenNothing) {
    HeadlessBackend backend;
    const int sizes[][2] = {{0, 10}, {10, -1}, {1 << 16, 1 << 16}, {INT_MAX, 1}};
    for (const auto& size : sizes) {
        OpenScreen(size[0], size[1]);
        EXPECT_FALSE(ScreenOpen()) << size[0] << " x " << size[1];
    }
    EXPECT_EQ(backend.WindowOpenCount(), 0);
    EXPECT_EQ(ScreenPointer(), nullptr);
}

// Whether another thread, as the presenting thread would, can take the page lock now.
bool PresenterCouldLock() {
    bool locked = false;
    std::thread([&locked] {
        if (PageLock().try_lock()) {
            locked = true;
            PageLock().unlock();
        }
    }).join();
    return locked;
}

// While page 0 is the work page, what is written through the screen pointer is drawing on
// the visible page: the presenting thread waits from ScreenPointer until the caller's next
// platform call other than drawing; drawing calls in between do not wait on it.
TEST(Screen, APointerOnTheVisiblePageHoldsThePageLockUntilItsUseEnds) {
    struct Ending {
        std::string name;
        std::function<void()> call;
    };
    const Ending endings[] = {
        {"PageCopy", [] { PageCopy(); }},
        {"Sleep", [] { Sleep(1); }},
        {"PollEvent",
         [] {
             InputEvent event;
             (void)PollEvent(event);
         }},
        {"SetWorkPage", [] { SetWorkPage(0); }},
        {"GetWindowPosition",
         [] {
             int x = 0, y = 0;
             GetWindowPosition(x, y);
         }},
        {"SetWindowPosition", [] { SetWindowPosition(5, 5); }},
        {"OpenScreen", [] { OpenScreen(32, 32); }},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        HeadlessBackend backend;
        OpenScreen(32, 32);
        ASSERT_TRUE(PresenterCouldLock());
        std::uint32_t* page = ScreenPointer();
        EXPECT_FALSE(PresenterCouldLock());
        page[3] = 0xFF445566;
        FillBox(nullptr, 0, 0, 1, 1, 0xFF0000FF);  // drawing goes on under the same hold
        EXPECT_EQ(ScreenPointer(), page);
        EXPECT_FALSE(PresenterCouldLock());
        e.call();
        EXPECT_TRUE(PresenterCouldLock());
    }
    // On page 1 the window never shows the work page: nothing is held.
    HeadlessBackend backend;
    OpenScreen(32, 32);
    SetWorkPage(1);
    ScreenPointer()[3] = 0xFF445566;
    EXPECT_TRUE(PresenterCouldLock());
}

// A thread that reads the visible page under the lock, as the presenting thread does, while
// the main thread writes page 0 through the pointer (the thread sanitizer sees any race).
TEST(Screen, PointerWritesOnTheVisiblePageNeverRaceThePresenter) {
    HeadlessBackend backend;
    OpenScreen(64, 16);
    std::atomic<bool> done{false};
    std::uint64_t sum = 0;
    std::thread presenter([&] {
        while (!done.load()) {
            std::lock_guard<std::mutex> hold(PageLock());
            const VisiblePage page = LockedVisiblePage();
            for (int i = 0; i < page.width * page.height; ++i) sum += page.pixels[i];
        }
    });
    for (std::uint32_t frame = 0; frame < 200; ++frame) {
        std::uint32_t* page = ScreenPointer();
        for (int i = 0; i < 64 * 16; ++i) page[i] = 0xFF000000u | frame;
        PageCopy();
    }
    done.store(true);
    presenter.join();
    EXPECT_EQ(backend.VisiblePixel(63, 15), 0xFF0000C7u);
    (void)sum;
}

}  // namespace
