// The game's own rotate-and-scale blitter: draws an image turned by any angle and
// scaled around a point, nearest pixel, no blending and no colour key, clipped only to
// the destination (not to the platform's view).
#pragma once

#include "platform/ImageBuffer.h"

// Draws `source` with its centre pixel (width / 2, height / 2) on (centreX, centreY) of
// `destination`, or of the screen's work page when `destination` is nullptr. `angle` is
// in degrees, positive turning clockwise on the screen; `scale` 1 draws at the source's
// own size.
void RotoZoomPut(platform::ImageBuffer* destination, const platform::ImageBuffer* source, int centreX,
                 int centreY, float angle, float scale);
