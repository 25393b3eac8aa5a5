// The window backend: a borderless SDL2 window on X11, owned by the platform's own thread.
// Provides: the window (opened centred on the desktop, its position got and set), the
// changed rows of the visible page presented into the window surface every 30 ms, input
// from the X events themselves (moves with desktop-relative dx/dy, presses of buttons
// 1/2/4 with the double-click rule on the server's clock, releases, the wheel, pointer
// enter and leave, keys as PC set-1 scan codes with their held state), Sleep and Now;
// and, for measuring it, one tick of the platform thread on request (SdlPresent.h).
// Leaves out: any GPU path, sound, text input, resizing and fullscreen; the window
// manager's close request is ignored, since the game ends only by itself.
#include <poll.h>
#include <sys/prctl.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Backend.h"
#include "platform/Platform.h"
#include "platform/SdlPresent.h"

// After the platform headers: Xlib's macros (None, Bool, ...) must not reach them.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/extensions/XInput2.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto PresentInterval = std::chrono::milliseconds(30);
constexpr int EarlyEndingSleepMs = 100;

// Scan codes as a PC keyboard sends them in set 1; keys sent with the E0 prefix are
// ExtendedKey + their code, so every key has one number below KeyCodeCount.
constexpr int ExtendedKey = 0x100;
constexpr int KeyCodeCount = 0x200;

constexpr std::array<std::uint16_t, SDL_NUM_SCANCODES> MakeSetOneTable() {
    std::array<std::uint16_t, SDL_NUM_SCANCODES> t{};
    constexpr std::uint16_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                           0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = letters[i];
    for (int i = 0; i < 10; ++i) t[SDL_SCANCODE_1 + i] = static_cast<std::uint16_t>(0x02 + i);  // 1..9, 0
    for (int i = 0; i < 10; ++i) t[SDL_SCANCODE_F1 + i] = static_cast<std::uint16_t>(0x3B + i);
    t[SDL_SCANCODE_F11] = 0x57;
    t[SDL_SCANCODE_F12] = 0x58;
    t[SDL_SCANCODE_ESCAPE] = 0x01;
    t[SDL_SCANCODE_MINUS] = 0x0C;
    t[SDL_SCANCODE_EQUALS] = 0x0D;
    t[SDL_SCANCODE_BACKSPACE] = 0x0E;
    t[SDL_SCANCODE_TAB] = 0x0F;
    t[SDL_SCANCODE_LEFTBRACKET] = 0x1A;
    t[SDL_SCANCODE_RIGHTBRACKET] = 0x1B;
    t[SDL_SCANCODE_RETURN] = 0x1C;
    t[SDL_SCANCODE_LCTRL] = 0x1D;
    t[SDL_SCANCODE_SEMICOLON] = 0x27;
    t[SDL_SCANCODE_APOSTROPHE] = 0x28;
    t[SDL_SCANCODE_GRAVE] = 0x29;
    t[SDL_SCANCODE_LSHIFT] = 0x2A;
    t[SDL_SCANCODE_BACKSLASH] = 0x2B;
    t[SDL_SCANCODE_NONUSHASH] = 0x2B;  // the same key position on ISO keyboards
    t[SDL_SCANCODE_COMMA] = 0x33;
    t[SDL_SCANCODE_PERIOD] = 0x34;
    t[SDL_SCANCODE_SLASH] = 0x35;
    t[SDL_SCANCODE_RSHIFT] = 0x36;
    t[SDL_SCANCODE_KP_MULTIPLY] = 0x37;
    t[SDL_SCANCODE_LALT] = 0x38;
    t[SDL_SCANCODE_SPACE] = 0x39;
    t[SDL_SCANCODE_CAPSLOCK] = 0x3A;
    t[SDL_SCANCODE_NUMLOCKCLEAR] = 0x45;
    t[SDL_SCANCODE_SCROLLLOCK] = 0x46;
    t[SDL_SCANCODE_KP_7] = 0x47;
    t[SDL_SCANCODE_KP_8] = 0x48;
    t[SDL_SCANCODE_KP_9] = 0x49;
    t[SDL_SCANCODE_KP_MINUS] = 0x4A;
    t[SDL_SCANCODE_KP_4] = 0x4B;
    t[SDL_SCANCODE_KP_5] = 0x4C;
    t[SDL_SCANCODE_KP_6] = 0x4D;
    t[SDL_SCANCODE_KP_PLUS] = 0x4E;
    t[SDL_SCANCODE_KP_1] = 0x4F;
    t[SDL_SCANCODE_KP_2] = 0x50;
    t[SDL_SCANCODE_KP_3] = 0x51;
    t[SDL_SCANCODE_KP_0] = 0x52;
    t[SDL_SCANCODE_KP_PERIOD] = 0x53;
    t[SDL_SCANCODE_NONUSBACKSLASH] = 0x56;
    t[SDL_SCANCODE_KP_ENTER] = ExtendedKey + 0x1C;
    t[SDL_SCANCODE_RCTRL] = ExtendedKey + 0x1D;
    t[SDL_SCANCODE_KP_DIVIDE] = ExtendedKey + 0x35;
    t[SDL_SCANCODE_PRINTSCREEN] = ExtendedKey + 0x37;
    t[SDL_SCANCODE_RALT] = ExtendedKey + 0x38;
    t[SDL_SCANCODE_HOME] = ExtendedKey + 0x47;
    t[SDL_SCANCODE_UP] = ExtendedKey + 0x48;
    t[SDL_SCANCODE_PAGEUP] = ExtendedKey + 0x49;
    t[SDL_SCANCODE_LEFT] = ExtendedKey + 0x4B;
    t[SDL_SCANCODE_RIGHT] = ExtendedKey + 0x4D;
    t[SDL_SCANCODE_END] = ExtendedKey + 0x4F;
    t[SDL_SCANCODE_DOWN] = ExtendedKey + 0x50;
    t[SDL_SCANCODE_PAGEDOWN] = ExtendedKey + 0x51;
    t[SDL_SCANCODE_INSERT] = ExtendedKey + 0x52;
    t[SDL_SCANCODE_DELETE] = ExtendedKey + 0x53;
    t[SDL_SCANCODE_LGUI] = ExtendedKey + 0x5B;
    t[SDL_SCANCODE_RGUI] = ExtendedKey + 0x5C;
    t[SDL_SCANCODE_APPLICATION] = ExtendedKey + 0x5D;
    return t;
}
constexpr auto SetOneTable = MakeSetOneTable();

