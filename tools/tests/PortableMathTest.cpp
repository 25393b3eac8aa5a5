// The generator's own trigonometry against the C library's, over whole turns and beyond.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/PortableMath.h"

namespace pictures {
namespace {

TEST(PortableMath, SinAndCosMatchTheLibraryOverSeveralTurns) {
    for (int i = -2000; i <= 2000; ++i) {
        const double x = i * 0.01;  // about -3.2 to +3.2 turns
        EXPECT_NEAR(Sin(x), std::sin(x), 1e-12) << x;
        EXPECT_NEAR(Cos(x), std::cos(x), 1e-12) << x;
    }
}

TEST(PortableMath, Atan2CoversEveryQuadrantAndTheAxes) {
    for (int i = -40; i <= 40; ++i) {
        for (int j = -40; j <= 40; ++j) {
            const double y = i * 0.37;
            const double x = j * 0.29;
            if (x == 0.0 && y == 0.0) continue;
            EXPECT_NEAR(Atan2(y, x), std::atan2(y, x), 1e-12) << y << ", " << x;
        }
    }
    EXPECT_EQ(Atan2(0.0, 0.0), 0.0);
    EXPECT_NEAR(Atan2(0.0, -1.0), Pi, 1e-15);  // the cut lies at +pi, as the library's does
}

}  // namespace
}  // namespace pictures
