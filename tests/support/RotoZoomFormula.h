// The rotate-and-scale rule written out directly, sharing nothing with the blitter: the box
// of a call, the source sample of each destination pixel, and the destination it leaves.
// The blitter's own tests and the turn animation's tests take their expected pixels from it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tests::rotozoom {

inline float StepwiseBoxAngle(float angle) {
    float b = angle;
    while (b < 0) b = b + 360.0f;
    while (b > 360) b = b - 360.0f;
    while (b > 90) b = b - 90.0f;
    return b;
}

struct Box {
    std::int32_t cosStep;
    std::int32_t sinStep;
    double radius;
    double marginX, marginY;
    double left, top, right, bottom;  // double: huge scales give huge margins
};

inline Box DirectBox(int width, int height, int centreX, int centreY, float angle, float scale) {
    const double k = 0.0174532925199433;
    const int hw = width / 2, hh = height / 2;
    Box box{};
    box.cosStep = static_cast<std::int32_t>(std::nearbyint(std::cos(angle * k) * 1048576 / scale));
    box.sinStep = static_cast<std::int32_t>(std::nearbyint(-std::sin(angle * k) * 1048576 / scale));
    const float b = StepwiseBoxAngle(angle);
    box.radius = std::ceil(std::max(hw, hh) * std::sin((b + 45.0) * k) / 0.7071067811865475);
    box.marginX = std::nearbyint(box.radius * static_cast<double>(scale) - hw);
    box.marginY = std::nearbyint(box.radius * static_cast<double>(scale) - hh);
    box.left = double(centreX) - hw - box.marginX;
    box.right = double(centreX) - hw + width + box.marginX;
    box.top = double(centreY) - hh - box.marginY;
    box.bottom = double(centreY) - hh + height + box.marginY;
    return box;
}

// The source sample of destination pixel (x, y), or false when it lies outside.
inline bool DirectSample(const Box& box, int width, int height, int centreX, int centreY, std::int64_t x,
                         std::int64_t y, int& sx, int& sy) {
    const auto dx = static_cast<std::uint32_t>(x - centreX), dy = static_cast<std::uint32_t>(y - centreY);
    const auto c = static_cast<std::uint32_t>(box.cosStep), s = static_cast<std::uint32_t>(box.sinStep);
    const std::uint32_t u = c * dx - s * dy, v = s * dx + c * dy;
    sx = width / 2 + (static_cast<std::int32_t>(u) >> 20) + static_cast<int>((u >> 19) & 1);
    sy = height / 2 + (static_cast<std::int32_t>(v) >> 20) + static_cast<int>((v >> 19) & 1);
    return sx >= 0 && sx < width && sy >= 0 && sy < height;
}

// What a destination of pageWidth x pageHeight, filled with `before`, holds afterwards;
// `source(sx, sy)` gives the source's pixels.
template <typename Source>
std::vector<std::uint32_t> DirectDraw(const std::vector<std::uint32_t>& before, int pageWidth, int pageHeight,
                                      int width, int height, int centreX, int centreY, float angle,
                                      float scale, Source source) {
    std::vector<std::uint32_t> page = before;
    const Box box = DirectBox(width, height, centreX, centreY, angle, scale);
    for (double y = std::max(box.top, 0.0); y <= std::min(box.bottom, pageHeight - 1.0); ++y) {
        for (double x = std::max(box.left, 0.0); x <= std::min(box.right, pageWidth - 1.0); ++x) {
            int sx = 0, sy = 0;
            if (DirectSample(box, width, height, centreX, centreY, std::int64_t(x), std::int64_t(y), sx,
                             sy)) {
                page[std::size_t(y) * pageWidth + std::size_t(x)] = source(sx, sy);
            }
        }
    }
    return page;
}

}  // namespace tests::rotozoom
