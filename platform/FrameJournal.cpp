// The deferred drawing of the work page: see FrameJournal.h.
#include "platform/FrameJournal.h"

#include <cstring>

namespace platform {

namespace {
constexpr std::size_t MaxPending = 4096;
}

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
    changedSinceCopy_ = true;
    Forget();
}

void FrameJournal::FlushForDirectWrite() {
    Flush();
    tainted_ = true;
    pageHoldsLast_ = false;
    changedSinceCopy_ = true;
    Forget();
}

bool FrameJournal::FinishFrame() {
    const bool repeat = frameFromClear_ && !tainted_ && done_ == 0 && pageHoldsLast_ &&
                        ops_.size() == lastOps_.size() && text_ == lastText_ &&
                        std::memcmp(ops_.data(), lastOps_.data(), ops_.size() * sizeof(DrawOp)) == 0;
    if (repeat) {
        ++skipped_;
    } else {
        Flush();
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
    const bool unchanged = !changedSinceCopy_;
    changedSinceCopy_ = false;
    return unchanged;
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
    changedSinceCopy_ = true;
}

}  // namespace platform
