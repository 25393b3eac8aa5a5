// A seam into the window backend for measuring it: one tick of the platform thread, run
// on request. Only benchmarks use it; the game never does.
#pragma once

#include <cstdint>

namespace platform {

struct PresentTick {
    std::int64_t nanoseconds = 0;  // what the tick took, timed on the platform thread
    int rowsSent = 0;              // rows of the visible page sent to the window
};

// Runs one tick of the platform thread now, as its 30 ms timer does: sends the changed
// rows of the visible page to the window, then takes the window system's events. With
// `wholePage`, every row counts as changed first. The thread's own ticks go on as before.
// Needs Initialise and an open screen; returns zeros otherwise.
PresentTick PresentOnce(bool wholePage);

}  // namespace platform
