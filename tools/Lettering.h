// The pictures' own lettering: bold geometric letters built from round-ended strokes and
// circular arcs. It covers what the pictures write: "Tumblix", "SOLVED!", "WELL DONE"
// and the digits.
#pragma once

#include <string_view>

#include "tools/Shape.h"

namespace pictures {

struct TextLayout {
    double capHeight = 10.0;  // pixels from the top of a capital to the baseline
    double tracking = 1.3;    // space between letters, in tenths of the cap height
    double weight = 1.0;      // stroke thickness relative to the design's bold
};

// Width in pixels of the text's ink, from its left edge to its right edge.
double TextWidth(std::string_view text, const TextLayout& layout);

// The text's shape with the top-left corner of its ink box at `topLeft`. Characters
// without a design are left as blank space.
Shape TextShape(std::string_view text, Vec topLeft, const TextLayout& layout);

}  // namespace pictures
