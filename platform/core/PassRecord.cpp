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

bool Contains(const ClipRect& outer, const ClipRect& inner) {
    return inner.x1 >= outer.x1 && inner.x2 <= outer.x2 && inner.y1 >= outer.y1 && inner.y2 <= outer.y2;
}

// `into` grows to hold `box` too where the two make one rectangle: the same columns and
// rows that meet, or the same rows and columns that meet.
bool MergeCover(ClipRect& into, const ClipRect& box) {
    if (into.x1 == box.x1 && into.x2 == box.x2 && box.y1 <= into.y2 + 1 && into.y1 <= box.y2 + 1) {
        into.y1 = std::min(into.y1, box.y1);
        into.y2 = std::max(into.y2, box.y2);
        return true;
    }
    if (into.y1 == box.y1 && into.y2 == box.y2 && box.x1 <= into.x2 + 1 && into.x1 <= box.x2 + 1) {
        into.x1 = std::min(into.x1, box.x1);
        into.x2 = std::max(into.x2, box.x2);
        return true;
    }
    return false;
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
    repeating_ = false;
    next_ = end_ = nullptr;
    length_ = 0;
    shownLength_ = 0;
    counts_[0] = counts_[1] = counts_[2] = 0;
    drawOuts_ = 0;
    for (int i = 0; i < 2; ++i) {
        calls_[i].clear();
        boxes_[i].clear();
        // Room for the game's passes, so that recording does not allocate.
        calls_[i].reserve(1024);
        boxes_[i].reserve(1024);
        keep_.reserve(1024);
        views_[i].clear();
        texts_[i].clear();
    }
}

void PassRecord::Begin(const RecordedView& view) {
    const int now = 1 - shown_;
    calls_[now].clear();
    boxes_[now].clear();
    texts_[now].clear();
    views_[now].assign(1, view);
    viewIndex_ = 0;
    viewBits_ = 0;
    length_ = 0;
    recording_ = true;
    drawingThrough_ = !shownValid_;
    firstDifference_ = 0;
    // With nothing known of the page there is nothing to repeat.
    repeating_ = shownValid_;
    next_ = repeating_ ? calls_[shown_].data() : nullptr;
    end_ = repeating_ ? next_ + shownLength_ : nullptr;
}

bool PassRecord::SetView(const RecordedView& view) {
    std::vector<RecordedView>& views = views_[1 - shown_];
    auto found = std::find(views.begin(), views.end(), view);
    if (found == views.end()) {
        if (views.size() > 0xFFFF) return false;
        views.push_back(view);
        found = views.end() - 1;
    }
    viewIndex_ = static_cast<std::uint16_t>(found - views.begin());
    viewBits_ = std::uint64_t{viewIndex_} << 16;
    return true;
}

void PassRecord::Add(const DrawCall& call) {
    if (repeating_) {
        if (next_ != end_) {
            DrawCall here = call;
            here.SetView(viewIndex_);
            if (SameCall(here, *next_)) {
                ++next_;
                return;
            }
        }
        Diverge();
    }
    Store(call, viewIndex_);
}

void PassRecord::Forget() {
    shownValid_ = false;
    // A pass being recorded can no longer be the same as the last one.
    if (repeating_) Diverge();
}

void PassRecord::Diverge() {
    const int now = 1 - shown_;
    const std::size_t same = Length();
    repeating_ = false;
    next_ = end_ = nullptr;
    calls_[now].clear();
    texts_[now].clear();
    const std::size_t known = std::min(same, boxes_[shown_].size());
    boxes_[now].assign(boxes_[shown_].begin(), boxes_[shown_].begin() + static_cast<std::ptrdiff_t>(known));
    firstDifference_ = same;
    // The calls so far are the shown list's first ones, views included; only long texts
    // need copies of their own, as the shown list's go with it.
    calls_[now].assign(calls_[shown_].begin(), calls_[shown_].begin() + static_cast<std::ptrdiff_t>(same));
    length_ = same;
    for (DrawCall& call : calls_[now]) {
        if (!call.HasLongText()) continue;
        const auto bytes = static_cast<std::size_t>(call.X2());
        auto copy = std::make_unique<char[]>(bytes);
        std::memcpy(copy.get(), call.LongText(), bytes);
        call.SetLongText(copy.get());
        texts_[now].push_back(std::move(copy));
    }
}

void PassRecord::Store(const DrawCall& made, std::uint16_t view) {
    const int now = 1 - shown_;
    DrawCall call;
    // Word by word: the caller wrote them so (DrawCall.h).
    for (int i = 0; i < 6; ++i) call.w[i] = made.w[i];
    call.SetView(view);
    if (call.HasLongText()) {
        // The caller's text may change before the page copy: the record keeps its own.
        const auto bytes = static_cast<std::size_t>(call.X2());
        auto copy = std::make_unique<char[]>(bytes);
        std::memcpy(copy.get(), call.LongText(), bytes);
        call.SetLongText(copy.get());
        texts_[now].push_back(std::move(copy));
    }
    calls_[now].push_back(call);
    ++length_;
}

