// The platform's blits, fill and text against SDL2's blitter, pixman and a memcpy of the
// same rows, on the same ARGB8888 data.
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

// A tile with every alpha value in it, so no kernel gets an easy all-opaque source.
void FillTile(ImageBuffer* tile) {
    std::mt19937 random(7);
    for (int y = 0; y < tile->height; ++y) {
        std::uint32_t* row = PixelRow(tile, y);
        for (int x = 0; x < tile->width; ++x) row[x] = random();
    }
}

struct Fixture {
    HeadlessBackend backend;
    ImageBuffer* tile = nullptr;
    Fixture() {
        OpenScreen(PageWidth, PageHeight);
        SetWorkPage(1);
        tile = CreateImage(TileSize, TileSize);
        FillTile(tile);
        std::uint32_t* page = ScreenPointer();
        std::mt19937 random(3);
        for (int i = 0; i < PageWidth * PageHeight; ++i) page[i] = random();
    }
    ~Fixture() { DestroyImage(tile); }
};

void BM_AlphaBlit_Own(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        AlphaBlit(nullptr, TileX, TileY, f.tile);
        benchmark::DoNotOptimize(ScreenPointer());  // makes the blit happen now
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AlphaBlit_Own);

void BM_BlendBlit_Own(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        BlendBlit(nullptr, TileX, TileY, f.tile, 33);
        benchmark::DoNotOptimize(ScreenPointer());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlendBlit_Own);

void BM_FillBox_Own(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        FillBox(nullptr, TileX, TileY, TileX + TileSize - 1, TileY + TileSize - 1, 0x00BF005F);
        benchmark::DoNotOptimize(ScreenPointer());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillBox_Own);

void BM_Text_Own(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        DrawText(nullptr, 42, 65, "Tumblix 16", 0xFFFFFFFF);
        benchmark::DoNotOptimize(ScreenPointer());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Text_Own);

// The floor: copying the tile's rows onto the page.
void BM_AlphaBlit_MemcpyFloor(benchmark::State& state) {
    Fixture f;
    std::uint32_t* page = ScreenPointer();
    for (auto _ : state) {
        for (int y = 0; y < TileSize; ++y) {
            std::memcpy(page + (TileY + y) * PageWidth + TileX, PixelRow(f.tile, y), TileSize * 4);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AlphaBlit_MemcpyFloor);

void BM_AlphaBlit_SdlBlitSurface(benchmark::State& state) {
    Fixture f;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(PixelRow(f.tile, 0), TileSize, TileSize, 32,
                                                             f.tile->pitch, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(ScreenPointer(), PageWidth, PageHeight, 32,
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
BENCHMARK(BM_AlphaBlit_SdlBlitSurface);

void BM_AlphaBlit_PixmanOver(benchmark::State& state) {
    Fixture f;
    // pixman's a8r8g8b8 is premultiplied; the data is only there to be moved and mixed.
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, TileSize, TileSize,
                                                      PixelRow(f.tile, 0), f.tile->pitch);
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, PageWidth, PageHeight,
                                                      ScreenPointer(), PageWidth * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, target, 0, 0, 0, 0, TileX, TileY, TileSize,
                                 TileSize);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(source);
    pixman_image_unref(target);
}
BENCHMARK(BM_AlphaBlit_PixmanOver);

}  // namespace

BENCHMARK_MAIN();
