// The scheduler request of PromptWakeups.h, made with the kernel's own calls (the C
// library may not wrap them).
#include "platform/sdl_x11/PromptWakeups.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

namespace {

// The kernel's struct sched_attr in its first form (48 bytes), named apart from any the
// C library may declare.
struct SchedulingAttributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;  // for the normal policies, the turn's length in nanoseconds
    std::uint64_t deadline;
    std::uint64_t period;
};
static_assert(sizeof(SchedulingAttributes) == 48, "the kernel's first layout");

// The shortest turn the kernel grants (it clamps to 0.1 ms): far below its default of a few
// milliseconds for a busy process, which a thread waking behind one would otherwise wait out.
constexpr std::uint64_t TurnNs = 100'000;
constexpr std::uint64_t ResetOnFork = 0x01;

}  // namespace

void AskForPromptWakeups() {
#if defined(SYS_sched_getattr) && defined(SYS_sched_setattr)
    SchedulingAttributes attributes{};
    if (syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) != 0) return;
    // Only the normal policies take a turn's length; real-time and idle threads are left alone.
    if (attributes.policy != SCHED_OTHER && attributes.policy != SCHED_BATCH) return;
    attributes.size = sizeof attributes;
    attributes.flags &= ResetOnFork;
    attributes.runtime = TurnNs;
    // Older kernels ignore the length for these policies; a refusal changes nothing.
    syscall(SYS_sched_setattr, 0, &attributes, 0);
#endif
}

}  // namespace platform
