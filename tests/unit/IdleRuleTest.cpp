// The idle wait's rule, case by case: a small main loop (draw up to the poll, poll one
// event, page copy, 1 ms pause) whose drawing follows the last move's x, run with the wait
// on and off. In every case the pages shown and the moments they are shown (in slept
// milliseconds) are the same both ways; the table says whether the pause may be stretched
// and whether a pass's drawing up to its poll may be left out.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gfx/RotoZoom.h"
#include "platform/core/IdleWait.h"
#include "platform/core/Platform.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

using namespace platform;

constexpr int Width = 64, Height = 48;
constexpr long long EndMs = 160;
constexpr std::uint32_t Background = 0xFF102030, Mark = 0xFFE0C0A0;

// What a pass draws from: the program's state (the last move's x) and its images.
struct World {
    int x = 0;
    ImageBuffer* image = nullptr;   // 4 x 4, drawn into by some cases
    ImageBuffer* source = nullptr;  // 4 x 4, never changed
};

void DrawState(const World& w) { FillBox(nullptr, w.x, 10, w.x + 3, 13, Mark); }

void ClearAndDraw(const World& w) {
    SetBackgroundColour(Background);
    Clear();
    DrawState(w);
}

struct Case {
    std::string name;
    std::function<void(World&)> draw;  // the pass up to its poll
    bool stretched;                    // some pause lasts until input arrives
    bool leftOut;                      // some pass's drawing up to its poll is left out
    std::function<void(World&)> afterPoll = nullptr;
    std::function<void()> setUp = nullptr;
    std::function<void(HeadlessBackend&)> script = nullptr;  // more timed input
};

constexpr int KeyA = 30;

struct Outcome {
    std::vector<std::pair<long long, std::uint64_t>> shown;  // slept ms and digest of each new page
    long long passes = 0;
    long long leftOut = 0;
};

std::uint64_t Digest(const std::vector<std::uint32_t>& page) {
    std::uint64_t h = 14695981039346656037ull;
    for (const std::uint32_t pixel : page) h = (h ^ pixel) * 1099511628211ull;
    return h;
}

Outcome RunLoop(const Case& c, bool idleWait) {
    HeadlessBackend backend;
    backend.SetIdleWait(idleWait);
    OpenScreen(Width, Height);
    SetWorkPage(1);
    World world;
    world.image = CreateImage(4, 4);
    world.source = CreateImage(4, 4);
    FillBox(world.source, 0, 0, 3, 3, 0x80FFFFFF);
    if (c.setUp) c.setUp();
    for (const long long ms : {10LL, 60LL, 110LL}) {
        backend.AtSleptMs(ms, [&backend, ms] { backend.Move(static_cast<int>(ms / 4), 5); });
    }
    if (c.script) c.script(backend);
    backend.AtSleptMs(EndMs, [] {});  // the last wait ends here

    Outcome out;
    std::uint64_t last = 0;
    while (backend.SleptMilliseconds() < EndMs) {
        c.draw(world);
        InputEvent event;
        if (PollEvent(event) && event.type == EventMouseMove) world.x = event.x;
        if (c.afterPoll) c.afterPoll(world);
        PageCopy();
        const std::uint64_t digest = Digest(backend.VisiblePage());
        if (out.shown.empty() || digest != last) out.shown.emplace_back(backend.SleptMilliseconds(), digest);
        last = digest;
        Sleep(1);
        ++out.passes;
    }
    out.leftOut = LeftOutStretches();
    DestroyImage(world.image);
    DestroyImage(world.source);
    return out;
}

