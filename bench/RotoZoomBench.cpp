// The rotate-and-scale blitter against SDL2_gfx's rotozoomSurfaceXY without smoothing (the
// rotozoom a user would otherwise reach for; it also makes the surface it draws into) and
// pixman's composite with a transform and the nearest filter into an image of the same
// output size, at the game's size and at a large one beside a memcpy of the same pixels.
// The Own variants are the loop RotoZoomPut chooses, the one-pixel fast loop and the plain loop.
#include <SDL.h>
#include <SDL2_rotozoom.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/Rounds.h"
#include "gfx/RotoZoom.h"
#include "gfx/RotoZoomKernels.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/core/Platform.h"

namespace bench {

namespace {

using namespace platform;

constexpr int GameSize = 76;
constexpr float GameScale = 0.7f;
constexpr int GameFrames = 96;  // one quarter-turn animation: 0 to 95 degrees
constexpr int LargeSize = 1024;
// Holds the whole turned picture: at 30 degrees 1024 pixels span 1024 * (cos 30 + sin 30), about
// 1399.
constexpr int LargeTarget = 2048;
constexpr float LargeAngle = 30.0f;

// Owns the backend and the pictures that the variants of one group share. The variants' lambdas
// hold references to it, so it must outlive the group's run.
struct Fixture {
    HeadlessBackend backend;
    ImageBuffer* source = nullptr;
    ImageBuffer* target = nullptr;  // the large case's destination; the game draws on the work page
    SDL_Surface* sdlSource = nullptr;
    Fixture(int sourceSize, int targetSize) {
        OpenScreen(240, 290);
        SetWorkPage(1);
        source = CreateImage(sourceSize, sourceSize);
        // A fixed seed gives the same pixels on each run; the alpha bytes are random too.
        std::mt19937 random(5);
        for (int y = 0; y < source->height; ++y)
            for (int x = 0; x < source->width; ++x) PixelRow(source, y)[x] = random();
        // A size of 0 leaves target null, and the game group then draws on the work page.
        if (targetSize > 0) target = CreateImage(targetSize, targetSize);
        // The surface borrows the image's pixels instead of copying them, so both sides read the
        // same memory.
        sdlSource = SDL_CreateRGBSurfaceWithFormatFrom(PixelBytes(source), source->width, source->height, 32,
                                                       source->pitch, SDL_PIXELFORMAT_ARGB8888);
    }
    ~Fixture() {
        // The surface goes before the image whose pixels it points into; SDL does not free pixels
        // it was handed.
        SDL_FreeSurface(sdlSource);
        DestroyImage(source);
        DestroyImage(target);
    }
    // A copy would free the same surface and images a second time.
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    // SDL2_gfx turns anticlockwise for a positive angle.
    void SdlGfx(double angle, double scale) const {
        // Each call allocates its result and the free below is timed with it, so this variant's
        // time includes both.
        SDL_Surface* turned = rotozoomSurfaceXY(sdlSource, -angle, scale, scale, SMOOTHING_OFF);
        Touch(turned->pixels);
        SDL_FreeSurface(turned);
    }
};

// pixman turning `source` by `angle` degrees at `scale` into a target of the size SDL2_gfx
// gives the turned picture, sampling nearest pixels (the transform maps target to source).
class PixmanTurn {
public:
    // Does all the preparation for one angle, so that Draw is left with the composite alone. The
    // source image's pixels are borrowed and must outlive this object.
    PixmanTurn(const ImageBuffer* source, double angle, double scale) {
        rotozoomSurfaceSizeXY(source->width, source->height, -angle, scale, scale, &width_, &height_);
        // Sized before target_ is made, because target_ keeps the address of this storage;
        // resizing it later would leave that pointer dangling.
        pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
        // The cast is there because pixman takes a non-const pointer; the picture is only ever a
        // composite's source here.
        source_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, source->width, source->height,
                                           const_cast<std::uint32_t*>(PixelRow(source, 0)), source->pitch);
        target_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, width_, height_, pixels_.data(), width_ * 4);
        const double radians = angle * 3.14159265358979323846 / 180.0;
        pixman_transform_t t;
        // The steps apply to a target point in the order written: move the target's centre to the
        // origin, undo the scale, turn back, then move to the source's centre. At angle 0 and
        // scale 0.7, a point 7 pixels right of the target's centre reads 10 pixels right of the
        // source's.
        pixman_transform_init_translate(&t, pixman_double_to_fixed(-width_ / 2.0),
                                        pixman_double_to_fixed(-height_ / 2.0));
        pixman_transform_scale(&t, nullptr, pixman_double_to_fixed(1.0 / scale), pixman_double_to_fixed(1.0 / scale));
        // The negated sine makes this the inverse turn, as target points are carried back to the
        // source. At 90 degrees a point right of the target's centre reads from above the source's
        // centre, so the picture appears turned clockwise.
        pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(radians)),
                                pixman_double_to_fixed(-std::sin(radians)));
        pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(source->width / 2.0),
                                   pixman_double_to_fixed(source->height / 2.0));
        pixman_image_set_transform(source_, &t);
        pixman_image_set_filter(source_, PIXMAN_FILTER_NEAREST, nullptr, 0);
    }
    ~PixmanTurn() {
        // The images are released while pixels_ still exists, since members are destroyed after
        // this body.
        pixman_image_unref(source_);
        pixman_image_unref(target_);
    }
    PixmanTurn(const PixmanTurn&) = delete;
    PixmanTurn& operator=(const PixmanTurn&) = delete;
    void Draw() {
        // SRC overwrites the whole target, with transparent pixels where the transform falls
        // outside the source, so repeated draws do not build up. It blends nothing, so the picture
        // needs no premultiplied copy.
        pixman_image_composite32(PIXMAN_OP_SRC, source_, nullptr, target_, 0, 0, 0, 0, 0, 0, width_, height_);
        Touch(pixels_.data());
    }

