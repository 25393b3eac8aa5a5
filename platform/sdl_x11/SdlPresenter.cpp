// Presenting: the changed rows of the visible page copied into the window surface and
// sent to the server. VisibleRowsChanged runs on the main thread (inside PageCopy, with the
// page lock held); every other function here runs on the platform thread.
#include "platform/sdl_x11/SdlX11Backend.h"

#include <algorithm>
#include <cstring>

namespace platform {

void SdlX11Backend::VisibleRowsChanged(int firstRow, int lastRow) {
    const bool quiet = !dirtyRows_.Any();
    dirtyRows_.Mark(firstRow, lastRow);
    // The platform thread may be asleep with nothing to present: the first change after
    // a present wakes it, the others find it awake already.
    if (quiet && dirtyRows_.Any()) Wake();
}

void SdlX11Backend::MarkAllRowsDirty() {
    std::lock_guard<std::mutex> hold(PageLock());
    dirtyRows_.MarkAll();
}

bool SdlX11Backend::PresentDue(Clock::time_point now, Clock::time_point& when) {
    {
        std::lock_guard<std::mutex> hold(PageLock());
        if (!dirtyRows_.Any() || window_ == nullptr) return false;
    }
    // At most one present each interval, so a burst of page copies is sent as one; the
    // first change after a quiet spell goes out at once.
    when = std::max(now, lastPresent_ + PresentInterval);
    return true;
}

void SdlX11Backend::Present() {
    if (window_ == nullptr) return;
    // Counted from the try: a window whose surface cannot be had is tried once an interval.
    lastPresent_ = Clock::now();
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
        if (page.pixels == nullptr) {
            dirtyRows_.Take(0, runs_);  // no screen: nothing to show until one is opened
            return;
        }
        // Page pixels shown; each becomes a block of scale_ x scale_ on the surface.
        const int columns = std::min(page.width, surface_->w / scale_);
        dirtyRows_.Take(std::min(page.height, surface_->h / scale_), runs_);
        const std::size_t rowBytes = static_cast<std::size_t>(columns) * scale_ * 4;
        scaledRow_.resize(static_cast<std::size_t>(columns) * scale_);
        auto* target = static_cast<std::uint8_t*>(surface_->pixels);
        for (const RowRun& run : runs_) {
            for (int row = run.first; row < run.end; ++row) {
                const std::uint32_t* from = page.pixels + static_cast<std::size_t>(row) * page.width;
                if (scale_ > 1) {
                    for (int x = 0; x < columns; ++x) {
                        std::fill_n(scaledRow_.begin() + static_cast<std::ptrdiff_t>(x) * scale_, scale_, from[x]);
                    }
                    from = scaledRow_.data();
                }
                for (int copy = 0; copy < scale_; ++copy) {
                    std::uint8_t* to = target + static_cast<std::ptrdiff_t>(row * scale_ + copy) * surface_->pitch;
                    if (sameLayout) {
                        std::memcpy(to, from, rowBytes);
                    } else {
                        SDL_ConvertPixels(columns * scale_, 1, SDL_PIXELFORMAT_ARGB8888, from,
                                          static_cast<int>(rowBytes), format, to, surface_->pitch);
                    }
                }
            }
            spans_.push_back({0, run.first * scale_, columns * scale_, (run.end - run.first) * scale_});
        }
    }
    if (spans_.empty()) return;
    if (SDL_UpdateWindowSurfaceRects(window_, spans_.data(), static_cast<int>(spans_.size())) != 0) {
        surface_ = nullptr;  // stale after a change of the window; the next round starts afresh
        // The rows never reached the window: they wait for the next round, which then
        // comes within the interval rather than at the next change of the page.
        std::lock_guard<std::mutex> hold(PageLock());
        dirtyRows_.GiveBack(runs_);
    }
}

}  // namespace platform
