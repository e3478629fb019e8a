#pragma once
// Gradient rectangles of the pixel layer.
#include <cstdint>

#include "jsfx/gfx/image/bitmap.h"

namespace jsfx {

// The colour gradient of one rectangle. Colours are in 0..1 units: pixel
// (x + i, y + j) has red r + i * drdx + j * drdy (likewise green, blue and
// alpha), stepped in 16.16 fixed point from the values scaled to 0..255
// (alpha to 0..256). Each pixel is blended with its own colour, at the
// weight of its own alpha, in the blend mode of `mode`; the alpha channel is
// blended toward that weight. Results saturate to 0..255 in every mode, a
// pixel whose alpha weight is 0 is left alone, and colour values or deltas
// beyond any meaningful range are limited instead of overflowing.
void grad_rect(Bitmap& bitmap, int32_t x, int32_t y, int32_t w, int32_t h, float r, float g, float b, float a,
               float drdx, float dgdx, float dbdx, float dadx, float drdy, float dgdy, float dbdy, float dady,
               int mode);

}  // namespace jsfx
