/*
 * Computes the bounding box of a call's x, y point list for the box functions of the call rows.
 */
#include "jsfx/gfx/cache/call_boxes.h"

namespace jsfx {

PixelBox box_of_pairs(std::span<const double> xy, double margin, std::optional<double> extra_y) {
    const size_t pairs = xy.size() / 2;
    if (pairs == 0) return {};
    // Example: pairs (0,0), (10,5), (4,9) give x 0..10 and y 0..9; an extra_y of 12 stretches y to
    // 12.
    double x_lo = xy[0], x_hi = xy[0], y_lo = xy[1], y_hi = xy[1];
    for (size_t i = 1; i < pairs; ++i) {
        x_lo = min_nan(x_lo, xy[2 * i]), x_hi = max_nan(x_hi, xy[2 * i]);
        y_lo = min_nan(y_lo, xy[2 * i + 1]), y_hi = max_nan(y_hi, xy[2 * i + 1]);
    }
    if (extra_y) y_lo = min_nan(y_lo, *extra_y), y_hi = max_nan(y_hi, *extra_y);
    return box_around(x_lo, y_lo, x_hi, y_hi, margin);
}

}  // namespace jsfx
