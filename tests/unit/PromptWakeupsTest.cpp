// The backend threads' request for short turns keeps the thread's policy and nice value:
// a niced game stays niced, and a game started by root gains no priority.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

#include "platform/sdl_x11/PromptWakeups.h"

namespace {

// The kernel's first sched_attr layout, read back as the kernel reports it.
struct Attributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
};

bool Read(Attributes& attributes) {
    return syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) == 0;
}

TEST(PromptWakeups, KeepsThePolicyAndTheNiceValue) {
    for (const int nice : {0, 7}) {
        SCOPED_TRACE(nice);
        // On a thread of its own, so that the test's thread keeps its settings.
        std::thread([nice] {
            // Raising one's own nice value needs no privilege.
            ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), nice), 0);
            Attributes before{};
            if (!Read(before)) GTEST_SKIP() << "the kernel has no sched_getattr";
            platform::AskForPromptWakeups();
            Attributes after{};
            ASSERT_TRUE(Read(after));
            EXPECT_EQ(after.policy, before.policy);
            EXPECT_EQ(after.nice, nice);
            // Kernels that know a normal thread's turn report the one asked for (0.1 ms);
            // older ones report none.
            EXPECT_TRUE(after.runtime == 100'000 || after.runtime == before.runtime) << after.runtime;
        }).join();
    }
}

}  // namespace
