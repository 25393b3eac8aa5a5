// The recorded pass against drawing every call as it comes: scripted and random sessions
// played with the record on and off give the same visible page at every page copy, the
// same pixels to every capture and to every read through the screen pointer. Each scripted
// case is a caller that a record missing one of its rules would show a wrong page.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/PassRecord.h"
#include "platform/core/Platform.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

using namespace platform;
using Outcome = PassRecord::Outcome;

constexpr int Width = 160, Height = 56;

std::uint64_t Digest(const std::uint32_t* pixels, std::size_t count) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < count; ++i) h = (h ^ pixels[i]) * 1099511628211ull;
    return h;
}

// What a session lets a player or the program see: the visible page and how many runs of
// its rows were handed to the backend to present, at each page copy.
struct Seen {
    std::vector<std::uint64_t> digests;
    void Page(const HeadlessBackend& backend) {
        const std::vector<std::uint32_t> page = backend.VisiblePage();
        digests.push_back(Digest(page.data(), page.size()));
        digests.push_back(static_cast<std::uint64_t>(backend.VisibleChanges()));
    }
    void Image(const ImageBuffer* image) {
        digests.push_back(Digest(reinterpret_cast<const std::uint32_t*>(PixelBytes(image)),
                                 static_cast<std::size_t>(image->height) * image->pitch / 4));
    }
    void WorkPage() { digests.push_back(Digest(ScreenPointer(), static_cast<std::size_t>(Width) * Height)); }
};

// The images a session draws from; made after the screen opens.
struct Images {
    ImageBuffer* opaque = nullptr;  // 12 x 10, every alpha 255
    ImageBuffer* mixed = nullptr;   // 9 x 7, every alpha
    ImageBuffer* capture = nullptr;
};

Images MakeImages() {
    Images images;
    images.opaque = CreateImage(12, 10);
    images.mixed = CreateImage(9, 7);
    images.capture = CreateImage(20, 20);
    std::uint32_t* rows = reinterpret_cast<std::uint32_t*>(ImagePixelsForWriting(images.opaque));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x)
            rows[y * images.opaque->pitch / 4 + x] = 0xFF000000u | (y * 20u << 8) | x * 19u;
    }
    rows = reinterpret_cast<std::uint32_t*>(ImagePixelsForWriting(images.mixed));
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x) {
            rows[y * images.mixed->pitch / 4 + x] =
                static_cast<std::uint32_t>((y * 9 + x) * 4) << 24 | 0x00C08040u;
        }
    }
    return images;
}

using Script = std::function<void(HeadlessBackend&, Images&, Seen&)>;

// Plays a script with the record on or off; what it saw, and what the record did.
struct Played {
    Seen seen;
    long long counts[3] = {0, 0, 0};
    long long drawOuts = 0;
};

Played Play(const Script& script, bool record) {
    HeadlessBackend backend;
    OpenScreen(Width, Height);
    SetWorkPage(1);
    SetPassRecordEnabled(record);
    Images images = MakeImages();
    Played played;
    script(backend, images, played.seen);
    for (const Outcome o : {Outcome::Identical, Outcome::Damaged, Outcome::Whole}) {
        played.counts[static_cast<int>(o)] = ThePassRecord().Count(o);
    }
    played.drawOuts = ThePassRecord().DrawOuts();
    DestroyImage(images.opaque);
    DestroyImage(images.mixed);
    DestroyImage(images.capture);
    return played;
}

// One pass of a small scene, drawn from `x`: the clear, a tile, boxes, a line, text.
void Scene(const Images& images, int x, const char* text = "ab") {
    SetBackgroundColour(0xFF203040);
    Clear();
    AlphaBlit(nullptr, 3, 4, images.opaque);
    FillBox(nullptr, 10, 20, 60, 30, 0xFF808080);
    FillBox(nullptr, x, 22, x + 9, 28, 0xFFFFFF00);
    DrawBox(nullptr, 2, 2, Width - 3, Height - 3, 0xFF00FF00);
    DrawLine(nullptr, 0, 50, 70, 36, 0xFFFF0000);
    AlphaBlit(nullptr, x, 8, images.mixed);
    DrawText(nullptr, 30, 40, text, 0xFFFFFFFF);
}

