// What the processor offers beyond baseline x86-64, asked once for the whole program.
#include "platform/core/Blit.h"
#include "platform/core/Platform.h"

namespace platform {

bool CpuHasAvx2() {
#if defined(__x86_64__)
    // The compiler's check also asks the system whether it saves the wide registers.
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
    return has;
#else
    return false;
#endif
}

#if defined(__x86_64__)
// Platform-internal (Blit.h): the one kernel that has an AVX-512 form asks.
bool CpuHasAvx512F() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f") != 0);
    return has;
}
#endif

}  // namespace platform