bool PassRecord::Uses(const ImageBuffer* image) const {
    const DrawCall* calls = CallsNow();
    const std::size_t length = Length();
    for (std::size_t i = 0; i < length; ++i) {
        if (calls[i].IsBlit() && calls[i].Source() == image) return true;
    }
    return false;
}

void PassRecord::FindBoxes(int list, std::size_t count) const {
    std::vector<ClipRect>& boxes = boxes_[list];
    Surface s;
    for (std::size_t i = boxes.size(); i < count; ++i) {
        const DrawCall& call = calls_[list][i];
        const RecordedView& v = views_[list][call.View()];
        s.clip = v.clip;
        s.originX = v.originX;
        s.originY = v.originY;
        boxes.push_back(BoxOf(call, s));
    }
}

void PassRecord::Carry(int list, std::size_t count, const Surface& page, const ClipRect& rect) const {
    FindBoxes(list, count);
    const std::vector<DrawCall>& calls = calls_[list];
    const std::vector<ClipRect>& boxes = boxes_[list];
    const std::vector<RecordedView>& views = views_[list];
    // Walked from the last call back, the boxes that fills and clears write whole: a call
    // whose pixels within `rect` all lie in one of them is written over before the page is
    // copied, and is left out. A handful of rectangles, merged where two make one (the rows
    // of a gradient); a box that finds no room is not kept, which only leaves out less.
    constexpr std::size_t MostCovers = 8;
    ClipRect covers[MostCovers];
    std::size_t coverCount = 0;
    keep_.assign(count, 0);
    for (std::size_t i = count; i-- > 0;) {
        const ClipRect box = Intersect(boxes[i], rect);
        if (Empty(box)) continue;
        bool covered = false;
        for (std::size_t k = 0; k < coverCount && !covered; ++k) covered = Contains(covers[k], box);
        if (covered) continue;
        keep_[i] = 1;
        const DrawOp op = calls[i].Op();
        if (op != DrawOp::Fill && op != DrawOp::Clear) continue;
        bool merged = false;
        for (std::size_t k = 0; k < coverCount && !merged; ++k) merged = MergeCover(covers[k], box);
        if (!merged && coverCount < MostCovers) covers[coverCount++] = box;
    }
    Surface s = page;
    for (std::size_t i = 0; i < count; ++i) {
        if (keep_[i] == 0) continue;
        const DrawCall& call = calls[i];
        const RecordedView& view = views[call.View()];
        s.clip = Intersect(view.clip, rect);
        s.originX = view.originX;
        s.originY = view.originY;
        Execute(call, s);
    }
}

void PassRecord::DrawOut(const Surface& page) {
    if (!recording_) return;
    if (repeating_) Diverge();
    const int now = 1 - shown_;
    if (!drawingThrough_) Carry(now, length_, page, {0, 0, width_ - 1, height_ - 1});
    ++drawOuts_;
    recording_ = false;
    shownValid_ = false;
}

PassRecord::Outcome PassRecord::End(Damage& damage, bool& drawn) {
    damage.Clear();
    drawn = drawingThrough_;
    recording_ = false;
    const int now = 1 - shown_;
    if (repeating_ && next_ == end_ && views_[now] == views_[shown_]) {
        repeating_ = false;
        next_ = end_ = nullptr;
        ++counts_[static_cast<int>(Outcome::Identical)];
        return Outcome::Identical;
    }
    if (repeating_) Diverge();
    Outcome outcome = Outcome::Whole;
    if (shownValid_ && views_[now] == views_[shown_]) {
        outcome = Outcome::Damaged;
        FindBoxes(now, length_);
        FindBoxes(shown_, shownLength_);
        const bool lineUp = length_ == shownLength_;
        const std::size_t longer = std::max(length_, shownLength_);
        for (std::size_t i = firstDifference_; i < longer; ++i) {
            if (lineUp && SameCall(calls_[now][i], calls_[shown_][i])) continue;
            if (i < length_) damage.Add(boxes_[now][i]);
            if (i < shownLength_) damage.Add(boxes_[shown_][i]);
        }
    }
    shown_ = now;
    shownLength_ = length_;
    shownValid_ = true;
    ++counts_[static_cast<int>(outcome)];
    return outcome;
}

void PassRecord::Replay(const Surface& page, const ClipRect& rect) const {
    Carry(shown_, shownLength_, page, rect);
}

constinit PassRecord thePassRecord;

void SetPassRecordEnabled(bool enabled) {
    if (enabled == RecordSwitch()) return;
    // Switched off mid-pass, the pass so far is drawn; switched on, nothing is known yet.
    DrawOutPassRecord();
    ThePassRecord().Forget();
    RecordSwitch() = enabled;
}
bool PassRecordEnabled() { return RecordSwitch(); }

void ResetPassRecord() {
    thePassRecord.Reset(0, 0);
    RecordSwitch() = true;
}

}  // namespace platform