void Copy(HeadlessBackend& backend, Seen& seen) {
    PageCopy();
    seen.Page(backend);
}

// Passes that draw one call in one of two views, then in the other; the views' list is the
// same in every pass.
void TwoViews(HeadlessBackend& b, Images& im, Seen& s, bool blitFirst) {
    const auto draw = [&im, blitFirst] {
        if (blitFirst) AlphaBlit(nullptr, 12, 0, im.mixed);
        FillBox(nullptr, 0, 0, 9, 9, 0xFFFF8000);
        if (!blitFirst) AlphaBlit(nullptr, 12, 0, im.mixed);
    };
    for (int i = 0; i < 4; ++i) {
        Scene(im, 30);
        SetView(10, 5, 60, 50);
        draw();
        if (i % 2 == 0) SetView(80, 5, 150, 50);
        draw();
        SetView(80, 5, 150, 50);
        SetView(0, 0, Width - 1, Height - 1);
        Copy(b, s);
    }
}

struct Case {
    const char* name;
    Script script;
    // What the record must have done at least once with the record on: an outcome at a
    // page copy, or drawing a record out (then the passes end drawn as they came); or, for
    // passes that never clear the whole page, nothing at all.
    Outcome outcome;
    bool drawsOut = false;
    bool recorded = true;
};

