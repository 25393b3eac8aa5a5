// Where the game's pieces stand in its window, and the sizes and colours that more than
// one of them depends on: each such fact has its one home here, with the rule it follows.
// Coordinates are window pixels from the top left; rectangles include both corners.
#pragma once

#include <cstdint>

namespace layout {

// The window the frame opens; a turn animation gives the view back as all of it.
constexpr int WindowWidth = 240, WindowHeight = 290;

// The background tile picture is this square, and the tiles stand one tile apart.
constexpr int TileSize = 64;

// The block zones: a zone is one cell pitch square, and its top-left corner is where the
// number of the block's top-left cell stands.
constexpr int NumbersLeft = 42, NumbersTop = 65;
constexpr int CellPitch = 50;

// A block's highlight reaches from HighlightInset above and left of its zone's corner to
// HighlightReach right of and below it; the block turns about TurnCentreOffset right of
// and below that corner.
constexpr int HighlightInset = 10;
constexpr int HighlightReach = 65;
constexpr int TurnCentreOffset = 25;

// The highlight seen from the turn centre, as the turn animation captures it: its first
// corner lies 35 pixels up and left of the centre, its second 75 beyond the first (76 x 76).
constexpr int HighlightBeforeCentre = TurnCentreOffset + HighlightInset;
constexpr int HighlightSpan = HighlightInset + HighlightReach;

// One colour for the highlight and for the background the intro leaves to play on: a
// square cleared during a turn then looks like an empty highlight.
constexpr std::uint32_t HighlightColour = 0x00BF005F;

}  // namespace layout
