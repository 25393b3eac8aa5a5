// The rotate-and-scale blitter: the per-call geometry (steps, box, clipping), the
// reference and incremental pixel loops, and RotoZoomPut, which picks the fast loop.
#include "gfx/RotoZoom.h"

#include <algorithm>
#include <cmath>

#include "gfx/RotoZoomKernels.h"
#include "platform/core/Platform.h"

namespace gfx {

namespace {

// Degrees to radians as the blitter has always converted them: the double nearest to
// this decimal, a little above pi / 180. The box radius depends on it (see below).
constexpr double DegreesToRadians = 0.0174532925199433;
constexpr double SqrtHalf = 0.7071067811865475;

// At or below 1/2048, 1048576 / scale reaches 2^31 and the steps leave 32 bits.
constexpr float MinimumScale = 1.0f / 2048.0f;

// Margins beyond any possible destination change nothing once the box is clipped; the
// cap keeps the box edges well inside 64 bits for huge scales.
constexpr double MarginCap = 1099511627776.0;  // 2^40

// From 2^27 up the spacing of floats is 16 or more, so subtracting 360 rounds; below
// it every subtraction of 360 whose result stays positive is exact.
constexpr float RoundingFloor = 134217728.0f;

// x := x - 360 in single precision while x > limit (0 or 360), with the result of that
// loop, but in a few dozen steps instead of up to 2.2e7. The caller has made sure that
// subtracting 360 changes x.
float SubtractTurnsWhileAbove(float x, float limit) {
    // Where x and x - 360 lie in one binade of spacing u, the rounded step depends only
    // on x mod 2u (a tie goes to the even multiple of u); each step is a multiple of u,
    // so after one step the step sizes repeat with period two. Whole pairs are then
    // taken at once, as long as every step of them starts at floor + 360 or higher.
    while (x >= RoundingFloor) {
        int exponent = 0;
        std::frexp(x, &exponent);
        const double regular = std::ldexp(1.0, exponent - 1) + 360.0;
        const float a = x - 360.0f;
        if (a < regular) {
            x = a;
            continue;
        }
        const float b = a - 360.0f;
        if (b < regular) {
            x = b;
            continue;
        }
        const float c = b - 360.0f;
        const double pair = static_cast<double>(a) - static_cast<double>(c);
        const double pairs = std::max(std::floor((static_cast<double>(c) - regular) / pair), 0.0);
        // Exact: a multiple of u inside the binade.
        x = static_cast<float>(static_cast<double>(c) - pairs * pair);
    }
    if (x <= limit) return x;
    // Below 2^27 the loop subtracts exactly down into (0, 360]; fmod is exact too.
    double rest = std::fmod(static_cast<double>(x), 360.0);
    if (rest == 0.0) rest = 360.0;
    const float reduced = static_cast<float>(rest);
    return reduced > limit ? reduced - 360.0f : reduced;
}

// 32-bit wrap-around products, without signed overflow.
std::uint32_t WrapProduct(std::int32_t step, std::int64_t offset) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(step)) *
                                      static_cast<std::uint64_t>(offset));
}

}  // namespace

bool ReduceBoxAngle(float angle, float& boxAngle) {
    if (!std::isfinite(angle)) return false;
    float b = angle;
    if (b < 0.0f) {
        if (b + 360.0f == b) return false;
        // Rounding is symmetric, so b + 360 is -((-b) - 360) and the same stepping serves;
        // 0 - a rather than -a keeps the +0 that -360 + 360 gives.
        b = 0.0f - SubtractTurnsWhileAbove(-b, 0.0f);
    }
    if (b > 360.0f) {
        if (b - 360.0f == b) return false;
        b = SubtractTurnsWhileAbove(b, 360.0f);
    }
    while (b > 90.0f) b = b - 90.0f;
    boxAngle = b;
    return true;
}

