// The screen: two pages, the work-page select, the view, clear and page copy.
#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

#include "platform/Core.h"
#include "platform/FrameJournal.h"
#include "platform/Platform.h"

namespace platform {

namespace {
constexpr std::uint32_t OpenedPageColour = 0xFF000000;
constexpr std::int64_t MaxPageBytes = std::numeric_limits<std::int32_t>::max();
}  // namespace

Screen& TheScreen() {
    static Screen screen;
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
    TheJournal().Reset();  // drawing recorded for the old pages has nowhere to go
    {
        std::lock_guard<std::mutex> hold(PageLock());
        s.width = width;
        s.height = height;
        const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        s.pages[0].assign(pixels, OpenedPageColour);
        s.pages[1].assign(pixels, OpenedPageColour);
        s.workPage = 0;
        s.viewSet = false;
        s.copiedValid = false;
        s.view = {0, 0, width - 1, height - 1};
    }
    backend->OpenWindow(width, height);
}

bool ScreenOpen() { return TheScreen().width > 0; }

void SetWorkPage(int page) {
    Screen& s = TheScreen();
    if ((page != 0 && page != 1) || page == s.workPage) return;
    // Drawing recorded for the old page lands there; nothing carries over to the new one.
    TheJournal().Flush();
    TheJournal().Reset();
    s.workPage = page;
    s.copiedValid = false;
}

std::uint32_t* ScreenPointer() {
    Screen& s = TheScreen();
    if (s.width == 0) return nullptr;
    // The caller may write the page directly: pending drawing must be there first, and
    // this frame can no longer be known from its recorded calls alone.
    TheJournal().FlushForDirectWrite();
    return s.pages[s.workPage].data();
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
    return info;
}

void SetView(int x1, int y1, int x2, int y2) {
    Screen& s = TheScreen();
    if (s.width == 0) return;
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    s.view = Intersect({x1, y1, x2, y2}, {0, 0, s.width - 1, s.height - 1});
    s.viewSet = true;
}

void SetBackgroundColour(std::uint32_t colour) { TheScreen().background = colour; }
std::uint32_t BackgroundColour() { return TheScreen().background; }

void Clear() {
    Screen& s = TheScreen();
    if (s.width == 0 || Empty(s.view)) return;
    DrawOp op;
    op.kind = DrawKind::Clear;
    op.x1 = s.view.x1;
    op.y1 = s.view.y1;
    op.x2 = s.view.x2;
    op.y2 = s.view.y2;
    op.colour = s.background;
    op.clip = s.view;
    TheJournal().Record(op);
}

void PageCopy() {
    Screen& s = TheScreen();
    Backend* backend = CurrentBackend();
    if (s.width == 0 || backend == nullptr) return;
    const ClipRect changed = TheJournal().FinishFrame();
    const bool sameCopy = s.copiedValid && s.copiedView == s.view;
    // While the visible page holds the last copy of this view, only rows where the work page
    // changed since can differ.
    const ClipRect rows = sameCopy ? Intersect(changed, s.view) : s.view;
    if (Empty(rows) && s.workPage != 0) {
        // The visible page already holds this very rectangle of the work page.
    } else if (s.workPage == 0 && !Empty(s.view)) {
        // Drawing went straight onto the visible page; the backend must present it all.
        std::lock_guard<std::mutex> hold(PageLock());
        backend->VisibleRowsChanged(s.view.y1, s.view.y2);
    } else if (!Empty(s.view)) {
        const std::uint32_t* from = s.pages[s.workPage].data();
        std::uint32_t* to = s.pages[0].data();
        const std::size_t bytes = static_cast<std::size_t>(s.view.x2 - s.view.x1 + 1) * 4;
        std::lock_guard<std::mutex> hold(PageLock());
        int changedFrom = -1;
        // Only rows that differ are written and reported, so an unchanged frame costs the
        // backend nothing to present.
        for (int y = rows.y1; y <= rows.y2 + 1; ++y) {
            bool rowChanged = false;
            if (y <= rows.y2) {
                const std::size_t at = static_cast<std::size_t>(y) * s.width + s.view.x1;
                if (std::memcmp(to + at, from + at, bytes) != 0) {
                    std::memcpy(to + at, from + at, bytes);
                    rowChanged = true;
                }
            }
            if (rowChanged && changedFrom < 0) changedFrom = y;
            if (!rowChanged && changedFrom >= 0) {
                backend->VisibleRowsChanged(changedFrom, y - 1);
                changedFrom = -1;
            }
        }
        s.copiedView = s.view;
        s.copiedValid = true;
    }
    backend->PageCopied();
}

void GetWindowPosition(int& x, int& y) {
    x = 0;
    y = 0;
    if (Backend* backend = CurrentBackend(); backend != nullptr && ScreenOpen())
        backend->GetWindowPosition(x, y);
}

void SetWindowPosition(int x, int y) {
    if (Backend* backend = CurrentBackend(); backend != nullptr && ScreenOpen())
        backend->SetWindowPosition(x, y);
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
    return !Empty(s.view);
}

}  // namespace platform
