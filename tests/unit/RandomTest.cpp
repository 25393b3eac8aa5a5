// The random generator: its draws against an MT19937 written here from the generator's
// definition, with the platform's seeding of the state words.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/headless/HeadlessBackend.h"
#include "platform/core/Platform.h"
#include "tests/support/ReferenceMt.h"

namespace {

using tests::ReferenceMt;

TEST(Random, ThePinnedFirstOutputsOfSeedOne) {
    // Worked out once by running the reference by hand; they pin it, and through it the platform.
    ReferenceMt reference(1);
    EXPECT_EQ(reference.Next(), 0x795F26A8u);
    EXPECT_EQ(reference.Next(), 0x88418262u);
    EXPECT_EQ(reference.Next(), 0xA40CFB36u);

    platform::HeadlessBackend backend;
    platform::SeedRandom(1.0);
    EXPECT_EQ(platform::Random(), 0x795F26A8u / 4294967296.0);
    EXPECT_EQ(platform::Random(), 0x88418262u / 4294967296.0);
    EXPECT_EQ(platform::Random(), 0xA40CFB36u / 4294967296.0);
}

TEST(Random, DrawsFollowTheReferenceForEachSeed) {
    platform::HeadlessBackend backend;
    struct Case {
        double seed;
        std::uint32_t word;  // the whole part
    };
    const Case cases[] = {{0.0, 0},
                          {1.0, 1},
                          {1800000000.0, 1800000000u},
                          {1800000000.9, 1800000000u},
                          {4294967295.0, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        platform::SeedRandom(c.seed);
        ReferenceMt reference(c.word);
        // Past the first twist, so the second one is checked as well.
        for (int i = 0; i < 700; ++i) {
            const double draw = platform::Random();
            ASSERT_EQ(draw, reference.Next() / 4294967296.0) << "seed " << c.seed << ", draw " << i;
        }
    }
}

TEST(Random, EverySeedGivesDrawsInTheUnitInterval) {
    platform::HeadlessBackend backend;
    // Values no 32-bit word holds must still seed without undefined conversions.
    const double seeds[] = {-1.0,
                            -0.5,
                            1e300,
                            -1e300,
                            std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (double seed : seeds) {
        platform::SeedRandom(seed);
        for (int i = 0; i < 10; ++i) {
            const double draw = platform::Random();
            EXPECT_GE(draw, 0.0) << seed;
            EXPECT_LT(draw, 1.0) << seed;
        }
    }
}

}  // namespace
