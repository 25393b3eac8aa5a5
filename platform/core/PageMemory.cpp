// Memory for the screen's pages, in whole memory pages of the system's.
#include <sys/mman.h>
#include <unistd.h>

#include <new>

#include "platform/core/Core.h"

namespace platform {

// Maps and unmaps zero-filled memory, both sized by one rounding rule: with 4096-byte system
// pages, 4097 bytes take 8192.
std::size_t PageMemoryBytes(std::size_t bytes) {
    static const std::size_t unit = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + unit - 1) / unit * unit;
}

void* AllocatePageMemory(std::size_t bytes) {
    // mmap refuses a length of zero, so an empty request still gets one page.
    void* memory = mmap(nullptr, PageMemoryBytes(bytes == 0 ? 1 : bytes), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    return memory;
}

// Needs the byte count given at allocation, as no size is stored with the block.
void FreePageMemory(void* memory, std::size_t bytes) {
    if (memory != nullptr) munmap(memory, PageMemoryBytes(bytes == 0 ? 1 : bytes));
}

}  // namespace platform
