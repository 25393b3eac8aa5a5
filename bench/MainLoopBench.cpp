// One main-loop pass of the real game on the headless backend (clear, 36 tiles, frame
// window, button, board gradient, highlight, 16 numbers, page copy), against the floor of
// copying one page with memcpy. Two kinds of pass: one that repeats the previous pass
// (a player thinking) and one where the pointer moves to another block every pass.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "game/PuzzleGame.h"
#include "platform/HeadlessBackend.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int IntroCopies = 100;
constexpr int Passes = 4000;

// Runs one game for `Passes` main-loop passes and returns the seconds a pass took.
double TimePasses(bool moving) {
    // The pictures are read from Res/ under the working directory.
    if (chdir(TUMBLIX_SOURCE_DIR) != 0) return 0;
    platform::HeadlessBackend backend;
    backend.SetCopyLimit(IntroCopies + 1 + Passes);
    Clock::time_point start{}, end{};
    backend.OnEveryCopy([&](int copy) {
        if (copy == IntroCopies + 1) start = Clock::now();
        if (copy == IntroCopies + 1 + Passes) end = Clock::now();
        // Alternate between the centres of blocks 1 and 5.
        if (moving && copy > IntroCopies) backend.Move(copy % 2 == 0 ? 67 : 117, copy % 2 == 0 ? 90 : 140);
    });
    { PuzzleGame game; }
    return std::chrono::duration<double>(end - start).count() / Passes;
}

void BM_MainLoopPass_OwnRepeating(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(TimePasses(false));
}
BENCHMARK(BM_MainLoopPass_OwnRepeating)->UseManualTime()->Iterations(15);

void BM_MainLoopPass_OwnChanging(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(TimePasses(true));
}
BENCHMARK(BM_MainLoopPass_OwnChanging)->UseManualTime()->Iterations(15);

void BM_MainLoopPass_MemcpyFloor(benchmark::State& state) {
    std::vector<std::uint32_t> from(240 * 290, 0xFF102030), to(240 * 290);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        from[0] ^= 1;
    }
}
BENCHMARK(BM_MainLoopPass_MemcpyFloor);

}  // namespace
