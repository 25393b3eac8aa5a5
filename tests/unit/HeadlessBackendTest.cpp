// The test backend's own bookkeeping: sleeps are counted without growing past a fixed record.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "platform/core/EventQueue.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

TEST(HeadlessBackend, SleepsPastTheRecordAreCountedNotStored) {
    platform::HeadlessBackend backend;
    backend.SetClock(100.0);
    constexpr std::size_t Record = platform::HeadlessBackend::RecordedSleeps;
    for (std::size_t i = 0; i < Record + 500; ++i) platform::Sleep(i % 2 == 0 ? 1 : 6);
    platform::Sleep(20);

    ASSERT_EQ(backend.Sleeps().size(), Record);
    EXPECT_EQ(backend.Sleeps()[0], 1);  // the first ones, in order
    EXPECT_EQ(backend.Sleeps()[1], 6);
    EXPECT_EQ(backend.SleepCount(), static_cast<long long>(Record) + 501);
    EXPECT_EQ(backend.SleepsOf(1), static_cast<long long>(Record / 2) + 250);
    EXPECT_EQ(backend.SleepsOf(6), static_cast<long long>(Record / 2) + 250);
    EXPECT_EQ(backend.SleepsOf(20), 1);
    EXPECT_EQ(backend.SleepsOf(2), 0);
    const long long ms = 7 * (static_cast<long long>(Record) / 2 + 250) + 20;
    EXPECT_EQ(backend.SleptMilliseconds(), ms);
    EXPECT_NEAR(platform::Now(), 100.0 + static_cast<double>(ms) / 1000.0, 1e-6);  // summed in steps
}

}  // namespace

namespace {

// A stretched pause ends at the later of its own length and the first input after it
// began: input that came during the pause ends it there, and the clock does not run on to
// the next timed action.
TEST(HeadlessBackend, AStretchedPauseEndsOnInputThatCameDuringIt) {
    for (const long long inputAtMs : {1LL, 7LL}) {
        SCOPED_TRACE(inputAtMs);
        platform::HeadlessBackend backend;
        backend.SetIdleWait(true);
        platform::InputEvent event;
        std::uint64_t seen = 0;
        ASSERT_FALSE(platform::TheEventQueue().Pop(event, seen));
        backend.AtSleptMs(inputAtMs, [&backend] { backend.Move(3, 4); });
        backend.AtSleptMs(50, [] {});
        backend.SleepUntilInput(1, seen);
        EXPECT_EQ(backend.SleptMilliseconds(), inputAtMs);
    }
}

}  // namespace
