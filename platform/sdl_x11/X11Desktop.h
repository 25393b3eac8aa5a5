// What the desktop around the window shows, read from the X server, and what the program
// asks of its window manager. Every function here runs on the platform thread (it uses
// SDL's X connection).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <span>

namespace platform {

// True when the server is Xwayland (its input devices say so): the compositor then
// scales X programs itself, and may refuse a program's own moves.
bool IsXwayland(Display* display);

// Stops the raw input events that SDL asks for on the root window (for its relative mouse
// mode and global pointer state, neither used here): the server sends one for every motion
// anywhere on the desktop, and each would wake the platform thread. Everything else selected
// there, and every event selected on the window, stays.
void DeselectRawEventsOnRoot(Display* display);

// Marks the window as wanting no decorations, whether or not a window manager runs yet
// (one that starts later reads it when it takes the window over).
void AskForNoDecorations(Display* display, Window window);

// Presents the window to the desktop as the game's own top-level window: its class
// "tumblix" (what desktops match with the desktop entry), `iconName` as the name shown for
// it while iconified (WM_ICON_NAME), `icon` in the layout of _NET_WM_ICON (WindowIcon.h),
// and no WM_TRANSIENT_FOR. Before the window is mapped.
void DescribeTopLevel(Display* display, Window window, const char* iconName,
                      std::span<const std::uint32_t> icon);

// Where the window's top-left pixel really is on the desktop, as the server knows it.
bool RealPosition(Display* display, Window window, int& x, int& y);

// Whether the window stands at (x, y) on the desktop, waiting up to `patienceMs` for a
// window manager to carry out a move asked of it.
bool ArrivesAt(Display* display, Window window, int x, int y, int patienceMs);

// Hands the move of the window to the window manager for the rest of the drag that
// `button` (1 to 3, X's numbering) holds, the drag having begun with the pointer at
// (rootX, rootY): the window manager moves the window by the pointer's movement from there.
void HandMoveToWindowManager(Display* display, Window window, unsigned int button, int rootX, int rootY,
                             Time pressTime);

}  // namespace platform
