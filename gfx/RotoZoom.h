// The game's own rotate-and-scale blitter: draws an image turned by any angle and
// scaled around a point, nearest pixel, no blending and no colour key, clipped only to
// the destination (not to the platform's view).
#pragma once

#include "platform/core/ImageBuffer.h"

// Draws `source` with its centre pixel (width / 2, height / 2) on (centreX, centreY) of
// `destination`, or of the screen's work page when `destination` is nullptr. `angle` is
// in degrees, positive turning clockwise on the screen; `scale` 1 draws at the source's
// own size.
//
// Every pixel of the bounding box whose nearest source pixel lies inside the source
// takes that pixel's 32 bits unchanged (MaskColour included); the others keep their
// value. The box is clipped to the destination only: a view set on the screen neither
// moves nor clips what is drawn into the work page.
//
// These calls draw nothing and return at once:
// - `angle` not finite, or so large in magnitude that adding or subtracting 360 in
//   single precision no longer changes it (beyond about 8.6e9 degrees);
// - `scale` not finite, or not above 1/2048 (zero and negative scales included): below
//   that the per-pixel steps no longer fit 32 bits;
// - `source` nullptr, `source` the same image as `destination`, or either image
//   without pixels (width or height below 1);
// - `destination` nullptr while no screen is open.
// Any other angle and scale draws, however large (a huge scale fills the clipped box
// with the source's centre pixel), and any centre is accepted.
void RotoZoomPut(platform::ImageBuffer* destination, const platform::ImageBuffer* source, int centreX,
                 int centreY, float angle, float scale);
