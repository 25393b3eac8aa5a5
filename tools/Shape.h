// Shapes for the picture generator, held as signed distance functions: the distance in
// pixels from a point to the shape's edge, negative inside. Painting turns the distance
// at a pixel's centre into its coverage, which anti-aliases every edge for free, and the
// same shape can be grown into an outline or moved into a shadow.
#pragma once

#include <functional>
#include <vector>

namespace pictures {

struct Vec {
    double x = 0.0;
    double y = 0.0;
};

inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }

using Shape = std::function<double(Vec)>;

Shape Circle(Vec centre, double radius);
// A box of the given half sizes whose corners are rounded with `radius`.
Shape RoundedBox(Vec centre, Vec halfSize, double radius);
// Every point within `radius` of the segment from a to b.
Shape Capsule(Vec a, Vec b, double radius);
// A stroke of half width `radius` along a circle, from `fromDegrees` turning clockwise
// on the screen (y downwards) through `sweepDegrees`; 0 degrees points along +x.
Shape Arc(Vec centre, double circleRadius, double fromDegrees, double sweepDegrees, double radius);
// A polygon given by its corners in order (either winding); even-odd inside rule.
Shape Polygon(std::vector<Vec> corners);
// The half-plane on the left of the line from a to b as seen with y downwards, that is
// the side that (b - a) turned anticlockwise on the screen points to.
Shape HalfPlane(Vec a, Vec b);

Shape Union(std::vector<Shape> shapes);
Shape Intersect(Shape a, Shape b);
Shape Subtract(Shape from, Shape cut);
// Grows the shape by `amount` pixels all round (shrinks it for a negative amount).
Shape Grow(Shape shape, double amount);
Shape Move(Shape shape, Vec offset);
// The shape drawn `factor` times larger about `pivot`.
Shape ScaleAbout(Shape shape, Vec pivot, double factor);

}  // namespace pictures
