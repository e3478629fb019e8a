#pragma once
// Straight lines of the pixel layer: integer clipping and one-pixel-wide
// lines with or without anti-aliasing.
#include <cstdint>

#include "jsfx/gfx/image/bitmap.h"

namespace jsfx {

// Cohen-Sutherland clipping of the segment to columns xlo..xhi-1 and rows
// ylo..yhi-1. Moved end points are written back even when the answer is
// false; true means some of the segment is left. Differences are formed in
// 64 bits, so end points anywhere in the int32 range clip correctly.
bool clip_line(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, int32_t xlo, int32_t ylo, int32_t xhi,
               int32_t yhi);

// A line from (x1, y1) to (x2, y2), both ends included, clipped to the
// bitmap first. Horizontal and vertical lines ignore `aa`; 45-degree lines
// with `aa` are thickened by a quarter-weight pixel on each side; other
// lines with `aa` spread each step over two pixels by the fraction of the
// slope.
void draw_line(Bitmap& bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, float opacity,
               int mode, bool aa);
// draw_line of end points that clip_line has already brought inside the bitmap.
void draw_clipped_line(const PixelView& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour,
                       float opacity, int mode, bool aa);

}  // namespace jsfx
