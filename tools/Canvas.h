// A picture being drawn: premultiplied colour and coverage per pixel in doubles, painted
// shape by shape, and turned into 8-bit pixels once at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/Shape.h"

namespace pictures {

// Red, green, blue on the 0..255 scale.
struct Rgb {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

Rgb Mix(Rgb from, Rgb to, double t);
Rgb Hex(std::uint32_t rgb);

// The colour of a paint at a point, so that gradients and shading are paints too.
using Paint = std::function<Rgb(Vec)>;
Paint Flat(Rgb colour);
// A linear gradient: `from` at a, `to` at b, held beyond both ends.
Paint Gradient(Vec a, Rgb from, Vec b, Rgb to);

class Canvas {
public:
    Canvas(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Lays the paint over the picture wherever the shape covers a pixel's centre, with
    // anti-aliased edges, at the given opacity.
    void Fill(const Shape& shape, const Paint& paint, double opacity = 1.0);
    void Fill(const Shape& shape, Rgb colour, double opacity = 1.0) { Fill(shape, Flat(colour), opacity); }

    // Sets every pixel, fully covered, from a function of its integer position.
    void SetEach(const std::function<Rgb(int x, int y)>& colourAt);

    // Rows top first, three bytes a pixel in the order red, green, blue, the picture
    // laid over `background`.
    std::vector<std::uint8_t> OverBackground(Rgb background) const;
    // Rows top first, red, green, blue, then `mask` wherever the picture is empty and the
    // picture laid over black elsewhere: for a page that is black where the mask is.
    std::vector<std::uint8_t> MaskedOverBlack(Rgb mask) const;
    // Rows top first, four bytes a pixel: red, green, blue (not premultiplied) and alpha.
    std::vector<std::uint8_t> Rgba() const;

private:
    struct Pixel {
        double r = 0.0, g = 0.0, b = 0.0;  // premultiplied, 0..255
        double a = 0.0;                    // 0..1
    };
    int width_;
    int height_;
    std::vector<Pixel> pixels_;
};

// 0..255 as a byte, rounded half up.
std::uint8_t ToByte(double value);

}  // namespace pictures