private:
    std::vector<std::uint32_t> pixels_;
    pixman_image_t* source_ = nullptr;
    pixman_image_t* target_ = nullptr;
    int width_ = 0, height_ = 0;
};

using Loop = void (*)(const gfx::RotoZoomPlan&);

// ---- The game's animation: 96 frames of a 76 x 76 capture at 0.7 ----------------------

void GameGroup(const Options& options, std::vector<GroupResult>& results) {
    if (!options.Wants("RotoZoomGame")) return;
    Fixture f(GameSize, 0);
    // One prepared turn per angle, as both the transform and the target size depend on it. They
    // are held by pointer because PixmanTurn cannot be copied or moved. Declared after f, they are
    // destroyed before the picture they read.
    std::vector<std::unique_ptr<PixmanTurn>> turns;
    for (int angle = 0; angle < GameFrames; ++angle)
        turns.push_back(std::make_unique<PixmanTurn>(f.source, angle, GameScale));
    // Runs the animation through a given loop. Planning is repeated for each frame inside the
    // timing, so the variants built on this differ only in the loop.
    const auto frames = [&f](Loop loop) {
        for (int angle = 0; angle < GameFrames; ++angle) {
            gfx::RotoZoomPlan plan;
            // 120, 145 is the middle of the 240 x 290 page. When the planner returns false the
            // loop is not run for that frame.
            if (gfx::PlanRotoZoom(nullptr, f.source, 120, 145, static_cast<float>(angle), GameScale, plan))
                loop(plan);
        }
        Touch(ScreenPointer());
    };
    Group group{"RotoZoomGame", "one quarter-turn animation: 96 frames of a 76 x 76 picture at 0.7", {}};
    group.variants.push_back({"Own", Role::Own, "RotoZoomPut onto the work page", [&f] {
                                  for (int angle = 0; angle < GameFrames; ++angle)
                                      RotoZoomPut(nullptr, f.source, 120, 145, static_cast<float>(angle), GameScale);
                                  Touch(ScreenPointer());
                              }});
    // The closure is copied into the variant, but the copy still refers to f.
    group.variants.push_back({"OwnSpansOnePixel", Role::Own, "the one-pixel fast loop",
                              [frames] { frames(gfx::RotoZoomPutSpans); }});
    group.variants.push_back(
        {"OwnPlainLoop", Role::Own, "the plain loop", [frames] { frames(gfx::RotoZoomPutIncremental); }});
    group.variants.push_back({"SdlGfx", Role::Peer, "SDL2_gfx rotozoomSurfaceXY, no smoothing, new surface", [&f] {
                                  for (int angle = 0; angle < GameFrames; ++angle) f.SdlGfx(angle, GameScale);
                              }});
    // Transforms and targets were made beforehand, so this times drawing alone, whereas SdlGfx
    // also pays for a new surface each frame.
    group.variants.push_back({"Pixman", Role::Peer, "pixman SRC with a transform, nearest filter", [&turns] {
                                  for (auto& turn : turns) turn->Draw();
                              }});
    results.push_back(RunInRounds(group, options));
}

