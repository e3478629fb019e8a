#pragma once
// Arcs and rounded-rectangle outlines of the pixel layer.
#include <cstdint>

#include "jsfx/gfx/image/bitmap.h"

namespace jsfx {

// The part of the circle outline around (cx, cy) from angle a1 to angle a2
// (radians; 0 points up, angles grow clockwise on the screen, so the point
// at angle t is (cx + r sin t, cy - r cos t)). The arc is cut into quarter
// turns and each piece keeps the circle pixels inside the box spanned by
// its end points; a pixel shared by two pieces is blended once. A sweep of
// a full turn or more draws the whole circle. NaN, a negative radius or a
// weight of 0 draws nothing.
void draw_arc(Bitmap& bitmap, float cx, float cy, float r, float a1, float a2, uint32_t colour, float opacity,
              int mode, bool aa);

// The outline of the rectangle from (x, y) to (x + w, y + h) (each rounded
// to the nearest pixel) with corner arcs of the given radius, limited to
// half the smaller side; below a radius of 2 it is a plain frame. Straight
// sides and corner arcs meet without blending any pixel twice.
void draw_round_rect(Bitmap& bitmap, float x, float y, float w, float h, int32_t radius, uint32_t colour,
                     float opacity, int mode, bool aa);

}  // namespace jsfx
