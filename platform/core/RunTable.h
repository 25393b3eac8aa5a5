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

struct RunTable {
    std::uint64_t version = 0;            // the image's version the runs were found in
    bool dense = false;                   // too many short runs to pay: blit without them
    RunKind whole = RunKind::Mixed;       // the one kind of every pixel, or Mixed
    std::vector<std::uint32_t> rowStart;  // row y's runs are runs[rowStart[y]] .. runs[rowStart[y + 1] - 1]
    std::vector<Run> runs;
};

// Fills `table` from `image`'s pixels as they are now, reusing its memory. Runs of the
// two cheap kinds shorter than a few pixels are counted as mixed: the general kernel is
// exact for every pixel, and a call per tiny run costs more than it saves.
void BuildRunTable(const ImageBuffer* image, std::uint64_t version, RunTable& table);

// The table for the image's current pixels, made or remade when needed; nullptr when
// tables are off. The table lives with the image and goes with DestroyImage.
const RunTable* CurrentRunTable(const ImageBuffer* image);

// Tests and benchmarks compare the blits with and without tables; on by default.
void SetRunTablesEnabled(bool enabled);
bool RunTablesEnabled();

}  // namespace platform
