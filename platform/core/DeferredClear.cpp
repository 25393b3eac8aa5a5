// The deferred clear's region: taking rectangles out of it, and writing it.
#include "platform/core/DeferredClear.h"

#include <algorithm>

#include "platform/core/Blit.h"

namespace platform {

namespace {

bool Meet(const DeferredClear::Rect& a, const DeferredClear::Rect& b) {
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

}  // namespace

void DeferredClear::Reset(int width) {
    width_ = width;
    region_.clear();
    // A subtraction makes at most four parts of each rectangle: with room for them made
    // here, drawing never allocates.
    region_.reserve(4 * MostRects + 4);
    scratch_.reserve(4 * MostRects + 4);
}

void DeferredClear::MaterialiseAll(std::uint32_t* page) {
    for (const Rect& r : region_) {
        FillRows(page + static_cast<std::size_t>(r.y1) * static_cast<std::size_t>(width_) + r.x1,
                 static_cast<std::ptrdiff_t>(width_) * 4, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1, colour_);
    }
    region_.clear();
}

void DeferredClear::Clear(std::uint32_t* page, const Rect& r, std::uint32_t colour) {
    // One colour for the region: an earlier clear's rest is written first (at the start of
    // a pass there is none, the page copy having written it).
    MaterialiseAll(page);
    colour_ = colour;
    region_.push_back(r);
}

// Each rectangle that meets `r` becomes its parts outside `r`: the rows above and below
// it, and left and right of it in the rows they share. The parts stay disjoint.
void DeferredClear::Subtract(const Rect& r) {
    scratch_.clear();
    for (const Rect& p : region_) {
        if (!Meet(p, r)) {
            scratch_.push_back(p);
            continue;
        }
        const int top = std::max(p.y1, r.y1), bottom = std::min(p.y2, r.y2);
        if (p.y1 < r.y1) scratch_.push_back({p.x1, p.y1, p.x2, r.y1 - 1});
        if (p.y2 > r.y2) scratch_.push_back({p.x1, r.y2 + 1, p.x2, p.y2});
        if (p.x1 < r.x1) scratch_.push_back({p.x1, top, r.x1 - 1, bottom});
        if (p.x2 > r.x2) scratch_.push_back({r.x2 + 1, top, p.x2, bottom});
    }
    region_.swap(scratch_);
}

void DeferredClear::Cover(std::uint32_t* page, const Rect& r) {
    if (region_.empty()) return;
    Subtract(r);
    if (region_.size() > MostRects) MaterialiseAll(page);
}

bool DeferredClear::OpaqueOver(std::uint32_t* page, const Rect& r, const PixelRows& rows) {
    // Inside the region when the parts of it that meet `r` add up to all of `r`.
    const long long area = static_cast<long long>(r.x2 - r.x1 + 1) * (r.y2 - r.y1 + 1);
    long long inside = 0;
    for (const Rect& p : region_) {
        if (!Meet(p, r)) continue;
        inside += static_cast<long long>(std::min(p.x2, r.x2) - std::max(p.x1, r.x1) + 1) *
                  (std::min(p.y2, r.y2) - std::max(p.y1, r.y1) + 1);
    }
    if (inside != area) return false;
    ChosenRowKernels().opaqueOverColourRows(rows, colour_);
    Cover(page, r);
    return true;
}

}  // namespace platform