TEST(PassRecord, ShowsWhatDrawingAsItComesShows) {
    const Case cases[] = {
        {"repeats a pass",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             for (int i = 0; i < 3; ++i) {
                 Scene(im, 30);
                 Copy(b, s);
             }
         },
         Outcome::Identical},
        {"moves one box and one blit",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             for (const int x : {30, 30, 5, 50, 50, 51}) {
                 Scene(im, x);
                 Copy(b, s);
             }
         },
         Outcome::Damaged},
        {"draws a call more, then one less (the lists do not line up)",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             for (int i = 0; i < 4; ++i) {
                 Scene(im, 30);
                 if (i % 2 == 1) FillBox(nullptr, 40, 40, 44, 44, 0xFF0000FF);
                 Copy(b, s);
             }
         },
         Outcome::Damaged},
        // The record must keep its own copy of a text the caller writes over.
        {"writes a long text's buffer over after drawing it",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             char text[40];
             for (int i = 0; i < 3; ++i) {
                 std::snprintf(text, sizeof text, "%d twenty-some letters long", i);
                 Scene(im, 30, text);
                 std::memset(text, 'x', sizeof text - 1);
                 Copy(b, s);
             }
         },
         Outcome::Damaged},
        // A source changed after its blit: the blit must draw what it saw.
        {"changes a source image after blitting it",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             for (int i = 0; i < 3; ++i) {
                 Scene(im, 30);
                 FillBox(im.mixed, 0, 0, 3, 3, 0xFF00FFFFu - static_cast<std::uint32_t>(i));
                 Copy(b, s);
             }
         },
         Outcome::Whole, true},
        {"writes a source's rows after blitting it",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             for (int i = 0; i < 3; ++i) {
                 Scene(im, 30);
                 reinterpret_cast<std::uint32_t*>(ImagePixelsForWriting(im.opaque))[i] = 0xFFFFFFFF;
                 Copy(b, s);
             }
         },
         Outcome::Whole, true},
        // Released, with a new image perhaps at its address: the blit must have drawn first.
        {"releases a source after blitting it and makes another",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             for (int i = 0; i < 3; ++i) {
                 Scene(im, 30);
                 DestroyImage(im.mixed);
                 im.mixed = CreateImage(9, 7);
                 FillBox(im.mixed, 0, 0, 8, 6, 0x80000000u | static_cast<std::uint32_t>(i * 40));
                 Copy(b, s);
             }
         },
         Outcome::Whole, true},
        {"captures the page it has drawn",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             for (const int x : {30, 12}) {
                 Scene(im, x);
                 Capture(im.capture, 5, 5, 19, 19);
                 s.Image(im.capture);
                 AlphaBlit(nullptr, 40, 2, im.capture);
                 Copy(b, s);
             }
         },
         Outcome::Whole, true},
        {"reads and writes the page through the screen pointer",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             for (const int x : {30, 30, 12}) {
                 Scene(im, x);
                 s.WorkPage();
                 ScreenPointer()[Width * 25 + 35] ^= 0x00FFFFFFu;
                 FillBox(nullptr, 0, 0, 3, 3, 0xFF123456);
                 Copy(b, s);
             }
         },
         Outcome::Whole, true},
        // Between passes: the next pass must not take the page for what the last one drew.
        {"writes through the pointer after a page copy, reads the page after the next",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             for (int i = 0; i < 3; ++i) {
                 Scene(im, 30);
                 Copy(b, s);
                 s.WorkPage();
                 ScreenPointer()[Width * 12 + 20 + i] = 0xFFABCDEF;
                 InputEvent event;
                 PollEvent(event);  // the pointer's use ends here
             }
         },
         Outcome::Whole},
        // Its raw writes are on the page the record would take for the next pass's.
        {"writes through the pointer while a pass draws, then repeats the pass",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             std::uint32_t* page = ScreenPointer();
             Scene(im, 30);
             page[Width * 12 + 20] = 0xFFABCDEF;
             Copy(b, s);
             for (int i = 0; i < 2; ++i) {
                 Scene(im, 30);
                 Copy(b, s);
             }
         },
         Outcome::Identical},
        // What lies outside the clear is the last pass's: a blend there builds up.
        {"clears only a view, then blends outside it",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             for (int i = 0; i < 4; ++i) {
                 SetView(0, 0, 30, 30);
                 Clear();
                 SetView(0, 0, Width - 1, Height - 1);
                 BlendBlit(nullptr, 40, 30, im.opaque, 90);
                 FillBox(nullptr, 5, 5, 9, 9, 0xFF00FF00);
                 Copy(b, s);
             }
         },
         Outcome::Whole, false, false},
        {"changes a source between two passes",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             for (int i = 0; i < 3; ++i) {
                 Scene(im, 30);
                 Copy(b, s);
                 FillBox(im.mixed, 0, 0, 3, 3, 0xFF00FF00u + static_cast<std::uint32_t>(i));
             }
         },
         Outcome::Damaged},
        // The same calls in views that differ from one pass to the next.
        {"sets another view each pass",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             for (int i = 0; i < 4; ++i) {
                 Scene(im, 30);
                 SetView(10 + 3 * i, 5, 120, 50);
                 FillBox(nullptr, 0, 0, 9, 9, 0xFFFF8000);
                 SetView(0, 0, Width - 1, Height - 1);
                 Copy(b, s);
             }
         },
         Outcome::Whole},
        // The views are the same each pass; which call is drawn in which is not (the first
        // call that differs a box, then a blit).
        {"draws the same box in one view, then in another",
         [](HeadlessBackend& b, Images& im, Seen& s) { TwoViews(b, im, s, false); }, Outcome::Damaged},
        {"draws the same blit in one view, then in another",
         [](HeadlessBackend& b, Images& im, Seen& s) { TwoViews(b, im, s, true); }, Outcome::Damaged},
        // The box reaches beyond its view; the fill under it changes every pass.
        {"fills past a small view over a fill that changes",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             for (int i = 0; i < 3; ++i) {
                 Scene(im, 30);
                 FillBox(nullptr, 0, 0, Width - 1, 40, 0xFF000000u + static_cast<std::uint32_t>(i * 50));
                 SetView(20, 10, 50, 30);
                 FillBox(nullptr, -20, -20, 60, 60, 0xFF00FFFF);
                 SetView(0, 0, Width - 1, Height - 1);
                 Copy(b, s);
             }
         },
         Outcome::Damaged},
        {"changes the view within the pass",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             for (const int x : {30, 30, 40}) {
                 Scene(im, x);
                 SetView(20, 10, 50, 45);
                 FillBox(nullptr, 0, 0, 10, 10, 0xFF445566);
                 DrawText(nullptr, x - 25, 20, "view", 0xFF000000);
                 AlphaBlit(nullptr, -3, -2, im.mixed);
                 SetView(0, 0, Width - 1, Height - 1);
                 Copy(b, s);
             }
         },
         Outcome::Damaged},
        {"copies only a part of the page",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             for (const int x : {30, 12, 12}) {
                 Scene(im, x);
                 SetView(0, 0, 35, Height - 1);
                 Copy(b, s);
                 SetView(0, 0, Width - 1, Height - 1);
             }
         },
         Outcome::Whole, true},
        {"switches to drawing on the visible page and back",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             // Three passes on the visible page, two of them alike; then switches within a pass.
             for (int i = 0; i < 7; ++i) {
                 if (i == 1) SetWorkPage(0);
                 if (i == 4) SetWorkPage(1);
                 Scene(im, i == 3 ? 31 : 30);
                 if (i == 5) SetWorkPage(0);
                 FillBox(nullptr, 50, 50, 55, 52, 0xFF0000FFu + static_cast<std::uint32_t>(i > 4));
                 if (i == 5) SetWorkPage(1);
                 Copy(b, s);
             }
         },
         Outcome::Whole, true},
        {"draws before its clear, and some passes without one",
         [](HeadlessBackend& b, Images& im, Seen& s) {
             for (int i = 0; i < 5; ++i) {
                 BlendBlit(nullptr, 20, 20, im.opaque, 60);
                 if (i != 2) Scene(im, 30);
                 BlendBlit(nullptr, 25, 25, im.mixed, 200);
                 Copy(b, s);
             }
         },
         Outcome::Whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Played plain = Play(c.script, false);
        const Played recorded = Play(c.script, true);
        ASSERT_EQ(recorded.seen.digests.size(), plain.seen.digests.size());
        for (std::size_t i = 0; i < plain.seen.digests.size(); ++i)
            EXPECT_EQ(recorded.seen.digests[i], plain.seen.digests[i]) << "what was seen at step " << i;
        if (!c.recorded) {
            EXPECT_EQ(recorded.counts[0] + recorded.counts[1] + recorded.counts[2] + recorded.drawOuts, 0);
        } else if (c.drawsOut) {
            EXPECT_GT(recorded.drawOuts, 0) << "the record was never drawn out";
        } else {
            EXPECT_GT(recorded.counts[static_cast<int>(c.outcome)], 0)
                << "the record never took the path the case is for";
        }
        EXPECT_EQ(plain.counts[0] + plain.counts[1] + plain.counts[2], 0) << "off means off";
    }
}

