// What every drawing path promises the game and the blitter: each call lands on its
// target at once, in the order made; what is written through the screen pointer reaches
// the visible page at the next page copy; an image whose rows were written through the
// address handed out for writing is blitted with its new pixels. One table, each row a short sequence of calls and the pixel it must
// leave on the visible page.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "gfx/RotoZoom.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/core/Platform.h"

namespace {

using namespace platform;

constexpr int Width = 240, Height = 290;
constexpr int X = 17, Y = 23;  // the pixel every case looks at

// One channel-wise step of the alpha blit: d + floor((s - d) * a / 256), d's alpha kept.
std::uint32_t AlphaOver(std::uint32_t d, std::uint32_t s) {
    const int a = static_cast<int>(s >> 24);
    std::uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int dc = static_cast<int>((d >> shift) & 0xFF), sc = static_cast<int>((s >> shift) & 0xFF);
        const int n = (sc - dc) * a;
        const int floor = n >= 0 ? n / 256 : -((-n + 255) / 256);
        out |= static_cast<std::uint32_t>(dc + floor) << shift;
    }
    return out;
}

struct Case {
    std::string name;
    std::function<void()> calls;  // made on a fresh screen, page 1 the work page, then one page copy
    std::uint32_t expected;       // the visible page's pixel (X, Y) after it
};

TEST(DrawingContract, EveryPathLandsAtOnceAndInOrder) {
    const std::uint32_t background = 0x00112233, written = 0xFF445566;
    ImageBuffer* image = nullptr;  // made by the cases that need one, after the screen opens
    const Case cases[] = {
        {"a screen pointer asked for again after a page copy reaches the visible page at the next",
         [&] {
             PageCopy();  // the first copy shows the black page; it ends the pointer's use
             ScreenPointer()[Y * Width + X] = written;
         },
         written},
        {"a pointer write after a clear lands after it",
         [&] {
             SetBackgroundColour(background);
             Clear();
             ScreenPointer()[Y * Width + X] = written;
         },
         written},
        {"a clear after a pointer write covers it",
         [&] {
             ScreenPointer()[Y * Width + X] = written;
             SetBackgroundColour(background);
             Clear();
         },
         background},
        {"a pointer write between two fills is covered by the second",
         [&] {
             FillBox(nullptr, X, Y, X, Y, 0xFF0000FF);
             ScreenPointer()[Y * Width + X] = written;
             FillBox(nullptr, X - 1, Y - 1, X + 1, Y + 1, 0xFF00FF00);
         },
         0xFF00FF00u},
        {"a fill after a pointer write into the page lands over it",
         [&] {
             ScreenPointer()[Y * Width + X] = written;
             PageCopy();
             FillBox(nullptr, X, Y, X, Y, background);
         },
         background},
        {"an image written through the address handed out for writing, blitted every frame, shows its new pixels",
         [&] {
             image = CreateImage(4, 4);
             for (std::uint32_t frame = 1; frame <= 3; ++frame) {
                 std::uint8_t* pixels = ImagePixelsForWriting(image);
                 reinterpret_cast<std::uint32_t*>(pixels + image->pitch)[2] = 0xFF000000u | frame * 0x10;
                 SetBackgroundColour(background);
                 Clear();
                 AlphaBlit(nullptr, X - 2, Y - 1, image);
                 PageCopy();
             }
         },
         AlphaOver(background, 0xFF000030u)},
        {"an image the blitter draws into and that is blitted every frame shows its new picture",
         [&] {
             image = CreateImage(8, 8);
             ImageBuffer* source = CreateImage(8, 8);
             for (std::uint32_t frame = 1; frame <= 3; ++frame) {
                 for (int y = 0; y < 8; ++y) {
                     for (int x = 0; x < 8; ++x) PixelRow(source, y)[x] = 0xFF000000u | frame << 16 | y << 8 | x;
                 }
                 // Scale 1 at angle 0 copies the source onto the image exactly, centre on centre.
                 RotoZoomPut(image, source, 4, 4, 0.0f, 1.0f);
                 SetBackgroundColour(background);
                 Clear();
                 AlphaBlit(nullptr, X - 5, Y - 6, image);
                 PageCopy();
             }
             DestroyImage(source);
         },
         AlphaOver(background, 0xFF030605u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessBackend backend;
        OpenScreen(Width, Height);
        SetWorkPage(1);
        image = nullptr;
        c.calls();
        PageCopy();
        EXPECT_EQ(backend.VisiblePixel(X, Y), c.expected) << std::hex << backend.VisiblePixel(X, Y);
        DestroyImage(image);
    }
}

}  // namespace
