// The rotate-and-scale blitter's insides, open to its tests and benchmarks: the per-call
// geometry and the pixel loops that RotoZoomPut chooses between. Not for game code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/ImageBuffer.h"

namespace gfx {

// One source pixel in the per-pixel fixed point: 20 fractional bits. Sample coordinates
// are the fixed-point value rounded to the nearest integer with halves rounded up
// (arithmetic shift by FracBits plus bit FracBits - 1).
constexpr int FracBits = 20;
constexpr double FixedOne = 1048576.0;

// A wrapped fixed-point value as whole source pixels, halves rounded up.
inline int RoundFixed(std::uint32_t fixed) {
    return (static_cast<std::int32_t>(fixed) >> FracBits) + static_cast<int>((fixed >> (FracBits - 1)) & 1u);
}

// The angle of the box, with each step rounded to single precision as the loop
// "while b < 0 add 360; while b > 360 subtract 360; while b > 90 subtract 90" does.
// False when that loop would never end: `angle` not finite, or adding / subtracting 360
// no longer changes it.
bool ReduceBoxAngle(float angle, float& boxAngle);

// Values worked out once per call, before clipping.
struct RotoZoomGeometry {
    int halfWidth = 0;  // source width / 2, rounded down
    int halfHeight = 0;
    std::int32_t cosStep = 0;  // change of the source x (fixed point) per destination column
    std::int32_t sinStep = 0;  // change of the source y (fixed point) per destination column
    float boxAngle = 0;
    std::int64_t boxRadius = 0;
    std::int64_t marginX = 0;  // how far the box reaches beyond the unturned source
    std::int64_t marginY = 0;
    std::int64_t left = 0;  // the box in destination pixels, both ends included
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
};

// False for the angles and scales that draw nothing (see RotoZoom.h); sizes are >= 1.
bool ComputeRotoZoomGeometry(int sourceWidth, int sourceHeight, int centreX, int centreY, float angle,
                             float scale, RotoZoomGeometry& geometry);

// Everything a pixel loop needs: the box clipped to the destination and both pixel
// memories. Building one is the whole of the per-call floating-point work.
struct RotoZoomPlan {
    std::uint8_t* destination = nullptr;  // pixel (0, 0)
    std::ptrdiff_t destinationStride = 0;
    const std::uint8_t* source = nullptr;  // pixel (0, 0)
    std::ptrdiff_t sourcePitch = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
    int halfWidth = 0;
    int halfHeight = 0;
    int centreX = 0;
    int centreY = 0;
    std::int32_t cosStep = 0;
    std::int32_t sinStep = 0;
    int left = 0;  // clipped box, inclusive; never empty in a plan that was made
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Resolves the destination (nullptr = the screen's work page) and clips the box. False
// when nothing is to be drawn; true once the destination was asked for to be written
// (ScreenPointer or ImagePixelsForWriting), so the plan is for drawing at once.
bool PlanRotoZoom(platform::ImageBuffer* destination, const platform::ImageBuffer* source, int centreX,
                  int centreY, float angle, float scale, RotoZoomPlan& plan);

// The slow reference: each pixel from the direct formula, 64-bit products reduced to
// 32-bit wrap-around.
void RotoZoomPutReference(const RotoZoomPlan& plan);

// The plain loop: u and v stepped by additions along rows and down the box, four bound
// tests per pixel.
void RotoZoomPutIncremental(const RotoZoomPlan& plan);

// The fast loops. Each box row is cut to the run of columns whose samples lie inside the
// source, worked out exactly, so the run needs no bound tests. A run is one interval only
// while u and v cannot wrap around 32 bits inside the box; otherwise (sources over about
// 4096 pixels, or absurd centres) these fall back to the plain loop.
void RotoZoomPutSpans(const RotoZoomPlan& plan);
// The same with eight pixels a step; only for a processor with AVX2 (platform::CpuHasAvx2()).
void RotoZoomPutSpansAvx2(const RotoZoomPlan& plan);

}  // namespace gfx
