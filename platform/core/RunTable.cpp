// Finding an image's runs, and the switch that lets tests and benchmarks blit without them.
#include "platform/core/RunTable.h"

namespace platform {

namespace {

// Runs are made of whole steps of the wide kernels, so that a blit seldom needs a masked
// store: eight pixels from the row's start on, the last step taking the one to seven
// pixels past the last whole one.
constexpr int Step = 8;
// Shorter runs of the cheap kinds go to the general kernel (see BuildRunTable).
constexpr int ShortestCheapRun = 16;

RunKind KindOf(const std::uint32_t* pixels, int count) {
    bool clear = true, opaque = true;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t alpha = pixels[i] >> 24;
        clear = clear && alpha == 0;
        opaque = opaque && alpha == 0xFF;
    }
    return clear ? RunKind::Clear : opaque ? RunKind::Opaque : RunKind::Mixed;
}

bool& TablesOn() {
    static bool on = true;
    return on;
}

// Adds pixels up to `end` of `kind` to the row's runs, which begin at `rowFirst`.
void Extend(std::vector<Run>& runs, std::size_t rowFirst, int end, RunKind kind) {
    if (runs.size() > rowFirst && runs.back().kind == kind) {
        runs.back().end = end;
    } else {
        runs.push_back({end, kind});
    }
}

}  // namespace

void BuildRunTable(const ImageBuffer* image, std::uint64_t version, RunTable& table) {
    const int width = image->width;
    const int height = image->height;
    table.version = version;
    table.dense = false;
    table.whole = RunKind::Mixed;
    table.oneKind = false;
    table.rowStart.clear();
    table.runs.clear();
    table.rowWork.clear();
    table.width = width;
    // More runs than this and a blit would spend more on walking them than they save; the
    // bound also keeps the table at about a byte a pixel at most.
    const std::size_t mostRuns =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) / ShortestCheapRun +
        static_cast<std::size_t>(height);
    table.rowStart.reserve(static_cast<std::size_t>(height) + 1);
    std::vector<Run> steps;  // one row's steps, merged by kind
    bool seen[3] = {false, false, false};
    for (int y = 0; y < height; ++y) {
        table.rowStart.push_back(static_cast<std::uint32_t>(table.runs.size()));
        const std::uint32_t* row = PixelRow(image, y);
        steps.clear();
        for (int x = 0; x < width;) {
            const int end = width - x < 2 * Step ? width : x + Step;
            Extend(steps, 0, end, KindOf(row + x, end - x));
            x = end;
        }
        // Cheap runs too short to pay for their own call join the general kernel's.
        const std::size_t rowFirst = table.runs.size();
        int begin = 0;
        for (const Run& run : steps) {
            const bool wholeRow = begin == 0 && run.end == width;
            const RunKind kind = run.kind != RunKind::Mixed && run.end - begin < ShortestCheapRun && !wholeRow
                                     ? RunKind::Mixed
                                     : run.kind;
            Extend(table.runs, rowFirst, run.end, kind);
            seen[static_cast<int>(kind)] = true;
            begin = run.end;
        }
        if (table.runs.size() > mostRuns) {
            table.dense = true;
            table.rowStart = {};
            table.runs = {};
            table.rowWork = {};
            return;
        }
    }
    table.rowStart.push_back(static_cast<std::uint32_t>(table.runs.size()));
    table.rowWork.reserve(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) table.rowWork.push_back(WalkRow(table, y, 0, width));
    const int kinds = seen[0] + seen[1] + seen[2];
    table.oneKind = kinds == 1;
    if (kinds == 1) table.whole = seen[0] ? RunKind::Clear : seen[1] ? RunKind::Opaque : RunKind::Mixed;
}

void SetRunTablesEnabled(bool enabled) { TablesOn() = enabled; }
bool RunTablesEnabled() { return TablesOn(); }

}  // namespace platform
