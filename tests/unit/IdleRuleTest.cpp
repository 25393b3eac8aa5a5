// The idle wait's rule, case by case: a small main loop (draw up to the poll, poll one
// event, page copy, 1 ms pause) whose drawing follows the last move's x, run with the wait
// on and off. In every case the pages shown, the window's moves and the moments of both
// (in slept milliseconds) are the same both ways; the table says whether the pause may be
// stretched. Each condition of the rule has a case that shows a page late without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <filesystem>

#include "gfx/RotoZoom.h"
#include "platform/core/IdleWait.h"
#include "platform/core/Platform.h"
#include "platform/headless/HeadlessBackend.h"
#include "tests/support/BmpWriter.h"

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
    ImageBuffer* made = nullptr;    // made or released by some passes
    std::string picture;            // a BMP file that some cases load every pass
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
    std::function<void(World&)> afterPoll = nullptr;
    std::function<void(World&)> setUp = nullptr;
    std::function<void(HeadlessBackend&)> script = nullptr;  // more timed input
};

constexpr int KeyA = 30;

struct Outcome {
    std::vector<std::pair<long long, std::uint64_t>> shown;  // slept ms and digest of each new page
    std::vector<HeadlessBackend::WindowMove> moves;          // of the window, by the program or the desktop
    long long passes = 0;
};

// A 4 x 4 picture of one colour, as a file.
void WritePicture(const std::string& path, std::uint8_t red) {
    bmptest::BmpLayout layout;
    layout.width = 4;
    layout.height = 4;
    for (int y = 0; y < 4; ++y) {
        std::vector<std::uint8_t> row(12);  // blue, green, red for each pixel
        for (std::size_t i = 0; i < row.size(); i += 3) {
            row[i] = 0x20;
            row[i + 1] = 0x40;
            row[i + 2] = red;
        }
        layout.rows.push_back(row);
    }
    bmptest::WriteFile(path, bmptest::MakeBmp(layout));
}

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
    SetBackgroundColour(Background);
    World world;
    world.image = CreateImage(4, 4);
    world.source = CreateImage(4, 4);
    FillBox(world.source, 0, 0, 3, 3, 0x80FFFFFF);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("tumblix-idle-rule-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    world.picture = (folder / "picture.bmp").string();
    WritePicture(world.picture, 0x10);
    if (c.setUp) c.setUp(world);
    // The setting up ends with a page copy, so that the first pass's own calls decide its case.
    PageCopy();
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
    out.moves = backend.WindowMoves();
    DestroyImage(world.image);
    DestroyImage(world.source);
    DestroyImage(world.made);
    std::filesystem::remove_all(folder);
    return out;
}

