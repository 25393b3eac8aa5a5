// Input: SDL's and X's events turned into InputEvents on the queue, and the key state.
// Every function here runs on the platform thread, inside SDL's event pump.
#include "platform/sdl_x11/SdlX11Backend.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include <X11/extensions/XInput2.h>

namespace platform {

namespace {

// X pointer buttons 1, 2, 3 (left, middle, right) as the platform numbers them; 0 for others.
std::int32_t ButtonCode(unsigned int xButton) {
    switch (xButton) {
        case Button1: return ButtonLeft;
        case Button2: return ButtonMiddle;
        case Button3: return ButtonRight;
        default: return 0;
    }
}

// The window and its size, for the search below.
struct WindowAndSize {
    Window window;
    int width;
    int height;
};

// A notice that the window moved and kept its size. Called by Xlib for each queued event;
// it may not call Xlib itself.
Bool IsMoveNotice(Display*, XEvent* event, XPointer arg) {
    const auto* of = reinterpret_cast<const WindowAndSize*>(arg);
    return event->type == ConfigureNotify && event->xconfigure.window == of->window &&
                   event->xconfigure.width == of->width && event->xconfigure.height == of->height
               ? True
               : False;
}

}  // namespace

void SdlX11Backend::DropMoveNotices() {
    // SDL answers each notice that the window moved with two round trips to the server, to
    // keep a position that the backend never asks SDL for (it reads the server's own): a
    // drag would pay them at every move. Notices that the size changed still reach SDL.
    if (window_ == nullptr) return;
    WindowAndSize of{xWindow_, 0, 0};
    SDL_GetWindowSize(window_, &of.width, &of.height);
    XEventsQueued(display_, QueuedAfterReading);
    XEvent event;
    while (XCheckIfEvent(display_, &event, &IsMoveNotice, reinterpret_cast<XPointer>(&of)) != False) {
    }
}

void SdlX11Backend::Pump(bool dropMotion) {
    dropMotion_ = dropMotion;
    if (TakeMotion()) {
        DropMoveNotices();
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the filter keeps none; this is only a guard
    }
    if (entryPending_) QueueEntryMove();
    dropMotion_ = false;
}

// The pointer's motion comes by the hundred a second, and SDL's pump reads the connection
// again for every event it looks at: motion at the head of the queue is taken here, as SDL
// would hand it over, and the first event of another kind leaves the rest to SDL, in order.
// SDL itself needs nothing of the window's motion: its mouse events are not used.
bool SdlX11Backend::TakeMotion() {
    if (window_ == nullptr) return true;
    if (XEventsQueued(display_, QueuedAfterReading) == 0) return false;
    XEvent event;
    while (XEventsQueued(display_, QueuedAlready) > 0) {
        XPeekEvent(display_, &event);
        const bool coreMotion = event.type == MotionNotify && event.xmotion.window == xWindow_;
        const bool inputMotion = event.type == GenericEvent && event.xcookie.extension == inputOpcode_ &&
                                 event.xcookie.evtype == XI_Motion;
        if (!coreMotion && !inputMotion) return true;
        XNextEvent(display_, &event);
        if (inputMotion) {
            XGetEventData(display_, &event.xcookie);
            TranslateX(event);
            XFreeEventData(display_, &event.xcookie);
        } else {
            TranslateX(event);
        }
    }
    return false;
}

int SdlX11Backend::Filter(void* backend, SDL_Event* event) {
    static_cast<SdlX11Backend*>(backend)->Translate(*event);
    return 0;  // nothing is left for SDL's own queue
}

void SdlX11Backend::Translate(const SDL_Event& event) {
    switch (event.type) {
        case SDL_SYSWMEVENT:
            if (event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
                TranslateX(event.syswm.msg->msg.x11.event);
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID != windowId_) break;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_ENTER:
                    PushEvent({EventPointerEntered, 0, 0, 0, 0});
                    if (entryPending_) QueueEntryMove();
                    break;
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

void SdlX11Backend::TranslateX(const XEvent& event) {
    // An entry that SDL did not report (the pointer counted as in the window already) has
    // its move before the next event.
    if (entryPending_) QueueEntryMove();
    switch (event.type) {
        case MotionNotify: {
            // Core motion: without the input extension, and during a button's grab.
            const XMotionEvent& motion = event.xmotion;
            if (motion.window != xWindow_) return;
            if (handedButton_ != 0) EndHandedMoveUnlessHeld((motion.state & (Button1Mask << (handedButton_ - 1))) != 0);
            NoteButtonsSeenHeld(motion.state, motion.time);
            QueueMove(motion.x, motion.y, motion.x_root, motion.y_root);
            return;
        }
        case GenericEvent: {
            // SDL asks the input extension for the window's motion, which then replaces
            // the core motion events.
            const XGenericEventCookie& cookie = event.xcookie;
            if (cookie.extension != inputOpcode_ || cookie.evtype != XI_Motion || cookie.data == nullptr) return;
            const auto* motion = static_cast<const XIDeviceEvent*>(cookie.data);
            if (motion->event != xWindow_) return;
            if (handedButton_ != 0) {
                const bool inMask = static_cast<int>(handedButton_) < motion->buttons.mask_len * 8;
                EndHandedMoveUnlessHeld(inMask && XIMaskIsSet(motion->buttons.mask, handedButton_));
            }
            unsigned int state = 0;
            for (unsigned int xButton = Button1; xButton <= Button3; ++xButton) {
                if (static_cast<int>(xButton) < motion->buttons.mask_len * 8 &&
                    XIMaskIsSet(motion->buttons.mask, xButton)) {
                    state |= Button1Mask << (xButton - 1);
                }
            }
            NoteButtonsSeenHeld(state, motion->time);
            QueueMove(motion->event_x, motion->event_y, motion->root_x, motion->root_y);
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
            QueuePress(button.button, button.x_root, button.y_root, button.time);
            // Where drags are handed over, the drag this press may begin is handed over at its
            // first move, and a window manager that starts a handed move from where the
            // pointer is then would leave out all the pointer did before: a move at the
            // press's own position (no movement, so nothing a player sees) brings that first
            // move before the pointer goes anywhere.
            if (movesRefused_) QueueMove(button.x, button.y, button.x_root, button.y_root);
            return;
        }
        case ButtonRelease: {
            const XButtonEvent& button = event.xbutton;
            if (button.window != xWindow_) return;
            if (const std::int32_t code = ButtonCode(button.button); code != 0) {
                heldButtons_ &= ~(1u << button.button);
                pressedElsewhere_ &= ~(1u << button.button);
                if (button.button == handedButton_) handedButton_ = 0;
                PushEvent({EventButtonRelease, code, 0, 0, 0});
            }
            return;
        }
        case EnterNotify: {
            const XCrossingEvent& crossing = event.xcrossing;
            if (crossing.window != xWindow_) return;
            // Back in the window after a move the window manager made, the button up: some
            // keep the release to themselves (or send it only later). Handing the move over
            // gives up the pointer, which may bring the window an entry with the button still
            // down: that one ends nothing.
            if (handedButton_ != 0) {
                EndHandedMoveUnlessHeld((crossing.state & (Button1Mask << (handedButton_ - 1))) != 0);
            }
            // Not the crossings a grab makes: those come with a press the window sees too.
            if (crossing.mode == NotifyNormal) NoteButtonsSeenHeld(crossing.state, crossing.time);
            // The pointer may have moved anywhere while it was out (over another window, or
            // under one that covered this window): its entry is a move to where it is now, so
            // the hover and the next press use that place. Its dx/dy are the movement since
            // the last move queued, as for any move, so a drag still adds up; a drag the
            // window manager made has had its release queued just above. The move follows
            // SDL's report of the entry, which comes as SDL handles this same event.
            entry_ = crossing;
            entryPending_ = true;
            return;
        }
        case LeaveNotify:
            if (event.xcrossing.window == xWindow_ && event.xcrossing.mode == NotifyNormal) {
                NoteButtonsSeenHeld(event.xcrossing.state, event.xcrossing.time);
            }
            return;
        case DestroyNotify:
            // Another program destroyed the window: there is nowhere left to draw.
            if (event.xdestroywindow.window == xWindow_) {
                std::fprintf(stderr, "tumblix: the window was destroyed by another program\n");
                std::fflush(nullptr);
                _exit(1);
            }
            return;
        default: return;
    }
}

void SdlX11Backend::QueuePress(unsigned int xButton, int rootX, int rootY, Time time) {
    // A new drag may begin: its moves are judged afresh, from the real position.
    EndQuickMoves();
    heldButtons_ |= 1u << xButton;
    pressRootX_ = rootX;
    pressRootY_ = rootY;
    pressTime_ = time;
    // The server's own time of the press: SDL's timestamps come in steps of the pump.
    const auto nowMs = static_cast<std::uint32_t>(time);
    const std::int32_t type = ClassifyPress(lastPressMs_, nowMs, hadPress_);
    hadPress_ = true;
    lastPressMs_ = nowMs;
    PushEvent({type, ButtonCode(xButton), 0, 0, 0});
}

void SdlX11Backend::EndHandedMoveUnlessHeld(bool held) {
    if (handedButton_ == 0 || held) return;
    // The window manager ended the move it was handed and kept the release to itself: the
    // drag ends here for the program, as a release would have ended it.
    const std::int32_t code = ButtonCode(handedButton_);
    heldButtons_ &= ~(1u << handedButton_);
    handedButton_ = 0;
    PushEvent({EventButtonRelease, code, 0, 0, 0});
}

void SdlX11Backend::NoteButtonsSeenHeld(unsigned int state, Time time) {
    // Under sway, Xwayland sends a press that comes straight after the pointer jumped into
    // the window to where the pointer was before the jump, and the release with it: the
    // window sees only the pointer leave and come back with the button held. On plain X a
    // button comes in held only from a press made on another window, which is not the
    // program's, so only Xwayland's is read this way.
    if (!onXwayland_) return;
    for (unsigned int xButton = Button1; xButton <= Button3; ++xButton) {
        const unsigned int bit = 1u << xButton;
        const bool held = (state & (Button1Mask << (xButton - 1))) != 0;
        if (held && (heldButtons_ & bit) == 0) {
            // Pressed where the pointer last was in the window, at this event's time.
            pressedElsewhere_ |= bit;
            QueuePress(xButton, lastRootX_, lastRootY_, time);
            if (movesRefused_) PushEvent({EventMouseMove, lastMoveX_, lastMoveY_, 0, 0});
        } else if (!held && (pressedElsewhere_ & heldButtons_ & bit) != 0) {
            // Its release went where its press did.
            pressedElsewhere_ &= ~bit;
            heldButtons_ &= ~bit;
            if (handedButton_ == xButton) handedButton_ = 0;
            PushEvent({EventButtonRelease, ButtonCode(xButton), 0, 0, 0});
        }
    }
}

void SdlX11Backend::QueueEntryMove() {
    entryPending_ = false;
    // Only a pointer that comes back: the entry of a window that just opened may place a
    // pointer that is not there at all (Xwayland puts it where it last knew one, at the
    // start the middle of its screen, where the window opens), and until the first move
    // no block counts as under the pointer.
    if (!haveLastRoot_) return;
    QueueMove(entry_.x, entry_.y, entry_.x_root, entry_.y_root, true);
}

void SdlX11Backend::QueueMove(double x, double y, double rootX, double rootY, bool entry) {
    if (dropMotion_) return;
    // Whole pixels as the core protocol counts them (the extension may report fractions),
    // then page pixels: a scaled window shows each as a block of scale_ x scale_.
    const int windowX = static_cast<int>(std::floor(x / scale_));
    const int windowY = static_cast<int>(std::floor(y / scale_));
    const int desktopX = static_cast<int>(std::floor(rootX));
    const int desktopY = static_cast<int>(std::floor(rootY));
    // A pointer that moves into the window brings its entry and then a motion to the same
    // place; the entry's move has stood for that motion already.
    const bool repeatsEntry = afterEntry_ && !entry && windowX == lastMoveX_ && windowY == lastMoveY_ &&
                              desktopX == lastRootX_ && desktopY == lastRootY_;
    afterEntry_ = entry;
    if (repeatsEntry) return;
    // Desktop movement from the root position of the last move queued, so motion
    // dropped around a window move still counts in the next one.
    const int dx = haveLastRoot_ ? desktopX - lastRootX_ : 0;
    const int dy = haveLastRoot_ ? desktopY - lastRootY_ : 0;
    haveLastRoot_ = true;
    lastRootX_ = desktopX;
    lastRootY_ = desktopY;
    lastMoveX_ = windowX;
    lastMoveY_ = windowY;
    PushEvent({EventMouseMove, windowX, windowY, dx, dy});
}

void SdlX11Backend::TranslateKey(const SDL_KeyboardEvent& key) {
    const int code = SetOneScanCode(key.keysym.scancode);
    if (code == 0) return;
    const bool down = key.type == SDL_KEYDOWN;
    keys_[static_cast<std::size_t>(code)].store(down);
    if (key.repeat != 0) return;  // a held key is one press
    // Counted before it is queued: a sleep the program starts on taking this press must
    // not be ended by the press itself.
    if (down) {
        {
            std::lock_guard<std::mutex> hold(keyLock_);
            ++keyPresses_;
        }
        keyPressed_.notify_all();
    }
    PushEvent({down ? EventKeyDown : EventKeyUp, code, 0, 0, 0});
}

}  // namespace platform
