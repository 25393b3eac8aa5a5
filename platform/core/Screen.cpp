// The screen: two pages, the work-page select, the view, clear and page copy.
#include <algorithm>
#include <limits>
#include <mutex>

#include "platform/core/Blit.h"
#include "platform/core/Core.h"
#include "platform/core/IdleWait.h"
#include "platform/core/Platform.h"

namespace platform {

namespace {
constexpr std::uint32_t OpenedPageColour = 0xFF000000;
constexpr std::int64_t MaxPageBytes = std::numeric_limits<std::int32_t>::max();
}  // namespace

Screen& TheScreen() {
    // Made first, the page lock is released last: a pointer's hold may outlast the program.
    // Both in one initialisation, so that a call costs one check.
    static Screen screen = (PageLock(), Screen{});
    return screen;
}

std::mutex& PageLock() {
    static std::mutex lock;
    return lock;
}

VisiblePage LockedVisiblePage() {
    Screen& s = TheScreen();
    if (s.width == 0) return {};
    return {s.pages[0].data(), s.width, s.height};
}

ClipRect Intersect(const ClipRect& a, const ClipRect& b) {
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

void OpenScreen(int width, int height) {
    Backend* backend = CurrentBackend();
    if (width < 1 || height < 1 || backend == nullptr) return;
    // A page must stay addressable by the 32-bit pitch and offsets that callers are given.
    if (static_cast<std::int64_t>(width) * height * 4 > MaxPageBytes) return;
    Screen& s = TheScreen();
    EndScreenPointerUse();
    NoteUnrepeatable();
    {
        std::lock_guard<std::mutex> hold(PageLock());
        s.width = width;
        s.height = height;
        const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        s.pages[0].assign(pixels, OpenedPageColour);
        s.pages[1].assign(pixels, OpenedPageColour);
        s.workPage = 0;
        s.clear.Reset(width);
        s.pointerOut = false;
        s.viewSet = false;
        s.view = {0, 0, width - 1, height - 1};
    }
    backend->OpenWindow(width, height);
}

bool ScreenOpen() { return TheScreen().width > 0; }

void SetWorkPage(int page) {
    Screen& s = TheScreen();
    if (page != 0 && page != 1) return;
    EndScreenPointerUse();
    if (page != s.workPage) {
        NoteUnrepeatable();
        // The region is the work page's; the page left keeps its pixels in memory.
        s.clear.MaterialiseAll(s.pages[s.workPage].data());
    }
    // The presenting thread must not see the switch half made.
    std::lock_guard<std::mutex> hold(PageLock());
    s.workPage = page;
}

std::uint32_t* ScreenPointer() {
    Screen& s = TheScreen();
    if (s.width == 0) return nullptr;
    NoteScreenPointer();
    // Raw reads and writes see memory: the region is written, and nothing defers while in use.
    s.clear.MaterialiseAll(s.pages[s.workPage].data());
    s.pointerOut = true;
    // On the visible page the caller's raw writes are drawing: the presenting thread waits
    // until the use ends.
    if (s.workPage == 0 && !s.pointerLease.owns_lock()) s.pointerLease = std::unique_lock<std::mutex>(PageLock());
    return s.pages[s.workPage].data();
}

void EndScreenPointerUse() {
    Screen& s = TheScreen();
    s.pointerOut = false;
    if (s.pointerLease.owns_lock()) s.pointerLease.unlock();
}

ScreenInfo GetScreenInfo() {
    const Screen& s = TheScreen();
    ScreenInfo info;
    if (s.width == 0) return info;
    info.width = s.width;
    info.height = s.height;
    info.depth = 32;
    info.bytesPerPixel = 4;
    info.pitch = s.width * 4;
    Backend* backend = CurrentBackend();
    info.driverName = backend != nullptr ? backend->DriverName() : "";
    info.refreshRate = backend != nullptr ? backend->RefreshRate() : 0;
    return info;
}

void SetView(int x1, int y1, int x2, int y2) {
    Screen& s = TheScreen();
    if (s.width == 0) return;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    const ClipRect view = Intersect({x1, y1, x2, y2}, {0, 0, s.width - 1, s.height - 1});
    if (!s.viewSet || view != s.view) NoteUnrepeatable();
    s.view = view;
    s.viewSet = true;
}

void SetBackgroundColour(std::uint32_t colour) {
    Screen& s = TheScreen();
    if (colour != s.background) NoteUnrepeatable();
    s.background = colour;
}
std::uint32_t BackgroundColour() { return TheScreen().background; }

void Clear() {
    const TargetAccess access(nullptr, true);
    if (!access.ok) return;
    const Surface& surface = access.surface;
    const ClipRect& view = surface.clip;
    const std::uint32_t colour = TheScreen().background;
    if (surface.clear != nullptr) {
        surface.clear->Clear(surface.Row(0), {view.x1, view.y1, view.x2, view.y2}, colour);
        return;
    }
    FillRows(surface.Row(view.y1) + view.x1, surface.pitch, view.x2 - view.x1 + 1, view.y2 - view.y1 + 1,
             colour);
}

void PageCopy() {
    Screen& s = TheScreen();
    Backend* backend = CurrentBackend();
    if (s.width == 0 || backend == nullptr) return;
    EndScreenPointerUse();
    if (Empty(s.view)) {
        // Nothing to copy.
    } else if (s.workPage == 0) {
        // Drawing went straight onto the visible page, which cannot tell what is new.
        std::lock_guard<std::mutex> hold(PageLock());
        backend->VisibleRowsChanged(s.view.y1, s.view.y2);
    } else {
        const std::uint32_t* from = s.pages[s.workPage].data();
        std::uint32_t* to = s.pages[0].data();
        const int columns = s.view.x2 - s.view.x1 + 1;
        const auto copyChanged = ChosenRowKernels().copyChanged;
        s.clear.MaterialiseAll(s.pages[s.workPage].data());
        std::lock_guard<std::mutex> hold(PageLock());
        int changedFrom = -1;
        // Only rows that differ are written and reported, so an unchanged frame costs the
        // backend nothing to present. Each row is compared and, where it differs, copied in
        // the same pass.
        for (int y = s.view.y1; y <= s.view.y2 + 1; ++y) {
            bool rowChanged = false;
            if (y <= s.view.y2) {
                const std::size_t at = static_cast<std::size_t>(y) * s.width + s.view.x1;
                rowChanged = copyChanged(to + at, from + at, columns);
            }
            if (rowChanged && changedFrom < 0) changedFrom = y;
            if (!rowChanged && changedFrom >= 0) {
                backend->VisibleRowsChanged(changedFrom, y - 1);
                changedFrom = -1;
            }
        }
    }
    NotePageCopy();
    backend->PageCopied();
}

// The desktop may move the window without an event: a position read is news.
void GetWindowPosition(int& x, int& y) {
    x = 0;
    y = 0;
    EndScreenPointerUse();
    NoteUnrepeatable();
    if (Backend* backend = CurrentBackend(); backend != nullptr && ScreenOpen())
        backend->GetWindowPosition(x, y);
}

void SetWindowPosition(int x, int y) {
    EndScreenPointerUse();
    NoteUnrepeatable();
    if (Backend* backend = CurrentBackend(); backend != nullptr && ScreenOpen())
        backend->SetWindowPosition(x, y);
}

TargetAccess::TargetAccess(ImageBuffer* target, bool clear) {
    Screen& s = TheScreen();
    if (target == nullptr && s.width > 0) {
        const bool wholeClear = clear && s.view == ClipRect{0, 0, s.width - 1, s.height - 1};
        if (!NoteWorkPageDrawing(wholeClear)) return;
        // A screen pointer in use on page 0 holds the lock already.
        if (s.workPage == 0 && !s.pointerLease.owns_lock()) lock = std::unique_lock<std::mutex>(PageLock());
    }
    ok = ResolveTarget(target, surface);
    if (ok && target != nullptr) NoteImageChanged(target);
}

bool ResolveTarget(ImageBuffer* target, Surface& surface) {
    if (target != nullptr) {
        surface.base = PixelBytes(target);
        surface.pitch = target->pitch;
        surface.clip = {0, 0, target->width - 1, target->height - 1};
        surface.originX = 0;
        surface.originY = 0;
        return target->width > 0 && target->height > 0;
    }
    Screen& s = TheScreen();
    if (s.width == 0) return false;
    surface.base = reinterpret_cast<std::uint8_t*>(s.pages[s.workPage].data());
    surface.pitch = static_cast<std::ptrdiff_t>(s.width) * 4;
    surface.clip = s.view;
    // Screen coordinates count from the view's corner only while a view is set.
    surface.originX = s.viewSet ? s.view.x1 : 0;
    surface.originY = s.viewSet ? s.view.y1 : 0;
    if (s.workPage != 0 && !s.pointerOut && DeferredClearEnabled()) {
        surface.clear = &s.clear;
    } else {
        // Switched off with a region left (a test): it is written before drawing goes on.
        s.clear.MaterialiseAll(s.pages[s.workPage].data());
    }
    return !Empty(s.view);
}

}  // namespace platform
