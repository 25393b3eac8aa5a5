// The recorded pass: drawing on the work page is kept as a list of calls from a clear of
// the whole page up to the page copy, instead of being carried out as it comes. At the
// page copy the list is compared with the one of the last pass that reached the screen:
// the same list draws the same page, so nothing is drawn, compared or presented; another
// list is carried out only inside the boxes of the calls that differ, and only those rows
// are copied and presented.
//
// Why the damage alone is enough. The work page holds what the last shown list drew (the
// record is dropped whenever anything else writes the page), and that list, like every
// recorded one, starts with a clear of the whole page. Take a pixel outside the damage:
// the calls of the two lists that differ do not touch it, and the others are the same
// calls, with the same arguments, views and source images (by version), in the same
// order. Each call's effect on a pixel depends only on that pixel and the call, so the
// pixel ends as it was. Where the two lists do not line up call for call (a different
// length), every call from the first difference on counts as differing. Inside the damage
// every call is carried out again from the clear on, clipped to the damage, and each
// call's pixels do not depend on its clip (DrawCall.h), so the page is what the new list
// drawn whole would give. A call whose pixels there a later fill or clear writes over
// entirely is left out of that: those pixels end as the later call leaves them.
//
// What the record relies on, and what ends it: each source image must stay as its call
// saw it until the page copy (a change of an image the record uses, or its release, first
// draws the record out, as does anything that reads or hands out the work page: Capture,
// ScreenPointer, a page switch); images change only with a change note (Platform.h).
// Drawn out, the rest of the pass draws at once and the next page copy compares every
// row. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/DrawCall.h"

namespace platform {

// A view as a recorded call saw it: its clip and its origin.
struct RecordedView {
    ClipRect clip;
    int originX = 0, originY = 0;
    bool operator==(const RecordedView&) const = default;
};

// Rectangles of a page, inclusive, merged where they meet; a handful at most.
class Damage {
public:
    static constexpr std::size_t MostRects = 6;
    void Clear() { count_ = 0; }
    void Add(const ClipRect& r);
    std::size_t Count() const { return count_; }
    const ClipRect& operator[](std::size_t i) const { return rects_[i]; }

private:
    ClipRect rects_[MostRects];
    std::size_t count_ = 0;
};

class PassRecord {
public:
    enum class Outcome { Identical, Damaged, Whole };

    // No record, and nothing known of the work page (a screen opened, the record switched).
    void Reset(int width, int height);
    bool Recording() const { return recording_; }
    // A clear of the whole work page: the pass is recorded from here, the clear first.
    void Begin(const RecordedView& view);
    // While nothing is known of the work page (the first pass, or after it was drawn
    // otherwise) there is nothing to compare with, and the page is drawn whole anyway: the
    // calls are then carried out as they come, and recorded only to describe the page to
    // the next pass.
    bool DrawsThrough() const { return recording_ && drawingThrough_; }
    // The view changed while recording; false when the record has no room for another
    // view (the caller then draws it out).
    bool SetView(const RecordedView& view);

    // The drawing calls' first step, inline: true, and done, when the pass repeats the last
    // shown one call for call so far and this call (its words, DrawCall.h) is the next one
    // of that list. It reads only the list; any other call takes Add.
    bool Repeats(std::uint64_t w0, std::uint64_t w1, std::uint64_t w2, std::uint64_t w3, std::uint64_t w4,
                 std::uint64_t w5) {
        const DrawCall* next = next_;
        if (next == end_) return false;  // also while not repeating: both null
        if (((next->w[0] ^ (w0 | viewBits_)) | (next->w[1] ^ w1) | (next->w[2] ^ w2) | (next->w[3] ^ w3) |
             (next->w[4] ^ w4) | (next->w[5] ^ w5)) != 0)
            return false;
        next_ = next + 1;
        return true;
    }
    // The same for a line or box, whose last three words are zero: where the first words
    // agree, the shown call is a line or box too, and its last words are zero as well.
    bool RepeatsShape(std::uint64_t w0, std::uint64_t w1, std::uint64_t w2) {
        const DrawCall* next = next_;
        if (next == end_) return false;
        if (((next->w[0] ^ (w0 | viewBits_)) | (next->w[1] ^ w1) | (next->w[2] ^ w2)) != 0) return false;
        next_ = next + 1;
        return true;
    }
    void Add(const DrawCall& call);

    // A pass this long is drawn out and carried on at once: the record's memory stays bounded.
    bool Full() const { return Length() >= MostCalls; }
    // Whether a call of the pass so far uses `image` as its source.
    bool Uses(const ImageBuffer* image) const;

