// Platform-internal state shared by the core's files: the one screen, and how a drawing
// target (an image or the work page) is reached. Not for the game, widgets or gfx.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/core/Backend.h"
#include "platform/core/ImageBuffer.h"

namespace platform {

struct ClipRect {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive; empty when x2 < x1 or y2 < y1

    bool operator==(const ClipRect&) const = default;
};

// Page memory comes straight from the system, whole memory pages, so that the checked build
// can make it read-only (CheckedPass.h).
void* AllocatePageMemory(std::size_t bytes);
void FreePageMemory(void* memory, std::size_t bytes);
// Bytes of whole memory pages that `bytes` takes.
std::size_t PageMemoryBytes(std::size_t bytes);

template <typename T>
struct PageMemory {
    using value_type = T;
    PageMemory() = default;
    template <typename U>
    PageMemory(const PageMemory<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocatePageMemory(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { FreePageMemory(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const PageMemory<U>&) const {
        return true;
    }
};
using PagePixels = std::vector<std::uint32_t, PageMemory<std::uint32_t>>;

struct Screen {
    int width = 0;
    int height = 0;
    PagePixels pages[2];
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

struct RowKernels;

// A place to draw: rows of 32-bit pixels `pitch` bytes apart, the clip rectangle in the
// target's own pixels, the origin that caller coordinates are relative to, and the row
// kernels to draw with (the chosen ones, or the plain ones of the checked build's copy).
struct Surface {
    std::uint8_t* base = nullptr;
    std::ptrdiff_t pitch = 0;
    ClipRect clip;
    int originX = 0;
    int originY = 0;
    const RowKernels* kernels = nullptr;

    std::uint32_t* Row(int y) const { return reinterpret_cast<std::uint32_t*>(base + y * pitch); }
};

// The image, or the work page (with the view's clip and origin) for nullptr, with the
// chosen kernels. False when there is nothing to draw into. Touches nothing.
bool ResolveTarget(ImageBuffer* target, Surface& surface);

struct DrawCall;

// Every drawing call arrives here as data (DrawCall.h). Into an image it is carried out at
// once and noted as the image's change. On the work page it is kept in the pass's record
// (PassRecord.h) while one is being made, and otherwise carried out at once, holding the
// page lock while the work page is the visible page, so that the presenting thread never
// reads a row half drawn.
void Draw(ImageBuffer* target, const DrawCall& call);

// Carries the pass's record out on the work page, if one is being made: what follows reads
// or changes what the record's calls drew or drew from.
void DrawOutPassRecord();

// The end of a use of the screen pointer: the caller made a platform call other than
// drawing. Releases the page lock that the pointer held on page 0. Every call that waits
// for the platform thread, takes the page lock or ends a pass makes this first.
void EndScreenPointerUse();

// Every change of an image's pixels or header, by any path, is noted here: it gives the
// image a new version (never one it or another image had before) and tells the idle wait.
void NoteImageChanged(ImageBuffer* image);
// The version is kept this far into the image's prefix (Image.cpp); read on every blit.
constexpr std::size_t ImageVersionOffset = 16;
inline std::uint64_t ImageVersion(const ImageBuffer* image) {
    std::uint64_t version;
    std::memcpy(&version, reinterpret_cast<const std::uint8_t*>(image) - ImagePrefixSize + ImageVersionOffset,
                sizeof version);
    return version;
}

// Bytes of pixel memory an image was created with (a capture may not grow past it).
std::size_t ImageCapacity(const ImageBuffer* image);
// Whether CreateImage made the image (tests and the fuzz target make some in memory of their own).
bool MadeByCreateImage(const ImageBuffer* image);

// Intersection of two inclusive rectangles.
inline ClipRect Intersect(const ClipRect& a, const ClipRect& b) {
    return {a.x1 > b.x1 ? a.x1 : b.x1, a.y1 > b.y1 ? a.y1 : b.y1, a.x2 < b.x2 ? a.x2 : b.x2, a.y2 < b.y2 ? a.y2 : b.y2};
}
inline bool Empty(const ClipRect& r) { return r.x2 < r.x1 || r.y2 < r.y1; }

}  // namespace platform
