// The bounded event queue (oldest dropped beyond its capacity, order kept, a move merged
// into a queued move, an empty poll leaving the record alone, a producer thread against the
// polling main thread) and the double-click rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/EventQueue.h"
#include "platform/core/Platform.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

using namespace platform;

bool Same(const InputEvent& a, const InputEvent& b) {
    return a.type == b.type && a.x == b.x && a.y == b.y && a.dx == b.dx && a.dy == b.dy;
}

std::string Describe(const std::vector<InputEvent>& events) {
    std::ostringstream text;
    for (const InputEvent& e : events)
        text << "{" << e.type << ", " << e.x << ", " << e.y << ", " << e.dx << ", " << e.dy << "} ";
    return text.str();
}

std::vector<InputEvent> Drain(EventQueue& queue) {
    std::vector<InputEvent> taken;
    InputEvent event;
    std::uint64_t generation = 0;
    while (queue.Pop(event, generation)) taken.push_back(event);
    return taken;
}

TEST(EventQueue, KeepsTheNewest127InOrder) {
    HeadlessBackend backend;  // a fresh, empty queue
    // Each move between presses, so that none merges.
    for (int i = 0; i < 200; ++i) {
        PushEvent(i % 2 == 0 ? InputEvent{EventMouseMove, i, -i, 2 * i, 3 * i}
                             : InputEvent{EventButtonPress, i, 0, 0, 0});
    }
    InputEvent event;
    for (int i = 73; i < 200; ++i) {
        ASSERT_TRUE(PollEvent(event)) << i;
        EXPECT_EQ(event.type, i % 2 == 0 ? EventMouseMove : EventButtonPress);
        EXPECT_EQ(event.x, i);
        if (i % 2 != 0) continue;
        EXPECT_EQ(event.y, -i);
        EXPECT_EQ(event.dx, 2 * i);
        EXPECT_EQ(event.dy, 3 * i);
    }
    event = {11, 22, 33, 44, 55};
    EXPECT_FALSE(PollEvent(event));
    EXPECT_EQ(event.type, 11);
    EXPECT_EQ(event.x, 22);
    EXPECT_EQ(event.y, 33);
    EXPECT_EQ(event.dx, 44);
    EXPECT_EQ(event.dy, 55);
}

TEST(EventQueue, AnEventWritesOnlyTheFieldsItsTypeGives) {
    HeadlessBackend backend;
    InputEvent event;
    const auto take = [&](InputEvent pushed) {
        PushEvent(pushed);
        EXPECT_TRUE(PollEvent(event));
    };
    take({EventMouseMove, 10, 20, 3, -4});
    take({EventButtonPress, ButtonRight, 99, 98, 97});  // a press gives the button alone
    EXPECT_EQ(event.type, EventButtonPress);
    EXPECT_EQ(event.x, ButtonRight);
    EXPECT_EQ(event.y, 20);
    EXPECT_EQ(event.dx, 3);
    EXPECT_EQ(event.dy, -4);
    take({EventPointerLeft, 1, 2, 3, 4});  // leaving gives nothing but its type
    EXPECT_EQ(event.type, EventPointerLeft);
    EXPECT_EQ(event.x, ButtonRight);
    EXPECT_EQ(event.y, 20);
    take({EventMouseMove, 5, 6, 7, 8});
    EXPECT_EQ(event.x, 5);
    EXPECT_EQ(event.y, 6);
    EXPECT_EQ(event.dx, 7);
    EXPECT_EQ(event.dy, 8);
}