// 0 for keys without a set-1 code.
int SetOneScanCode(SDL_Scancode code) {
    return code >= 0 && code < SDL_NUM_SCANCODES ? SetOneTable[code] : 0;
}

// X pointer buttons 1, 2, 3 (left, middle, right) as the platform numbers them; 0 for others.
std::int32_t ButtonCode(unsigned int xButton) {
    switch (xButton) {
        case Button1: return ButtonLeft;
        case Button2: return ButtonMiddle;
        case Button3: return ButtonRight;
        default: return 0;
    }
}

// True only on the platform thread: an exit begun there (by a library) must not wait
// for that thread to stop.
thread_local bool OnPlatformThread = false;

// Xlib's own handler calls exit() from the platform thread, whose exit handlers would
// then wait for that same thread; with the window gone there is nothing left to close.
int LostServer(Display*) {
    std::fprintf(stderr, "tumblix: lost the connection to the X server\n");
    std::fflush(nullptr);
    _exit(1);
}

class SdlBackend final : public Backend {
public:
    ~SdlBackend() override = default;

    // Starts the platform thread and waits until SDL is up; false with `error` if not.
    bool Start(std::string& error);

    void OpenWindow(int width, int height) override;
    void VisibleRowsChanged(int firstRow, int lastRow) override;
    void GetWindowPosition(int& x, int& y) override;
    void SetWindowPosition(int x, int y) override;
    bool KeyDown(int scanCode) override;
    void Sleep(int milliseconds) override;
    double Now() override;
    void Shutdown() override;
    const char* DriverName() const override { return "x11"; }