bool ComputeRotoZoomGeometry(int sourceWidth, int sourceHeight, int centreX, int centreY, float angle,
                             float scale, RotoZoomGeometry& g) {
    if (!std::isfinite(scale) || !(scale > MinimumScale)) return false;
    if (!ReduceBoxAngle(angle, g.boxAngle)) return false;

    g.halfWidth = sourceWidth / 2;
    g.halfHeight = sourceHeight / 2;

    // nearbyint under the default rounding mode rounds ties to even. |cos|, |sin| <= 1 and
    // scale > 2^-11 keep both steps below 2^31 in magnitude.
    const double theta = static_cast<double>(angle) * DegreesToRadians;
    const double scaleValue = static_cast<double>(scale);
    g.cosStep = static_cast<std::int32_t>(std::nearbyint(std::cos(theta) * FixedOne / scaleValue));
    g.sinStep = static_cast<std::int32_t>(std::nearbyint(-std::sin(theta) * FixedOne / scaleValue));

    // sin(b + 45) / sqrt(1/2) is cos b + sin b, the half-size of the square holding a
    // turned unit square. With these constants it comes out a hair above 1 at b = 0 (so
    // the radius is m + 1) and a hair below 1 at b = 90 (radius m).
    const int m = std::max(g.halfWidth, g.halfHeight);
    const double radius =
        std::ceil(m * std::sin((static_cast<double>(g.boxAngle) + 45.0) * DegreesToRadians) / SqrtHalf);
    g.boxRadius = static_cast<std::int64_t>(radius);
    g.marginX =
        static_cast<std::int64_t>(std::min(std::nearbyint(radius * scaleValue - g.halfWidth), MarginCap));
    g.marginY =
        static_cast<std::int64_t>(std::min(std::nearbyint(radius * scaleValue - g.halfHeight), MarginCap));

    g.left = static_cast<std::int64_t>(centreX) - g.halfWidth - g.marginX;
    g.right = static_cast<std::int64_t>(centreX) - g.halfWidth + sourceWidth + g.marginX;
    g.top = static_cast<std::int64_t>(centreY) - g.halfHeight - g.marginY;
    g.bottom = static_cast<std::int64_t>(centreY) - g.halfHeight + sourceHeight + g.marginY;
    return true;
}

bool PlanRotoZoom(platform::ImageBuffer* destination, const platform::ImageBuffer* source, int centreX,
                  int centreY, float angle, float scale, RotoZoomPlan& plan) {
    // Reading pixels already written in the same call would smear the picture.
    if (source == nullptr || source == destination) return false;
    if (source->width < 1 || source->height < 1) return false;

    int width = 0;
    int height = 0;
    if (destination == nullptr) {
        const platform::ScreenInfo info = platform::GetScreenInfo();  // 0 x 0 with no screen
        width = info.width;
        height = info.height;
    } else {
        width = destination->width;
        height = destination->height;
    }
    if (width < 1 || height < 1) return false;

    RotoZoomGeometry g;
    if (!ComputeRotoZoomGeometry(source->width, source->height, centreX, centreY, angle, scale, g))
        return false;
    // The box is never empty (its width is source width + 2 margins + 1 and a margin is at
    // least -halfWidth), so "both ends off one side" is "the far end off that side".
    if (g.right < 0 || g.left >= width || g.bottom < 0 || g.top >= height) return false;

    // Asked for last, once the call will write: the platform then counts the image as
    // changed, or the screen pointer as used until the next platform call.
    if (destination == nullptr) {
        plan.destination = reinterpret_cast<std::uint8_t*>(platform::ScreenPointer());
        plan.destinationStride = static_cast<std::ptrdiff_t>(width) * 4;
    } else {
        plan.destination = platform::ImagePixelsForWriting(destination);
        plan.destinationStride = destination->pitch;
    }
    plan.source = platform::PixelBytes(source);
    plan.sourcePitch = source->pitch;
    plan.sourceWidth = source->width;
    plan.sourceHeight = source->height;
    plan.halfWidth = g.halfWidth;
    plan.halfHeight = g.halfHeight;
    plan.centreX = centreX;
    plan.centreY = centreY;
    plan.cosStep = g.cosStep;
    plan.sinStep = g.sinStep;
    plan.left = static_cast<int>(std::max<std::int64_t>(g.left, 0));
    plan.right = static_cast<int>(std::min<std::int64_t>(g.right, width - 1));
    plan.top = static_cast<int>(std::max<std::int64_t>(g.top, 0));
    plan.bottom = static_cast<int>(std::min<std::int64_t>(g.bottom, height - 1));
    return true;
}

