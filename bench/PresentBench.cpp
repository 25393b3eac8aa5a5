// What one 30 ms tick of the window backend's platform thread costs: sending the changed
// rows of the visible page to a real X window and taking the window system's events,
// timed on that thread. Once with nothing changed (a player thinking: the game copies the
// same page every pass) and once with the whole page changed (every row sent). Needs an
// X display; scripts/bench starts a private one when there is none.
//
// These open the real window backend, which stays for the rest of the process; they run
// after the benchmarks on the headless backend, which install their own.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/Platform.h"
#include "platform/SdlPresent.h"

namespace {

constexpr int PageWidth = 240;
constexpr int PageHeight = 290;

// Opens the game's screen in a real window once; false (and the benchmark skipped) without a display.
bool WindowReady(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs an X display: DISPLAY is unset");
        return false;
    }
    static const bool opened = [] {
        platform::Initialise(0, nullptr);  // ends the process with a message if no window can be had
        platform::OpenScreen(PageWidth, PageHeight);
        platform::SetWorkPage(1);
        platform::PageCopy();
        platform::PresentOnce(true);  // the window starts out showing the page
        return platform::ScreenOpen();
    }();
    if (!opened || !platform::ScreenOpen()) {
        state.SkipWithError("the window's screen is not open");
        return false;
    }
    return true;
}

void BM_PresentTick_OwnNothingChanged(benchmark::State& state) {
    if (!WindowReady(state)) return;
    platform::PresentOnce(false);  // whatever is pending goes first
    for (auto _ : state) {
        const platform::PresentTick tick = platform::PresentOnce(false);
        if (tick.rowsSent != 0) {
            state.SkipWithError("rows changed although nothing was drawn");
            return;
        }
        state.SetIterationTime(static_cast<double>(tick.nanoseconds) * 1e-9);
    }
}
BENCHMARK(BM_PresentTick_OwnNothingChanged)->UseManualTime();

void BM_PresentTick_OwnWholePage(benchmark::State& state) {
    if (!WindowReady(state)) return;
    std::uint32_t colour = 0xFF204060;
    for (auto _ : state) {
        // A new page, as after a pass that redrew everything differently; not timed.
        colour ^= 0x00FFFFFF;
        platform::FillBox(nullptr, 0, 0, PageWidth - 1, PageHeight - 1, colour);
        platform::PageCopy();
        const platform::PresentTick tick = platform::PresentOnce(true);
        if (tick.rowsSent != PageHeight) {
            state.SkipWithError("the tick did not send the whole page");
            return;
        }
        state.SetIterationTime(static_cast<double>(tick.nanoseconds) * 1e-9);
    }
}
BENCHMARK(BM_PresentTick_OwnWholePage)->UseManualTime();

}  // namespace