TEST(IdleRule, StretchesAndLeavesOutOnlyPassesTheNextOneRepeats) {
    const Case cases[] = {
        // Setting the background colour it has already is no news.
        {"clears the whole page, then draws from its state", ClearAndDraw, true, true},
        // Answers that carry news.
        {"reads the clock", [](World& w) { ClearAndDraw(w); (void)Now(); }, false, false},
        {"draws a random number", [](World& w) { ClearAndDraw(w); (void)Random(); }, false, false},
        {"reads the window position",
         [](World& w) {
             int x = 0, y = 0;
             GetWindowPosition(x, y);
             ClearAndDraw(w);
         },
         false, false},
        {"gives the background colour a new value every pass",
         [](World& w) {
             SetBackgroundColour(BackgroundColour() == Background ? Mark : Background);
             Clear();
             DrawState(w);
         },
         false, false},
        // Images changed by every path.
        {"writes an image through its pixel pointer and blits it",
         [](World& w) {
             ClearAndDraw(w);
             reinterpret_cast<std::uint32_t*>(ImagePixelsForWriting(w.image))[0] = Mark;
             AlphaBlit(nullptr, 30, 30, w.image);
         },
         false, false},
        {"draws an image with RotoZoomPut and blits it",
         [](World& w) {
             ClearAndDraw(w);
             RotoZoomPut(w.image, w.source, 2, 2, 0.0f, 1.0f);
             AlphaBlit(nullptr, 30, 30, w.image);
         },
         false, false},
        {"fills an image",
         [](World& w) {
             ClearAndDraw(w);
             FillBox(w.image, 0, 0, 1, 1, Mark);
         },
         false, false},
        // No clear of the whole page first.
        {"draws over the last page without a clear",
         [](World& w) {
             FillBox(nullptr, 0, 0, Width - 1, Height - 1, Background);
             DrawState(w);
             BlendBlit(nullptr, 40, 30, w.source, 100);
         },
         false, false},
        {"clears only its view", ClearAndDraw, false, false, nullptr, [] { SetView(0, 0, Width - 1, Height - 2); }},
        {"reads the page through the screen pointer before its clear",
         [](World& w) {
             const std::uint32_t before = ScreenPointer()[0];
             ClearAndDraw(w);
             if (before == Background) FillBox(nullptr, 0, 0, 0, 0, Mark);
         },
         false, false},
        // Repeated, but the drawing up to the poll cannot be left out.
        {"flips a pixel through the screen pointer after its clear",
         [](World& w) {
             ClearAndDraw(w);
             ScreenPointer()[20 * Width + 20] ^= 0x00FFFFFFu;
         },
         true, false},
        {"reads a key between its clear and its poll",
         [](World& w) {
             ClearAndDraw(w);
             if (KeyDown(ScanCodeEscape)) FillBox(nullptr, 0, 0, 0, 0, Mark);
         },
         true, false},
        {"blends over its drawing after its poll", ClearAndDraw, true, false,
         [](World& w) { BlendBlit(nullptr, 40, 30, w.source, 100); }},
        {"blends onto the page before its clear",
         [](World& w) {
             BlendBlit(nullptr, 40, 30, w.source, 100);
             ClearAndDraw(w);
         },
         true, false},
        // Left out unless what comes before the clear went otherwise this time.
        {"polls once before its clear too",
         [](World& w) {
             InputEvent event;
             if (PollEvent(event) && event.type == EventMouseMove) w.x = event.x;
             ClearAndDraw(w);
         },
         true, false},
        {"while a key is down, writes through the screen pointer before its clear",
         [](World& w) {
             if (KeyDown(KeyA)) {
                 std::uint32_t* page = ScreenPointer();
                 page[0] = Mark;
                 page[40] ^= 0x00FFFFFFu;
             }
             ClearAndDraw(w);
         },
         true, true, nullptr, nullptr,
         [](HeadlessBackend& backend) {
             // A key goes down with an event, as on a real backend.
             backend.AtSleptMs(85, [&backend] {
                 backend.SetKey(KeyA, true);
                 backend.Push({EventKeyDown, KeyA, 0, 0, 0});
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome plain = RunLoop(c, false);
        const Outcome waiting = RunLoop(c, true);
        EXPECT_EQ(plain.leftOut, 0);
        ASSERT_EQ(waiting.shown.size(), plain.shown.size());
        for (std::size_t i = 0; i < plain.shown.size(); ++i) {
            EXPECT_EQ(waiting.shown[i].first, plain.shown[i].first) << "page " << i << " shown at another moment";
            EXPECT_EQ(waiting.shown[i].second, plain.shown[i].second) << "page " << i << " differs";
        }
        EXPECT_EQ(waiting.passes < plain.passes, c.stretched) << waiting.passes << " passes against " << plain.passes;
        EXPECT_EQ(waiting.leftOut > 0, c.leftOut) << waiting.leftOut << " stretches left out";
    }
}

}  // namespace
