// The bounded event queue (oldest dropped beyond its capacity, order kept, an empty poll
// leaving the record alone, a producer thread against the polling main thread) and the
// double-click rule.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/headless/HeadlessBackend.h"
#include "platform/core/Platform.h"

namespace {

using namespace platform;

TEST(EventQueue, KeepsTheNewest127InOrder) {
    HeadlessBackend backend;  // a fresh, empty queue
    for (int i = 0; i < 200; ++i) PushEvent({EventMouseMove, i, -i, 2 * i, 3 * i});
    InputEvent event;
    for (int i = 73; i < 200; ++i) {
        ASSERT_TRUE(PollEvent(event)) << i;
        EXPECT_EQ(event.type, EventMouseMove);
        EXPECT_EQ(event.x, i);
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
