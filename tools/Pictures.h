// The game's pictures, drawn in memory. The game window is 240 x 290: the tile repeats
// behind the frame and around the board (a 200 x 200 gradient at (20, 43), red 0xAF with
// blue rising downwards), the emblem is blended in over a black page in the intro, and
// the victory picture takes the board's place after a win.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/Canvas.h"
#include "tools/Lettering.h"
#include "tools/png/Png.h"

namespace pictures {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // rows top first, red, green, blue
};

// What the blend blit leaves out: only this exact colour is transparent in the emblem.
constexpr std::uint32_t MaskRgb = 0xFF00FF;

RgbPicture BackgroundTile();  // 64 x 64, repeats without seams
RgbPicture EmblemPicture();   // 230 x 257, transparent where MaskRgb
RgbPicture VictoryPicture();  // 199 x 199, opaque
RgbaPicture IconPicture(int size);

// The game's sign: a 2 x 2 block of numbered tiles with the arrow of a quarter turn
// round it, `size` pixels across, centred on `centre`. Shared by the emblem and the icons.
void DrawTurnMotif(Canvas& canvas, Vec centre, double size, bool withNumbers);

// Lettering as the pictures use it: a vertical gradient from `top` to `bottom` inside an
// outline `outlineWidth` pixels wide, over a copy of the outline moved by `shadowOffset`.
struct TextPaint {
    Rgb top;
    Rgb bottom;
    Rgb outline;
    double outlineWidth = 0.0;
    Rgb shadow;
    Vec shadowOffset;
};
void PaintText(Canvas& canvas, std::string_view text, Vec topLeft, const TextLayout& layout,
               const TextPaint& paint);

}  // namespace pictures
