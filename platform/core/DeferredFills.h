// The work page's deferred fills: a clear or a filled box on the work page only notes, for
// each chunk of eight pixels it covers wholly, that the chunk holds one colour; the pixels
// are written when something needs them. A pass clears the page, then mostly paints it
// over (opaque tiles, the board's rows, each painted twice), so most of those writes never
// have to happen: an opaque blit mixes with the noted colour without reading the page, a
// later fill replaces the note, and the page copy compares the shown page with the colour.
//
// The rule that keeps it exact: the work page's pixels are its memory, except in pending
// chunks, where every pixel is the chunk's colour. Every path that reads or writes the work
// page other than through the handled cases materialises the part it touches first
// (Materialise). Chunks are counted from each row's first pixel; a row's last chunk may be
// shorter than eight. Only the work page while it is not page 0 and no screen pointer is
// out defers (the presenting thread and raw pointer writes see memory), so at any other
// time nothing is pending. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>


namespace platform {

constexpr int ChunkPixels = 8;

class DeferredFills {
public:
    // Forgets every note: the page's memory is its pixels (a screen just opened or reset).
    void Reset(int width, int height);

    bool AnyPending() const { return count_ != 0; }
    bool RowPending(int y) const { return rowCount_[static_cast<std::size_t>(y)] != 0; }
    int ChunksPerRow() const { return chunksPerRow_; }

    // Sets [x1, x2] x [y1, y2] of `page` (width_ pixels a row) to `colour`: chunks the
    // rectangle covers wholly become pending, the pixels of the others are written. The
    // rectangle lies within the page.
    void Fill(std::uint32_t* page, int x1, int y1, int x2, int y2, std::uint32_t colour);

    // Writes the pending chunks that meet the rectangle (clipped to the page) into `page`.
    void Materialise(std::uint32_t* page, int x1, int y1, int x2, int y2);
    void MaterialiseAll(std::uint32_t* page);

    // Row y's pending flags and colours, one per chunk; a kernel that clears flags reports
    // how many through Cleared.
    std::uint8_t* PendingRow(int y) { return pending_.data() + Offset(y); }
    const std::uint32_t* ColourRow(int y) const { return colours_.data() + Offset(y); }
    void Cleared(int y, int chunks) {
        rowCount_[static_cast<std::size_t>(y)] -= chunks;
        count_ -= static_cast<std::size_t>(chunks);
    }

private:
    std::size_t Offset(int y) const { return static_cast<std::size_t>(y) * static_cast<std::size_t>(chunksPerRow_); }
    void MaterialiseChunks(std::uint32_t* row, int y, int firstChunk, int lastChunk);

    int width_ = 0, height_ = 0, chunksPerRow_ = 0;
    std::vector<std::uint8_t> pending_;   // 1 while the chunk's pixels are its colour, not its memory
    std::vector<std::uint32_t> colours_;
    std::vector<int> rowCount_;           // pending chunks in each row
    std::size_t count_ = 0;               // in all
};

// Tests and benchmarks compare drawing with and without deferred fills; on by default.
void SetDeferredFillsEnabled(bool enabled);
bool DeferredFillsEnabled();

}  // namespace platform
