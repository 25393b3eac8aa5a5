// The intro picture: the game's sign above its name, on the mask colour. The intro blends
// it in over a black page and skips exact mask pixels only, so an edge may fade towards
// black (it lies on black) but never towards the mask colour, which would leave a pink
// fringe: a pixel is either exactly the mask or the picture laid over black.
#include "tools/Pictures.h"

namespace pictures {

RgbPicture EmblemPicture() {
    constexpr int Width = 230;
    constexpr int Height = 257;
    Canvas canvas(Width, Height);
    DrawTurnMotif(canvas, {Width / 2.0, 101.0}, 196.0, true);

    const TextLayout layout{42.0, 1.1, 1.05};
    const double width = TextWidth("Tumblix", layout);
    const TextPaint paint{Hex(0xFFF07A), Hex(0xFF8C1A), Hex(0x5A0A0A), 3.0, Hex(0xA0142A), {3.0, 3.0}};
    PaintText(canvas, "Tumblix", {(Width - width) / 2.0 - 1.5, 206.0}, layout, paint);
    return {Width, Height, canvas.MaskedOverBlack(Hex(MaskRgb))};
}

}  // namespace pictures
