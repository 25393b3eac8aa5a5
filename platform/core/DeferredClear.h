// The work page's deferred clear. A pass clears the whole page and then blits opaque tiles
// over most of it, each reading back the colour the clear just wrote. So the clear only
// notes its colour and the region still holding it, as a few disjoint rectangles: an
// opaque blit wholly inside the region mixes with the colour without reading the page,
// and a filled box takes its rectangle out of the region. Whatever else touches the work
// page writes the region first (MaterialiseAll), so it sees exactly the pixels it would
// have seen.
//
// The rule that keeps it exact: a pixel of the work page is its memory, except inside the
// region, where it is the clear's colour. Only the work page while it is not page 0 and no
// screen pointer is out defers (the presenting thread and raw pointer use see memory), so
// at any other time the region is empty. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct PixelRows;

class DeferredClear {
public:
    struct Rect {
        int x1, y1, x2, y2;  // inclusive, never empty
    };

    // Forgets the region: the page's memory is its pixels (a screen just opened or reset).
    void Reset(int width);

    bool AnyPending() const { return !region_.empty(); }

    // The clear of [x1, x2] x [y1, y2] of `page` (width pixels a row) to `colour`.
    void Clear(std::uint32_t* page, const Rect& r, std::uint32_t colour);
    // A filled box over `r` is about to be written: it leaves the region.
    void Cover(std::uint32_t* page, const Rect& r);
    // The opaque blit of `rows` onto `r`: mixed with the colour unread where `r` lies wholly
    // in the region (true, and `r` leaves it); false, with nothing drawn, otherwise.
    bool OpaqueOver(std::uint32_t* page, const Rect& r, const PixelRows& rows);

    // Writes the region into `page`; it is empty afterwards.
    void MaterialiseAll(std::uint32_t* page);

private:
    // At most this many rectangles: past it, the region is written.
    static constexpr std::size_t MostRects = 64;
    void Subtract(const Rect& r);

    int width_ = 0;
    std::vector<Rect> region_;
    std::vector<Rect> scratch_;
    std::uint32_t colour_ = 0;
};

// Tests and benchmarks compare drawing with and without the deferred clear; on by default.
// Asked by every drawing call on the work page, so inline.
inline bool& DeferredClearSwitch() {
    static bool on = true;
    return on;
}
inline void SetDeferredClearEnabled(bool enabled) { DeferredClearSwitch() = enabled; }
inline bool DeferredClearEnabled() { return DeferredClearSwitch(); }

}  // namespace platform
