// The deferred clear: drawing with it gives, at every point where anything can see the
// work page (the page copy, a capture, the screen pointer, a switch of work page), exactly
// the pixels of drawing without it, over random sequences of every drawing call, views,
// colours and page switches. Also its kernel: the opaque blend over one colour, wide form
// against the plain one, and the plain one against the rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Backend.h"
#include "platform/core/Blit.h"
#include "platform/core/DeferredClear.h"
#include "platform/core/Platform.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

using namespace platform;

constexpr int Width = 61, Height = 37;  // a width that is no multiple of eight

std::vector<std::uint32_t> VisiblePixels() {
    std::lock_guard<std::mutex> hold(PageLock());
    const VisiblePage page = LockedVisiblePage();
    return {page.pixels, page.pixels + static_cast<std::size_t>(page.width) * page.height};
}

std::vector<std::uint32_t> ImagePixels(const ImageBuffer* image) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < image->height; ++y)
        out.insert(out.end(), PixelRow(image, y), PixelRow(image, y) + image->width);
    return out;
}

void PaintImage(ImageBuffer* image, std::mt19937& random, bool opaque) {
    auto* bytes = ImagePixelsForWriting(image);
    for (int y = 0; y < image->height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bytes + static_cast<std::ptrdiff_t>(y) * image->pitch);
        for (int x = 0; x < image->width; ++x) {
            const std::uint32_t k = random() % 3;
            const std::uint32_t alpha = opaque || k == 1 ? 0xFF : k == 0 ? 0 : random() % 256;
            row[x] = alpha << 24 | (random() & 0x00FFFFFF);
        }
    }
}

// Runs one random session of `steps` calls and returns everything seen of the pages on the way.
std::vector<std::vector<std::uint32_t>> Session(unsigned seed, int steps, bool deferred) {
    SetDeferredClearEnabled(deferred);
    HeadlessBackend backend;
    OpenScreen(Width, Height);
    SetWorkPage(1);
    std::mt19937 random(seed);
    const auto pick = [&random](int from, int to) {
        return from + static_cast<int>(random() % (to - from + 1));
    };
    std::vector<ImageBuffer*> opaque, mixed;
    for (int i = 0; i < 4; ++i) {
        opaque.push_back(CreateImage(pick(1, 30), pick(1, 20)));
        PaintImage(opaque.back(), random, true);
        mixed.push_back(CreateImage(pick(1, 30), pick(1, 20)));
        PaintImage(mixed.back(), random, false);
    }
    ImageBuffer* captured = CreateImage(Width, Height);
    std::vector<std::vector<std::uint32_t>> seen;
    for (int step = 0; step < steps; ++step) {
        const int x = pick(-20, Width + 5), y = pick(-15, Height + 5);
        const std::uint32_t colour = random();
        switch (random() % 16) {
            case 0:
            case 1:
            case 2:
                Clear();
                break;
            case 3:
            case 4:
            case 5:
                AlphaBlit(nullptr, x, y, opaque[random() % opaque.size()]);
                break;
            case 6:
            case 7:
                FillBox(nullptr, x, y, pick(-20, Width + 5), pick(-15, Height + 5), colour);
                break;
            case 8:
                AlphaBlit(nullptr, x, y, mixed[random() % mixed.size()]);
                break;
            case 9:
                BlendBlit(nullptr, x, y, mixed[random() % mixed.size()], pick(1, 255));
                break;
            case 10:
                DrawText(nullptr, x, y, "Ab1", colour);
                DrawLine(nullptr, x, y, pick(-20, Width + 5), pick(-15, Height + 5), colour);
                break;
            case 11:
                Capture(captured, pick(0, 10), pick(0, 10), pick(0, 20), pick(0, 20));
                seen.push_back(ImagePixels(captured));
                break;
            case 12: {
                std::uint32_t* page = ScreenPointer();
                seen.emplace_back(page, page + Width * Height);
                if (random() % 2 == 0) page[random() % (Width * Height)] = colour;
                break;
            }
            case 13:
                PageCopy();
                seen.push_back(VisiblePixels());
                break;
            case 14:
                SetBackgroundColour(colour);
                break;
            case 15:
                if (random() % 3 == 0) {
                    SetWorkPage(0);
                    Clear();
                    SetWorkPage(1);
                } else if (random() % 2 == 0) {
                    SetView(pick(0, Width - 1), pick(0, Height - 1), pick(0, Width - 1), pick(0, Height - 1));
                } else {
                    SetView(0, 0, Width - 1, Height - 1);
                }
                break;
        }
    }
    PageCopy();
    seen.push_back(VisiblePixels());
    const std::uint32_t* page = ScreenPointer();
    seen.emplace_back(page, page + Width * Height);
    for (ImageBuffer* image : opaque) DestroyImage(image);
    for (ImageBuffer* image : mixed) DestroyImage(image);
    DestroyImage(captured);
    SetDeferredClearEnabled(true);
    return seen;
}

