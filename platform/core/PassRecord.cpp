// The recorded pass: see PassRecord.h for the rule and why it gives the page a full
// redraw would.
#include "platform/core/PassRecord.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

bool Meet(const ClipRect& a, const ClipRect& b) {
    // Touching counts: two rectangles side by side are carried out as one.
    return a.x1 <= b.x2 + 1 && b.x1 <= a.x2 + 1 && a.y1 <= b.y2 + 1 && b.y1 <= a.y2 + 1;
}

ClipRect Hull(const ClipRect& a, const ClipRect& b) {
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

long long Area(const ClipRect& r) { return static_cast<long long>(r.x2 - r.x1 + 1) * (r.y2 - r.y1 + 1); }

bool& RecordSwitch() {
    static bool on = true;
    return on;
}

}  // namespace

void Damage::Add(const ClipRect& added) {
    if (Empty(added)) return;
    ClipRect r = added;
    // Whatever meets the new rectangle joins it, until nothing left meets it.
    for (std::size_t i = 0; i < count_;) {
        if (Meet(rects_[i], r)) {
            r = Hull(rects_[i], r);
            rects_[i] = rects_[--count_];
            i = 0;
        } else {
            ++i;
        }
    }
    if (count_ < MostRects) {
        rects_[count_++] = r;
        return;
    }
    // Full: the new one joins the rectangle whose hull with it grows the least.
    std::size_t best = 0;
    long long bestGrowth = -1;
    for (std::size_t i = 0; i < count_; ++i) {
        const long long growth = Area(Hull(rects_[i], r)) - Area(rects_[i]) - Area(r);
        if (bestGrowth < 0 || growth < bestGrowth) {
            best = i;
            bestGrowth = growth;
        }
    }
    r = Hull(rects_[best], r);
    rects_[best] = rects_[--count_];
    Add(r);
}

void PassRecord::Reset(int width, int height) {
    width_ = width;
    height_ = height;
    recording_ = false;
    shownValid_ = false;
    diverged_ = false;
    length_ = 0;
    shownLength_ = 0;
    counts_[0] = counts_[1] = counts_[2] = 0;
    drawOuts_ = 0;
    for (int i = 0; i < 2; ++i) {
        calls_[i].clear();
        // Room for the game's passes, so that recording does not allocate.
        calls_[i].reserve(1024);
        views_[i].clear();
        texts_[i].clear();
    }
}

void PassRecord::Begin(const RecordedView& view) {
    const int now = 1 - shown_;
    calls_[now].clear();
    texts_[now].clear();
    views_[now].assign(1, view);
    viewIndex_ = 0;
    length_ = 0;
    recording_ = true;
    // With nothing known of the page there is nothing to compare with.
    diverged_ = !shownValid_;
    firstDifference_ = 0;
}

bool PassRecord::SetView(const RecordedView& view) {
    std::vector<RecordedView>& views = views_[1 - shown_];
    const auto found = std::find(views.begin(), views.end(), view);
    if (found == views.end()) {
        if (views.size() > 0xFFFF) return false;
        views.push_back(view);
    }
    viewIndex_ = static_cast<std::uint16_t>(std::find(views.begin(), views.end(), view) - views.begin());
    return true;
}

void PassRecord::Forget() {
    shownValid_ = false;
    // A pass being recorded can no longer be the same as the last one.
    if (recording_ && !diverged_) Diverge();
}

void PassRecord::Diverge() {
    const int now = 1 - shown_;
    calls_[now].clear();
    texts_[now].clear();
    diverged_ = true;
    firstDifference_ = length_;
    const std::size_t same = length_;
    length_ = 0;
    for (std::size_t i = 0; i < same; ++i) Store(calls_[shown_][i]);
}

void PassRecord::Store(DrawCall call) {
    const int now = 1 - shown_;
    if (call.op == DrawOp::Text && call.x2 > InlineTextBytes) {
        // The caller's text may change before the page copy: the record keeps its own.
        const auto bytes = static_cast<std::size_t>(call.x2);
        auto copy = std::make_unique<char[]>(bytes);
        std::memcpy(copy.get(), call.longText, bytes);
        call.longText = copy.get();
        texts_[now].push_back(std::move(copy));
    }
    calls_[now].push_back(call);
    ++length_;
}

bool PassRecord::Uses(const ImageBuffer* image) const {
    const DrawCall* calls = CallsNow();
    for (std::size_t i = 0; i < length_; ++i) {
        const DrawCall& c = calls[i];
        if ((c.op == DrawOp::AlphaBlit || c.op == DrawOp::BlendBlit) && c.image.source == image) return true;
    }
    return false;
}

void PassRecord::Carry(const std::vector<DrawCall>& calls, std::size_t count, const std::vector<RecordedView>& views,
                       const Surface& page, const ClipRect& rect) const {
    Surface s = page;
    for (std::size_t i = 0; i < count; ++i) {
        const DrawCall& call = calls[i];
        const RecordedView& view = views[call.view];
        s.clip = Intersect(view.clip, rect);
        if (Empty(s.clip)) continue;
        s.originX = view.originX;
        s.originY = view.originY;
        Execute(call, s);
    }
}

void PassRecord::DrawOut(const Surface& page) {
    if (!recording_) return;
    if (!diverged_) Diverge();
    const int now = 1 - shown_;
    Carry(calls_[now], length_, views_[now], page, {0, 0, width_ - 1, height_ - 1});
    ++drawOuts_;
    recording_ = false;
    shownValid_ = false;
}

PassRecord::Outcome PassRecord::End(Damage& damage) {
    damage.Clear();
    recording_ = false;
    const int now = 1 - shown_;
    if (shownValid_ && !diverged_ && length_ == shownLength_ && views_[now] == views_[shown_]) {
        ++counts_[static_cast<int>(Outcome::Identical)];
        return Outcome::Identical;
    }
    if (!diverged_) Diverge();
    Outcome outcome = Outcome::Whole;
    if (shownValid_ && views_[now] == views_[shown_]) {
        outcome = Outcome::Damaged;
        const bool lineUp = length_ == shownLength_;
        const std::size_t longer = std::max(length_, shownLength_);
        for (std::size_t i = firstDifference_; i < longer; ++i) {
            const bool inNow = i < length_, inShown = i < shownLength_;
            if (lineUp && SameCall(calls_[now][i], calls_[shown_][i])) continue;
            Surface s;
            if (inNow) {
                const RecordedView& v = views_[now][calls_[now][i].view];
                s.clip = v.clip;
                s.originX = v.originX;
                s.originY = v.originY;
                damage.Add(BoxOf(calls_[now][i], s));
            }
            if (inShown) {
                const RecordedView& v = views_[shown_][calls_[shown_][i].view];
                s.clip = v.clip;
                s.originX = v.originX;
                s.originY = v.originY;
                damage.Add(BoxOf(calls_[shown_][i], s));
            }
        }
    }
    shown_ = now;
    shownLength_ = length_;
    shownValid_ = true;
    ++counts_[static_cast<int>(outcome)];
    return outcome;
}

void PassRecord::Replay(const Surface& page, const ClipRect& rect) const {
    Carry(calls_[shown_], shownLength_, views_[shown_], page, rect);
}

PassRecord& ThePassRecord() {
    static PassRecord record;
    return record;
}

void SetPassRecordEnabled(bool enabled) {
    // Switched off mid-pass, the pass so far is drawn; switched on, nothing is known yet.
    DrawOutPassRecord();
    ThePassRecord().Forget();
    RecordSwitch() = enabled;
}
bool PassRecordEnabled() { return RecordSwitch(); }

}  // namespace platform
