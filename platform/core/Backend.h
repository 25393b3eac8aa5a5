// What differs between a real window and a test run: the window itself, the source of
// input and key state, time and sleeping. The platform core calls these; a backend
// feeds input back through PushEvent. Only backends and the core include this header.
#pragma once

#include <cstdint>
#include <mutex>

namespace platform {

class Backend {
public:
    virtual ~Backend() = default;

    // The screen was opened at this size; show a borderless window centred on the desktop.
    virtual void OpenWindow(int width, int height) = 0;
    // Rows [firstRow, lastRow] of the visible page changed (called with the page lock held).
    virtual void VisibleRowsChanged(int firstRow, int lastRow) = 0;
    // PageCopy finished (called without the page lock); tests hang their scripts here.
    virtual void PageCopied() {}

    virtual void GetWindowPosition(int& x, int& y) = 0;
    virtual void SetWindowPosition(int x, int y) = 0;
    virtual bool KeyDown(int scanCode) = 0;
    virtual void Sleep(int milliseconds) = 0;
    // After a pause that the idle wait may stretch: returns once something was pushed onto
    // the event queue after its push count `seen`. The default blocks until then.
    virtual void WaitForInput(std::uint64_t seen);
    // A pause of `milliseconds` that the idle wait stretches until input after `seen`:
    // Sleep, then WaitForInput. A backend may wait for the two at once, as long as the
    // pause ends at the later of the two moments.
    virtual void SleepUntilInput(int milliseconds, std::uint64_t seen);
    virtual double Now() = 0;
    // Close the window; the core then ends the process.
    virtual void Shutdown() = 0;
    virtual const char* DriverName() const = 0;
    // The refresh rate of the display the window opened on, in Hz; 0 when unknown.
    virtual int RefreshRate() const = 0;
};

// Installs the backend that the platform uses from now on (not owned; nullptr to detach).
// Installing resets the platform: no screen, an empty queue, a fresh random generator.
void InstallBackend(Backend* backend);

// The lock that guards the visible page against the backend's presenting thread.
std::mutex& PageLock();

struct VisiblePage {
    const std::uint32_t* pixels = nullptr;  // width * 4 bytes a row
    int width = 0;
    int height = 0;
};
// Only valid while PageLock() is held.
VisiblePage LockedVisiblePage();

}  // namespace platform