    // Carries the pass so far out on `page` (the work page, every call within its view),
    // unless it was drawn through, and ends the record: the rest of the pass draws at once.
    void DrawOut(const Surface& page);
    // The work page changed by other means than a record: it no longer holds what the last
    // shown record drew.
    void Forget();

    // At the page copy: how the pass compares with the last shown one, with the damage for
    // Damaged, and for Whole whether the page holds the pass already (it was drawn through).
    // The pass becomes the last shown one; the record ends.
    Outcome End(Damage& damage, bool& drawn);
    // Carries the last shown record out on `page`, clipped to `rect` (after End).
    void Replay(const Surface& page, const ClipRect& rect) const;

    // How many page copies found each outcome, and how many records were drawn out, since
    // the last Reset (for tests).
    long long Count(Outcome outcome) const { return counts_[static_cast<int>(outcome)]; }
    long long DrawOuts() const { return drawOuts_; }

    // The pass so far, in order.
    std::size_t Length() const {
        return repeating_ ? static_cast<std::size_t>(next_ - calls_[shown_].data()) : length_;
    }

private:
    static constexpr std::size_t MostCalls = 1 << 16;  // beyond it a pass draws at once

    const DrawCall* CallsNow() const { return repeating_ ? calls_[shown_].data() : calls_[1 - shown_].data(); }
    // The pass no longer repeats the last shown one: it is kept in its own list from here on.
    void Diverge();
    void Store(const DrawCall& call, std::uint16_t view);
    // Carries out the first `count` calls of list `list` on `page`, clipped to `rect`.
    void Carry(int list, std::size_t count, const Surface& page, const ClipRect& rect) const;

    std::vector<DrawCall> calls_[2];
    // Each call's box on the page (BoxOf), found when first needed: a pass that draws
    // through, or repeats, needs none.
    mutable std::vector<ClipRect> boxes_[2];
    void FindBoxes(int list, std::size_t count) const;
    std::vector<RecordedView> views_[2];
    std::vector<std::unique_ptr<char[]>> texts_[2];  // copies of long texts
    int shown_ = 0;                                   // which of the two lists reached the screen last
    std::size_t shownLength_ = 0;
    bool shownValid_ = false;  // the work page holds what that list drew
    bool recording_ = false;
    bool drawingThrough_ = false;  // this record's calls are carried out as they come
    // Recording, and the same as the shown list call for call so far: the pass is that list
    // up to `next_`, whose end is `end_` (both null otherwise).
    bool repeating_ = false;
    const DrawCall* next_ = nullptr;
    const DrawCall* end_ = nullptr;
    std::size_t firstDifference_ = 0;
    std::size_t length_ = 0;  // of the pass's own list, once it has one
    std::uint16_t viewIndex_ = 0;
    std::uint64_t viewBits_ = 0;  // the view index where a call's first word holds it
    int width_ = 0, height_ = 0;
    long long counts_[3] = {0, 0, 0};
    long long drawOuts_ = 0;
    mutable std::vector<std::uint8_t> keep_;  // Carry's marks of the calls it carries out
};

// The one record, of the one screen's work page; asked by every drawing call, so inline.
extern constinit PassRecord thePassRecord;
inline PassRecord& ThePassRecord() { return thePassRecord; }

#if TUMBLIX_CHECKED
// The checked build's form: the same test, and a call it finds repeated is still shown to
// the checks (CheckedPass.h).
bool CheckedRepeats(std::uint64_t w0, std::uint64_t w1, std::uint64_t w2, std::uint64_t w3, std::uint64_t w4,
                    std::uint64_t w5);
#endif

// The repeat test of a drawing call on the work page (PassRecord::Repeats).
inline bool RepeatsShownCall(std::uint64_t w0, std::uint64_t w1, std::uint64_t w2, std::uint64_t w3 = 0,
                             std::uint64_t w4 = 0, std::uint64_t w5 = 0) {
#if TUMBLIX_CHECKED
    return CheckedRepeats(w0, w1, w2, w3, w4, w5);
#else
    return thePassRecord.Repeats(w0, w1, w2, w3, w4, w5);
#endif
}

inline bool RepeatsShownShape(std::uint64_t w0, std::uint64_t w1, std::uint64_t w2) {
#if TUMBLIX_CHECKED
    return CheckedRepeats(w0, w1, w2, 0, 0, 0);
#else
    return thePassRecord.RepeatsShape(w0, w1, w2);
#endif
}

// Tests and benchmarks compare the game with and without the record; on by default, and
// again at each start (a backend was installed: no record, switched on).
void SetPassRecordEnabled(bool enabled);
bool PassRecordEnabled();
void ResetPassRecord();

}  // namespace platform
