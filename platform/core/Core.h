// Platform-internal state shared by the core's files: the one screen, and how a drawing
// target (an image or the work page) is reached. Not for the game, widgets or gfx.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/core/Backend.h"
#include "platform/core/ImageBuffer.h"

namespace platform {

struct ClipRect {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive; empty when x2 < x1 or y2 < y1

    bool operator==(const ClipRect&) const = default;
};

struct Screen {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pages[2];
    int workPage = 0;
    bool viewSet = false;
    ClipRect view;  // always within the screen; the whole screen while no view is set
    std::uint32_t background = 0;
    // Held from ScreenPointer while page 0 is the work page until the caller's use of the
    // pointer ends (EndScreenPointerUse), so that raw writes are drawing like any other.
    std::unique_lock<std::mutex> pointerLease;
    bool pointerOut = false;  // from ScreenPointer to the end of its use
};

// The one screen. Only the main thread touches it, except the visible page, which the
// backend's thread reads under PageLock().
Screen& TheScreen();
Backend* CurrentBackend();

// A place to draw: rows of 32-bit pixels `pitch` bytes apart, the clip rectangle in the
// target's own pixels, and the origin that caller coordinates are relative to.
struct Surface {
    std::uint8_t* base = nullptr;
    std::ptrdiff_t pitch = 0;
    ClipRect clip;
    int originX = 0;
    int originY = 0;

    std::uint32_t* Row(int y) const { return reinterpret_cast<std::uint32_t*>(base + y * pitch); }
};

// The image, or the work page (with the view's clip and origin) for nullptr. False when
// there is nothing to draw into.
bool ResolveTarget(ImageBuffer* target, Surface& surface);

// Every drawing call reaches its target through this: it resolves the target and, while
// the work page is the visible page (page 0), holds the page lock for the call, so that the
// presenting thread never reads a row half drawn. A write into an image is noted as its
// change; drawing on the work page is reported to the idle wait (`clear` for Clear), which
// may leave it out. `ok` is false when there is nothing to draw into or the call is left out.
struct TargetAccess {
    explicit TargetAccess(ImageBuffer* target, bool clear = false);
    std::unique_lock<std::mutex> lock;
    Surface surface;
    bool ok = false;
};

// The end of a use of the screen pointer: the caller made a platform call other than
// drawing. Releases the page lock that the pointer held on page 0. Every call that waits
// for the platform thread, takes the page lock or ends a pass makes this first.
void EndScreenPointerUse();

// Every change of an image's pixels or header, by any path, is noted here: it gives the
// image a new version (never one it or another image had before) and tells the idle wait.
void NoteImageChanged(ImageBuffer* image);
std::uint64_t ImageVersion(const ImageBuffer* image);

// Bytes of pixel memory an image was created with (a capture may not grow past it).
std::size_t ImageCapacity(const ImageBuffer* image);

// Intersection of two inclusive rectangles.
ClipRect Intersect(const ClipRect& a, const ClipRect& b);
inline bool Empty(const ClipRect& r) { return r.x2 < r.x1 || r.y2 < r.y1; }

}  // namespace platform
