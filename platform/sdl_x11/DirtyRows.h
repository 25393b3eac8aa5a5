// Which rows of the visible page have changed since the window last showed them. The
// backend keeps one, under the page lock: page copies mark rows, a present takes them as
// runs and gives back those it could not send, so a failed present loses nothing.
#pragma once

#include <span>
#include <vector>

namespace platform {

struct RowRun {
    int first = 0;  // rows first .. end - 1
    int end = 0;
};

class DirtyRows {
public:
    // A page of `count` rows, all of them to be shown.
    void Reset(int count);
    // Rows first .. last, clipped to the page.
    void Mark(int first, int last);
    void MarkAll();
    bool Any() const { return any_; }
    // The dirty runs among the first `limit` rows, top first, into `runs`. Afterwards no
    // row is dirty: rows at or past `limit` have no place in the window to be shown in.
    void Take(int limit, std::vector<RowRun>& runs);
    // The runs of a present that did not reach the window: dirty again, beside any rows
    // marked since they were taken.
    void GiveBack(std::span<const RowRun> runs);

private:
    std::vector<unsigned char> rows_;
    bool any_ = false;  // some row is dirty
};

}  // namespace platform
