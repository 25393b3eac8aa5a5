// Finding an image's runs, and the switch that lets tests and benchmarks blit without them.
#include "platform/core/RunTable.h"

namespace platform {

namespace {

// Shorter runs of the cheap kinds go to the general kernel (see BuildRunTable).
constexpr int ShortestCheapRun = 8;

RunKind KindOf(std::uint32_t pixel) {
    const std::uint32_t alpha = pixel >> 24;
    return alpha == 0 ? RunKind::Clear : alpha == 0xFF ? RunKind::Opaque : RunKind::Mixed;
}

bool& TablesOn() {
    static bool on = true;
    return on;
}

}  // namespace

void BuildRunTable(const ImageBuffer* image, std::uint64_t version, RunTable& table) {
    const int width = image->width;
    const int height = image->height;
    table.version = version;
    table.dense = false;
    table.whole = RunKind::Mixed;
    table.rowStart.clear();
    table.runs.clear();
    // More runs than this and a blit would spend more on walking them than they save; the
    // bound also keeps the table at about a byte a pixel at most.
    const std::size_t mostRuns =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) / ShortestCheapRun +
        static_cast<std::size_t>(height);
    table.rowStart.reserve(static_cast<std::size_t>(height) + 1);
    bool seen[3] = {false, false, false};
    for (int y = 0; y < height; ++y) {
        table.rowStart.push_back(static_cast<std::uint32_t>(table.runs.size()));
        const std::size_t rowFirst = table.runs.size();
        const std::uint32_t* row = PixelRow(image, y);
        for (int x = 0; x < width;) {
            RunKind kind = KindOf(row[x]);
            int end = x + 1;
            while (end < width && KindOf(row[end]) == kind) ++end;
            if (kind != RunKind::Mixed && end - x < ShortestCheapRun && end - x < width) kind = RunKind::Mixed;
            if (table.runs.size() > rowFirst && table.runs.back().kind == kind) {
                table.runs.back().end = end;
            } else {
                table.runs.push_back({end, kind});
            }
            seen[static_cast<int>(kind)] = true;
            x = end;
        }
        if (table.runs.size() > mostRuns) {
            table.dense = true;
            table.rowStart = {};
            table.runs = {};
            return;
        }
    }
    table.rowStart.push_back(static_cast<std::uint32_t>(table.runs.size()));
    const int kinds = seen[0] + seen[1] + seen[2];
    if (kinds == 1) table.whole = seen[0] ? RunKind::Clear : seen[1] ? RunKind::Opaque : RunKind::Mixed;
}

void SetRunTablesEnabled(bool enabled) { TablesOn() = enabled; }
bool RunTablesEnabled() { return TablesOn(); }

}  // namespace platform
