#pragma once
// Filled triangles and convex polygons of the pixel layer, with integer
// vertices. Polygons are filled row by row between a left and a right edge
// chain walked down from the top vertex, so a set of points that is not
// convex fills (roughly) its convex hull; the result depends only on the
// set of points, not their order.
#include <cstdint>

#include "jsfx/gfx/image/bitmap.h"

namespace jsfx {

// Nothing for fewer than 3 points. Every pixel is blended once; copy at the
// exact weights 256, 128, 64 and 192 takes the copy shortcuts.
void fill_convex_polygon(Bitmap& bitmap, const int32_t* xs, const int32_t* ys, int count, uint32_t colour,
                         float opacity, int mode);

void fill_triangle(Bitmap& bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                   uint32_t colour, float opacity, int mode);

}  // namespace jsfx
