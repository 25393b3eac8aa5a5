// Distances of the generator's shapes at points whose answers follow from plain geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/Shape.h"

namespace pictures {
namespace {

// One row of the table: a shape is called like a function with a point and gives back its distance
// there.
struct Probe {
    const char* what;
    Shape shape;
    Vec point;
    // Signed: negative inside the shape, positive outside. The 5 by 3 box at (0, 1) gives 1 - 3 =
    // -2, the nearest edge being the one at y = 3.
    double distance;
};

TEST(Shape, DistancesAtKnownPoints) {
    // The rows also pin what the arguments mean. A box's half-sizes include its rounding: the
    // corner arc of the 5 by 3 box centres on (4, 2), so a point 3 and 4 further out is 5 - 1 = 4
    // away.
    const Probe probes[]{
        {"circle centre", Circle({10, 10}, 4), {10, 10}, -4},
        {"circle outside", Circle({10, 10}, 4), {13, 14}, 1},
        {"box side", RoundedBox({0, 0}, {5, 3}, 1), {7, 0}, 2},
        {"box inside", RoundedBox({0, 0}, {5, 3}, 1), {0, 1}, -2},
        {"box rounded corner", RoundedBox({0, 0}, {5, 3}, 1), {4 + 3, 2 + 4}, 4},
        {"capsule beside", Capsule({0, 0}, {10, 0}, 2), {5, 5}, 3},
        {"capsule beyond an end", Capsule({0, 0}, {10, 0}, 2), {13, 4}, 3},
        // Clockwise on the screen from +x (0 degrees) through +y (90 degrees).
        {"arc on its stroke", Arc({0, 0}, 10, 0, 90, 1), {0, 10}, -1},
        {"arc middle, outside",
         Arc({0, 0}, 10, 0, 90, 1),
         {5 * std::sqrt(2.0) * 1.2, 5 * std::sqrt(2.0) * 1.2},
         1},
        {"arc gap measures to the nearer end", Arc({0, 0}, 10, 0, 90, 1), {0, -10}, std::sqrt(200.0) - 1},
        {"arc across 360 degrees", Arc({0, 0}, 10, 300, 120, 1), {10, 0}, -1},
        {"triangle inside", Polygon({{0, 0}, {10, 0}, {0, 10}}), {2, 2}, -2},
        {"triangle outside", Polygon({{0, 0}, {10, 0}, {0, 10}}), {5, -3}, 3},
        {"half-plane left of a left-pointing line is below it", HalfPlane({10, 0}, {0, 0}), {3, 4}, -4},
        {"union takes the nearer", Union({Circle({0, 0}, 1), Circle({10, 0}, 1)}), {8, 0}, 1},
        {"subtract cuts a hole", Subtract(Circle({0, 0}, 5), Circle({0, 0}, 2)), {0, 0}, 2},
        {"grow", Grow(Circle({0, 0}, 1), 2), {5, 0}, 2},
        {"move", Move(Circle({0, 0}, 1), {3, 4}), {3, 4}, -1},
        {"scale about a pivot", ScaleAbout(Circle({0, 0}, 1), {0, 0}, 3), {5, 0}, 2},
    };
    // The tolerance absorbs rounding from square roots and angles; a failed row is named and the
    // remaining rows still run.
    for (const Probe& p : probes) EXPECT_NEAR(p.shape(p.point), p.distance, 1e-9) << p.what;
}

}  // namespace
}  // namespace pictures
