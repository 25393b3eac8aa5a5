// The platform's blits, fill and text against SDL2's blitter, pixman and a memcpy of the
// same rows, on the same ARGB8888 data. The target is an image of the window's size, so
// that each call is carried out at once (drawing on the work page waits for the page copy).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/HeadlessBackend.h"
#include "platform/Platform.h"

namespace {

using namespace platform;

constexpr int PageWidth = 240;
constexpr int PageHeight = 290;
constexpr int TileSize = 64;
constexpr int TileX = 100;
constexpr int TileY = 90;

// Two tiles: an opaque one, as the game's background tile is, and one with every alpha
// value in it, so that no kernel is judged on an easy source alone.
enum Tile { Opaque, Mixed };

void FillTile(ImageBuffer* tile, Tile kind) {
    std::mt19937 random(7);
    for (int y = 0; y < tile->height; ++y) {
        std::uint32_t* row = PixelRow(tile, y);
        for (int x = 0; x < tile->width; ++x) row[x] = random() | (kind == Opaque ? 0xFF000000u : 0);
    }
}

struct Fixture {
    HeadlessBackend backend;
    ImageBuffer* tile = nullptr;
    ImageBuffer* page = nullptr;
    explicit Fixture(Tile kind = Mixed) {
        OpenScreen(PageWidth, PageHeight);
        SetWorkPage(1);
        tile = CreateImage(TileSize, TileSize);
        FillTile(tile, kind);
        page = CreateImage(PageWidth, PageHeight);
        std::mt19937 random(3);
        for (int y = 0; y < PageHeight; ++y)
            for (int x = 0; x < PageWidth; ++x) PixelRow(page, y)[x] = random();
    }
    ~Fixture() {
        DestroyImage(tile);
        DestroyImage(page);
    }
    std::uint32_t* Pixels() { return PixelRow(page, 0); }
};

template <Tile Kind>
void AlphaOwn(benchmark::State& state) {
    Fixture f(Kind);
    for (auto _ : state) {
        AlphaBlit(f.page, TileX, TileY, f.tile);
        benchmark::ClobberMemory();
    }
}

void BM_BlendBlit_Own(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        BlendBlit(f.page, TileX, TileY, f.tile, 33);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlendBlit_Own);

void BM_FillBox_Own(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        FillBox(f.page, TileX, TileY, TileX + TileSize - 1, TileY + TileSize - 1, 0x00BF005F);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillBox_Own);

void BM_Text_Own(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        DrawText(f.page, 42, 65, "Tumblix 16", 0xFFFFFFFF);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Text_Own);

// The floor: copying the tile's rows onto the page.
template <Tile Kind>
void AlphaMemcpyFloor(benchmark::State& state) {
    Fixture f(Kind);
    std::uint32_t* page = f.Pixels();
    for (auto _ : state) {
        for (int y = 0; y < TileSize; ++y) {
            std::memcpy(page + (TileY + y) * PageWidth + TileX, PixelRow(f.tile, y), TileSize * 4);
        }
        benchmark::ClobberMemory();
    }
}

template <Tile Kind>
void AlphaSdlBlitSurface(benchmark::State& state) {
    Fixture f(Kind);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(PixelRow(f.tile, 0), TileSize, TileSize, 32,
                                                             f.tile->pitch, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(f.Pixels(), PageWidth, PageHeight, 32,
                                                             PageWidth * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_BLEND);
    SDL_Rect at{TileX, TileY, TileSize, TileSize};
    for (auto _ : state) {
        SDL_Rect place = at;
        SDL_BlitSurface(source, nullptr, target, &place);
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(source);
    SDL_FreeSurface(target);
}

template <Tile Kind>
void AlphaPixmanOver(benchmark::State& state) {
    Fixture f(Kind);
    // pixman's a8r8g8b8 is premultiplied; the data is only there to be moved and mixed.
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, TileSize, TileSize,
                                                      PixelRow(f.tile, 0), f.tile->pitch);
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, PageWidth, PageHeight,
                                                      f.Pixels(), PageWidth * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, target, 0, 0, 0, 0, TileX, TileY, TileSize,
                                 TileSize);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(source);
    pixman_image_unref(target);
}

BENCHMARK(AlphaOwn<Opaque>)->Name("BM_AlphaBlitOpaque_Own");
BENCHMARK(AlphaMemcpyFloor<Opaque>)->Name("BM_AlphaBlitOpaque_MemcpyFloor");
BENCHMARK(AlphaSdlBlitSurface<Opaque>)->Name("BM_AlphaBlitOpaque_SdlBlitSurface");
BENCHMARK(AlphaPixmanOver<Opaque>)->Name("BM_AlphaBlitOpaque_PixmanOver");
BENCHMARK(AlphaOwn<Mixed>)->Name("BM_AlphaBlitMixed_Own");
BENCHMARK(AlphaMemcpyFloor<Mixed>)->Name("BM_AlphaBlitMixed_MemcpyFloor");
BENCHMARK(AlphaSdlBlitSurface<Mixed>)->Name("BM_AlphaBlitMixed_SdlBlitSurface");
BENCHMARK(AlphaPixmanOver<Mixed>)->Name("BM_AlphaBlitMixed_PixmanOver");

}  // namespace

BENCHMARK_MAIN();
