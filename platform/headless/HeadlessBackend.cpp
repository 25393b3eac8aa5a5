// The test backend: see HeadlessBackend.h.
#include "platform/headless/HeadlessBackend.h"

#include <mutex>

#include "platform/core/EventQueue.h"
#include "platform/core/IdleWait.h"

namespace platform {

namespace {
// A desktop for the window to be centred on.
constexpr int DesktopWidth = 1024;
constexpr int DesktopHeight = 768;
}  // namespace

HeadlessBackend::HeadlessBackend() {
    InstallBackend(this);
    // Tests count passes and sleeps; only those that ask for it get the stretched pause.
    SetIdleWaitEnabled(false);
}
HeadlessBackend::~HeadlessBackend() { InstallBackend(nullptr); }

void HeadlessBackend::At(int copy, std::function<void()> action) { actions_.emplace(copy, std::move(action)); }
void HeadlessBackend::AtSleptMs(long long milliseconds, std::function<void()> action) {
    timedActions_.emplace(milliseconds, std::move(action));
}

void HeadlessBackend::SetIdleWait(bool on) { SetIdleWaitEnabled(on); }

void HeadlessBackend::OnEveryCopy(std::function<void(int)> observer) { observer_ = std::move(observer); }

void HeadlessBackend::SetKey(int scanCode, bool down) {
    if (down) {
        keysDown_.insert(scanCode);
    } else {
        keysDown_.erase(scanCode);
    }
}

std::vector<std::uint32_t> HeadlessBackend::VisiblePage() const {
    std::lock_guard<std::mutex> hold(PageLock());
    const platform::VisiblePage page = LockedVisiblePage();
    if (page.pixels == nullptr) return {};
    return {page.pixels, page.pixels + static_cast<std::size_t>(page.width) * page.height};
}

std::uint32_t HeadlessBackend::VisiblePixel(int x, int y) const {
    std::lock_guard<std::mutex> hold(PageLock());
    const platform::VisiblePage page = LockedVisiblePage();
    if (page.pixels == nullptr || x < 0 || y < 0 || x >= page.width || y >= page.height) return 0;
    return page.pixels[static_cast<std::size_t>(y) * page.width + x];
}

void HeadlessBackend::OpenWindow(int width, int height) {
    ++windowOpens_;
    windowWidth_ = width;
    windowHeight_ = height;
    MoveTo((DesktopWidth - width) / 2, (DesktopHeight - height) / 2);
}

void HeadlessBackend::MoveTo(int x, int y) {
    if (x == windowX_ && y == windowY_) return;
    windowX_ = x;
    windowY_ = y;
    windowMoves_.push_back({sleptMs_, x, y});
}

void HeadlessBackend::PageCopied() {
    ++copies_;
    if (observer_) observer_(copies_);
    auto [first, last] = actions_.equal_range(copies_);
    for (auto it = first; it != last; ++it) it->second();
    if (copies_ >= copyLimit_) keysDown_.insert(ScanCodeEscape);
}

void HeadlessBackend::GetWindowPosition(int& x, int& y) {
    x = windowX_;
    y = windowY_;
}

void HeadlessBackend::SetWindowPosition(int x, int y) {
    ++positionSets_;
    MoveTo(x, y);
}

bool HeadlessBackend::KeyDown(int scanCode) { return keysDown_.count(scanCode) != 0; }

long long HeadlessBackend::SleepsOf(int milliseconds) const {
    const auto found = sleepsByLength_.find(milliseconds);
    return found == sleepsByLength_.end() ? 0 : found->second;
}

void HeadlessBackend::Sleep(int milliseconds) {
    if (sleeps_.size() < RecordedSleeps) sleeps_.push_back(milliseconds);
    ++sleepsByLength_[milliseconds];
    ++sleepCount_;
    sleptMs_ += milliseconds;
    clock_ += milliseconds / 1000.0;
    RunTimedActions();
}

void HeadlessBackend::RunTimedActions() {
    // An action may add others; each is taken out before it runs.
    while (!timedActions_.empty() && timedActions_.begin()->first <= sleptMs_) {
        auto action = std::move(timedActions_.begin()->second);
        timedActions_.erase(timedActions_.begin());
        action();
    }
}

void HeadlessBackend::WaitForInput(std::uint64_t seen) {
    // Input that came during the pause ends the wait at once, as on a real backend.
    if (TheEventQueue().PushedAfter(seen)) return;
    // Nothing but a timed action can bring input here; time passes until the next one.
    if (timedActions_.empty()) return;
    const long long next = timedActions_.begin()->first;
    if (next > sleptMs_) {
        clock_ += static_cast<double>(next - sleptMs_) / 1000.0;
        sleptMs_ = next;
    }
    RunTimedActions();
}

}  // namespace platform