    PresentTick PresentOnce(bool wholePage);

private:
    enum class RequestKind { Idle, Open, GetPosition, SetPosition, PresentTick, Stop };
    // The one slot through which the main thread hands work to the platform thread.
    struct Request {
        RequestKind kind = RequestKind::Idle;
        int a = 0;
        int b = 0;
        bool done = false;
        bool ok = false;
        std::string error;
        std::int64_t nanoseconds = 0;  // a PresentTick's cost on the platform thread
    };

    // Main thread.
    Request Call(RequestKind kind, int a = 0, int b = 0);

    // Platform thread.
    void Run();
    bool StartVideo(std::string& error);
    bool CreateTheWindow(int width, int height, std::string& error);
    void DestroyTheWindow();
    bool ServeRequest();
    void Pump(bool dropMotion);
    static int Filter(void* backend, SDL_Event* event);
    void Translate(const SDL_Event& event);
    void TranslateX(const XEvent& event);
    void QueueMove(double x, double y, double rootX, double rootY);
    void TranslateKey(const SDL_KeyboardEvent& key);
    void Present();
    void MarkAllRowsDirty();
    void WaitForWork(Clock::time_point nextPresent);

    std::thread thread_;
    int wakeFd_ = -1;  // written by the main thread to rouse the platform thread

    std::mutex requestLock_;
    std::condition_variable requestChanged_;
    Request request_;            // guarded by requestLock_
    bool started_ = false;       // guarded by requestLock_
    bool threadServing_ = false; // guarded by requestLock_
    std::string startError_;     // guarded by requestLock_

    std::vector<unsigned char> dirtyRows_;  // guarded by PageLock()

    std::array<std::atomic<bool>, KeyCodeCount> keys_{};
    std::mutex keyLock_;
    std::condition_variable keyPressed_;
    std::uint64_t keyPresses_ = 0;  // guarded by keyLock_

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
    bool hadPress_ = false;
    std::uint32_t lastPressMs_ = 0;
    std::vector<SDL_Rect> spans_;
};

bool SdlBackend::Start(std::string& error) {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        error = std::string("no event descriptor: ") + std::strerror(errno);
        return false;
    }
    thread_ = std::thread(&SdlBackend::Run, this);
    std::unique_lock<std::mutex> hold(requestLock_);
    requestChanged_.wait(hold, [this] { return started_; });
    if (!threadServing_) {
        error = startError_;
        return false;
    }
    return true;
}

SdlBackend::Request SdlBackend::Call(RequestKind kind, int a, int b) {
    std::unique_lock<std::mutex> hold(requestLock_);
    if (!threadServing_) return {};
    request_ = Request{kind, a, b, false, false, {}};
    const std::uint64_t one = 1;
    // A full counter still leaves the descriptor readable, which is all the wake needs.
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
    requestChanged_.wait(hold, [this] { return request_.done || !threadServing_; });
    Request result = std::move(request_);
    request_ = Request{};
    return result;
}

void SdlBackend::OpenWindow(int width, int height) {
    {
        std::lock_guard<std::mutex> hold(PageLock());
        dirtyRows_.assign(static_cast<std::size_t>(height), 1);
    }
    const Request result = Call(RequestKind::Open, width, height);
    if (!result.ok) {
        std::fprintf(stderr, "tumblix: cannot open the window: %s\n",
                     result.error.empty() ? "the platform thread has stopped" : result.error.c_str());
        Exit(1);
    }
}

void SdlBackend::VisibleRowsChanged(int firstRow, int lastRow) {
    const int rows = static_cast<int>(dirtyRows_.size());
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, rows - 1);
    if (firstRow <= lastRow) std::fill(dirtyRows_.begin() + firstRow, dirtyRows_.begin() + lastRow + 1, 1);
}

void SdlBackend::GetWindowPosition(int& x, int& y) {
    const Request result = Call(RequestKind::GetPosition);
    x = result.ok ? result.a : 0;
    y = result.ok ? result.b : 0;
}

