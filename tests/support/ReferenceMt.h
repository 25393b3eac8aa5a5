// An MT19937 written from its definition for the tests: state word 0 is the seed, word i is
// word(i-1) * 1664525 + 1013904223 (mod 2^32), then the usual twist and tempering. It shares no
// code with the platform's generator, so that draws can be checked against it.
#pragma once

#include <cstdint>

namespace tests {

// 624 draws, each output tempered. Word 0 is the seed, word i = word(i-1) * 1664525 + 1013904223.
class ReferenceMt {
public:
    explicit ReferenceMt(std::uint32_t seed) {
        state_[0] = seed;
        for (int i = 1; i < N; ++i) state_[i] = state_[i - 1] * 1664525u + 1013904223u;
    }

    std::uint32_t Next() {
        if (index_ == N) Twist();
        std::uint32_t y = state_[index_++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }

private:
    static constexpr int N = 624, M = 397;

    void Twist() {
        for (int i = 0; i < N; ++i) {
            const std::uint32_t y = (state_[i] & 0x80000000u) | (state_[(i + 1) % N] & 0x7FFFFFFFu);
            state_[i] = state_[(i + M) % N] ^ (y >> 1) ^ ((y & 1u) != 0 ? 0x9908B0DFu : 0u);
        }
        index_ = 0;
    }

    std::uint32_t state_[N];
    int index_ = N;
};

}  // namespace tests
