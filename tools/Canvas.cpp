// Painting and the conversion of a canvas to 8-bit pixels.
#include "tools/Canvas.h"

#include <algorithm>
#include <cmath>

namespace pictures {

// t is not clamped here: 0 gives `from`, 1 gives `to`, and values outside 0..1 run past both
// colours. Gradient clamps before it calls this.
Rgb Mix(Rgb from, Rgb to, double t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t};
}

Rgb Hex(std::uint32_t rgb) {
    return {static_cast<double>((rgb >> 16) & 0xFF), static_cast<double>((rgb >> 8) & 0xFF),
            static_cast<double>(rgb & 0xFF)};
}

Paint Flat(Rgb colour) {
    return [colour](Vec) { return colour; };
}

// Projects the point onto the line from a to b. With a at (0, 0) and b at (0, 10), the point (7,
// 2.5) gives 25 / 100, so t is 0.25 however far sideways it lies. The two points must differ,
// since their squared distance is the divisor.
Paint Gradient(Vec a, Rgb from, Vec b, Rgb to) {
    const Vec along = b - a;
    const double lengthSquared = along.x * along.x + along.y * along.y;
    return [=](Vec p) {
        const Vec d = p - a;
        const double t = std::clamp((d.x * along.x + d.y * along.y) / lengthSquared, 0.0, 1.0);
        return Mix(from, to, t);
    };
}

// The clamp comes before the cast because converting a double outside the byte's range is
// undefined. 254.5 gives 255, and -3 gives 0.
std::uint8_t ToByte(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::floor(value + 0.5), 0.0, 255.0));
}

// Pixels start as all zeros, which is empty and fully transparent. The cast makes the product a
// std::size_t rather than an int.
Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height) {}

void Canvas::Fill(const Shape& shape, const Paint& paint, double opacity) {
    for (int y = 0; y < height_; ++y) {
        Pixel* row = &pixels_[static_cast<std::size_t>(y) * width_];
        for (int x = 0; x < width_; ++x) {
            const Vec centre{x + 0.5, y + 0.5};
            // A pixel half inside an edge is half covered: the distance is in pixels.
            const double coverage = std::clamp(0.5 - shape(centre), 0.0, 1.0) * opacity;
            // Untouched pixels keep their exact values, and the paint is not evaluated for them.
            if (coverage <= 0.0) continue;
            const Rgb c = paint(centre);
            Pixel& p = row[x];
            // The new colour is weighted by its coverage and the old one by what remains. Red 200
            // at coverage 0.5 on an empty pixel stores r 100 and a 0.5; a second such coat gives
            // 150 and 0.75.
            p.r = c.r * coverage + p.r * (1.0 - coverage);
            p.g = c.g * coverage + p.g * (1.0 - coverage);
            p.b = c.b * coverage + p.b * (1.0 - coverage);
            p.a = coverage + p.a * (1.0 - coverage);
        }
    }
}

void Canvas::SetEach(const std::function<Rgb(int x, int y)>& colourAt) {
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const Rgb c = colourAt(x, y);
            // Replaces what was there instead of blending. With alpha at 1 the premultiplied
            // colour equals the plain one.
            pixels_[static_cast<std::size_t>(y) * width_ + x] = {c.r, c.g, c.b, 1.0};
        }
    }
}

std::vector<std::uint8_t> Canvas::OverBackground(Rgb background) const {
    std::vector<std::uint8_t> out;
    out.reserve(pixels_.size() * 3);
    for (const Pixel& p : pixels_) {
        // The stored colour already carries its coverage, so only the background is scaled.
        out.push_back(ToByte(p.r + background.r * (1.0 - p.a)));
        out.push_back(ToByte(p.g + background.g * (1.0 - p.a)));
        out.push_back(ToByte(p.b + background.b * (1.0 - p.a)));
    }
    return out;
}

std::vector<std::uint8_t> Canvas::MaskedOverBlack(Rgb mask) const {
    std::vector<std::uint8_t> out;
    out.reserve(pixels_.size() * 3);
    for (const Pixel& p : pixels_) {
        // Below half a level of coverage a pixel over black would round to black anyway.
        const bool empty = p.a * 255.0 < 0.5;
        // The mask is written whole, never blended. A partly covered pixel keeps its premultiplied
        // colour, which is exactly that pixel laid over black.
        out.push_back(ToByte(empty ? mask.r : p.r));
        out.push_back(ToByte(empty ? mask.g : p.g));
        out.push_back(ToByte(empty ? mask.b : p.b));
    }
    return out;
}

std::vector<std::uint8_t> Canvas::Rgba() const {
    std::vector<std::uint8_t> out;
    out.reserve(pixels_.size() * 4);
    for (const Pixel& p : pixels_) {
        const std::uint8_t alpha = ToByte(p.a * 255.0);
        // Divides by the exact coverage, not the rounded alpha, to keep the colour accurate. r 100
        // with a 0.5 comes out as red 200, alpha 128. Testing the rounded alpha also keeps a zero
        // p.a out of the division.
        const double unpremultiply = alpha == 0 ? 0.0 : 1.0 / p.a;
        out.push_back(alpha == 0 ? 0 : ToByte(p.r * unpremultiply));
        out.push_back(alpha == 0 ? 0 : ToByte(p.g * unpremultiply));
        out.push_back(alpha == 0 ? 0 : ToByte(p.b * unpremultiply));
        out.push_back(alpha);
    }
    return out;
}

}  // namespace pictures
