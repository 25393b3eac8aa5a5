// What an image is made of, for the alpha blit: each row as runs of transparent pixels
// (alpha 0, which the blit may skip), of opaque ones (alpha 255, a cheaper kernel) and of
// the rest. Made from the pixels on first use and kept with the image for as long as its
// version stays; any change of the image gives it a new version, so a kept table is never
// used for pixels it was not made from.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/ImageBuffer.h"

namespace platform {

enum class RunKind : std::uint8_t { Clear, Opaque, Mixed };

struct Run {
    std::int32_t end = 0;  // one past the run's last pixel; it starts where the one before ends
    RunKind kind = RunKind::Mixed;
};

// What a blit does with one row of the source within its columns [from, to): nothing
// (kind Clear: every pixel there transparent), one run of one kind from `first` to `end`,
// or, where runs of different kinds meet (oneRun false), the general kernel, which tests
// each step itself, from the first pixel that is not transparent to the last (the AVX2
// walk gives it the whole row, which keeps its steps whole). Walking the
// runs on every blit costs more than it saves where they alternate (a sprite's rows), so a
// row's mix of kinds is left to the kernel's own tests.
struct RowWork {
    RunKind kind = RunKind::Clear;
    bool oneRun = true;
    int first = 0, end = 0;
};

struct RunTable {
    std::uint64_t version = 0;            // the image's version the runs were found in
    bool dense = false;                   // too many short runs to pay: blit without them
    RunKind whole = RunKind::Mixed;       // the one kind of every pixel, or Mixed
    bool oneKind = false;                 // every pixel is of the kind `whole`
    std::vector<std::uint32_t> rowStart;  // row y's runs are runs[rowStart[y]] .. runs[rowStart[y + 1] - 1]
    std::vector<Run> runs;
    int width = 0;                 // of the image, when the runs were found
    std::vector<RowWork> rowWork;  // each whole row's work, for blits that take whole rows
};

// Fills `table` from `image`'s pixels as they are now, reusing its memory. Runs are made
// of steps of eight pixels (the last step of a row takes the rest, up to 15); a step
// whose pixels are not all of one cheap kind is mixed, and runs of the cheap kinds
// shorter than 16 pixels are counted as mixed too. That is exact, as the general kernel is
// exact for every pixel, and it keeps runs long enough to pay for their own call.
void BuildRunTable(const ImageBuffer* image, std::uint64_t version, RunTable& table);

// A row's work found from its runs; and the same taken from the table's summary where the
// blit takes the whole row.
inline RowWork WalkRow(const RunTable& table, int row, int from, int to) {
    const Run* run = table.runs.data() + table.rowStart[static_cast<std::size_t>(row)];
    const Run* const last = table.runs.data() + table.rowStart[static_cast<std::size_t>(row) + 1];
    int begin = 0;
    for (; run != last && run->end <= from; ++run) begin = run->end;
    RowWork work;
    for (; run != last && begin < to; begin = run->end, ++run) {
        if (run->kind == RunKind::Clear) continue;
        const int end = run->end < to ? run->end : to;
        if (work.kind == RunKind::Clear) {
            work = {run->kind, true, begin > from ? begin : from, end};
        } else {
            work.oneRun = false;
            work.end = end;
        }
    }
    return work;
}

inline RowWork WorkForRow(const RunTable& table, int row, int from, int to) {
    if (from == 0 && to == table.width) return table.rowWork[static_cast<std::size_t>(row)];
    return WalkRow(table, row, from, to);
}

// The table for the image's current pixels, made or remade when needed; nullptr when
// tables are off. The table lives with the image and goes with DestroyImage.
const RunTable* CurrentRunTable(const ImageBuffer* image);

// Tests and benchmarks compare the blits with and without tables; on by default.
void SetRunTablesEnabled(bool enabled);
bool RunTablesEnabled();

}  // namespace platform
