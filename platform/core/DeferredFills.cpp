// Noting fills per chunk, and writing the noted chunks when their pixels are needed.
#include "platform/core/DeferredFills.h"

#include <algorithm>

namespace platform {

namespace {

bool& FillsOn() {
    static bool on = true;
    return on;
}

}  // namespace

void SetDeferredFillsEnabled(bool enabled) { FillsOn() = enabled; }
bool DeferredFillsEnabled() { return FillsOn(); }

// Noted colours are dropped without being written, so a caller that still needs those pixels
// materialises them first. The chunk count rounds up: a width of 20 gives 3 chunks, the last of 4
// pixels.
void DeferredFills::Reset(int width, int height) {
    width_ = width;
    height_ = height;
    chunksPerRow_ = (width + ChunkPixels - 1) / ChunkPixels;
    const std::size_t chunks = static_cast<std::size_t>(chunksPerRow_) * static_cast<std::size_t>(height);
    pending_.assign(chunks, 0);
    colours_.assign(chunks, 0);
    rowCount_.assign(static_cast<std::size_t>(height), 0);
    count_ = 0;
}

// `row` points at pixel 0 of row y, and both chunk bounds are inclusive.
void DeferredFills::MaterialiseChunks(std::uint32_t* row, int y, int firstChunk, int lastChunk) {
    if (rowCount_[static_cast<std::size_t>(y)] == 0) return;
    std::uint8_t* pending = PendingRow(y);
    const std::uint32_t* colours = ColourRow(y);
    int cleared = 0;
    for (int c = firstChunk; c <= lastChunk; ++c) {
        if (pending[c] == 0) continue;
        // The min keeps a short last chunk out of the next row: at width 20, chunk 2 writes pixels
        // 16 to 19.
        const int from = c * ChunkPixels, to = std::min(from + ChunkPixels, width_);
        std::fill(row + from, row + to, colours[c]);
        pending[c] = 0;
        ++cleared;
    }
    Cleared(y, cleared);
}

void DeferredFills::Fill(std::uint32_t* page, int x1, int y1, int x2, int y2, std::uint32_t colour) {
    // Chunks [whole, wholeEnd) lie wholly inside [x1, x2]; a short last chunk counts when x2
    // reaches the row's end.
    const int whole = (x1 + ChunkPixels - 1) / ChunkPixels;
    // At width 20, filling 3 to 19 notes chunks 1 and 2; filling 3 to 18 notes only chunk 1 and
    // writes 16 to 18 as pixels.
    const int wholeEnd = x2 == width_ - 1 ? chunksPerRow_ : (x2 + 1) / ChunkPixels;
    const std::size_t stride = static_cast<std::size_t>(width_);
    for (int y = y1; y <= y2; ++y) {
        std::uint32_t* row = page + static_cast<std::size_t>(y) * stride;
        if (whole >= wholeEnd) {
            // No whole chunk: the pixels are written, over their chunks made real.
            MaterialiseChunks(row, y, x1 / ChunkPixels, x2 / ChunkPixels);
            std::fill(row + x1, row + x2 + 1, colour);
            continue;
        }
        const int leftEnd = whole * ChunkPixels;  // pixels [x1, leftEnd) in a part chunk
        if (x1 < leftEnd) {
            // The old colour must reach memory before the new pixels: a flag left set would let a
            // later materialise overwrite them.
            MaterialiseChunks(row, y, x1 / ChunkPixels, x1 / ChunkPixels);
            std::fill(row + x1, row + leftEnd, colour);
        }
        // When a short last chunk was counted as whole, this lies past x2 (24 against 19 at width
        // 20), so nothing is written here.
        const int rightStart = wholeEnd * ChunkPixels;  // pixels [rightStart, x2] in a part chunk
        if (rightStart <= x2) {
            MaterialiseChunks(row, y, wholeEnd, wholeEnd);
            std::fill(row + rightStart, row + x2 + 1, colour);
        }
        std::uint8_t* pending = PendingRow(y) + whole;
        const int chunks = wholeEnd - whole;
        // Chunks already pending are in the totals, so only newly set ones are added: 2 chunks
        // with 1 pending add 1.
        const int before = static_cast<int>(std::count(pending, pending + chunks, std::uint8_t{1}));
        std::fill(pending, pending + chunks, std::uint8_t{1});
        std::fill(colours_.data() + Offset(y) + whole, colours_.data() + Offset(y) + wholeEnd, colour);
        rowCount_[static_cast<std::size_t>(y)] += chunks - before;
        count_ += static_cast<std::size_t>(chunks - before);
    }
}

void DeferredFills::Materialise(std::uint32_t* page, int x1, int y1, int x2, int y2) {
    if (count_ == 0) return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, width_ - 1);
    y2 = std::min(y2, height_ - 1);
    // A rectangle wholly beside the page ends here; one wholly above or below it leaves the loop
    // empty.
    if (x1 > x2) return;
    // A chunk met only in part is written whole, since its one flag speaks for all its pixels.
    for (int y = y1; y <= y2; ++y)
        MaterialiseChunks(page + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_), y,
                          x1 / ChunkPixels, x2 / ChunkPixels);
}

void DeferredFills::MaterialiseAll(std::uint32_t* page) { Materialise(page, 0, 0, width_ - 1, height_ - 1); }

}  // namespace platform
