// The rotate-and-scale blitter against SDL2_gfx's rotozoomSurfaceXY without smoothing (the
// rotozoom a user would otherwise reach for; it also makes the surface it draws into), at
// the game's size and at a large one beside a memcpy of the same pixels. The Own variants
// are the loop RotoZoomPut chooses, the one-pixel fast loop and the plain loop.
#include <SDL.h>
#include <SDL2_rotozoom.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "gfx/RotoZoom.h"
#include "gfx/RotoZoomKernels.h"
#include "platform/HeadlessBackend.h"
#include "platform/Platform.h"

namespace {

using namespace platform;

constexpr int GameSize = 76;
constexpr float GameScale = 0.7f;
constexpr int GameFrames = 96;  // one quarter-turn animation: 0 to 95 degrees
constexpr int LargeSize = 1024;
constexpr int LargeTarget = 2048;
constexpr float LargeAngle = 30.0f;

void FillRandom(ImageBuffer* image) {
    std::mt19937 random(5);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) PixelRow(image, y)[x] = random();
    }
}

struct Fixture {
    HeadlessBackend backend;
    ImageBuffer* source = nullptr;
    ImageBuffer* target = nullptr;  // the large case's destination; the game draws on the work page
    Fixture(int sourceSize, int targetSize) {
        OpenScreen(240, 290);
        SetWorkPage(1);
        source = CreateImage(sourceSize, sourceSize);
        FillRandom(source);
        if (targetSize > 0) target = CreateImage(targetSize, targetSize);
    }
    ~Fixture() {
        DestroyImage(source);
        DestroyImage(target);
    }
    SDL_Surface* SourceSurface() const {
        return SDL_CreateRGBSurfaceWithFormatFrom(PixelBytes(source), source->width, source->height, 32,
                                                  source->pitch, SDL_PIXELFORMAT_ARGB8888);
    }
};

// ---- The game's animation: 96 frames of a 76 x 76 capture at 0.7 ----------------------

template <void (*Loop)(const gfx::RotoZoomPlan&)>
void GameWith(benchmark::State& state) {
    Fixture f(GameSize, 0);
    for (auto _ : state) {
        for (int angle = 0; angle < GameFrames; ++angle) {
            gfx::RotoZoomPlan plan;
            if (gfx::PlanRotoZoom(nullptr, f.source, 120, 145, static_cast<float>(angle), GameScale, plan))
                Loop(plan);
        }
        benchmark::ClobberMemory();
    }
}

void BM_RotoZoomGame_Own(benchmark::State& state) {
    Fixture f(GameSize, 0);
    for (auto _ : state) {
        for (int angle = 0; angle < GameFrames; ++angle) {
            RotoZoomPut(nullptr, f.source, 120, 145, static_cast<float>(angle), GameScale);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RotoZoomGame_Own);
BENCHMARK(GameWith<gfx::RotoZoomPutSpans>)->Name("BM_RotoZoomGame_OwnSpansOnePixel");
BENCHMARK(GameWith<gfx::RotoZoomPutIncremental>)->Name("BM_RotoZoomGame_OwnPlainLoop");

void BM_RotoZoomGame_SdlGfx(benchmark::State& state) {
    Fixture f(GameSize, 0);
    SDL_Surface* source = f.SourceSurface();
    for (auto _ : state) {
        for (int angle = 0; angle < GameFrames; ++angle) {
            // SDL2_gfx turns anticlockwise for a positive angle.
            SDL_Surface* turned = rotozoomSurfaceXY(source, -angle, GameScale, GameScale, SMOOTHING_OFF);
            benchmark::DoNotOptimize(turned->pixels);
            SDL_FreeSurface(turned);
        }
    }
    SDL_FreeSurface(source);
}
BENCHMARK(BM_RotoZoomGame_SdlGfx);

// ---- 1024 x 1024 at scale 1 and 30 degrees into a 2048 x 2048 image ----------------------

template <void (*Loop)(const gfx::RotoZoomPlan&)>
void LargeWith(benchmark::State& state) {
    Fixture f(LargeSize, LargeTarget);
    for (auto _ : state) {
        gfx::RotoZoomPlan plan;
        if (gfx::PlanRotoZoom(f.target, f.source, LargeTarget / 2, LargeTarget / 2, LargeAngle, 1.0f, plan))
            Loop(plan);
        benchmark::ClobberMemory();
    }
}

void BM_RotoZoomLarge_Own(benchmark::State& state) {
    Fixture f(LargeSize, LargeTarget);
    for (auto _ : state) {
        RotoZoomPut(f.target, f.source, LargeTarget / 2, LargeTarget / 2, LargeAngle, 1.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RotoZoomLarge_Own)->Unit(benchmark::kMicrosecond);
BENCHMARK(LargeWith<gfx::RotoZoomPutSpans>)
    ->Name("BM_RotoZoomLarge_OwnSpansOnePixel")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(LargeWith<gfx::RotoZoomPutIncremental>)
    ->Name("BM_RotoZoomLarge_OwnPlainLoop")
    ->Unit(benchmark::kMicrosecond);

void BM_RotoZoomLarge_SdlGfx(benchmark::State& state) {
    Fixture f(LargeSize, 0);
    SDL_Surface* source = f.SourceSurface();
    for (auto _ : state) {
        SDL_Surface* turned = rotozoomSurfaceXY(source, -LargeAngle, 1.0, 1.0, SMOOTHING_OFF);
        benchmark::DoNotOptimize(turned->pixels);
        SDL_FreeSurface(turned);
    }
    SDL_FreeSurface(source);
}
BENCHMARK(BM_RotoZoomLarge_SdlGfx)->Unit(benchmark::kMicrosecond);

// The floor: the picture's 1024 rows copied unturned into the middle of the target.
void BM_RotoZoomLarge_Memcpy(benchmark::State& state) {
    Fixture f(LargeSize, LargeTarget);
    const int offset = (LargeTarget - LargeSize) / 2;
    for (auto _ : state) {
        for (int y = 0; y < LargeSize; ++y) {
            std::memcpy(PixelRow(f.target, offset + y) + offset, PixelRow(f.source, y), LargeSize * 4);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RotoZoomLarge_Memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
