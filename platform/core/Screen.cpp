// The screen: two pages, the work-page select, the view, clear and page copy, and where
// every drawing call goes: into an image, into the pass's record, or onto the work page.
#include <algorithm>
#include <limits>
#include <mutex>

#include "platform/core/Blit.h"
#include "platform/core/CheckedPass.h"
#include "platform/core/Core.h"
#include "platform/core/DrawCall.h"
#include "platform/core/IdleWait.h"
#include "platform/core/PassRecord.h"
#include "platform/core/Platform.h"

namespace platform {

namespace {

constexpr std::uint32_t OpenedPageColour = 0xFF000000;
constexpr std::int64_t MaxPageBytes = std::numeric_limits<std::int32_t>::max();

ClipRect WholePage(const Screen& s) { return {0, 0, s.width - 1, s.height - 1}; }

RecordedView CurrentView(const Screen& s) {
    // Screen coordinates count from the view's corner only while a view is set.
    return {s.view, s.viewSet ? s.view.x1 : 0, s.viewSet ? s.view.y1 : 0};
}

// The whole work page, for carrying out records (each call brings its own view).
Surface WorkPage(Screen& s) {
    Surface page;
    page.base = reinterpret_cast<std::uint8_t*>(s.pages[s.workPage].data());
    page.pitch = static_cast<std::ptrdiff_t>(s.width) * 4;
    page.clip = WholePage(s);
    page.kernels = &ChosenRowKernels();
    return page;
}

// Rows [from, to] of the view copied where they differ; runs of changed rows reported.
// Called with the page lock held.
void CopyChangedRows(Screen& s, Backend& backend, const ClipRect& r, std::vector<std::uint8_t>* changed) {
    const std::uint32_t* from = s.pages[s.workPage].data();
    std::uint32_t* to = s.pages[0].data();
    const int columns = r.x2 - r.x1 + 1;
    const auto copyChanged = ChosenRowKernels().copyChanged;
    int changedFrom = -1;
    // Only rows that differ are written and reported, so an unchanged frame costs the
    // backend nothing to present. Each row is compared and, where it differs, copied in
    // the same pass.
    for (int y = r.y1; y <= r.y2 + 1; ++y) {
        bool rowChanged = false;
        if (y <= r.y2) {
            const std::size_t at = static_cast<std::size_t>(y) * s.width + r.x1;
            rowChanged = copyChanged(to + at, from + at, columns);
        }
        if (changed != nullptr) {
            if (rowChanged) (*changed)[static_cast<std::size_t>(y)] = 1;
            continue;
        }
        if (rowChanged && changedFrom < 0) changedFrom = y;
        if (!rowChanged && changedFrom >= 0) {
            backend.VisibleRowsChanged(changedFrom, y - 1);
            changedFrom = -1;
        }
    }
}

// The damage of a recorded pass, carried out on the work page and copied to the visible one.
void CopyDamage(Screen& s, Backend& backend, const PassRecord& record, const Damage& damage) {
    const Surface page = WorkPage(s);
    for (std::size_t i = 0; i < damage.Count(); ++i) record.Replay(page, damage[i]);
    // Rectangles may share rows: the rows that changed are gathered, then reported in runs.
    static std::vector<std::uint8_t> changed;
    changed.assign(static_cast<std::size_t>(s.height) + 1, 0);
    std::lock_guard<std::mutex> hold(PageLock());
    for (std::size_t i = 0; i < damage.Count(); ++i) CopyChangedRows(s, backend, damage[i], &changed);
    int changedFrom = -1;
    for (int y = 0; y <= s.height; ++y) {
        const bool rowChanged = changed[static_cast<std::size_t>(y)] != 0;
        if (rowChanged && changedFrom < 0) changedFrom = y;
        if (!rowChanged && changedFrom >= 0) {
            backend.VisibleRowsChanged(changedFrom, y - 1);
            changedFrom = -1;
        }
    }
}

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

void DrawOutPassRecord() {
    PassRecord& record = ThePassRecord();
    if (!record.Recording()) return;
    Screen& s = TheScreen();
    CheckedPagesDrawnUntilCopy();
    record.DrawOut(WorkPage(s));
    CheckedDrawnOut();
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
        CheckedPageWrite write;
        std::lock_guard<std::mutex> hold(PageLock());
        s.width = width;
        s.height = height;
        const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        s.pages[0].assign(pixels, OpenedPageColour);
        s.pages[1].assign(pixels, OpenedPageColour);
        s.workPage = 0;
        s.pointerOut = false;
        s.viewSet = false;
        s.view = {0, 0, width - 1, height - 1};
    }
    ThePassRecord().Reset(width, height);
    CheckedScreenOpened();
    backend->OpenWindow(width, height);
}

bool ScreenOpen() { return TheScreen().width > 0; }

void SetWorkPage(int page) {
    Screen& s = TheScreen();
    if (page != 0 && page != 1) return;
    EndScreenPointerUse();
    if (page == s.workPage) return;
    NoteUnrepeatable();
    // The record is of the page left. It still describes that page when drawing comes back
    // to it; drawing on the other, the visible one, is never recorded.
    DrawOutPassRecord();
    CheckedWorkPageLeaving();
    {
        // The presenting thread must not see the switch half made.
        std::lock_guard<std::mutex> hold(PageLock());
        s.workPage = page;
    }
    CheckedWorkPageChanged();
}

std::uint32_t* ScreenPointer() {
    Screen& s = TheScreen();
    if (s.width == 0) return nullptr;
    NoteScreenPointer();
    // Raw reads see the page as drawn so far, and raw writes may follow.
    DrawOutPassRecord();
    ThePassRecord().Forget();
    CheckedPointerOut();
    s.pointerOut = true;
    // On the visible page the caller's raw writes are drawing: the presenting thread waits
    // until the use ends.
    if (s.workPage == 0 && !s.pointerLease.owns_lock()) s.pointerLease = std::unique_lock<std::mutex>(PageLock());
    return s.pages[s.workPage].data();
}

void EndScreenPointerUse() {
    CheckedCallBoundary();
    Screen& s = TheScreen();
    if (s.pointerOut) CheckedPointerBack();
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
    const ClipRect view = Intersect({x1, y1, x2, y2}, WholePage(s));
    const bool changed = !s.viewSet || view != s.view;
    if (changed) NoteUnrepeatable();
    s.view = view;
    s.viewSet = true;
    PassRecord& record = ThePassRecord();
    if (changed && record.Recording() && !record.SetView(CurrentView(s))) DrawOutPassRecord();
}

void SetBackgroundColour(std::uint32_t colour) {
    Screen& s = TheScreen();
    if (colour != s.background) NoteUnrepeatable();
    s.background = colour;
}
std::uint32_t BackgroundColour() { return TheScreen().background; }

void ClearOn(const Surface& surface, std::uint32_t colour) {
    const ClipRect& r = surface.clip;
    if (Empty(r)) return;
    surface.kernels->fillRows(surface.Row(r.y1) + r.x1, surface.pitch, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1, colour);
}

void Clear() {
    Screen& s = TheScreen();
    if (s.width == 0) return;
    const bool whole = s.view == WholePage(s);
    if (whole) NoteWholeClear();
    // Nothing of the page before reaches the rest of the pass: it may be recorded, but not on
    // the visible page, nor while the caller may read or write the page through a pointer.
    PassRecord& record = ThePassRecord();
    if (whole && !record.Recording() && s.workPage != 0 && !s.pointerOut && PassRecordEnabled()) {
        record.Begin(CurrentView(s));
        CheckedRecordBegun();
    }
    Draw(nullptr, ClearCall(s.background));
}

namespace {

// A call carried out on the work page as it comes.
void DrawAtOnce(Screen& s, const DrawCall& call) {
    if (Empty(s.view)) return;
    Surface surface;
    ResolveTarget(nullptr, surface);
    CheckedPagesDrawnUntilCopy();
    // A screen pointer in use on page 0 holds the lock already.
    std::unique_lock<std::mutex> lock;
    if (s.workPage == 0 && !s.pointerLease.owns_lock()) lock = std::unique_lock<std::mutex>(PageLock());
    Execute(call, surface);
}

}  // namespace

void Draw(ImageBuffer* target, const DrawCall& call) {
    CheckedCallBoundary();
    if (target != nullptr) {
        Surface surface;
        if (!ResolveTarget(target, surface)) return;
        CheckedImageUse(target, false);
        NoteImageChanged(target);
        if (call.IsBlit()) CheckedImageUse(call.Source(), true);
        Execute(call, surface);
        CheckedImageDrawn(target);
        return;
    }
    Screen& s = TheScreen();
    if (s.width == 0) return;
    if (call.IsBlit()) CheckedImageUse(call.Source(), true);
    PassRecord& record = ThePassRecord();
    if (record.Recording()) {
        if (!record.Full()) {
            record.Add(call);
            if (record.DrawsThrough()) DrawAtOnce(s, call);
            CheckedMirror(call);
            return;
        }
        DrawOutPassRecord();
    }
    record.Forget();
    DrawAtOnce(s, call);
    CheckedMirror(call);
}

void PageCopy() {
    Screen& s = TheScreen();
    Backend* backend = CurrentBackend();
    if (s.width == 0 || backend == nullptr) return;
    EndScreenPointerUse();
    PassRecord& record = ThePassRecord();
    // A record is carried out for a page copy of the whole page only.
    if (record.Recording() && s.view != WholePage(s)) DrawOutPassRecord();
    if (record.Recording()) {
        Damage damage;
        bool drawn = false;
        const PassRecord::Outcome outcome = record.End(damage, drawn);
        if (outcome == PassRecord::Outcome::Damaged) {
            CheckedPageWrite write;
            CopyDamage(s, *backend, record, damage);
        } else if (outcome == PassRecord::Outcome::Whole) {
            CheckedPageWrite write;
            if (!drawn) record.Replay(WorkPage(s), WholePage(s));
            std::lock_guard<std::mutex> hold(PageLock());
            CopyChangedRows(s, *backend, s.view, nullptr);
        }
        CheckedRecordEnded(outcome, damage);
    } else if (Empty(s.view)) {
        // Nothing to copy.
    } else if (s.workPage == 0) {
        // Drawing went straight onto the visible page, which cannot tell what is new.
        std::lock_guard<std::mutex> hold(PageLock());
        backend->VisibleRowsChanged(s.view.y1, s.view.y2);
    } else {
        CheckedPageWrite write;
        std::lock_guard<std::mutex> hold(PageLock());
        CopyChangedRows(s, *backend, s.view, nullptr);
    }
    CheckedPageCopied();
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

bool ResolveTarget(ImageBuffer* target, Surface& surface) {
    surface.kernels = &ChosenRowKernels();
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
    const RecordedView view = CurrentView(s);
    surface.base = reinterpret_cast<std::uint8_t*>(s.pages[s.workPage].data());
    surface.pitch = static_cast<std::ptrdiff_t>(s.width) * 4;
    surface.clip = view.clip;
    surface.originX = view.originX;
    surface.originY = view.originY;
    return !Empty(s.view);
}

}  // namespace platform