// Random sessions: each pass is the last one with a few calls changed, added or dropped,
// and now and then something that reads the page or changes a source in between.
TEST(PassRecord, RandomSessionsShowWhatDrawingAsItComesShows) {
    for (const std::uint32_t seed : {1u, 7u, 2026u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Script script = [seed](HeadlessBackend& b, Images& im, Seen& s) {
            std::mt19937 random(seed);
            const auto word = [&random] { return static_cast<std::uint32_t>(random()); };
            const auto between = [&random](int low, int high) {
                return std::uniform_int_distribution<int>(low, high)(random);
            };
            struct Call {
                int kind, x1, y1, x2, y2;
                std::uint32_t colour;
            };
            std::vector<Call> pass;
            for (int i = 0; i < 30; ++i) {
                pass.push_back({between(0, 6), between(-10, 80), between(-10, 60), between(-10, 80),
                                between(-10, 60), static_cast<std::uint32_t>(random())});
            }
            for (int n = 0; n < 120; ++n) {
                for (int change = between(0, 3); change > 0; --change) {
                    const auto at = static_cast<std::size_t>(between(0, static_cast<int>(pass.size()) - 1));
                    const int what = between(0, 9);
                    if (what < 6) {
                        pass[at].x1 += between(-3, 3);
                        pass[at].colour ^= static_cast<std::uint32_t>(between(0, 1)) << between(0, 31);
                    } else if (what < 8) {
                        pass.insert(pass.begin() + static_cast<std::ptrdiff_t>(at), pass[at]);
                    } else if (pass.size() > 5) {
                        pass.erase(pass.begin() + static_cast<std::ptrdiff_t>(at));
                    }
                }
                SetBackgroundColour(n % 17 == 0 ? 0xFF000010u + static_cast<std::uint32_t>(n) : 0xFF101010u);
                if (n % 23 != 5) Clear();
                for (const Call& c : pass) {
                    switch (c.kind) {
                        case 0:
                            FillBox(nullptr, c.x1, c.y1, c.x2, c.y2, c.colour);
                            break;
                        case 1:
                            DrawBox(nullptr, c.x1, c.y1, c.x2 - c.x1, c.y2 - c.y1, c.colour,
                                    Corner::Relative);
                            break;
                        case 2:
                            DrawLine(nullptr, c.x1, c.y1, c.x2, c.y2, c.colour);
                            break;
                        case 3:
                            DrawText(nullptr, c.x1, c.y1,
                                     c.colour % 3 == 0 ? "a longer text than sixteen" : "Tx", c.colour);
                            break;
                        case 4:
                            AlphaBlit(nullptr, c.x1, c.y1, im.opaque);
                            break;
                        case 5:
                            AlphaBlit(nullptr, c.x1, c.y1, im.mixed);
                            break;
                        default:
                            BlendBlit(nullptr, c.x1, c.y1, im.mixed, static_cast<int>(c.colour % 300));
                            break;
                    }
                }
                const int event = between(0, 29);
                if (event == 0) {
                    Capture(im.capture, between(0, 40), between(0, 30), 15, 15);
                    s.Image(im.capture);
                } else if (event == 1) {
                    s.WorkPage();
                } else if (event == 2) {
                    FillBox(im.mixed, between(0, 8), between(0, 6), 8, 6, word());
                } else if (event == 3) {
                    SetView(between(0, 20), between(0, 20), between(30, Width), between(30, Height));
                    FillBox(nullptr, 0, 0, 5, 5, word());
                    SetView(0, 0, Width, Height);
                }
                Copy(b, s);
            }
        };
        const Played plain = Play(script, false);
        const Played recorded = Play(script, true);
        ASSERT_EQ(recorded.seen.digests.size(), plain.seen.digests.size());
        for (std::size_t i = 0; i < plain.seen.digests.size(); ++i)
            ASSERT_EQ(recorded.seen.digests[i], plain.seen.digests[i]) << "what was seen at step " << i;
        for (const Outcome o : {Outcome::Identical, Outcome::Damaged, Outcome::Whole})
            EXPECT_GT(recorded.counts[static_cast<int>(o)], 0)
                << "outcome " << static_cast<int>(o) << " never taken";
        EXPECT_GT(recorded.drawOuts, 0);
    }
}

// The damage's rectangles: what meets joins, and a full list joins where it grows least.
TEST(PassRecord, DamageJoinsWhatMeets) {
    struct DamageCase {
        const char* name;
        std::vector<ClipRect> added;
        std::vector<ClipRect> expected;  // in no particular order
    };
    const DamageCase cases[] = {
        {"apart", {{0, 0, 3, 3}, {10, 10, 12, 12}}, {{0, 0, 3, 3}, {10, 10, 12, 12}}},
        {"overlapping", {{0, 0, 5, 5}, {3, 3, 8, 9}}, {{0, 0, 8, 9}}},
        {"side by side", {{0, 0, 4, 4}, {5, 0, 9, 4}}, {{0, 0, 9, 4}}},
        {"one corner away", {{0, 0, 4, 4}, {6, 6, 9, 9}}, {{0, 0, 4, 4}, {6, 6, 9, 9}}},
        {"a third joins two", {{0, 0, 2, 2}, {6, 0, 8, 2}, {2, 0, 6, 1}}, {{0, 0, 8, 2}}},
        {"empty ones ignored", {{5, 5, 4, 4}, {1, 1, 1, 1}}, {{1, 1, 1, 1}}},
        {"seven apart: the last joins its nearest",
         {{0, 0, 0, 0},
          {10, 0, 10, 0},
          {20, 0, 20, 0},
          {30, 0, 30, 0},
          {40, 0, 40, 0},
          {50, 0, 50, 0},
          {52, 0, 52, 0}},
         {{0, 0, 0, 0}, {10, 0, 10, 0}, {20, 0, 20, 0}, {30, 0, 30, 0}, {40, 0, 40, 0}, {50, 0, 52, 0}}},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Damage damage;
        for (const ClipRect& r : c.added) damage.Add(r);
        ASSERT_EQ(damage.Count(), c.expected.size());
        for (const ClipRect& want : c.expected) {
            bool found = false;
            for (std::size_t i = 0; i < damage.Count(); ++i) {
                found = found || damage[i] == want;
            }
            EXPECT_TRUE(found) << want.x1 << "," << want.y1 << "-" << want.x2 << "," << want.y2;
        }
    }
}

}  // namespace