void SdlBackend::SetWindowPosition(int x, int y) { Call(RequestKind::SetPosition, x, y); }

PresentTick SdlBackend::PresentOnce(bool wholePage) {
    const Request result = Call(RequestKind::PresentTick, wholePage ? 1 : 0);
    return result.ok ? PresentTick{result.nanoseconds, result.b} : PresentTick{};
}

bool SdlBackend::KeyDown(int scanCode) {
    return scanCode > 0 && scanCode < KeyCodeCount && keys_[static_cast<std::size_t>(scanCode)].load();
}

void SdlBackend::Sleep(int milliseconds) {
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

double SdlBackend::Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec / 1000) / 1e6;
}

void SdlBackend::Shutdown() {
    if (OnPlatformThread || !thread_.joinable()) return;
    Call(RequestKind::Stop);
    thread_.join();
    close(wakeFd_);
    wakeFd_ = -1;
}

// ---- The platform thread ------------------------------------------------------------

void SdlBackend::Run() {
    OnPlatformThread = true;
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

    Clock::time_point nextPresent = Clock::now() + PresentInterval;
    while (ServeRequest()) {
        const Clock::time_point now = Clock::now();
        if (now >= nextPresent) {
            Present();
            nextPresent += PresentInterval;
            if (nextPresent <= now) nextPresent = now + PresentInterval;  // after a stall, no burst
        }
        // Last before waiting: presenting reads replies from the server, and any events
        // read with them must be taken now, as the descriptor will not signal them again.
        Pump(false);
        WaitForWork(nextPresent);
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

bool SdlBackend::StartVideo(std::string& error) {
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
    SDL_SetEventFilter(&SdlBackend::Filter, this);
    return true;
}

bool SdlBackend::CreateTheWindow(int width, int height, std::string& error) {
    DestroyTheWindow();
    window_ = SDL_CreateWindow("Tumblix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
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
    surface_ = SDL_GetWindowSurface(window_);
    if (surface_ == nullptr) {
        error = SDL_GetError();
        DestroyTheWindow();
        return false;
    }
    haveLastRoot_ = false;
    MarkAllRowsDirty();
    Present();
    return true;
}

void SdlBackend::DestroyTheWindow() {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    windowId_ = 0;
    xWindow_ = 0;
    surface_ = nullptr;
}

bool SdlBackend::ServeRequest() {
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
            break;
        case RequestKind::GetPosition:
            if (window_ != nullptr) {
                // Everything the server has sent so far is taken first, so the position
                // is current and the pointer motion before it is dropped.
                XSync(display_, False);
                Pump(true);
                SDL_GetWindowPosition(window_, &work.a, &work.b);
            }
            break;
        case RequestKind::SetPosition:
            if (window_ != nullptr) {
                SDL_SetWindowPosition(window_, work.a, work.b);
                XSync(display_, False);
                Pump(true);
            }
            break;
        case RequestKind::PresentTick:
            if (window_ != nullptr) {
                // What the loop in Run does when its timer is due, timed here.
                if (work.a != 0) MarkAllRowsDirty();
                spans_.clear();
                const Clock::time_point begun = Clock::now();
                Present();
                Pump(false);
                work.nanoseconds =
                    std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begun).count();
                work.b = 0;
                for (const SDL_Rect& span : spans_) work.b += span.h;
            }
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

void SdlBackend::Pump(bool dropMotion) {
    dropMotion_ = dropMotion;
    SDL_PumpEvents();
    dropMotion_ = false;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the filter keeps none; this is only a guard
}

int SdlBackend::Filter(void* backend, SDL_Event* event) {
    static_cast<SdlBackend*>(backend)->Translate(*event);
    return 0;  // nothing is left for SDL's own queue
}

void SdlBackend::Translate(const SDL_Event& event) {
    switch (event.type) {
        case SDL_SYSWMEVENT:
            if (event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
                TranslateX(event.syswm.msg->msg.x11.event);
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID != windowId_) break;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_ENTER: PushEvent({EventPointerEntered, 0, 0, 0, 0}); break;
                case SDL_WINDOWEVENT_LEAVE: PushEvent({EventPointerLeft, 0, 0, 0, 0}); break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    surface_ = nullptr;  // SDL makes a new one on the next request
                    MarkAllRowsDirty();
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED: MarkAllRowsDirty(); break;
                default: break;  // the close request among them: ignored
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: TranslateKey(event.key); break;
        default: break;
    }
}

void SdlBackend::TranslateX(const XEvent& event) {
    switch (event.type) {
        case MotionNotify: {
            // Core motion: without the input extension, and during a button's grab.
            const XMotionEvent& motion = event.xmotion;
            if (motion.window == xWindow_) QueueMove(motion.x, motion.y, motion.x_root, motion.y_root);
            return;
        }
        case GenericEvent: {
            // SDL asks the input extension for the window's motion, which then replaces
            // the core motion events.
            const XGenericEventCookie& cookie = event.xcookie;
            if (cookie.extension != inputOpcode_ || cookie.evtype != XI_Motion || cookie.data == nullptr) return;
            const auto* motion = static_cast<const XIDeviceEvent*>(cookie.data);
            if (motion->event == xWindow_) QueueMove(motion->event_x, motion->event_y, motion->root_x, motion->root_y);
            return;
        }
        case ButtonPress: {
            const XButtonEvent& button = event.xbutton;
            if (button.window != xWindow_) return;
            if (button.button == Button4 || button.button == Button5) {
                PushEvent({EventWheel, 0, button.button == Button4 ? 1 : -1, 0, 0});
                return;
            }
            const std::int32_t code = ButtonCode(button.button);
            if (code == 0) return;
            // The server's own time of the press: SDL's timestamps come in steps of the pump.
            const auto nowMs = static_cast<std::uint32_t>(button.time);
            const std::int32_t type = ClassifyPress(lastPressMs_, nowMs, hadPress_);
            hadPress_ = true;
            lastPressMs_ = nowMs;
            PushEvent({type, code, 0, 0, 0});
            return;
        }
        case ButtonRelease: {
            const XButtonEvent& button = event.xbutton;
            if (button.window != xWindow_) return;
            if (const std::int32_t code = ButtonCode(button.button); code != 0) {
                PushEvent({EventButtonRelease, code, 0, 0, 0});
            }
            return;
        }
        default: return;
    }
}

void SdlBackend::QueueMove(double x, double y, double rootX, double rootY) {
    if (dropMotion_) return;
    // Whole pixels as the core protocol counts them; the extension may report fractions.
    const int windowX = static_cast<int>(std::floor(x));
    const int windowY = static_cast<int>(std::floor(y));
    const int desktopX = static_cast<int>(std::floor(rootX));
    const int desktopY = static_cast<int>(std::floor(rootY));
    // Desktop movement from the root position of the last move queued, so motion
    // dropped around a window move still counts in the next one.
    const int dx = haveLastRoot_ ? desktopX - lastRootX_ : 0;
    const int dy = haveLastRoot_ ? desktopY - lastRootY_ : 0;
    haveLastRoot_ = true;
    lastRootX_ = desktopX;
    lastRootY_ = desktopY;
    PushEvent({EventMouseMove, windowX, windowY, dx, dy});
}

void SdlBackend::TranslateKey(const SDL_KeyboardEvent& key) {
    const int code = SetOneScanCode(key.keysym.scancode);
    if (code == 0) return;
    const bool down = key.type == SDL_KEYDOWN;
    keys_[static_cast<std::size_t>(code)].store(down);
    if (key.repeat != 0) return;  // a held key is one press
    PushEvent({down ? EventKeyDown : EventKeyUp, code, 0, 0, 0});
    if (down) {
        {
            std::lock_guard<std::mutex> hold(keyLock_);
            ++keyPresses_;
        }
        keyPressed_.notify_all();
    }
}

void SdlBackend::MarkAllRowsDirty() {
    std::lock_guard<std::mutex> hold(PageLock());
    std::fill(dirtyRows_.begin(), dirtyRows_.end(), 1);
}

void SdlBackend::Present() {
    if (window_ == nullptr) return;
    if (surface_ == nullptr) {
        surface_ = SDL_GetWindowSurface(window_);
        if (surface_ == nullptr) return;
        MarkAllRowsDirty();
    }
    const Uint32 format = surface_->format->format;
    // Page pixels are 0xAARRGGBB in memory order B, G, R, A: an XRGB surface takes them
    // as they are (the server ignores the fourth byte).
    const bool sameLayout = format == SDL_PIXELFORMAT_XRGB8888 || format == SDL_PIXELFORMAT_ARGB8888;
    spans_.clear();
    {
        std::lock_guard<std::mutex> hold(PageLock());
        const VisiblePage page = LockedVisiblePage();
        if (page.pixels == nullptr) return;
        const int width = std::min(page.width, surface_->w);
        const int height = std::min({page.height, surface_->h, static_cast<int>(dirtyRows_.size())});
        const std::size_t sourcePitch = static_cast<std::size_t>(page.width) * 4;
        auto* target = static_cast<std::uint8_t*>(surface_->pixels);
        for (int y = 0; y < height;) {
            if (dirtyRows_[static_cast<std::size_t>(y)] == 0) {
                ++y;
                continue;
            }
            int end = y;
            while (end < height && dirtyRows_[static_cast<std::size_t>(end)] != 0) ++end;
            const std::uint8_t* from = reinterpret_cast<const std::uint8_t*>(page.pixels) + y * sourcePitch;
            std::uint8_t* to = target + static_cast<std::ptrdiff_t>(y) * surface_->pitch;
            if (sameLayout) {
                for (int row = y; row < end; ++row, from += sourcePitch, to += surface_->pitch) {
                    std::memcpy(to, from, static_cast<std::size_t>(width) * 4);
                }
            } else {
                SDL_ConvertPixels(width, end - y, SDL_PIXELFORMAT_ARGB8888, from, static_cast<int>(sourcePitch),
                                  format, to, surface_->pitch);
            }
            spans_.push_back({0, y, width, end - y});
            y = end;
        }
        std::fill(dirtyRows_.begin(), dirtyRows_.end(), 0);
    }
    if (spans_.empty()) return;
    if (SDL_UpdateWindowSurfaceRects(window_, spans_.data(), static_cast<int>(spans_.size())) != 0) {
        surface_ = nullptr;  // stale after a change of the window; the next round starts afresh
    }
}

void SdlBackend::WaitForWork(Clock::time_point nextPresent) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextPresent - Clock::now()).count();
    const int timeoutMs = static_cast<int>(std::clamp<long long>(left + 1, 0, PresentInterval.count()));
    pollfd watched[2] = {{wakeFd_, POLLIN, 0}, {display_ != nullptr ? ConnectionNumber(display_) : -1, POLLIN, 0}};
    if (poll(watched, 2, timeoutMs) > 0 && (watched[0].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(wakeFd_, &count, sizeof count);
    }
}

SdlBackend*& TheSdlBackend() {
    static SdlBackend* backend = nullptr;
    return backend;
}

void ShutdownAtExit() {
    if (SdlBackend* backend = TheSdlBackend()) backend->Shutdown();
}

}  // namespace

PresentTick PresentOnce(bool wholePage) {
    SdlBackend* backend = TheSdlBackend();
    return backend != nullptr ? backend->PresentOnce(wholePage) : PresentTick{};
}

void Initialise(int, char**) {
    SdlBackend*& backend = TheSdlBackend();
    if (backend != nullptr) return;
    // The main thread's pauses are short (1 and 6 ms): let the kernel wake it on time
    // rather than up to its default 50 microseconds late.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // Lives for the whole process; the exit handler below stops its thread.
    backend = new SdlBackend;
    InstallBackend(backend);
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
