// The window backend: SDL2 for the window and its surface, Xlib for what the desktop needs
// (the X events themselves, window moves judged by the server, hints to the window
// manager, Xwayland and the desktop's scale). One borderless window, owned by the
// platform's own thread.
// Provides: the window (opened centred on the desktop, its position got and set), the
// changed rows of the visible page presented into the window surface within 30 ms of a
// page copy that changed them, input from the X events themselves (moves with
// desktop-relative dx/dy, presses of buttons 1/2/4 with the double-click rule on the
// server's clock, releases, the wheel, pointer enter (with a move to where a pointer that
// had moved in the window before came back) and leave, keys as PC set-1 scan codes with
// their held state), Sleep and Now. The platform thread sleeps while there is nothing to
// present and no event or request to take.
// On a desktop that asks for a scale of 2 or more (Xft.dpi), the window shows each page
// pixel as a square block of that many screen pixels and pointer positions are mapped
// back to page pixels; window positions and desktop movements stay in desktop pixels.
// Where the window manager refuses the program's own moves (some Wayland compositors, for
// X programs), the move of a drag is handed to the window manager instead; where a drag's
// first move took, its later moves go to the server without waiting for it.
// Leaves out: any GPU path, sound, text input, resizing and fullscreen; the window
// manager's close request is ignored, since the game ends only by itself.
//
// The class is split by concern: SdlX11Backend.cpp (the main thread's side and the request
// slot), PlatformThread.cpp (the thread's loop, SDL start-up, the window), X11Input.cpp
// (SDL's and X's events to InputEvents), SdlPresenter.cpp (the visible page to the window
// surface), X11Desktop.cpp (what the desktop shows and what its window manager is asked),
// DesktopScale.cpp (the scale from the X resource database), SdlKeyTable.cpp (SDL's key
// positions as scan codes), PromptWakeups.cpp (the threads' request to the scheduler);
// DesktopFeatures.h switches what goes beyond a plain window.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Backend.h"
#include "platform/core/Platform.h"
#include "platform/sdl_x11/DesktopFeatures.h"
#include "platform/sdl_x11/DirtyRows.h"
#include "platform/sdl_x11/SdlKeyTable.h"

// After the platform headers: Xlib's macros (None, Bool, ...) must not reach them.
#include <SDL.h>
#include <SDL_syswm.h>

namespace platform {

// True only on the platform thread: an exit begun there (by a library) must not wait for
// that thread to stop.
bool OnPlatformThread();

class SdlX11Backend final : public Backend {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto PresentInterval = std::chrono::milliseconds(30);

    explicit SdlX11Backend(const DesktopFeatures& features) : features_(features) {}
    ~SdlX11Backend() override = default;

    // Main thread. Starts the platform thread and waits until SDL is up; false with
    // `error` if not.
    bool Start(std::string& error);

    // Backend, main thread.
    void OpenWindow(int width, int height) override;
    void VisibleRowsChanged(int firstRow, int lastRow) override;  // page lock held
    void GetWindowPosition(int& x, int& y) override;
    void SetWindowPosition(int x, int y) override;
    void PageCopied() override;
    bool KeyDown(int scanCode) override;
    void Sleep(int milliseconds) override;
    void SleepUntilInput(int milliseconds, std::uint64_t seen) override;
    double Now() override;
    void Shutdown() override;
    const char* DriverName() const override { return "x11"; }
    int RefreshRate() const override { return refreshRate_; }

private:
    enum class RequestKind { Idle, Open, GetPosition, SetPosition, Stop };
    // The one slot through which the main thread hands work to the platform thread.
    struct Request {
        RequestKind kind = RequestKind::Idle;
        // In: the size to open or the position to move to. Out: the position got, or the
        // opened window's refresh rate in `a`.
        int a = 0;
        int b = 0;
        bool handedOver = false;  // out: the position read handed a drag to the window manager
        bool done = false;
        bool ok = false;
        std::string error;
    };

    // Main thread (SdlX11Backend.cpp).
    Request Call(RequestKind kind, int a = 0, int b = 0);
    // A position read that handed the drag over, with no move of the window after it yet
    // (main thread).
    bool readHandedOver_ = false;
    void Wake();

