// Deferred drawing: random frames drawn through the platform with the journal on must
// show exactly the pages that immediate drawing shows, and repeated frames must be skipped.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/FrameJournal.h"
#include "platform/HeadlessBackend.h"
#include "platform/Platform.h"

namespace {

using namespace platform;

constexpr int Width = 64;
constexpr int Height = 48;

// One scripted session: frames of random calls, some repeating the previous frame exactly,
// some touching images between or during frames, some writing the page directly.
struct SessionCounts {
    std::uint64_t skipped = 0;
    std::uint64_t redrawnInPart = 0;
};

std::vector<std::vector<std::uint32_t>> RunSession(bool deferred, std::uint32_t seed, SessionCounts* counts) {
    HeadlessBackend backend;
    TheJournal().SetEnabled(deferred);
    OpenScreen(Width, Height);
    SetWorkPage(1);
    ImageBuffer* tile = CreateImage(9, 7);
    ImageBuffer* other = CreateImage(13, 5);
    std::mt19937 random(seed);
    for (int y = 0; y < tile->height; ++y)
        for (int x = 0; x < tile->width; ++x) PixelRow(tile, y)[x] = random();

    std::vector<std::vector<std::uint32_t>> shown;
    std::mt19937 script(seed * 7 + 1);
    std::uint32_t frameSeed = 0;
    int jitter = 0;  // moves the frame's first call alone: a frame that differs in one place
    const SessionCounts before{TheJournal().SkippedFrames(), TheJournal().FramesRedrawnInPart()};
    char text[4] = {'A', '7', 'x', 0};
    for (int frame = 0; frame < 300; ++frame) {
        const unsigned what = script() % 10;
        if (what >= 6) frameSeed = script();  // otherwise the frame repeats the previous one
        if (what == 4 || what == 5) jitter = static_cast<int>(script() % 9) - 4;
        if (what == 1) FillBox(tile, 1, 1, 3, 3, script());          // an image changes between frames
        if (what == 2) text[1] = static_cast<char>('0' + script() % 10);  // the caller's text changes
        std::mt19937 ops(frameSeed);
        SetBackgroundColour(ops());
        if (ops() % 8 == 0) SetView(3, 2, 40, 30);
        Clear();
        SetView(0, 0, Width - 1, Height - 1);
        const int count = static_cast<int>(ops() % 12);
        for (int i = 0; i < count; ++i) {
            const int x = static_cast<int>(ops() % 80) - 8 + (i == 0 ? jitter : 0);
            const int y = static_cast<int>(ops() % 60) - 6;
            switch (ops() % 7) {
                case 0: FillBox(nullptr, x, y, x + 10, y + 4, ops()); break;
                case 1: DrawLine(nullptr, x, y, 30, 20, ops()); break;
                case 2: DrawText(nullptr, x, y, text, ops()); break;
                case 3: AlphaBlit(nullptr, x, y, tile); break;
                case 4: BlendBlit(nullptr, x, y, tile, static_cast<int>(ops() % 40)); break;
                case 5: DrawBox(nullptr, x, y, x + 5, y + 9, ops()); break;
                case 6:
                    // An image drawn into in the middle of a frame, after a blit that reads it.
                    AlphaBlit(nullptr, x, y, other);
                    FillBox(other, 0, 0, 4, 4, ops());
                    AlphaBlit(nullptr, x + 3, y, other);
                    break;
            }
        }
        if (what == 3) {
            PrepareDirectWrite(tile);
            PixelRow(tile, 2)[2] = script();
        }
        if (ops() % 11 == 0) ScreenPointer()[Width * 5 + 5] = 0xFFABCDEF;  // written directly
        PageCopy();
        shown.push_back(backend.VisiblePage());
    }
    DestroyImage(tile);
    DestroyImage(other);
    counts->skipped = TheJournal().SkippedFrames() - before.skipped;
    counts->redrawnInPart = TheJournal().FramesRedrawnInPart() - before.redrawnInPart;
    TheJournal().SetEnabled(true);
    return shown;
}

TEST(FrameJournal, DeferredFramesShowExactlyWhatImmediateDrawingShows) {
    for (std::uint32_t seed : {1u, 2u, 3u, 99u}) {
        SessionCounts plain, journal;
        const auto immediate = RunSession(false, seed, &plain);
        const auto deferred = RunSession(true, seed, &journal);
        ASSERT_EQ(immediate.size(), deferred.size());
        for (std::size_t frame = 0; frame < immediate.size(); ++frame)
            ASSERT_EQ(immediate[frame], deferred[frame]) << "seed " << seed << " frame " << frame;
        EXPECT_EQ(plain.skipped + plain.redrawnInPart, 0u) << "the plain path draws every frame whole";
        EXPECT_GT(journal.skipped, 5u) << "repeated frames are skipped";
        EXPECT_GT(journal.redrawnInPart, 5u) << "frames differing in a few calls are redrawn in part";
    }
}

TEST(FrameJournal, BlitOfAnImageDestroyedBeforeThePageCopyStillDraws) {
    HeadlessBackend backend;
    OpenScreen(8, 8);
    SetWorkPage(1);
    ImageBuffer* image = CreateImage(2, 2);  // opaque magenta
    Clear();
    AlphaBlit(nullptr, 1, 1, image);
    DestroyImage(image);
    PageCopy();
    // Opaque magenta over black: 0 + floor(255 * 255 / 256) = 0xFE; the page's alpha 0 stays.
    EXPECT_EQ(backend.VisiblePixel(1, 1), 0x00FE00FEu);
    EXPECT_EQ(backend.VisiblePixel(0, 0), 0u);
}

TEST(FrameJournal, OnlyAnExactRepeatOfAWholePageFrameIsSkipped) {
    HeadlessBackend backend;
    OpenScreen(16, 16);
    SetWorkPage(1);
    ImageBuffer* image = CreateImage(4, 4);
    const auto frame = [&](std::uint32_t colour) {
        Clear();
        FillBox(nullptr, 2, 2, 5, 5, colour);
        AlphaBlit(nullptr, 8, 8, image);
        PageCopy();
    };
    const std::uint64_t start = TheJournal().SkippedFrames();
    frame(0xFF112233);
    frame(0xFF112233);
    EXPECT_EQ(TheJournal().SkippedFrames(), start + 1);
    frame(0xFF112234);  // one call differs
    EXPECT_EQ(TheJournal().SkippedFrames(), start + 1);
    EXPECT_EQ(backend.VisiblePixel(2, 2), 0xFF112234u);
    FillBox(image, 0, 0, 0, 0, 0xFF0000FF);  // the blit's source changes
    frame(0xFF112234);
    EXPECT_EQ(TheJournal().SkippedFrames(), start + 1);
    EXPECT_EQ(backend.VisiblePixel(8, 8), 0x000000FEu);  // 255 at alpha 255 over 0
    frame(0xFF112234);
    EXPECT_EQ(TheJournal().SkippedFrames(), start + 2);
    EXPECT_EQ(backend.VisiblePixel(8, 8), 0x000000FEu);  // 255 at alpha 255 over 0
    DestroyImage(image);
}

}  // namespace
