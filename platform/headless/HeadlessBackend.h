// A backend without a window, for tests: the real platform core and game run on it.
// Provides: scripted events and key states keyed to page copies or to the time slept, a
// copy of the visible page to inspect, sleeps counted instead of slept, a settable clock,
// window position and refresh rate; the idle wait off by default, and on request a wait that skips
// ahead to the next timed action.
// Leaves out: any window, presenting, real time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "platform/core/Backend.h"
#include "platform/core/Platform.h"

namespace platform {

class HeadlessBackend : public Backend {
public:
    // Installs itself as the platform's backend; the destructor detaches it.
    HeadlessBackend();
    ~HeadlessBackend() override;
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    // Runs `action` right after page copy number `copy` (counted from 1).
    void At(int copy, std::function<void()> action);
    // Runs `action` once the sleeps add up to `milliseconds` (checked at the end of each
    // sleep, in the order of the times, then of the calls).
    void AtSleptMs(long long milliseconds, std::function<void()> action);
    // On: the platform's idle wait is used, and waiting skips the clock ahead to the next
    // timed action and runs it (it returns at once when input came during the pause, or
    // with no timed action left).
    void SetIdleWait(bool on);
    // Runs `observer` after every page copy, with the copy's number.
    void OnEveryCopy(std::function<void(int copy)> observer);

    void Push(const InputEvent& event) { PushEvent(event); }
    void Move(int x, int y, int dx = 0, int dy = 0) { Push({EventMouseMove, x, y, dx, dy}); }
    void Press(int button = ButtonLeft) { Push({EventButtonPress, button, 0, 0, 0}); }
    void Release(int button = ButtonLeft) { Push({EventButtonRelease, button, 0, 0, 0}); }
    void SetKey(int scanCode, bool down);

    // After this many page copies Esc goes down by itself, so a test that forgets to
    // end the game cannot hang.
    void SetCopyLimit(int copies) { copyLimit_ = copies; }

    int Copies() const { return copies_; }
    // How often a page copy changed the visible page (counted by runs of changed rows).
    long long VisibleChanges() const { return visibleChanges_; }
    // The first RecordedSleeps sleeps in order; later ones are only counted, so that a
    // long run does not grow with every pass.
    static constexpr std::size_t RecordedSleeps = 10000;
    const std::vector<int>& Sleeps() const { return sleeps_; }
    long long SleepCount() const { return sleepCount_; }
    long long SleptMilliseconds() const { return sleptMs_; }
    // How many sleeps of exactly `milliseconds` there were, recorded or not.
    long long SleepsOf(int milliseconds) const;
    std::vector<std::uint32_t> VisiblePage() const;
    std::uint32_t VisiblePixel(int x, int y) const;
    int WindowX() const { return windowX_; }
    int WindowY() const { return windowY_; }
    int WindowOpenCount() const { return windowOpens_; }
    int WindowWidth() const { return windowWidth_; }
    int WindowHeight() const { return windowHeight_; }
    int PositionSets() const { return positionSets_; }
    // Every change of the window's position, by the program, by opening the window or by
    // the desktop, with the milliseconds slept by then.
    struct WindowMove {
        long long atMs;
        int x, y;
        bool operator==(const WindowMove&) const = default;
    };
    const std::vector<WindowMove>& WindowMoves() const { return windowMoves_; }
    // The desktop moves the window, without telling the program.
    void MoveWindowByDesktop(int x, int y) { MoveTo(x, y); }
    // The clock starts at `seconds`; every counted sleep advances it.
    void SetClock(double seconds) { clock_ = seconds; }
    // What the screen information reports as the refresh rate; 0 (unknown) until set.
    void SetRefreshRate(int hertz) { refreshRate_ = hertz; }

    void OpenWindow(int width, int height) override;
    void VisibleRowsChanged(int, int) override { ++visibleChanges_; }
    void PageCopied() override;
    void GetWindowPosition(int& x, int& y) override;
    void SetWindowPosition(int x, int y) override;
    bool KeyDown(int scanCode) override;
    void Sleep(int milliseconds) override;
    void WaitForInput(std::uint64_t seen) override;
    double Now() override { return clock_; }
    void Shutdown() override {}
    const char* DriverName() const override { return "headless"; }
    int RefreshRate() const override { return refreshRate_; }

private:
    void RunTimedActions();
    void MoveTo(int x, int y);

    std::multimap<int, std::function<void()>> actions_;
    std::multimap<long long, std::function<void()>> timedActions_;
    std::function<void(int)> observer_;
    std::set<int> keysDown_;
    std::vector<int> sleeps_;
    std::map<int, long long> sleepsByLength_;  // a handful of distinct lengths
    long long sleepCount_ = 0;
    long long sleptMs_ = 0;
    int copies_ = 0;
    long long visibleChanges_ = 0;
    int copyLimit_ = 200000;
    int windowX_ = 0, windowY_ = 0;
    int windowWidth_ = 0, windowHeight_ = 0;
    int windowOpens_ = 0;
    int positionSets_ = 0;
    std::vector<WindowMove> windowMoves_;
    double clock_ = 1800000000.25;
    int refreshRate_ = 0;
};

}  // namespace platform
