// The desktop icon: the emblem's sign on a transparent ground. The numbers stay off the
// small sizes, where they would only blur.
#include "tools/Pictures.h"

namespace pictures {

RgbaPicture IconPicture(int size) {
    Canvas canvas(size, size);
    // A small margin all round, as desktop icons have.
    DrawTurnMotif(canvas, {size / 2.0, size / 2.0}, size * 0.94, size >= 64);
    return {size, size, canvas.Rgba()};
}

}  // namespace pictures
