#pragma once
// Straight lines of the pixel layer: integer clipping and one-pixel-wide
// lines with or without anti-aliasing.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/image/blend.h"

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

// A row of a line this long or longer goes to the run blend; shorter ones
// are blended in place.
inline constexpr int32_t run_blend_min_pixels = 8;

// The horizontal or vertical line of draw_clipped_line (y1 == y2 or
// x1 == x2), each pixel through `op`, the operation with_pixel_op picks for
// `blend` = line_blend(colour, opacity, mode): a caller drawing many lines
// in one style picks it once for all of them. A line of two pixels in a row
// goes in one step where the operation has one.
template <class Op>
void blend_axis_line(const PixelView& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const ColorBlend& blend,
                     Op op) {
    if (y1 == y2) {
        const int32_t lo = std::min(x1, x2), n = std::max(x1, x2) - lo + 1;
        uint32_t* p = view.row(y1) + lo;
        if (n >= run_blend_min_pixels) return blend.apply_run(p, n);
        if constexpr (requires { op.blend_two(p); }) {
            if (n == 2) return op.blend_two(p);
        }
        for (int32_t i = 0; i < n; ++i) p[i] = op(p[i]);
        return;
    }
    const int32_t lo = std::min(y1, y2);
    const std::ptrdiff_t span = view.span;
    uint32_t* p = view.row(lo) + x1;
    for (int32_t n = std::max(y1, y2) - lo + 1; n > 0; --n, p += span) *p = op(*p);
}

}  // namespace jsfx