void RotoZoomPutReference(const RotoZoomPlan& p) {
    const auto width = static_cast<unsigned>(p.sourceWidth);
    const auto height = static_cast<unsigned>(p.sourceHeight);
    for (int y = p.top; y <= p.bottom; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(p.destination + y * p.destinationStride);
        const std::int64_t dy = static_cast<std::int64_t>(y) - p.centreY;
        for (int x = p.left; x <= p.right; ++x) {
            const std::int64_t dx = static_cast<std::int64_t>(x) - p.centreX;
            const std::uint32_t u = WrapProduct(p.cosStep, dx) - WrapProduct(p.sinStep, dy);
            const std::uint32_t v = WrapProduct(p.sinStep, dx) + WrapProduct(p.cosStep, dy);
            const int sx = p.halfWidth + RoundFixed(u);
            const int sy = p.halfHeight + RoundFixed(v);
            if (static_cast<unsigned>(sx) < width && static_cast<unsigned>(sy) < height) {
                row[x] = *reinterpret_cast<const std::uint32_t*>(p.source + sy * p.sourcePitch +
                                                                 static_cast<std::ptrdiff_t>(sx) * 4);
            }
        }
    }
}

void RotoZoomPutIncremental(const RotoZoomPlan& p) {
    const auto cosStep = static_cast<std::uint32_t>(p.cosStep);
    const auto sinStep = static_cast<std::uint32_t>(p.sinStep);
    const std::int64_t dx = static_cast<std::int64_t>(p.left) - p.centreX;
    const std::int64_t dy = static_cast<std::int64_t>(p.top) - p.centreY;
    std::uint32_t uRow = WrapProduct(p.cosStep, dx) - WrapProduct(p.sinStep, dy);
    std::uint32_t vRow = WrapProduct(p.sinStep, dx) + WrapProduct(p.cosStep, dy);

    const auto width = static_cast<unsigned>(p.sourceWidth);
    const auto height = static_cast<unsigned>(p.sourceHeight);
    const int halfWidth = p.halfWidth;
    const int halfHeight = p.halfHeight;
    const std::uint8_t* const source = p.source;
    const std::ptrdiff_t pitch = p.sourcePitch;
    const std::ptrdiff_t columns = static_cast<std::ptrdiff_t>(p.right) - p.left + 1;
    std::uint8_t* rowBytes =
        p.destination + p.top * p.destinationStride + static_cast<std::ptrdiff_t>(p.left) * 4;

    for (int y = p.top; y <= p.bottom; ++y, rowBytes += p.destinationStride) {
        auto* out = reinterpret_cast<std::uint32_t*>(rowBytes);
        std::uint32_t u = uRow;
        std::uint32_t v = vRow;
        for (std::ptrdiff_t i = 0; i < columns; ++i) {
            const int sx = halfWidth + RoundFixed(u);
            const int sy = halfHeight + RoundFixed(v);
            if (static_cast<unsigned>(sx) < width && static_cast<unsigned>(sy) < height) {
                out[i] = *reinterpret_cast<const std::uint32_t*>(source + sy * pitch +
                                                                 static_cast<std::ptrdiff_t>(sx) * 4);
            }
            u += cosStep;
            v += sinStep;
        }
        // One row down: dy grows by one.
        uRow -= sinStep;
        vRow += cosStep;
    }
}

}  // namespace gfx

void RotoZoomPut(platform::ImageBuffer* destination, const platform::ImageBuffer* source, int centreX,
                 int centreY, float angle, float scale) {
    // Chosen once per process, by the platform's one look at the processor.
    static const auto loop = platform::CpuHasAvx2() ? gfx::RotoZoomPutSpansAvx2 : gfx::RotoZoomPutSpans;
    gfx::RotoZoomPlan plan;
    if (!gfx::PlanRotoZoom(destination, source, centreX, centreY, angle, scale, plan)) return;
    loop(plan);
}