// A move pushed while the newest queued event is a move merges into it: the newer
// position, the movements summed. Any other event between two moves keeps them apart, and
// no other event ever merges.
TEST(EventQueue, AMoveMergesIntoAQueuedMoveAndNothingElseMerges) {
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    const InputEvent m1{EventMouseMove, 10, 20, 1, 2}, m2{EventMouseMove, 11, 22, 3, -4},
        m3{EventMouseMove, 5, 6, -7, 8};
    const InputEvent press{EventButtonPress, ButtonLeft, 0, 0, 0},
        release{EventButtonRelease, ButtonRight, 0, 0, 0};
    struct Case {
        const char* what;
        std::vector<InputEvent> pushed, queued;
    };
    const Case cases[] = {
        {"one move", {m1}, {m1}},
        {"moves in a row", {m1, m2, m3}, {{EventMouseMove, 5, 6, -3, 6}}},
        {"a press between", {m1, press, m2}, {m1, press, m2}},
        {"a release between", {m1, release, m2}, {m1, release, m2}},
        {"a double click between",
         {m1, {EventDoubleClick, ButtonMiddle, 0, 0, 0}, m2},
         {m1, {EventDoubleClick, ButtonMiddle, 0, 0, 0}, m2}},
        {"a key down between", {m1, {EventKeyDown, 1, 0, 0, 0}, m2}, {m1, {EventKeyDown, 1, 0, 0, 0}, m2}},
        {"a key up between", {m1, {EventKeyUp, 1, 0, 0, 0}, m2}, {m1, {EventKeyUp, 1, 0, 0, 0}, m2}},
        {"a wheel step between", {m1, {EventWheel, 0, -1, 0, 0}, m2}, {m1, {EventWheel, 0, -1, 0, 0}, m2}},
        {"a leave between",
         {m1, {EventPointerLeft, 0, 0, 0, 0}, m2},
         {m1, {EventPointerLeft, 0, 0, 0, 0}, m2}},
        {"an entry between",
         {m1, {EventPointerEntered, 0, 0, 0, 0}, m2},
         {m1, {EventPointerEntered, 0, 0, 0, 0}, m2}},
        {"moves on both sides of a press",
         {m1, m2, press, m3, m1},
         {{EventMouseMove, 11, 22, 4, -2}, press, {EventMouseMove, 10, 20, -6, 10}}},
        {"a press onto a move, a release onto a press",
         {m1, press, press, release, release},
         {m1, press, press, release, release}},
        // The sums wrap at 32 bits, as the moves one by one would move a window.
        {"sums past the limits",
         {{EventMouseMove, 0, 0, Max, Min}, {EventMouseMove, 1, 1, 1, -1}},
         {{EventMouseMove, 1, 1, Min, Max}}},
        {"sums back within them",
         {{EventMouseMove, 0, 0, Max, Min}, {EventMouseMove, 1, 1, 1, -1}, {EventMouseMove, 2, 2, -2, 2}},
         {{EventMouseMove, 2, 2, Max - 1, Min + 1}}},
    };
    for (const Case& c : cases) {
        EventQueue queue;
        for (const InputEvent& e : c.pushed) queue.Push(e);
        const std::vector<InputEvent> taken = Drain(queue);
        const bool same =
            taken.size() == c.queued.size() && std::equal(taken.begin(), taken.end(), c.queued.begin(), Same);
        EXPECT_TRUE(same) << c.what << ": took " << Describe(taken) << "instead of " << Describe(c.queued);
    }
}

// Only a move still queued takes a merge: once the main thread has taken it, the next
// move carries its own movement.
TEST(EventQueue, AMoveTakenAlreadyTakesNoMerge) {
    EventQueue queue;
    InputEvent event;
    std::uint64_t generation = 0;
    queue.Push({EventMouseMove, 1, 1, 5, 5});
    ASSERT_TRUE(queue.Pop(event, generation));
    queue.Push({EventMouseMove, 2, 3, 1, 2});
    queue.Push({EventMouseMove, 4, 5, 2, 3});
    const std::vector<InputEvent> taken = Drain(queue);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_TRUE(Same(taken[0], {EventMouseMove, 4, 5, 3, 5})) << Describe(taken);
}