    // Platform thread (PlatformThread.cpp).
    void Run();
    bool StartVideo(std::string& error);
    bool CreateTheWindow(int width, int height, std::string& error);
    void DestroyTheWindow();
    bool ServeRequest();
    void MoveWindow(int x, int y);
    unsigned int HeldButton() const;  // the X button of a drag: the lowest of 1..3 held, or 0
    void HandOver(unsigned int button);
    void SendQuickMove();
    void EndQuickMoves();
    void WaitForWork(bool timed, Clock::time_point until);

    // Platform thread (X11Input.cpp).
    void Pump(bool dropMotion);
    // The pointer's motion at the head of the queue, taken without SDL; true when other
    // events wait behind it, for SDL's pump.
    bool TakeMotion();
    void DropMoveNotices();
    static int Filter(void* backend, SDL_Event* event);
    void Translate(const SDL_Event& event);
    void TranslateX(const XEvent& event);
    void QueueMove(double x, double y, double rootX, double rootY, bool entry = false);
    void QueueEntryMove();
    void QueuePress(unsigned int xButton, int rootX, int rootY, Time time);
    void EndHandedMoveUnlessHeld(bool held);
    void NoteButtonsSeenHeld(unsigned int state, Time time);
    void TranslateKey(const SDL_KeyboardEvent& key);

    // Platform thread (SdlPresenter.cpp).
    bool PresentDue(Clock::time_point now, Clock::time_point& when);
    void Present();
    void MarkAllRowsDirty();

    // Moves of a drag once they are known to take: the main thread reads the position
    // from here and leaves the next one here, and the platform thread sends it on without
    // waiting for the server, so a move costs no round trip.
    struct QuickMoves {
        bool on = false;       // the drag's moves take; (x, y) is where the window is going
        int x = 0;
        int y = 0;
        bool pending = false;  // (x, y) is still to be sent
    };

    std::thread thread_;
    int wakeFd_ = -1;  // written to rouse the platform thread from its wait

    std::mutex requestLock_;
    std::condition_variable requestChanged_;
    Request request_;            // guarded by requestLock_
    bool started_ = false;       // guarded by requestLock_
    bool threadServing_ = false; // guarded by requestLock_
    std::string startError_;     // guarded by requestLock_
    QuickMoves quick_;           // guarded by requestLock_

    DirtyRows dirtyRows_;  // guarded by PageLock()

    int refreshRate_ = 0;  // main thread: the display's, as the platform thread read it at the last open

    std::array<std::atomic<bool>, KeyCodeCount> keys_{};
    std::mutex keyLock_;
    std::condition_variable keyPressed_;
    std::uint64_t keyPresses_ = 0;  // guarded by keyLock_

    const DesktopFeatures features_;  // set before the platform thread starts

    // Only the platform thread touches these.
    SDL_Window* window_ = nullptr;
    Uint32 windowId_ = 0;
    Window xWindow_ = 0;
    Display* display_ = nullptr;
    int inputOpcode_ = -1;     // the X input extension's, whose motion events SDL asks for
    bool dropMotion_ = false;  // while pumping for a window-position call
    SDL_Surface* surface_ = nullptr;
    bool haveLastRoot_ = false;
    int lastRootX_ = 0;
    int lastRootY_ = 0;
    int lastMoveX_ = 0;              // the window position of the last move queued, page pixels
    int lastMoveY_ = 0;
    XCrossingEvent entry_{};     // the pointer's last entry, its move queued after SDL's own report
    bool entryPending_ = false;  // entry_ waits for its move
    bool afterEntry_ = false;    // the last move queued was an entry's
    bool hadPress_ = false;
    std::uint32_t lastPressMs_ = 0;
    int scale_ = 1;                  // screen pixels per page pixel, each way
    unsigned int heldButtons_ = 0;   // X buttons 1..3 held in the window, as bits 1 << n
    unsigned int pressedElsewhere_ = 0;  // those of them whose press went to another window
    bool onXwayland_ = false;
    bool movesRefused_ = false;      // on Xwayland, or a move of this window did not take: hand drags over
    unsigned int handedButton_ = 0;  // the X button of a drag the window manager moves, or 0
    int pressRootX_ = 0;             // where the last press was, on the desktop
    int pressRootY_ = 0;
    Time pressTime_ = 0;             // the server's time of the last press
    Clock::time_point lastPresent_{};
    std::vector<RowRun> runs_;  // the rows of the present under way
    std::vector<SDL_Rect> spans_;
    std::vector<std::uint32_t> scaledRow_;  // one page row widened to the window's scale
};

}  // namespace platform
