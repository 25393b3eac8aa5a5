// The previous AVX2 alpha row, for side-by-side benchmarks only.
#pragma once

#include <cstdint>

namespace bench {

#if defined(__x86_64__)
void PreviousAlphaBlendRowAvx2(std::uint32_t* target, const std::uint32_t* source, int count);
#endif

}  // namespace bench