// ---- 1024 x 1024 at scale 1 and 30 degrees into a 2048 x 2048 image ----------------------

void LargeGroup(const Options& options, std::vector<GroupResult>& results) {
    // Tested before the fixture is built, so a filtered-out group does not allocate its large
    // images.
    if (!options.Wants("RotoZoomLarge")) return;
    Fixture f(LargeSize, LargeTarget);
    // Pixman draws into its own target of roughly 1400 x 1400, not into the 2048 x 2048 image the
    // Own variants use.
    PixmanTurn turn(f.source, LargeAngle, 1.0);
    const auto once = [&f](Loop loop) {
        gfx::RotoZoomPlan plan;
        if (gfx::PlanRotoZoom(f.target, f.source, LargeTarget / 2, LargeTarget / 2, LargeAngle, 1.0f, plan))
            loop(plan);
        Touch(PixelBytes(f.target));
    };
    Group group{"RotoZoomLarge", "a 1024 x 1024 picture turned by 30 degrees into a 2048 x 2048 image", {}};
    group.variants.push_back({"Own", Role::Own, "RotoZoomPut into the image", [&f] {
                                  RotoZoomPut(f.target, f.source, LargeTarget / 2, LargeTarget / 2, LargeAngle, 1.0f);
                                  Touch(PixelBytes(f.target));
                              }});
    group.variants.push_back(
        {"OwnSpansOnePixel", Role::Own, "the one-pixel fast loop", [once] { once(gfx::RotoZoomPutSpans); }});
    group.variants.push_back(
        {"OwnPlainLoop", Role::Own, "the plain loop", [once] { once(gfx::RotoZoomPutIncremental); }});
    group.variants.push_back({"SdlGfx", Role::Peer, "SDL2_gfx rotozoomSurfaceXY, no smoothing, new surface",
                              [&f] { f.SdlGfx(LargeAngle, 1.0); }});
    group.variants.push_back(
        {"Pixman", Role::Peer, "pixman SRC with a transform, nearest filter", [&turn] { turn.Draw(); }});
    // The floor: the picture's 1024 rows copied unturned into the middle of the target.
    group.variants.push_back({"MemcpyFloor", Role::Floor, "memcpy of the picture's rows into the image", [&f] {
                                  // (2048 - 1024) / 2 = 512, so the copy fills rows and columns
                                  // 512 to 1535.
                                  const int offset = (LargeTarget - LargeSize) / 2;
                                  for (int y = 0; y < LargeSize; ++y) {
                                      // 4096 bytes a row, 4 MiB in all. At scale 1 the turned
                                      // picture covers about the same area, which makes this a
                                      // fair floor.
                                      std::memcpy(PixelRow(f.target, offset + y) + offset, PixelRow(f.source, y),
                                                  LargeSize * 4);
                                  }
                                  Touch(PixelBytes(f.target));
                              }});
    results.push_back(RunInRounds(group, options));
}

}  // namespace

// Each group builds its own fixture and destroys it on return, so the two backends never exist
// together. A group the filter leaves out adds nothing to results.
void RunRotoZoomBenches(const Options& options, std::vector<GroupResult>& results) {
    GameGroup(options, results);
    LargeGroup(options, results);
}

}  // namespace bench
