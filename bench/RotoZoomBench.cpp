// The rotate-and-scale blitter against SDL2_gfx's rotozoomSurfaceXY without smoothing (the
// rotozoom a user would otherwise reach for; it also makes the surface it draws into) and
// pixman's composite with a transform and the nearest filter into an image of the same
// output size, at the game's size and at a large one beside a memcpy of the same pixels.
// The Own variants are the loop RotoZoomPut chooses, the one-pixel fast loop and the plain loop.
#include <SDL.h>
#include <SDL2_rotozoom.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <vector>

#include <cstring>
#include <memory>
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

// pixman turning `source` by `angle` degrees at `scale` into a target of the size SDL2_gfx
// gives the turned picture, sampling nearest pixels (the transform maps target to source).
class PixmanTurn {
public:
    PixmanTurn(const ImageBuffer* source, double angle, double scale) {
        int width = 0, height = 0;
        rotozoomSurfaceSizeXY(source->width, source->height, -angle, scale, scale, &width, &height);
        pixels_.assign(static_cast<std::size_t>(width) * height, 0);
        source_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, source->width, source->height,
                                           const_cast<std::uint32_t*>(PixelRow(source, 0)), source->pitch);
        target_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, pixels_.data(), width * 4);
        width_ = width;
        height_ = height;
        const double radians = angle * 3.14159265358979323846 / 180.0;
        pixman_transform_t t;
        pixman_transform_init_translate(&t, pixman_double_to_fixed(-width / 2.0), pixman_double_to_fixed(-height / 2.0));
        pixman_transform_scale(&t, nullptr, pixman_double_to_fixed(1.0 / scale), pixman_double_to_fixed(1.0 / scale));
        pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(radians)),
                                pixman_double_to_fixed(-std::sin(radians)));
        pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(source->width / 2.0),
                                   pixman_double_to_fixed(source->height / 2.0));
        pixman_image_set_transform(source_, &t);
        pixman_image_set_filter(source_, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    ~PixmanTurn() {
        pixman_image_unref(source_);
        pixman_image_unref(target_);
    }
    void Draw() {
        pixman_image_composite32(PIXMAN_OP_SRC, source_, nullptr, target_, 0, 0, 0, 0, 0, 0, width_, height_);
    }

private:
    std::vector<std::uint32_t> pixels_;
    pixman_image_t* source_ = nullptr;
    pixman_image_t* target_ = nullptr;
    int width_ = 0, height_ = 0;
};

void BM_RotoZoomGame_Pixman(benchmark::State& state) {
    Fixture f(GameSize, 0);
    std::vector<std::unique_ptr<PixmanTurn>> turns;
    for (int angle = 0; angle < GameFrames; ++angle)
        turns.push_back(std::make_unique<PixmanTurn>(f.source, angle, GameScale));
    for (auto _ : state) {
        for (auto& turn : turns) turn->Draw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RotoZoomGame_Pixman);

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

void BM_RotoZoomLarge_Pixman(benchmark::State& state) {
    Fixture f(LargeSize, 0);
    PixmanTurn turn(f.source, LargeAngle, 1.0);
    for (auto _ : state) {
        turn.Draw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RotoZoomLarge_Pixman)->Unit(benchmark::kMicrosecond);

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
