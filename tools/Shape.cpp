// Signed distance functions of the generator's basic shapes and their combinations.
// Union and the like take the minimum or maximum of distances: exact outside the shape and
// close enough near the edge, which is all that coverage and outlines need.
#include "tools/Shape.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tools/PortableMath.h"

namespace pictures {

namespace {

double Length(Vec v) { return std::sqrt(v.x * v.x + v.y * v.y); }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }

// h is the position along the segment of the point nearest p, clamped to its ends. From (0, 0) to
// (10, 0), the point (13, 4) gives h 1.3, clamped to 1, and distance 5. When a and b coincide h is
// 0, which leaves the distance to a.
double SegmentDistance(Vec p, Vec a, Vec b) {
    const Vec pa = p - a;
    const Vec ba = b - a;
    const double lengthSquared = Dot(ba, ba);
    const double h = lengthSquared > 0.0 ? std::clamp(Dot(pa, ba) / lengthSquared, 0.0, 1.0) : 0.0;
    return Length(pa - ba * h);
}

}  // namespace

// Negative inside, zero on the edge, positive outside: the sign that Canvas::Fill and the
// combinations below rely on.
Shape Circle(Vec centre, double radius) {
    return [=](Vec p) { return Length(p - centre) - radius; };
}

// The absolute values fold the plane into one quarter, and q is measured from the centre of that
// corner's rounding circle. For half size (10, 10) and radius 2 about the origin, (15, 0) gives q
// (7, -8) and distance 7 - 2 = 5; the centre gives -8 - 2 = -10.
Shape RoundedBox(Vec centre, Vec halfSize, double radius) {
    return [=](Vec p) {
        const Vec q{std::abs(p.x - centre.x) - halfSize.x + radius,
                    std::abs(p.y - centre.y) - halfSize.y + radius};
        const Vec outside{std::max(q.x, 0.0), std::max(q.y, 0.0)};
        return Length(outside) + std::min(std::max(q.x, q.y), 0.0) - radius;
    };
}

Shape Capsule(Vec a, Vec b, double radius) {
    return [=](Vec p) { return SegmentDistance(p, a, b) - radius; };
}

// The sweep must not be negative: the angle compared with it lies in 0..360, so a negative sweep
// would leave just the two round ends. The ends are worked out once, not for each point.
Shape Arc(Vec centre, double circleRadius, double fromDegrees, double sweepDegrees, double radius) {
    const Vec start = centre + Vec{Cos(Radians(fromDegrees)), Sin(Radians(fromDegrees))} * circleRadius;
    const double toDegrees = fromDegrees + sweepDegrees;
    const Vec end = centre + Vec{Cos(Radians(toDegrees)), Sin(Radians(toDegrees))} * circleRadius;
    return [=](Vec p) {
        const Vec d = p - centre;
        double along = Atan2(d.y, d.x) * (180.0 / Pi) - fromDegrees;
        // Wraps the angle past the start into one turn. With a start of 270, a point at 0 degrees
        // gives -270, which becomes 90 and lies within a sweep of 180.
        along -= 360.0 * std::floor(along / 360.0);
        const double onCircle = std::abs(Length(d) - circleRadius);
        const double toEnds = std::min(Length(p - start), Length(p - end));
        return (along <= sweepDegrees ? std::min(onCircle, toEnds) : toEnds) - radius;
    };
}

// The distance comes from the nearest edge and the sign from counting the edges crossed to the
// right of p: an odd count means inside. The corners may therefore run in either direction.
Shape Polygon(std::vector<Vec> corners) {
    return [corners = std::move(corners)](Vec p) {
        double nearest = 1e300;
        bool inside = false;
        const std::size_t n = corners.size();
        // j trails i and starts at the last corner, so the edge that closes the outline is
        // included.
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const Vec a = corners[j];
            const Vec b = corners[i];
            nearest = std::min(nearest, SegmentDistance(p, a, b));
            // The first test counts an edge only when its ends lie on different sides of p's row,
            // which also keeps a.y - b.y from being zero in the division.
            if ((b.y > p.y) != (a.y > p.y) && p.x < (a.x - b.x) * (p.y - b.y) / (a.y - b.y) + b.x) {
                inside = !inside;
            }
        }
        return inside ? -nearest : nearest;
    };
}

// With y downwards, the inside is on the left when going from a to b: for (0, 0) to (10, 0), the
// point (5, -3) gives -3. The points must differ, as their distance is a divisor.
Shape HalfPlane(Vec a, Vec b) {
    const Vec along = b - a;
    const double length = Length(along);
    const Vec inward{along.y / length, -along.x / length};
    return [=](Vec p) { return -Dot(p - a, inward); };
}

// An empty list gives a huge distance everywhere and so paints nothing, as for text made of
// spaces.
Shape Union(std::vector<Shape> shapes) {
    return [shapes = std::move(shapes)](Vec p) {
        double d = 1e300;
        for (const Shape& shape : shapes) d = std::min(d, shape(p));
        return d;
    };
}

Shape Intersect(Shape a, Shape b) {
    return [a = std::move(a), b = std::move(b)](Vec p) { return std::max(a(p), b(p)); };
}

// Negating a distance swaps inside and outside, so this keeps what is in `from` and not in `cut`.
Shape Subtract(Shape from, Shape cut) {
    return [from = std::move(from), cut = std::move(cut)](Vec p) { return std::max(from(p), -cut(p)); };
}

Shape Grow(Shape shape, double amount) {
    return [shape = std::move(shape), amount](Vec p) { return shape(p) - amount; };
}

// The point is moved back instead of the shape being moved forward.
Shape Move(Shape shape, Vec offset) {
    return [shape = std::move(shape), offset](Vec p) { return shape(p - offset); };
}

// The point is scaled down, then the distance scaled up again so that it stays in pixels and edges
// keep their softness. A circle of radius 5 at the pivot, doubled and sampled 12 away, gives (6 -
// 5) * 2 = 2. The factor must be positive.
Shape ScaleAbout(Shape shape, Vec pivot, double factor) {
    return [shape = std::move(shape), pivot, factor](Vec p) {
        return shape(pivot + (p - pivot) * (1.0 / factor)) * factor;
    };
}

}  // namespace pictures
