#pragma once
// Circles of the pixel layer, outlined or filled, with or without
// anti-aliasing. Centre and radius are floats in pixel units; the centre
// pixel is floor(c + 0.5). Radii 1 to 4 in half steps (and 5, 6 and 7 with
// anti-aliasing) are drawn from fixed tables; other radii are computed.
//
// Every pixel is blended once. Work is bounded by the bitmap's size, not by
// the radius, and a NaN centre or radius, a negative radius, or an opacity
// whose weight is 0 draws nothing.
#include <cstdint>

#include "jsfx/gfx/image/bitmap.h"

namespace jsfx {

void draw_circle(Bitmap& bitmap, float cx, float cy, float r, uint32_t colour, float opacity, int mode, bool aa);
void fill_circle(Bitmap& bitmap, float cx, float cy, float r, uint32_t colour, float opacity, int mode, bool aa);

}  // namespace jsfx
