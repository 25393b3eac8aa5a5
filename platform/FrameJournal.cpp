// The deferred drawing of the work page: see FrameJournal.h.
#include "platform/FrameJournal.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr std::size_t MaxPending = 4096;

ClipRect WholePage() {
    const Screen& s = TheScreen();
    return {0, 0, s.width - 1, s.height - 1};
}

// The smallest rectangle holding both (an empty one holds nothing).
ClipRect Union(const ClipRect& a, const ClipRect& b) {
    if (Empty(a)) return b;
    if (Empty(b)) return a;
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// The pixels an operation can touch: its shape, within its clip.
ClipRect Bounds(const DrawOp& op) {
    std::int64_t x1 = std::min(op.x1, op.x2), x2 = std::max(op.x1, op.x2);
    std::int64_t y1 = std::min(op.y1, op.y2), y2 = std::max(op.y1, op.y2);
    if (op.kind == DrawKind::Clear) return op.clip;
    if (op.kind == DrawKind::Text) {
        x1 = op.x1;
        y1 = op.y1;
        x2 = op.x1 + std::int64_t{8} * op.textLength - 1;
        y2 = op.y1 + 7;
    }
    const std::int64_t left = std::max<std::int64_t>(x1, op.clip.x1), right = std::min<std::int64_t>(x2, op.clip.x2);
    const std::int64_t top = std::max<std::int64_t>(y1, op.clip.y1), bottom = std::min<std::int64_t>(y2, op.clip.y2);
    if (left > right || top > bottom) return {};
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
}

}  // namespace

FrameJournal& TheJournal() {
    static FrameJournal journal;
    return journal;
}

void FrameJournal::Record(DrawOp op, const char* text, std::uint32_t textLength) {
    const Screen& s = TheScreen();
    const bool wholePage = op.kind == DrawKind::Clear && op.clip.x1 == 0 && op.clip.y1 == 0 &&
                           op.clip.x2 == s.width - 1 && op.clip.y2 == s.height - 1;
    if (wholePage) {
        // Whatever is still pending would be painted over entirely.
        if (done_ > 0) pageHoldsLast_ = false;
        ops_.clear();
        text_.clear();
        done_ = 0;
        frameFromClear_ = true;
        tainted_ = false;
    }
    if (text != nullptr && textLength > 0) {
        op.textOffset = static_cast<std::uint32_t>(text_.size());
        op.textLength = textLength;
        text_.insert(text_.end(), text, text + textLength);
    }
    ops_.push_back(op);
    if (!enabled_) {
        Flush();
        tainted_ = true;
        Forget();
        return;
    }
    // A caller that draws without ever copying the page must not grow the record forever:
    // such a frame is drawn and forgotten, and never skipped.
    if (ops_.size() > MaxPending) {
        Flush();
        frameFromClear_ = false;
        Forget();
    }
}

void FrameJournal::Forget() {
    // A frame that can never be skipped need not be remembered once it is drawn.
    if ((!frameFromClear_ || tainted_) && done_ == ops_.size()) {
        ops_.clear();
        text_.clear();
        done_ = 0;
    }
}

void FrameJournal::Flush() {
    if (done_ == ops_.size()) return;
    Screen& s = TheScreen();
    Surface surface;
    surface.base = reinterpret_cast<std::uint8_t*>(s.pages[s.workPage].data());
    surface.pitch = static_cast<std::ptrdiff_t>(s.width) * 4;
    for (; done_ < ops_.size(); ++done_) {
        const DrawOp& op = ops_[done_];
        surface.clip = op.clip;
        ExecuteDrawOp(op, surface, text_.data() + op.textOffset);
    }
    pageHoldsLast_ = false;
    changed_ = WholePage();
    Forget();
}

void FrameJournal::FlushForDirectWrite() {
    Flush();
    tainted_ = true;
    pageHoldsLast_ = false;
    changed_ = WholePage();
    Forget();
}

ClipRect FrameJournal::Damage() const {
    // Called only when this frame and the last have the same number of calls.
    ClipRect damage;
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        DrawOp now = ops_[i], then = lastOps_[i];
        // Text is compared by its characters, wherever the store keeps them.
        now.textOffset = 0;
        then.textOffset = 0;
        bool same = std::memcmp(&now, &then, sizeof now) == 0;
        if (same && now.kind == DrawKind::Text)
            same = std::memcmp(text_.data() + ops_[i].textOffset, lastText_.data() + lastOps_[i].textOffset,
                               now.textLength) == 0;
        if (!same) damage = Union(damage, Union(Bounds(ops_[i]), Bounds(lastOps_[i])));
    }
    return damage;
}

void FrameJournal::Redraw(const ClipRect& damage) {
    Screen& s = TheScreen();
    Surface surface;
    surface.base = reinterpret_cast<std::uint8_t*>(s.pages[s.workPage].data());
    surface.pitch = static_cast<std::ptrdiff_t>(s.width) * 4;
    for (const DrawOp& op : ops_) {
        DrawOp clipped = op;
        clipped.clip = Intersect(op.clip, damage);
        if (!Empty(clipped.clip)) ExecuteDrawOp(clipped, surface, text_.data() + op.textOffset);
    }
    done_ = ops_.size();
    changed_ = Union(changed_, damage);
}

ClipRect FrameJournal::FinishFrame() {
    // The work page holds the last frame's drawing and this frame makes the same calls but a
    // few: only the rectangle those few touch (then or now) can differ, and every call
    // clipped to it draws exactly this frame there.
    const bool comparable = frameFromClear_ && !tainted_ && done_ == 0 && pageHoldsLast_ && enabled_ &&
                            ops_.size() == lastOps_.size();
    // An exact repeat, the common case, is found with one comparison of the whole record.
    const bool repeat = comparable && text_ == lastText_ &&
                        std::memcmp(ops_.data(), lastOps_.data(), ops_.size() * sizeof(DrawOp)) == 0;
    const ClipRect damage = comparable && !repeat ? Damage() : ClipRect{};
    if (comparable && Empty(damage)) {
        ++skipped_;
    } else {
        if (comparable) {
            Redraw(damage);
            ++redrawnInPart_;
        } else {
            Flush();
        }
        if (frameFromClear_ && !tainted_) {
            std::swap(ops_, lastOps_);
            std::swap(text_, lastText_);
            pageHoldsLast_ = true;
        }
    }
    ops_.clear();
    text_.clear();
    done_ = 0;
    frameFromClear_ = false;
    tainted_ = false;
    const ClipRect changed = changed_;
    changed_ = {};
    return changed;
}

void FrameJournal::SetEnabled(bool enabled) {
    Flush();
    Reset();
    enabled_ = enabled;
}

void FrameJournal::Reset() {
    ops_.clear();
    text_.clear();
    lastOps_.clear();
    lastText_.clear();
    done_ = 0;
    frameFromClear_ = false;
    tainted_ = false;
    pageHoldsLast_ = false;
    changed_ = WholePage();
}

}  // namespace platform
