// Xwayland, the root window's raw events, the no-decoration hint, the window's class, icon
// name, icon and standing, its real position and the move handed to the window manager. Every
// function here runs on the platform thread.
#include "platform/sdl_x11/X11Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace platform {

namespace {

// The window manager's "move" in _NET_WM_MOVERESIZE, and the source of a normal program.
constexpr long MoveResizeMove = 8;
constexpr long SourceApplication = 1;

}  // namespace

bool IsXwayland(Display* display) {
    int opcode = 0, event = 0, error = 0;
    // Newer servers name themselves; older ones only in their input devices' names.
    if (XQueryExtension(display, "XWAYLAND", &opcode, &event, &error) != False) return true;
    if (XQueryExtension(display, "XInputExtension", &opcode, &event, &error) == False) return false;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        found = devices[i].name != nullptr && std::strncmp(devices[i].name, "xwayland-", 9) == 0;
    }
    if (devices != nullptr) XIFreeDeviceInfo(devices);
    return found;
}

void DeselectRawEventsOnRoot(Display* display) {
    const Window root = DefaultRootWindow(display);
    int count = 0;
    // Our own connection's selections only; none without version 2 of the extension.
    XIEventMask* masks = XIGetSelectedEvents(display, root, &count);
    if (masks == nullptr) return;
    for (int i = 0; i < count; ++i) {
        XIEventMask& selected = masks[i];
        bool changed = false;
        for (const int type : {XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress, XI_RawButtonRelease, XI_RawMotion,
                               XI_RawTouchBegin, XI_RawTouchUpdate, XI_RawTouchEnd}) {
            if (type < selected.mask_len * 8 && XIMaskIsSet(selected.mask, type)) {
                XIClearMask(selected.mask, type);
                changed = true;
            }
        }
        if (changed) XISelectEvents(display, root, &selected, 1);
    }
    XFree(masks);
}

void AskForNoDecorations(Display* display, Window window) {
    // The Motif hints: flags (decorations given), functions, decorations (none), input
    // mode, status.
    const Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    long value[5] = {2, 0, 0, 0, 0};
    XChangeProperty(display, window, hints, hints, 32, PropModeReplace, reinterpret_cast<unsigned char*>(value), 5);
}

void DescribeTopLevel(Display* display, Window window, const char* iconName,
                      std::span<const std::uint32_t> icon) {
    // Named here, not left to the library, which takes the executable's file name.
    char name[] = "tumblix";
    XClassHint classHint{name, name};
    XSetClassHint(display, window, &classHint);
    // The library sets the window's name but not this one, which pagers and taskbars of
    // the older kind show.
    XSetIconName(display, window, iconName);
    // Format 32 goes through Xlib as longs, whatever their width.
    const std::vector<long> words(icon.begin(), icon.end());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(words.data()),
                    static_cast<int>(words.size()));
    // SDL marks a borderless window as the root window's transient when the no-decoration
    // hint's atom is not yet known to the server (no window manager has run); a window
    // manager that starts later would then treat the game as a dialog of nothing.
    XDeleteProperty(display, window, XA_WM_TRANSIENT_FOR);
}

bool RealPosition(Display* display, Window window, int& x, int& y) {
    Window child = 0;
    return XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != False;
}

bool ArrivesAt(Display* display, Window window, int x, int y, int patienceMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(patienceMs);
    for (;;) {
        XSync(display, False);
        int realX = 0, realY = 0;
        if (!RealPosition(display, window, realX, realY)) return true;  // nothing to judge by
        if (realX == x && realY == y) return true;
        if (Clock::now() >= deadline) return false;
        // A window manager answers within a few milliseconds; one that refuses never does.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void HandMoveToWindowManager(Display* display, Window window, unsigned int button, int rootX, int rootY,
                             Time pressTime) {
    // The press gave this program the pointer; the window manager needs it to move the window.
    XUngrabPointer(display, pressTime);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = rootX;
    message.xclient.data.l[1] = rootY;
    message.xclient.data.l[2] = MoveResizeMove;
    message.xclient.data.l[3] = static_cast<long>(button);
    message.xclient.data.l[4] = SourceApplication;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &message);
    XFlush(display);
}

}  // namespace platform
