// The background tile: a dark, quiet diagonal weave. Every pixel is a function of its
// position modulo the tile, sampled 4 x 4 times, so the edges meet their neighbours as
// seamlessly as any two inner rows do.
#include <cmath>

#include "tools/Pictures.h"
#include "tools/PortableMath.h"

namespace pictures {

namespace {

constexpr int TileSize = 64;
constexpr double Cell = 16.0;  // weave cell in x + y units; divides 64, so the pattern repeats
constexpr double Gap = 0.12;   // share of a cell on each side of a strand left dark

double Fraction(double v) { return v - std::floor(v); }

Rgb WeaveAt(double x, double y) {
    const double p = (x + y) / Cell;
    const double q = (x - y) / Cell;
    const long i = static_cast<long>(std::floor(p));
    const long j = static_cast<long>(std::floor(q));
    const double fp = Fraction(p);
    const double fq = Fraction(q);
    const bool firstOnTop = ((i + j) & 1) == 0;
    const bool onFirst = fq > Gap && fq < 1.0 - Gap;  // the strand that runs along p
    const bool onSecond = fp > Gap && fp < 1.0 - Gap;
    const Rgb gap = Hex(0x1A0E18);
    if (!onFirst && !onSecond) return gap;
    const bool first = onFirst && (firstOnTop || !onSecond);
    const double across = ((first ? fq : fp) - Gap) / (1.0 - 2.0 * Gap);
    const double along = first ? fp : fq;
    const bool onTop = first == firstOnTop;
    // Rounded across the strand, lit from the top left, and darker where it dives under.
    const double round = Sin(Pi * across);
    const double light = first ? 1.0 - 0.35 * across : 0.7 + 0.3 * across;
    const double dive = onTop ? 0.8 + 0.2 * Sin(Pi * along) : 0.62;
    const Rgb base = first ? Hex(0x5A2A4A) : Hex(0x4E2848);
    const double shade = (0.45 + 0.55 * round) * light * dive / 0.9;  // 0.9: the brightest a strand gets
    return Mix(gap, base, std::fmin(shade, 1.0));
}

}  // namespace

RgbPicture BackgroundTile() {
    constexpr int Samples = 4;
    Canvas canvas(TileSize, TileSize);
    canvas.SetEach([](int x, int y) {
        Rgb sum;
        for (int sy = 0; sy < Samples; ++sy) {
            for (int sx = 0; sx < Samples; ++sx) {
                const Rgb c = WeaveAt(x + (sx + 0.5) / Samples, y + (sy + 0.5) / Samples);
                sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
            }
        }
        constexpr double Count = Samples * Samples;
        return Rgb{sum.r / Count, sum.g / Count, sum.b / Count};
    });
    return {TileSize, TileSize, canvas.OverBackground({})};
}

}  // namespace pictures
