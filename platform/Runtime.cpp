// Backend installation and the calls the core only passes on: keys, time, sleep, exit;
// and the random generator.
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>

#include "platform/Core.h"
#include "platform/EventQueue.h"
#include "platform/Platform.h"

namespace platform {

namespace {

Backend*& BackendSlot() {
    static Backend* backend = nullptr;
    return backend;
}

std::mt19937& Generator() {
    static std::mt19937 generator;
    return generator;
}

}  // namespace

Backend* CurrentBackend() { return BackendSlot(); }

void InstallBackend(Backend* backend) {
    {
        std::lock_guard<std::mutex> hold(PageLock());
        Screen& s = TheScreen();
        s = Screen{};
    }
    TheEventQueue().ClearAll();
    Generator() = std::mt19937{};
    BackendSlot() = backend;
}

void Exit(int status) {
    if (Backend* backend = CurrentBackend()) backend->Shutdown();
    std::exit(status);
}

void Sleep(int milliseconds) {
    if (Backend* backend = CurrentBackend(); backend != nullptr && milliseconds > 0) backend->Sleep(milliseconds);
}

double Now() {
    Backend* backend = CurrentBackend();
    return backend != nullptr ? backend->Now() : 0.0;
}

bool KeyDown(int scanCode) {
    Backend* backend = CurrentBackend();
    return backend != nullptr && backend->KeyDown(scanCode);
}

void SeedRandom(double seed) {
    // The whole part, reduced modulo 2^32 so that no value of `seed` is undefined to convert.
    std::uint32_t word = 0;
    if (std::isfinite(seed)) {
        double whole = std::fmod(std::trunc(seed), 4294967296.0);
        if (whole < 0) whole += 4294967296.0;
        word = static_cast<std::uint32_t>(whole);
    }
    // The standard engine's text form is its 624 state words in order, the next draw
    // twisting them first: exactly the state this seeding defines.
    std::ostringstream state;
    state << word;
    for (int i = 1; i < 624; ++i) {
        word = word * 1664525u + 1013904223u;
        state << ' ' << word;
    }
    std::istringstream in(state.str());
    in >> Generator();
}

double Random() { return static_cast<double>(Generator()()) / 4294967296.0; }

}  // namespace platform
