// The game's sign and the painted lettering that the pictures share.
#include <string>

#include "tools/Pictures.h"
#include "tools/PortableMath.h"

namespace pictures {

namespace {

// The motif is designed on a square 212 units across, centred on (0, 0).
constexpr double DesignSize = 212.0;
constexpr double TileHalf = 28.0;
constexpr double TileSpacing = 32.0;  // from the block's centre to a tile's centre, in x and in y
constexpr double TileCorner = 11.0;
constexpr double ArrowRadius = 89.0;  // clears the tiles' outer corners (about 80.3 out)
constexpr double ArrowHalfWidth = 6.0;
constexpr double ArrowStart = 250.0;  // the head's angle; the shaft runs clockwise from it
constexpr double ArrowSweep = 290.0;

void DrawTile(Canvas& canvas, Vec centre, double unit, int number, bool withNumber) {
    const Shape tile = RoundedBox(centre, {TileHalf * unit, TileHalf * unit}, TileCorner * unit);
    const double bevel = 4.0 * unit;
    canvas.Fill(Grow(tile, 2.5 * unit), Hex(0x240010));
    canvas.Fill(tile, Hex(0xF0668E));                                          // lit rim, top and left
    canvas.Fill(Subtract(tile, Move(tile, {-bevel, -bevel})), Hex(0x5C0030));  // shaded rim, bottom and right
    const Shape face = Grow(tile, -bevel);
    canvas.Fill(face, Gradient(centre - Vec{0, TileHalf * unit}, Hex(0xC8103E),
                               centre + Vec{0, TileHalf * unit}, Hex(0x9A006E)));
    if (!withNumber) return;
    const std::string text = std::to_string(number);
    TextLayout layout{28.0 * unit, 1.3, 1.0};
    const Vec topLeft = centre - Vec{TextWidth(text, layout) / 2.0, layout.capHeight / 2.0};
    canvas.Fill(Move(TextShape(text, topLeft, layout), {1.5 * unit, 2.0 * unit}), Hex(0x3A0020));
    canvas.Fill(TextShape(text, topLeft, layout), Hex(0xFFFFFF));
}

}  // namespace

void DrawTurnMotif(Canvas& canvas, Vec centre, double size, bool withNumbers) {
    const double unit = size / DesignSize;
    const double headAngle = Radians(ArrowStart);
    const Vec radial{Cos(headAngle), Sin(headAngle)};
    const Vec forward{radial.y, -radial.x};  // anticlockwise along the circle: the left button's turn
    const Vec headBase = centre + radial * (ArrowRadius * unit);
    const double headWidth = 15.0 * unit;
    const double headLength = 26.0 * unit;
    const Shape head = Polygon(
        {headBase + radial * headWidth, headBase + forward * headLength, headBase - radial * headWidth});
    const Shape shaft = Arc(centre, ArrowRadius * unit, ArrowStart, ArrowSweep, ArrowHalfWidth * unit);
    const Shape arrow = Union({shaft, head});
    canvas.Fill(Grow(arrow, 2.5 * unit), Hex(0x3A1400));
    canvas.Fill(arrow, Gradient(centre - Vec{0, ArrowRadius * unit}, Hex(0xFFE45A),
                                centre + Vec{0, ArrowRadius * unit}, Hex(0xFF8A1A)));

    int number = 1;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const Vec at = centre + Vec{(column == 0 ? -TileSpacing : TileSpacing) * unit,
                                        (row == 0 ? -TileSpacing : TileSpacing) * unit};
            DrawTile(canvas, at, unit, number++, withNumbers);
        }
    }
}

void PaintText(Canvas& canvas, std::string_view text, Vec topLeft, const TextLayout& layout,
               const TextPaint& paint) {
    const Shape letters = TextShape(text, topLeft, layout);
    const Shape outline = Grow(letters, paint.outlineWidth);
    canvas.Fill(Move(outline, paint.shadowOffset), paint.shadow);
    canvas.Fill(outline, paint.outline);
    canvas.Fill(letters, Gradient(topLeft, paint.top, topLeft + Vec{0, layout.capHeight}, paint.bottom));
}

}  // namespace pictures
