// The platform thread: its loop, SDL's start-up, the window's creation and the requests
// from the main thread; and the ends for a broken X connection. Every function here runs
// on the platform thread.
//
// The loop sleeps in poll() on two descriptors: the wake descriptor (a request, or a page
// copy that left rows to present) and the X connection (events). It wakes on a timer only
// while rows wait to be presented, so an untouched game costs this thread nothing; and as
// only the window's own pointer events are selected, neither does the pointer moving elsewhere.
#include "platform/sdl_x11/SdlX11Backend.h"

#include "platform/sdl_x11/DesktopScale.h"
#include "platform/sdl_x11/PromptWakeups.h"
#include "platform/sdl_x11/WindowIcon.h"
#include "platform/sdl_x11/X11Desktop.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {

thread_local bool OnThisThread = false;
constexpr char PlatformThreadName[] = "sdl-x11";
// The window's name on the desktop, and its name while iconified.
constexpr char WindowTitle[] = "Tumblix";

// How long a window manager may take to carry out a move before it counts as refused
// (those that carry them out take a few milliseconds). Misjudged, a drag is handed to the
// window manager, which moves the window with the pointer too.
constexpr int MovePatienceMs = 50;

// Xlib's own handlers call exit() from this thread, whose exit handlers would then wait
// for this same thread; and a dump of the failed request tells a player nothing. With the
// window gone or the connection broken there is nothing left to close.
int LostServer(Display*) {
    std::fprintf(stderr, "tumblix: lost the connection to the X server\n");
    std::fflush(nullptr);
    _exit(1);
}

int ProtocolError(Display* display, XErrorEvent* error) {
    char text[160] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "tumblix: the X server refused a request (%s; request %u.%u)\n", text,
                 static_cast<unsigned>(error->request_code), static_cast<unsigned>(error->minor_code));
    std::fflush(nullptr);
    _exit(1);
}

// The current mode's rate of the display that shows the window; 0 where SDL does not know it.
int RefreshRateOf(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return std::max(mode.refresh_rate, 0);
}

}  // namespace

bool OnPlatformThread() { return OnThisThread; }

void SdlX11Backend::Run() {
    OnThisThread = true;
    // Told apart from the main thread in debuggers, top -H and the tests that count wakeups.
    pthread_setname_np(pthread_self(), PlatformThreadName);
    AskForPromptWakeups();
    std::string error;
    const bool ok = StartVideo(error);
    {
        std::lock_guard<std::mutex> hold(requestLock_);
        started_ = true;
        threadServing_ = ok;
        startError_ = error;
    }
    requestChanged_.notify_all();
    if (!ok) return;

    while (ServeRequest()) {
        Clock::time_point when{};
        const bool pending = PresentDue(Clock::now(), when);
        if (pending && when <= Clock::now()) Present();
        // Last before waiting: presenting reads replies from the server, and any events
        // read with them must be taken now, as the descriptor will not signal them again.
        Pump(false);
        Clock::time_point next{};
        WaitForWork(PresentDue(Clock::now(), next), next);
    }
    DestroyTheWindow();
    SDL_Quit();
    {
        std::lock_guard<std::mutex> hold(requestLock_);
        threadServing_ = false;
        request_.ok = true;
        request_.done = true;
    }
    requestChanged_.notify_all();
}

bool SdlX11Backend::StartVideo(std::string& error) {
    // A plain X surface: the default re-creates the window for software OpenGL, at ten
    // times the memory and a third of a core.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SIGTERM and SIGINT end the process as usual instead of becoming an ignored quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Under a window manager the click that focuses the window still reaches the game.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Input comes from X's own events, so only the X11 driver will do.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // A puzzle in a small window has no reason to hold off the screen saver.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        SDL_Quit();
        return false;
    }
    XSetIOErrorHandler(&LostServer);
    // After SDL_Init, which puts a handler of its own in place; SDL's short-lived handlers
    // around single calls put this one back when they are done.
    XSetErrorHandler(&ProtocolError);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    // The mouse is read from the X events; SDL's own mouse events (among them a motion
    // clamped to the edge on leaving that the pointer never made) are not wanted.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_TEXTINPUT,
                        SDL_TEXTEDITING, SDL_QUIT}) {
        SDL_EventState(type, SDL_IGNORE);
    }
    SDL_StopTextInput();
    // Every event is translated as SDL dispatches it, in the server's order: the data of
    // an input-extension event lives only until then.
    SDL_SetEventFilter(&SdlX11Backend::Filter, this);
    return true;
}

