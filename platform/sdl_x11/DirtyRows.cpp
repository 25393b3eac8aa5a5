// The visible page's changed rows: marked, taken as runs, given back.
#include "platform/sdl_x11/DirtyRows.h"

#include <algorithm>

namespace platform {

void DirtyRows::Reset(int count) {
    // A negative count becomes an empty page, with nothing dirty.
    rows_.assign(static_cast<std::size_t>(std::max(count, 0)), 1);
    any_ = !rows_.empty();
}

void DirtyRows::Mark(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, static_cast<int>(rows_.size()) - 1);
    // Also covers an empty page, where last is at most -1, so any_ stays unset.
    if (first > last) return;
    std::fill(rows_.begin() + first, rows_.begin() + last + 1, 1);
    any_ = true;
}

void DirtyRows::MarkAll() {
    std::fill(rows_.begin(), rows_.end(), 1);
    any_ = !rows_.empty();
}

void DirtyRows::Take(int limit, std::vector<RowRun>& runs) {
    runs.clear();
    const int rows = std::clamp(limit, 0, static_cast<int>(rows_.size()));
    for (int y = 0; y < rows;) {
        if (rows_[static_cast<std::size_t>(y)] == 0) {
            ++y;
            continue;
        }
        int end = y;
        while (end < rows && rows_[static_cast<std::size_t>(end)] != 0) ++end;
        // With limit 5 and rows 1, 2 and 4 dirty, the runs are {1, 3} and {4, 5}.
        runs.push_back({y, end});
        y = end;
    }
    // Rows past the limit are cleared too, or any_ would be wrong.
    std::fill(rows_.begin(), rows_.end(), 0);
    any_ = false;
}

void DirtyRows::GiveBack(std::span<const RowRun> runs) {
    // Mark's last row is inclusive, and its clipping keeps runs taken before a smaller Reset in
    // range.
    for (const RowRun& run : runs) Mark(run.first, run.end - 1);
}

}  // namespace platform
