// Backend installation and the calls the core only passes on: keys, time, sleep, exit;
// and the random generator.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/core/CheckedPass.h"
#include "platform/core/Core.h"
#include "platform/core/PassRecord.h"
#include "platform/core/EventQueue.h"
#include "platform/core/IdleWait.h"
#include "platform/core/Platform.h"

namespace platform {

namespace {

Backend*& BackendSlot() {
    static Backend* backend = nullptr;
    return backend;
}

// MT19937, written out so that the seeding below sets its 624 state words directly: the
// standard engines' text form, the only other way in, is not read alike by every library
// (one also reads a position after the words and keeps its old one when that is missing).
class Mt19937 {
public:
    explicit Mt19937(std::uint32_t seed = 0) { Seed(seed); }

    // Word 0 is the seed, word i is word(i-1) * 1664525 + 1013904223 (mod 2^32); the first
    // draw twists them first.
    void Seed(std::uint32_t seed) {
        state_[0] = seed;
        for (int i = 1; i < N; ++i) state_[i] = state_[i - 1] * 1664525u + 1013904223u;
        index_ = N;
    }

    std::uint32_t Next() {
        if (index_ >= N) Twist();
        std::uint32_t y = state_[index_++];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        return y;
    }

private:
    static constexpr int N = 624;
    static constexpr int M = 397;
    static constexpr std::uint32_t MatrixA = 0x9908B0DFu;
    static constexpr std::uint32_t UpperBit = 0x80000000u;

    static std::uint32_t Mix(std::uint32_t upper, std::uint32_t lower, std::uint32_t far) {
        const std::uint32_t y = (upper & UpperBit) | (lower & ~UpperBit);
        return far ^ (y >> 1) ^ ((0u - (y & 1u)) & MatrixA);
    }

    void Twist() {
        int i = 0;
        for (; i < N - M; ++i) state_[i] = Mix(state_[i], state_[i + 1], state_[i + M]);
        for (; i < N - 1; ++i) state_[i] = Mix(state_[i], state_[i + 1], state_[i + M - N]);
        state_[N - 1] = Mix(state_[N - 1], state_[0], state_[M - 1]);
        index_ = 0;
    }

    std::uint32_t state_[N];
    int index_ = N;
};

Mt19937& Generator() {
    static Mt19937 generator;
    return generator;
}

}  // namespace

Backend* CurrentBackend() { return BackendSlot(); }

void InstallBackend(Backend* backend) {
    EndScreenPointerUse();
    {
        std::lock_guard<std::mutex> hold(PageLock());
        Screen& s = TheScreen();
        s = Screen{};
    }
    ResetIdleWait();
    ResetPassRecord();
    CheckedReset();
    TheEventQueue().ClearAll();
    Generator() = Mt19937{};
    BackendSlot() = backend;
}

void Exit(int status) {
    EndScreenPointerUse();
    if (Backend* backend = CurrentBackend()) backend->Shutdown();
    std::exit(status);
}

void Backend::WaitForInput(std::uint64_t seen) { TheEventQueue().WaitForPushAfter(seen); }

void Backend::SleepUntilInput(int milliseconds, std::uint64_t seen) {
    Sleep(milliseconds);
    WaitForInput(seen);
}

void Sleep(int milliseconds) {
    EndScreenPointerUse();
    std::uint64_t seen = 0;
    bool idle = TakeIdleWait(seen);
    // The checked build first lets the next pass show what the wait would keep up.
    idle = CheckedIdleWait(idle, seen);
    Backend* backend = CurrentBackend();
    if (backend == nullptr || milliseconds <= 0) return;
    // The pass just ended would be drawn again unchanged: nothing can change until input
    // arrives (IdleWait.cpp says why).
    if (idle) {
        backend->SleepUntilInput(milliseconds, seen);
    } else {
        backend->Sleep(milliseconds);
    }
}

double Now() {
    NoteUnrepeatable();
    Backend* backend = CurrentBackend();
    return backend != nullptr ? backend->Now() : 0.0;
}

bool KeyDown(int scanCode) {
    Backend* backend = CurrentBackend();
    return backend != nullptr && backend->KeyDown(scanCode);
}

// Seeding is no news for the idle wait: what it changes shows only through a draw, which is
// news itself, and a pass that seeds from nothing new seeds alike every time.
void SeedRandom(double seed) {
    // The whole part, reduced modulo 2^32 so that no value of `seed` is undefined to convert.
    std::uint32_t word = 0;
    if (std::isfinite(seed)) {
        double whole = std::fmod(std::trunc(seed), 4294967296.0);
        if (whole < 0) whole += 4294967296.0;
        word = static_cast<std::uint32_t>(whole);
    }
    Generator().Seed(word);
}

double Random() {
    NoteUnrepeatable();
    return static_cast<double>(Generator().Next()) / 4294967296.0;
}

}  // namespace platform