bool SdlX11Backend::CreateTheWindow(int width, int height, std::string& error) {
    DestroyTheWindow();
    // Hidden until its size and hints are set, so that no window manager ever sees it
    // otherwise.
    window_ = SDL_CreateWindow(WindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        error = SDL_GetError();
        return false;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        error = "the window is not an X11 window";
        DestroyTheWindow();
        return false;
    }
    display_ = info.info.x11.display;
    xWindow_ = info.info.x11.window;
    int firstEvent = 0;
    int firstError = 0;
    if (XQueryExtension(display_, "XInputExtension", &inputOpcode_, &firstEvent, &firstError) == False) {
        inputOpcode_ = -1;
    }
    windowId_ = SDL_GetWindowID(window_);
    // Only the window's own pointer events: motion elsewhere on the desktop costs nothing.
    DeselectRawEventsOnRoot(display_);
    // SDL sets the no-decoration hint only when its atom already exists, which it does not
    // before a window manager has run.
    AskForNoDecorations(display_, xWindow_);
    DescribeTopLevel(display_, xWindow_, WindowTitle, WindowIcon());
    // Under Xwayland the compositor scales X programs itself.
    onXwayland_ = IsXwayland(display_);
    // Through Xwayland the program's own moves are refused (weston, sway) or, where they
    // take, the pointer motion that comes while the window moves can be placed by the
    // compositor's lag behind the move (under mutter a fast drag overshot by up to three
    // steps); the compositor moves the window by its own pointer exactly. So every drag
    // there is handed over, from its start.
    movesRefused_ = features_.moveHandOver && onXwayland_;
    scale_ = !features_.desktopScale || onXwayland_ ? 1 : DesktopScale(XResourceManagerString(display_));
    if (scale_ > 1) {
        SDL_SetWindowSize(window_, width * scale_, height * scale_);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    SDL_ShowWindow(window_);
    surface_ = SDL_GetWindowSurface(window_);
    if (surface_ == nullptr) {
        error = SDL_GetError();
        DestroyTheWindow();
        return false;
    }
    haveLastRoot_ = false;
    entryPending_ = false;
    afterEntry_ = false;
    heldButtons_ = 0;
    pressedElsewhere_ = 0;
    handedButton_ = 0;
    MarkAllRowsDirty();
    Present();
    return true;
}

void SdlX11Backend::DestroyTheWindow() {
    EndQuickMoves();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    windowId_ = 0;
    xWindow_ = 0;
    surface_ = nullptr;
}

bool SdlX11Backend::ServeRequest() {
    SendQuickMove();
    Request work;
    {
        std::lock_guard<std::mutex> hold(requestLock_);
        if (request_.kind == RequestKind::Idle || request_.done) return true;
        work = request_;
    }
    if (work.kind == RequestKind::Stop) return false;  // Run answers it once the window is gone

    work.ok = window_ != nullptr;
    switch (work.kind) {
        case RequestKind::Open:
            work.ok = CreateTheWindow(work.a, work.b, work.error);
            work.a = work.ok ? RefreshRateOf(window_) : 0;
            break;
        case RequestKind::GetPosition:
            if (window_ != nullptr) {
                // Where drags are handed over, the read that a drag's first move begins with
                // hands it over before its answer's round trip: a compositor that starts a
                // handed move from where the pointer is when asked leaves out all the pointer
                // did before, and under load the server may answer only after it moved on.
                // (The program reads its position only to move its window.)
                if (movesRefused_ && handedButton_ == 0 && HeldButton() != 0) {
                    HandOver(HeldButton());
                    work.handedOver = true;
                }
                // The server's answer, not SDL's idea: under a compositor that placed the
                // window itself the two differ.
                if (!RealPosition(display_, xWindow_, work.a, work.b))
                    SDL_GetWindowPosition(window_, &work.a, &work.b);
                // Its reply came after everything the server had sent before it: the pointer
                // motion up to now is dropped with this one round trip.
                Pump(true);
            }
            break;
        case RequestKind::SetPosition:
            if (window_ != nullptr) MoveWindow(work.a, work.b);
            break;
        default:
            break;
    }
    {
        std::lock_guard<std::mutex> hold(requestLock_);
        work.done = true;
        request_ = std::move(work);
    }
    requestChanged_.notify_all();
    return true;
}

void SdlX11Backend::MoveWindow(int x, int y) {
    // The window manager moves the window for the rest of this drag.
    if (handedButton_ != 0) return;
    const unsigned int button = HeldButton();
    // Where moves are refused, asking again is no use, and one compositor answers it by
    // putting the window back in the middle of the screen: a move asked for after the
    // handed drag ended (the program takes its events later than they come) is dropped.
    if (movesRefused_ && button == 0) return;
    if (!movesRefused_) {
        // Straight to the server: SDL's own call waits up to a tenth of a second for a move
        // that a refusing window manager never makes, while the pointer runs ahead. The
        // window has no frame of its own, so its position is its top-left pixel's.
        XMoveWindow(display_, xWindow_, x, y);
        // A window manager that ignores the program's moves leaves the window where it was
        // and says nothing; one that carries them out does so within milliseconds.
        // Unjudged, every move counts as taken: nothing is ever handed over.
        bool arrived = true;
        if (features_.moveHandOver) {
            arrived = ArrivesAt(display_, xWindow_, x, y, MovePatienceMs);
        } else {
            XSync(display_, False);
        }
        Pump(true);
        if (arrived) {
            if (features_.moveHandOver && button != 0) {
                // This drag's moves take: the rest go out without a wait, to where the
                // window is asked to be.
                std::lock_guard<std::mutex> hold(requestLock_);
                quick_ = QuickMoves{true, x, y, false};
            }
            return;
        }
        movesRefused_ = true;
        if (button == 0) return;
    }
    HandOver(button);
}

unsigned int SdlX11Backend::HeldButton() const {
    return heldButtons_ & (1u << Button1)   ? Button1
           : heldButtons_ & (1u << Button2) ? Button2
           : heldButtons_ & (1u << Button3) ? Button3
                                            : 0;
}

void SdlX11Backend::HandOver(unsigned int button) {
    // From where the drag began, so that a step just refused is made up too.
    HandMoveToWindowManager(display_, xWindow_, button, pressRootX_, pressRootY_, pressTime_);
    handedButton_ = button;
}

void SdlX11Backend::SendQuickMove() {
    int x = 0, y = 0;
    {
        std::lock_guard<std::mutex> hold(requestLock_);
        if (!quick_.pending) return;
        quick_.pending = false;
        x = quick_.x;
        y = quick_.y;
    }
    if (window_ == nullptr) return;
    XMoveWindow(display_, xWindow_, x, y);
    XFlush(display_);
}

void SdlX11Backend::EndQuickMoves() {
    // A move the main thread left goes out before the window's position is read again.
    SendQuickMove();
    std::lock_guard<std::mutex> hold(requestLock_);
    quick_ = QuickMoves{};
}

void SdlX11Backend::WaitForWork(bool timed, Clock::time_point until) {
    int timeoutMs = -1;  // nothing to present: only a wake or an event ends the wait
    if (timed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        // Rounded up, so the wait never ends just before the time and spins.
        timeoutMs = static_cast<int>(std::clamp<long long>(left + 1, 0, PresentInterval.count()));
    }
    pollfd watched[2] = {{wakeFd_, POLLIN, 0}, {display_ != nullptr ? ConnectionNumber(display_) : -1, POLLIN, 0}};
    if (poll(watched, 2, timeoutMs) > 0 && (watched[0].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(wakeFd_, &count, sizeof count);
    }
}

}  // namespace platform
