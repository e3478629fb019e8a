#pragma once
// Pixel boxes of recorded calls: the margins and argument layouts that the
// box functions of the call rows share. A NaN coordinate always reaches
// box_around, which makes the box unbounded.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "jsfx/gfx/cache/draw_call.h"
#include "jsfx/gfx/image/pixel_box.h"

namespace jsfx {

// How far past its coordinates a call may draw, by kind of drawing.
namespace box_margin {
inline constexpr double rect = 1;
inline constexpr double shape = 2;
inline constexpr double hq = 3;
inline constexpr double text = 4;
}  // namespace box_margin

// min and max that let a NaN through.
inline double min_nan(double a, double b) { return std::isnan(a) || std::isnan(b) ? a + b : std::min(a, b); }
inline double max_nan(double a, double b) { return std::isnan(a) || std::isnan(b) ? a + b : std::max(a, b); }

// The box around x, y pairs (a trailing unpaired value is ignored) and one
// more y value when given; empty for no pair.
PixelBox box_of_pairs(std::span<const double> xy, double margin, std::optional<double> extra_y = std::nullopt);

// The box from (a0, a1) to (a2, a3).
inline PixelBox segment_box(const CallView& c, double margin) {
    return box_around(c.arg(0), c.arg(1), c.arg(2), c.arg(3), margin);
}
// The box of the circle of radius a2 around (a0, a1).
inline PixelBox circle_box(const CallView& c, double margin) {
    const double x = c.arg(0), y = c.arg(1), r = c.arg(2);
    return box_around(x - r, y - r, x + r, y + r, margin);
}
// The box of the rectangle at (a0, a1), a2 wide and a3 high.
inline PixelBox extent_box(const CallView& c, double margin) {
    return box_around(c.arg(0), c.arg(1), c.arg(0) + c.arg(2), c.arg(1) + c.arg(3), margin);
}

}  // namespace jsfx
