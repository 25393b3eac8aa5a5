// Letter designs. Each glyph is drawn on a grid where the cap height is 10 units and the
// baseline is y = 10; strokes are centre lines with a round pen of radius 1.2, so a stem
// at x = 1.2 starts its ink at x = 0, and the lowercase letters stand 7 units tall.
#include "tools/Lettering.h"

#include <vector>

namespace pictures {

namespace {

constexpr double Pen = 1.2;
constexpr double Top = Pen;            // centre line of a stroke along the cap line
constexpr double Bottom = 10.0 - Pen;  // ... along the baseline
constexpr double XTop = 3.0 + Pen;     // ... along the top of the lowercase letters

struct Stroke {
    enum Kind { Line, Curve, Dot } kind;
    Vec a;                // line start, curve centre or dot centre
    Vec b;                // line end
    double radius = 0.0;  // curve radius, or dot radius in pens
    double from = 0.0;    // curve start in degrees, clockwise on the screen from +x
    double sweep = 0.0;
};

struct Glyph {
    char character;
    double advance;  // ink width
    std::vector<Stroke> strokes;
};

// Short makers keep the glyph table below readable: L a line, C a curve, D a dot.
Stroke L(double x1, double y1, double x2, double y2) { return {Stroke::Line, {x1, y1}, {x2, y2}}; }
Stroke C(double cx, double cy, double r, double from, double sweep) {
    return {Stroke::Curve, {cx, cy}, {}, r, from, sweep};
}
Stroke D(double cx, double cy, double pens = 1.1) { return {Stroke::Dot, {cx, cy}, {}, pens}; }

const std::vector<Glyph>& Glyphs() {
    static const std::vector<Glyph> glyphs{
        {' ', 4.0, {}},
        {'!', 2.4, {L(1.2, Top, 1.2, 6.0), D(1.2, Bottom)}},
        {'T', 8.4, {L(1.2, Top, 7.2, Top), L(4.2, Top, 4.2, Bottom)}},
        {'S', 6.2, {C(3.1, 3.1, 1.9, 90, 240), C(3.1, 6.9, 1.9, 270, 240)}},
        {'O', 10.0, {C(5.0, 5.0, 3.8, 0, 360)}},
        {'L', 7.4, {L(1.2, Top, 1.2, Bottom), L(1.2, Bottom, 6.2, Bottom)}},
        {'V', 8.8, {L(1.2, Top, 4.4, Bottom), L(4.4, Bottom, 7.6, Top)}},
        {'E',
         7.4,
         {L(1.2, Top, 1.2, Bottom), L(1.2, Top, 6.2, Top), L(1.2, 5.0, 5.4, 5.0),
          L(1.2, Bottom, 6.2, Bottom)}},
        {'D',
         8.2,
         {L(1.2, Top, 1.2, Bottom), L(1.2, Top, 3.2, Top), L(1.2, Bottom, 3.2, Bottom),
          C(3.2, 5.0, 3.8, 270, 180)}},
        {'W',
         12.4,
         {L(1.2, Top, 3.7, Bottom), L(3.7, Bottom, 6.2, Top), L(6.2, Top, 8.7, Bottom),
          L(8.7, Bottom, 11.2, Top)}},
        {'N', 8.0, {L(1.2, Bottom, 1.2, Top), L(1.2, Top, 6.8, Bottom), L(6.8, Bottom, 6.8, Top)}},
        {'u', 7.2, {L(1.2, XTop, 1.2, 6.4), C(3.6, 6.4, 2.4, 0, 180), L(6.0, XTop, 6.0, Bottom)}},
        {'m',
         10.4,
         {L(1.2, XTop, 1.2, Bottom), C(3.2, 6.2, 2.0, 180, 180), L(5.2, 6.2, 5.2, Bottom),
          C(7.2, 6.2, 2.0, 180, 180), L(9.2, 6.2, 9.2, Bottom)}},
        {'b', 7.0, {L(1.2, Top, 1.2, Bottom), C(3.5, 6.5, 2.3, 0, 360)}},
        {'l', 2.4, {L(1.2, Top, 1.2, Bottom)}},
        {'i', 2.4, {L(1.2, XTop, 1.2, Bottom), D(1.2, Top)}},
        {'x', 7.2, {L(1.2, XTop, 6.0, Bottom), L(6.0, XTop, 1.2, Bottom)}},
        {'0',
         7.0,
         {C(3.5, 3.5, 2.3, 180, 180), C(3.5, 6.5, 2.3, 0, 180), L(1.2, 3.5, 1.2, 6.5),
          L(5.8, 3.5, 5.8, 6.5)}},
        {'1', 4.6, {L(1.0, 2.8, 3.4, Top), L(3.4, Top, 3.4, Bottom)}},
        {'2', 7.0, {C(3.5, 3.5, 2.3, 180, 225), L(5.13, 5.13, 1.2, Bottom), L(1.2, Bottom, 5.8, Bottom)}},
        {'3', 6.5, {C(3.4, 3.1, 1.9, 200, 250), C(3.4, 6.9, 1.9, 270, 250)}},
        {'4', 7.4, {L(4.6, Bottom, 4.6, Top), L(4.6, Top, 1.2, 6.4), L(1.2, 6.4, 6.2, 6.4)}},
        {'5', 7.2, {L(5.6, Top, 1.8, Top), L(1.8, Top, 1.6, 4.6), C(3.5, 6.3, 2.5, 225, 270)}},
        {'6', 7.0, {C(3.5, 6.5, 2.3, 0, 360), L(1.2, 6.5, 1.2, 3.5), C(3.5, 3.5, 2.3, 180, 120)}},
        {'7', 7.0, {L(1.2, Top, 5.8, Top), L(5.8, Top, 2.6, Bottom)}},
        {'8', 6.8, {C(3.5, 3.0, 1.8, 0, 360), C(3.5, 6.7, 2.1, 0, 360)}},
        {'9', 7.0, {C(3.5, 3.5, 2.3, 0, 360), L(5.8, 3.5, 5.8, 6.5), C(3.5, 6.5, 2.3, 0, 120)}},
    };
    return glyphs;
}

// Pairs whose shapes leave a hole between them at even spacing, and the space taken out.
struct Kerning {
    char left;
    char right;
    double units;
};
constexpr Kerning KerningPairs[]{{'L', 'V', 1.8}, {'T', 'u', 0.4}};

double Kern(char left, char right) {
    for (const Kerning& k : KerningPairs) {
        if (k.left == left && k.right == right) return k.units;
    }
    return 0.0;
}

const Glyph* Find(char c) {
    for (const Glyph& g : Glyphs()) {
        if (g.character == c) return &g;
    }
    return nullptr;
}

double Advance(char c) {
    const Glyph* g = Find(c);
    return g != nullptr ? g->advance : Find(' ')->advance;
}

}  // namespace

double TextWidth(std::string_view text, const TextLayout& layout) {
    double units = 0.0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        units += Advance(text[i]);
        if (i + 1 < text.size()) units += layout.tracking - Kern(text[i], text[i + 1]);
    }
    return units * layout.capHeight / 10.0;
}

Shape TextShape(std::string_view text, Vec topLeft, const TextLayout& layout) {
    const double scale = layout.capHeight / 10.0;
    const double pen = Pen * layout.weight * scale;
    std::vector<Shape> parts;
    double x = 0.0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (const Glyph* g = Find(c)) {
            auto at = [&](Vec v) { return topLeft + Vec{(x + v.x) * scale, v.y * scale}; };
            for (const Stroke& s : g->strokes) {
                switch (s.kind) {
                    case Stroke::Line:
                        parts.push_back(Capsule(at(s.a), at(s.b), pen));
                        break;
                    case Stroke::Curve:
                        parts.push_back(Arc(at(s.a), s.radius * scale, s.from, s.sweep, pen));
                        break;
                    case Stroke::Dot:
                        parts.push_back(Circle(at(s.a), s.radius * pen));
                        break;
                }
            }
        }
        x += Advance(c) + layout.tracking - (i + 1 < text.size() ? Kern(c, text[i + 1]) : 0.0);
    }
    return Union(std::move(parts));
}

}  // namespace pictures