TEST(IdleRule, StretchesOnlyPausesAfterPassesTheNextOneRepeats) {
    const Case cases[] = {
        // Setting the background colour it has already is no news.
        {"clears the whole page, then draws from its state", ClearAndDraw, true},
        // Answers that carry news.
        {"reads the clock", [](World& w) { ClearAndDraw(w); (void)Now(); }, false},
        {"draws a random number", [](World& w) { ClearAndDraw(w); (void)Random(); }, false},
        {"reads the window position",
         [](World& w) {
             int x = 0, y = 0;
             GetWindowPosition(x, y);
             ClearAndDraw(w);
         },
         false},
        // Settings given a new value: the next pass draws with it.
        {"gives the background colour a new value every pass",
         [](World& w) {
             SetBackgroundColour(BackgroundColour() == Background ? Mark : Background);
             Clear();
             DrawState(w);
         },
         false},
        {"sets a view after its poll, which the next pass draws in", ClearAndDraw, false,
         [](World&) { SetView(10, 10, Width - 1, Height - 1); }},
        {"draws on the visible page from the pass after its poll", ClearAndDraw, true,
         [](World&) { SetWorkPage(0); }},
        // Opening the screen centres the window again, after the desktop moved it.
        {"opens the screen again after its poll", ClearAndDraw, false, [](World&) { OpenScreen(Width, Height); },
         nullptr,
         [](HeadlessBackend& backend) { backend.AtSleptMs(85, [&backend] { backend.MoveWindowByDesktop(300, 300); }); }},
        // The desktop moves the window back between two input events; every pass puts it
        // back where the program wants it.
        {"moves the window every pass", ClearAndDraw, false, [](World&) { SetWindowPosition(100, 100); }, nullptr,
         [](HeadlessBackend& backend) { backend.AtSleptMs(85, [&backend] { backend.MoveWindowByDesktop(300, 300); }); }},
        // Images changed by every path.
        {"writes an image through its pixel pointer and blits it",
         [](World& w) {
             ClearAndDraw(w);
             reinterpret_cast<std::uint32_t*>(ImagePixelsForWriting(w.image))[0] = Mark;
             AlphaBlit(nullptr, 30, 30, w.image);
         },
         false},
        {"draws an image with RotoZoomPut and blits it",
         [](World& w) {
             ClearAndDraw(w);
             RotoZoomPut(w.image, w.source, 2, 2, 0.0f, 1.0f);
             AlphaBlit(nullptr, 30, 30, w.image);
         },
         false},
        {"fills an image",
         [](World& w) {
             ClearAndDraw(w);
             FillBox(w.image, 0, 0, 1, 1, Mark);
         },
         false},
        // The page of a pass shows the capture the pass before made of its state.
        {"captures its state and shows the capture a pass later",
         [](World& w) {
             ClearAndDraw(w);
             AlphaBlit(nullptr, 0, 30, w.image);
             Capture(w.image, 12, 10, 3, 3);  // the mark reaches it from the second move on
         },
         false},
        // The file changes between two input events.
        {"loads a picture every pass and shows it",
         [](World& w) {
             ClearAndDraw(w);
             LoadBmp(w.picture.c_str(), w.image);
             AlphaBlit(nullptr, 30, 30, w.image);
         },
         false, nullptr, nullptr,
         [](HeadlessBackend& backend) {
             backend.AtSleptMs(85, [] {
                 const auto folder = std::filesystem::temp_directory_path() /
                                     ("tumblix-idle-rule-" + std::to_string(getpid()));
                 WritePicture((folder / "picture.bmp").string(), 0xE0);
             });
         }},
        {"makes an image after its poll, which the next pass shows",
         [](World& w) {
             ClearAndDraw(w);
             if (w.made != nullptr) AlphaBlit(nullptr, 30, 30, w.made);
         },
         true,
         [](World& w) {
             if (w.made == nullptr) w.made = CreateImage(4, 4);
         }},
        {"releases an image after its poll, which the pass showed",
         [](World& w) {
             ClearAndDraw(w);
             if (w.made != nullptr) AlphaBlit(nullptr, 30, 30, w.made);
         },
         true,
         [](World& w) {
             DestroyImage(w.made);
             w.made = nullptr;
         },
         [](World& w) { w.made = CreateImage(4, 4); }},
        // No clear of the whole page first.
        {"draws over the last page without a clear",
         [](World& w) {
             FillBox(nullptr, 0, 0, Width - 1, Height - 1, Background);
             DrawState(w);
             BlendBlit(nullptr, 40, 30, w.source, 100);
         },
         false},
        {"clears only its view", ClearAndDraw, false, nullptr, [](World&) { SetView(0, 0, Width - 1, Height - 2); }},
        {"reads the page through the screen pointer before its clear",
         [](World& w) {
             const std::uint32_t before = ScreenPointer()[0];
             ClearAndDraw(w);
             if (before == Background) FillBox(nullptr, 0, 0, 0, 0, Mark);
         },
         false},
        // Repeated: what follows its clear draws the same again.
        {"flips a pixel through the screen pointer after its clear",
         [](World& w) {
             ClearAndDraw(w);
             ScreenPointer()[20 * Width + 20] ^= 0x00FFFFFFu;
         },
         true},
        {"reads a key between its clear and its poll",
         [](World& w) {
             ClearAndDraw(w);
             if (KeyDown(ScanCodeEscape)) FillBox(nullptr, 0, 0, 0, 0, Mark);
         },
         true},
        {"blends over its drawing after its poll", ClearAndDraw, true,
         [](World& w) { BlendBlit(nullptr, 40, 30, w.source, 100); }},
        {"blends onto the page before its clear",
         [](World& w) {
             BlendBlit(nullptr, 40, 30, w.source, 100);
             ClearAndDraw(w);
         },
         true},
        // The event it takes shows only in the next pass, though a second poll found nothing.
        {"polls again after taking an event", ClearAndDraw, true,
         [](World& w) {
             InputEvent event;
             if (PollEvent(event) && event.type == EventMouseMove) w.x = event.x;
         }},
        {"polls once before its clear too",
         [](World& w) {
             InputEvent event;
             if (PollEvent(event) && event.type == EventMouseMove) w.x = event.x;
             ClearAndDraw(w);
         },
         true},
        {"while a key is down, writes through the screen pointer before its clear",
         [](World& w) {
             if (KeyDown(KeyA)) {
                 std::uint32_t* page = ScreenPointer();
                 page[0] = Mark;
                 page[40] ^= 0x00FFFFFFu;
             }
             ClearAndDraw(w);
         },
         true, nullptr, nullptr,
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
        ASSERT_EQ(waiting.shown.size(), plain.shown.size());
        for (std::size_t i = 0; i < plain.shown.size(); ++i) {
            EXPECT_EQ(waiting.shown[i].first, plain.shown[i].first) << "page " << i << " shown at another moment";
            EXPECT_EQ(waiting.shown[i].second, plain.shown[i].second) << "page " << i << " differs";
        }
        EXPECT_TRUE(waiting.moves == plain.moves) << "the window moved otherwise";
        EXPECT_EQ(waiting.passes < plain.passes, c.stretched) << waiting.passes << " passes against " << plain.passes;
    }
}

}  // namespace
