// The victory picture, shown in the board's place after a win: a golden cup in a burst
// of light over the board's own red-to-magenta colours, "SOLVED!" above it and the
// numbers 1 to 16 in order below it, green as the game shows a number that is home.
#include <cmath>
#include <string>

#include "tools/Pictures.h"
#include "tools/PortableMath.h"

namespace pictures {

namespace {

// Builds the picture in layers on one square canvas: a background computed pixel by pixel, then
// the sparkles, the cup, the lettering and the number tiles, which are filled distance shapes. A
// later fill covers an earlier one, so the order of the calls, and of the fills inside them,
// decides what lies in front. Coordinates are canvas pixels with y downwards. The burst's centre
// also fixes the cup's x, so moving it sideways moves the cup along with the rays, while the
// lettering and tiles are centred on the canvas by their own sums.
constexpr int Size = 199;
constexpr int BoardTop = 43;  // the picture covers the board, whose blue rises with the window's y
constexpr Vec BurstCentre{99.5, 96.0};
constexpr int Rays = 16;

// The blue channel runs from about 43 in the top row to about 242 in the bottom one, so it stays
// within 255 at this canvas size.
Rgb BoardColour(double y) { return {175.0, 0.0, y + BoardTop}; }

Rgb BurstAt(double x, double y) {
    const Vec d = Vec{x, y} - BurstCentre;
    // The angle is measured in rays, 16 to the full circle, and wrapped into 0 to 16: -90 degrees
    // gives -4, which becomes 12. Even sectors are lit. The count has to be even for the pattern
    // to close, with dark sector 15 beside lit sector 0.
    double turns = Atan2(d.y, d.x) / (2.0 * Pi) * Rays;
    turns -= std::floor(turns / Rays) * Rays;
    const bool lit = (static_cast<int>(std::floor(turns)) & 1) == 0;
    const double distance = std::sqrt(d.x * d.x + d.y * d.y);
    // Light falls off from the middle; the rays fade into the board colour towards the rim.
    const double glow = std::fmax(0.0, 1.0 - distance / 120.0);
    const Rgb base = BoardColour(y);
    // A lit ray's weight falls from 0.38 at the centre to 0.08 at 120 pixels and stays there, so
    // the rays still show faintly in the corners.
    const Rgb ray = Mix(base, Hex(0xFFB050), lit ? 0.30 * glow + 0.08 : 0.0);
    // The cube keeps this second light near the middle: its weight is 0.45 at the centre but only
    // about 0.056 at 60 pixels.
    return Mix(ray, Hex(0xFFE8B0), 0.45 * glow * glow * glow);
}

// Gold on a round body: dark at both sides, a bright band left of the middle.
Paint GoldAcross(double left, double right) {
    // The bounds are captured by value because the paint is called after this function has
    // returned.
    return [=](Vec p) {
        // Clamping keeps the end colour beyond the bounds. The handles need it: they reach 52
        // pixels from the middle, but their gradient spans only 45.
        const double t = std::fmin(1.0, std::fmax(0.0, (p.x - left) / (right - left)));
        const Rgb dark = Hex(0xB8620A);
        const Rgb mid = Hex(0xFFC22E);
        const Rgb shine = Hex(0xFFF4B8);
        // Each stretch starts with the colour the one before ended on, so no seam shows. On the
        // bowl, 76 pixels wide, the shine peaks at 0.4, which is 7.6 pixels left of the middle.
        if (t < 0.3) return Mix(dark, mid, t / 0.3);
        if (t < 0.4) return Mix(mid, shine, (t - 0.3) / 0.1);
        if (t < 0.55) return Mix(shine, mid, (t - 0.4) / 0.15);
        return Mix(mid, dark, (t - 0.55) / 0.45);
    };
}

Shape Star(Vec centre, double outer, double inner, int points, double turnDegrees) {
    std::vector<Vec> corners;
    for (int i = 0; i < 2 * points; ++i) {
        // Outer and inner corners alternate, 180 / points degrees apart (36 for five points). The
        // -90 puts the first outer corner straight up when turnDegrees is 0.
        const double angle = Radians(turnDegrees - 90.0 + 180.0 * i / points);
        const double r = (i & 1) == 0 ? outer : inner;
        corners.push_back(centre + Vec{Cos(angle), Sin(angle)} * r);
    }
    return Polygon(std::move(corners));
}

void DrawCup(Canvas& canvas) {
    const double cx = BurstCentre.x;
    const Rgb edge = Hex(0x4A1E00);
    // The line runs from right to left, so the half-plane kept is the one below it: the bowl is
    // the lower half of the disc, from y 58 to 96.
    const Shape bowl = Intersect(Circle({cx, 58.0}, 38.0), HalfPlane({cx + 60.0, 58.0}, {cx - 60.0, 58.0}));
    const Shape rim = RoundedBox({cx, 58.0}, {42.0, 4.5}, 4.5);
    // The arcs mirror each other with their gaps towards the bowl: the left one turns from 40 to
    // 270 degrees by way of 180, the right one from 270 to 140 by way of 0.
    const Shape handles = Union(
        {Arc({cx - 36.0, 70.0}, 12.0, 40.0, 230.0, 4.0), Arc({cx + 36.0, 70.0}, 12.0, 270.0, 230.0, 4.0)});
    const Shape stem =
        Union({Polygon({{cx - 7.0, 94.0}, {cx + 7.0, 94.0}, {cx + 4.0, 114.0}, {cx - 4.0, 114.0}}),
               RoundedBox({cx, 104.0}, {8.0, 3.5}, 3.5)});
    const Shape foot = RoundedBox({cx, 118.0}, {20.0, 5.0}, 3.0);
    const Shape plinth = RoundedBox({cx, 129.0}, {28.0, 7.0}, 2.5);
    const Shape cup = Union({bowl, rim, handles, stem, foot});

    // The outline is grown from the union and painted first, so the parts cover its inside and
    // only the outer 2.5 pixels remain, with no dark lines where parts meet.
    canvas.Fill(Grow(Union({cup, plinth}), 2.5), edge);
    canvas.Fill(plinth, Gradient({cx, 122.0}, Hex(0x7A2E12), {cx, 136.0}, Hex(0x4A1808)));
    canvas.Fill(RoundedBox({cx, 129.0}, {16.0, 3.0}, 1.5), Hex(0xE8B040));  // name plate
    // These go under the bowl and rim, which then hide the ends of the handles and the top of the
    // stem.
    canvas.Fill(Union({handles, stem, foot}), GoldAcross(cx - 45.0, cx + 45.0));
    canvas.Fill(bowl, GoldAcross(cx - 38.0, cx + 38.0));
    canvas.Fill(rim, GoldAcross(cx - 42.0, cx + 42.0));
    canvas.Fill(Grow(Star({cx, 75.0}, 12.0, 5.0, 5, 0.0), 1.5), Hex(0xB8620A));
    canvas.Fill(Star({cx, 75.0}, 12.0, 5.0, 5, 0.0), Hex(0xFFFBE0));
}

void DrawSparkles(Canvas& canvas) {
    constexpr struct {
        double x, y, size;
    } Sparkles[]{
        {34.0, 62.0, 9.0}, {166.0, 58.0, 7.0}, {44.0, 118.0, 6.0}, {158.0, 114.0, 9.0}, {150.0, 84.0, 4.5}};
    for (const auto& s : Sparkles) {
        // An inner radius of 0.28 of the outer one (2.52 for size 9) leaves four thin arms,
        // pointing up, down, left and right.
        canvas.Fill(Star({s.x, s.y}, s.size, s.size * 0.28, 4, 0.0), Hex(0xFFFBE8), 0.95);
    }
}

void DrawNumbers(Canvas& canvas) {
    constexpr double TileWidth = 20.0;
    constexpr double TileHeight = 17.0;
    constexpr double Step = 22.0;
    // Eight tiles span seven steps and one tile width, 174 pixels, which leaves a margin of 12.5
    // on both sides.
    const double left = (Size - (7 * Step + TileWidth)) / 2.0;
    const TextLayout layout{10.0, 1.0, 1.0};
    for (int n = 1; n <= 16; ++n) {
        // Counting from zero puts 8 at the end of the first row and 9 at the start of the second.
        const int row = (n - 1) / 8;
        const int column = (n - 1) % 8;
        const Vec centre{left + column * Step + TileWidth / 2.0, 153.0 + row * 21.0 + TileHeight / 2.0};
        const Shape tile = RoundedBox(centre, {TileWidth / 2.0, TileHeight / 2.0}, 3.5);
        // Neighbours in a row are 2 pixels apart, so rims grown by 1 pixel just meet; a wider rim
        // would run under the next tile.
        canvas.Fill(Grow(tile, 1.0), Hex(0xFF9AC8), 0.5);
        canvas.Fill(tile, Hex(0x2A0820));
        const std::string text = std::to_string(n);
        const Vec topLeft = centre - Vec{TextWidth(text, layout) / 2.0, layout.capHeight / 2.0};
        canvas.Fill(TextShape(text, topLeft, layout), Hex(0x00FF00));
    }
}

}  // namespace

RgbPicture VictoryPicture() {
    constexpr int Samples = 3;
    Canvas canvas(Size, Size);
    canvas.SetEach([](int x, int y) {
        Rgb sum;
        for (int sy = 0; sy < Samples; ++sy) {
            for (int sx = 0; sx < Samples; ++sx) {
                // Ray edges come from a yes-or-no test, not from a distance, so they get no
                // coverage of their own. Averaging nine samples, at 1/6, 1/2 and 5/6 of the pixel
                // each way, smooths them.
                const Rgb c = BurstAt(x + (sx + 0.5) / Samples, y + (sy + 0.5) / Samples);
                sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
            }
        }
        constexpr double Count = Samples * Samples;
        return Rgb{sum.r / Count, sum.g / Count, sum.b / Count};
    });
    DrawSparkles(canvas);
    DrawCup(canvas);

    const TextLayout layout{28.0, 1.3, 1.0};
    const double width = TextWidth("SOLVED!", layout);
    const TextPaint paint{Hex(0xFFFFFF), Hex(0xFFD050), Hex(0x3A0018), 2.5, Hex(0x3A0018), {2.0, 2.5}};
    PaintText(canvas, "SOLVED!", {(Size - width) / 2.0, 9.0}, layout, paint);
    DrawNumbers(canvas);
    return {Size, Size, canvas.OverBackground({})};
}

}  // namespace pictures