TEST(DeferredClear, EveryViewOfThePagesMatchesDrawingWithoutIt) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        // Long sessions let the region split into many parts; short ones keep clears close
        // to the blits over them.
        const int steps = seed % 3 == 0 ? 400 : 40;
        const auto with = Session(seed, steps, true);
        const auto without = Session(seed, steps, false);
        ASSERT_EQ(with.size(), without.size()) << "seed " << seed;
        for (std::size_t i = 0; i < with.size(); ++i)
            ASSERT_EQ(with[i], without[i]) << "seed " << seed << ", view " << i;
    }
}

// The game's pattern: a whole clear, opaque tiles side by side over all of it, boxes over
// the rest; the tiles are mixed with the colour (the page under them is not read, so a
// stale page below them must not show).
TEST(DeferredClear, OpaqueTilesOverAClearGiveTheRule) {
    HeadlessBackend backend;
    OpenScreen(Width, Height);
    SetWorkPage(1);
    std::uint32_t* page = ScreenPointer();
    for (int i = 0; i < Width * Height; ++i)
        page[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u);
    InputEvent event;
    PollEvent(event);  // the pointer's use ends
    ImageBuffer* tile = CreateImage(16, 16);
    auto* bytes = ImagePixelsForWriting(tile);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            reinterpret_cast<std::uint32_t*>(bytes + y * tile->pitch)[x] =
                0xFF000000u | static_cast<std::uint32_t>((x * 16 + y) * 0x010203);
    SetBackgroundColour(0x40808080);
    Clear();
    for (int ty = 3; ty < Height; ty += 16)
        for (int tx = 5; tx < Width; tx += 16) AlphaBlit(nullptr, tx, ty, tile);
    FillBox(nullptr, 0, 0, Width - 1, 2, 0x11223344);
    PageCopy();
    const std::vector<std::uint32_t> shown = VisiblePixels();
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            std::uint32_t want = 0x40808080;
            if (y <= 2) {
                want = 0x11223344;
            } else if (x >= 5) {
                const std::uint32_t s = PixelRow(tile, (y - 3) % 16)[(x - 5) % 16];
                want = 0x40000000;  // the clear's alpha byte stays
                for (int shift = 0; shift < 24; shift += 8) {
                    const int sc = static_cast<int>(s >> shift & 0xFF), dc = 0x80;
                    // floor((d + 255 s) / 256): s, less one where s > d
                    want |= static_cast<std::uint32_t>(sc - (sc > dc ? 1 : 0)) << shift;
                }
            }
            ASSERT_EQ(shown[static_cast<std::size_t>(y * Width + x)], want) << x << "," << y;
        }
    }
    DestroyImage(tile);
}

TEST(DeferredClear, WideKernelMatchesThePlainOne) {
#if defined(__x86_64__)
    if (!CpuHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(5);
    std::vector<std::uint32_t> source(40 * 6), plain(48 * 6), wide(48 * 6);
    for (int columns = 1; columns <= 40; ++columns) {
        for (std::uint32_t& p : source) p = 0xFF000000u | (random() & 0x00FFFFFF);
        for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = wide[i] = random();
        const std::uint32_t colour = random();
        OpaqueOverColourRowsReference({plain.data(), 48 * 4, source.data(), 40 * 4, columns, 6}, colour);
        OpaqueOverColourRowsAvx2({wide.data(), 48 * 4, source.data(), 40 * 4, columns, 6}, colour);
        ASSERT_EQ(plain, wide) << columns << " columns";
    }
#else
    GTEST_SKIP() << "no wide form on this processor";
#endif
}

}  // namespace
