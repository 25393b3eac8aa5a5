// The window backend's main-thread side: starting the platform thread, the request slot
// that hands it window work, key state, Sleep and Now; and Initialise. Every function
// here runs on the main thread (Shutdown also from an exit handler on it).
#include "platform/sdl_x11/SdlX11Backend.h"

#include "platform/core/IdleWait.h"
#include "platform/core/PassRecord.h"
#include "platform/sdl_x11/PromptWakeups.h"

#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr int EarlyEndingSleepMs = 100;

SdlX11Backend*& TheSdlX11Backend() {
    static SdlX11Backend* backend = nullptr;
    return backend;
}

void ShutdownAtExit() {
    if (SdlX11Backend* backend = TheSdlX11Backend()) backend->Shutdown();
}

}  // namespace

bool SdlX11Backend::Start(std::string& error) {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        error = std::string("no event descriptor: ") + std::strerror(errno);
        return false;
    }
    thread_ = std::thread(&SdlX11Backend::Run, this);
    std::unique_lock<std::mutex> hold(requestLock_);
    requestChanged_.wait(hold, [this] { return started_; });
    if (!threadServing_) {
        error = startError_;
        return false;
    }
    return true;
}

void SdlX11Backend::Wake() {
    const std::uint64_t one = 1;
    // A full counter still leaves the descriptor readable, which is all the wake needs.
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
}

SdlX11Backend::Request SdlX11Backend::Call(RequestKind kind, int a, int b) {
    std::unique_lock<std::mutex> hold(requestLock_);
    if (!threadServing_) return {};
    request_ = Request{kind, a, b, false, false, false, {}};
    Wake();
    requestChanged_.wait(hold, [this] { return request_.done || !threadServing_; });
    Request result = std::move(request_);
    request_ = Request{};
    return result;
}

void SdlX11Backend::OpenWindow(int width, int height) {
    {
        std::lock_guard<std::mutex> hold(PageLock());
        dirtyRows_.Reset(height);
    }
    const Request result = Call(RequestKind::Open, width, height);
    refreshRate_ = result.ok ? result.a : 0;
    if (!result.ok) {
        std::fprintf(stderr, "tumblix: cannot open the window: %s\n",
                     result.error.empty() ? "the platform thread has stopped" : result.error.c_str());
        Exit(1);
    }
}

void SdlX11Backend::GetWindowPosition(int& x, int& y) {
    {
        std::lock_guard<std::mutex> hold(requestLock_);
        if (quick_.on) {
            x = quick_.x;
            y = quick_.y;
            return;
        }
    }
    const Request result = Call(RequestKind::GetPosition);
    x = result.ok ? result.a : 0;
    y = result.ok ? result.b : 0;
    readHandedOver_ = readHandedOver_ || result.handedOver;
}

void SdlX11Backend::SetWindowPosition(int x, int y) {
    readHandedOver_ = false;
    bool quick = false;
    {
        std::lock_guard<std::mutex> hold(requestLock_);
        if (quick_.on) {
            quick_.x = x;
            quick_.y = y;
            quick_.pending = true;
            quick = true;
        }
    }
    // A move left pending is sent before the platform thread serves anything else.
    if (quick) {
        Wake();
        return;
    }
    Call(RequestKind::SetPosition, x, y);
}

// Through Xwayland a read of the position with a button held hands the drag over, which only
// a caller that then moves its window means (Platform.h): the checked build holds it to that.
void SdlX11Backend::PageCopied() {
#if TUMBLIX_CHECKED
    if (readHandedOver_) {
        std::fprintf(stderr,
                     "tumblix checked build: the window's position was read with a button held through Xwayland, "
                     "which hands the drag to the window manager, and no move of the window followed in that pass\n");
        std::fflush(stderr);
        std::abort();
    }
#endif
    readHandedOver_ = false;
}

bool SdlX11Backend::KeyDown(int scanCode) {
    return scanCode > 0 && scanCode < KeyCodeCount && keys_[static_cast<std::size_t>(scanCode)].load();
}

void SdlX11Backend::Sleep(int milliseconds) {
    const auto length = std::chrono::milliseconds(milliseconds);
    if (milliseconds < EarlyEndingSleepMs) {
        std::this_thread::sleep_for(length);
        return;
    }
    const auto deadline = Clock::now() + length;
    std::unique_lock<std::mutex> hold(keyLock_);
    const std::uint64_t seen = keyPresses_;
    keyPressed_.wait_until(hold, deadline, [&] { return keyPresses_ != seen; });
}

void SdlX11Backend::SleepUntilInput(int milliseconds, std::uint64_t seen) {
    if (milliseconds >= EarlyEndingSleepMs) {
        Backend::SleepUntilInput(milliseconds, seen);
        return;
    }
    // Input first, then what is left of the pause: input that comes after the pause's
    // length (a hand's next move, 10 ms or more later) then wakes the thread once, not twice.
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    WaitForInput(seen);
    std::this_thread::sleep_until(deadline);
}

double SdlX11Backend::Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec / 1000) / 1e6;
}

void SdlX11Backend::Shutdown() {
    if (OnPlatformThread() || !thread_.joinable()) return;
    Call(RequestKind::Stop);
    thread_.join();
    close(wakeFd_);
    wakeFd_ = -1;
}

void Initialise(int, char**) { InitialiseWith(DesktopFeatures{}); }

void InitialiseWith(const DesktopFeatures& features) {
    SdlX11Backend*& backend = TheSdlX11Backend();
    if (backend != nullptr) return;
    // The main thread's pauses are short (1 and 6 ms): let the kernel wake it on time
    // rather than up to its default 50 microseconds late.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    AskForPromptWakeups();
    // Lives for the whole process; the exit handler below stops its thread.
    backend = new SdlX11Backend(features);
    InstallBackend(backend);
    if (!features.idleWait) SetIdleWaitEnabled(false);  // after the install, which resets it
    SetPassRecordEnabled(features.recordedPasses);
    // Registered after InstallBackend made the page lock and the queue, so it runs
    // before they are destroyed: returning from main closes the window cleanly too.
    std::atexit(ShutdownAtExit);
    std::string error;
    if (!backend->Start(error)) {
        std::fprintf(stderr, "tumblix: cannot open the window: %s\n", error.c_str());
        Exit(1);
    }
}

}  // namespace platform