// The bound drops the oldest event, but a merge makes no room and so drops nothing.
TEST(EventQueue, AFullQueueTakesAMergeWithoutDroppingAndDropsTheOldestForAnythingElse) {
    EventQueue queue;
    for (int i = 0; i < EventQueueCapacity - 1; ++i) queue.Push({EventButtonPress, i, 0, 0, 0});
    for (int i = 0; i < 1000; ++i) queue.Push({EventMouseMove, i, -i, 1, -1});
    EXPECT_EQ(queue.Size(), static_cast<std::size_t>(EventQueueCapacity));
    queue.Push({EventButtonRelease, 7, 0, 0, 0});
    queue.Push({EventMouseMove, 3, 4, 1, 1});
    const std::vector<InputEvent> taken = Drain(queue);
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(EventQueueCapacity));
    // Presses 0 and 1 made room for the release and the last move.
    for (int i = 0; i < EventQueueCapacity - 3; ++i) {
        EXPECT_TRUE(Same(taken[static_cast<std::size_t>(i)], {EventButtonPress, i + 2, 0, 0, 0})) << i;
    }
    const std::size_t end = taken.size();
    EXPECT_TRUE(Same(taken[end - 3], {EventMouseMove, 999, -999, 1000, -1000})) << Describe({taken[end - 3]});
    EXPECT_TRUE(Same(taken[end - 2], {EventButtonRelease, 7, 0, 0, 0}));
    EXPECT_TRUE(Same(taken[end - 1], {EventMouseMove, 3, 4, 1, 1}));
}

// A merge is news to the idle wait as much as an event of its own: the push count that
// a waiting main thread watches moves on.
TEST(EventQueue, AMergeCountsAsAPush) {
    EventQueue queue;
    queue.Push({EventMouseMove, 1, 1, 1, 1});
    queue.Push({EventButtonPress, ButtonLeft, 0, 0, 0});
    queue.Push({EventMouseMove, 2, 2, 1, 1});
    InputEvent event;
    std::uint64_t seen = 0;
    ASSERT_TRUE(queue.Pop(event, seen));  // the newest queued is a move still
    EXPECT_FALSE(queue.PushedAfter(seen));
    queue.Push({EventMouseMove, 3, 3, 1, 1});
    EXPECT_EQ(queue.Size(), 2u);
    EXPECT_TRUE(queue.PushedAfter(seen));
}

TEST(EventQueue, RefillsAfterBeingEmptied) {
    HeadlessBackend backend;
    InputEvent event;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 130; ++i) PushEvent({EventButtonPress, round * 1000 + i, 0, 0, 0});
        for (int i = 3; i < 130; ++i) {
            ASSERT_TRUE(PollEvent(event));
            ASSERT_EQ(event.x, round * 1000 + i);
        }
        ASSERT_FALSE(PollEvent(event));
    }
}

TEST(EventQueue, ProducerThreadAgainstThePollingMainThread) {
    HeadlessBackend backend;
    constexpr int Count = 20000;
    std::atomic<bool> done{false};
    std::thread producer([&done] {
        for (int i = 0; i < Count; ++i) PushEvent({EventMouseMove, i, 0, 0, 0});
        done = true;
    });
    // Events may be dropped while the queue is full, but those that arrive come in order
    // and the last one pushed is never lost.
    int last = -1;
    bool ordered = true;
    InputEvent event;
    for (;;) {
        const bool finished = done.load();  // read first: every push before it is queued by now
        if (PollEvent(event)) {
            if (event.x <= last) ordered = false;
            last = event.x;
        } else if (finished) {
            break;
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(last, Count - 1);
}

TEST(ClassifyPress, TheDoubleClickRule) {
    struct Case {
        std::uint32_t previous, now;
        bool hadPrevious;
        std::int32_t type;
    };
    const Case cases[] = {
        {1000, 1249, true, EventDoubleClick},   // 249 ms later
        {1000, 1250, true, EventButtonPress},   // 250 ms later
        {1000, 1000, true, EventDoubleClick},   // at the same moment
        {1000, 1249, false, EventButtonPress},  // the first press ever
        {0, 0, false, EventButtonPress},
        {0xFFFFFFF0u, 233, true, EventDoubleClick},  // 16 + 233 = 249 ms across the wrap
        {0xFFFFFFF0u, 234, true, EventButtonPress},  // 250 ms across the wrap
        {0xFFFFFFFFu, 0, true, EventDoubleClick},
        {1000, 999, true, EventButtonPress},  // a clock that went back counts as long ago
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyPress(c.previous, c.now, c.hadPrevious), c.type) << c.previous << " -> " << c.now;
}

}  // namespace
