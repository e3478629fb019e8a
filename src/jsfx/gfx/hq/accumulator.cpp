#include "jsfx/gfx/hq/accumulator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/hq/edge_math.h"
#include "jsfx/gfx/hq/touched_bits.h"

namespace jsfx {

namespace {

using hq_bits::bits_per_word;
using hq_math::clamp_to;

// Shapes of at most this many edges are walked row by row together.
constexpr size_t max_edges_walked_together = 8;

// Infinities count as the largest finite values, so that the clipping below
// works on finite numbers only.
double saturate(double v) { return v > DBL_MAX ? DBL_MAX : v < -DBL_MAX ? -DBL_MAX : v; }

// Point at parameter t of an edge. Extended precision keeps the difference
// of any two doubles finite.
double lerp(long double a, long double b, long double t) { return static_cast<double>(a + (b - a) * t); }

}  // namespace

bool hq_shape_drawable(std::span<const HqContour> shape) {
    if (shape.empty()) return false;
    for (const HqContour& contour : shape) {
        for (const HqPoint& p : contour) {
            if (std::isnan(p.x) || std::isnan(p.y)) return false;
        }
    }
    return true;
}

void HqAccumulator::hq_add_contours(std::span<const HqContour> shape, int32_t w, int32_t h) {
    // No bitmap is larger than max_bitmap_pixels, so no larger buffer is laid.
    if (w < 1 || h < 1 || int64_t{w} * h > max_bitmap_pixels) return;
    if (w != width || h != height) {
        hq_clear();
        width = w;
        height = h;
        stride = w + 3;
        const size_t needed = static_cast<size_t>(stride) * static_cast<size_t>(h);
        if (cells.size() < needed) cells.resize(needed, 0.0f);
        span_start.assign(static_cast<size_t>(h), 0);
        span_end.assign(static_cast<size_t>(h), -1);
        words_per_row = (stride + bits_per_word - 1) / bits_per_word;
        touched.assign(static_cast<size_t>(words_per_row) * static_cast<size_t>(h) + 1, 0);
        dirty_rows.assign(static_cast<size_t>((h + bits_per_word - 1) / bits_per_word), 0);
    }
    if (!hq_shape_drawable(shape)) return;

    // Twice the signed area, in extended precision so that huge coordinates
    // give a sign instead of an overflow.
    long double area = 0;
    size_t edges = 0;
    for (const HqContour& contour : shape) {
        for (size_t i = 0, n = contour.size(); i < n; ++i) {
            const HqPoint& a = contour[i];
            const HqPoint& b = contour[i + 1 == n ? 0 : i + 1];
            area += static_cast<long double>(saturate(a.x)) * saturate(b.y) -
                    static_cast<long double>(saturate(b.x)) * saturate(a.y);
        }
        edges += contour.size();
    }
    const float weight = area < 0 ? -1.0f : 1.0f;

    // A small shape's edges are walked row by row together: its rows are
    // fetched once for all its edges, and edges that cross the same rows
    // share the work. A cell still receives its edges' additions in the
    // shape's order, so the sums are the same floats either way.
    const bool together = edges <= max_edges_walked_together;
    if (together) {
        fetch_rows_ahead(shape);
        walks.clear();
    }
    for (const HqContour& contour : shape) {
        for (size_t i = 0, n = contour.size(); i < n; ++i) {
            const HqPoint& a = contour[i];
            const HqPoint& b = contour[i + 1 == n ? 0 : i + 1];
            if (together) {
                clip_edge(a.x, a.y, b.x, b.y, weight, [this](double x0, double y0, double x1, double y1, float wt) {
                    // Set up in place: a copy would read back what was just
                    // written, in wider pieces than it was written in.
                    if (!start_walk(x0, y0, x1, y1, wt, walks.emplace_back())) walks.pop_back();
                });
            } else {
                clip_edge(a.x, a.y, b.x, b.y, weight, [this](double x0, double y0, double x1, double y1, float wt) {
                    hq_edge_coverage(x0, y0, x1, y1, wt);
                });
            }
        }
    }
    if (together) walk_together();
}

void HqAccumulator::hq_add_edge(double x0, double y0, double x1, double y1, float weight) {
    if (width < 1 || height < 1 || !std::isfinite(weight)) return;
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) return;
    clip_edge(x0, y0, x1, y1, weight, [this](double a, double b, double c, double d, float wt) {
        hq_edge_coverage(a, b, c, d, wt);
    });
}

template <class AddPart>
void HqAccumulator::clip_edge(double x0, double y0, double x1, double y1, float weight, AddPart&& add_part) {
    x0 = saturate(x0), y0 = saturate(y0), x1 = saturate(x1), y1 = saturate(y1);
    const double h = height, w = width;
    // Rows above 0 and below height receive nothing, so the edge is cut to
    // them; the x where it enters is found exactly, not carried by slope.
    if ((y0 <= 0 && y1 <= 0) || (y0 >= h && y1 >= h) || std::fabs(y0 - y1) <= 1e-12) return;
    if (y0 < 0 || y0 > h || y1 < 0 || y1 > h) {
        // x at a cut row, from the nearer end so that a huge far end costs
        // no precision (a vertical edge keeps its x exactly).
        const long double slope = (static_cast<long double>(x1) - x0) / (static_cast<long double>(y1) - y0);
        auto x_at = [&](double y) {
            const bool near0 = std::fabs(y - y0) <= std::fabs(y - y1);
            const long double x = near0 ? x0 + (y - static_cast<long double>(y0)) * slope
                                        : x1 + (y - static_cast<long double>(y1)) * slope;
            return static_cast<double>(std::clamp<long double>(x, -DBL_MAX, DBL_MAX));
        };
        const double ny0 = std::clamp(y0, 0.0, h), ny1 = std::clamp(y1, 0.0, h);
        const double nx0 = ny0 != y0 ? x_at(ny0) : x0, nx1 = ny1 != y1 ? x_at(ny1) : x1;
        x0 = nx0, y0 = ny0, x1 = nx1, y1 = ny1;
    }
    if (x0 >= 0 && x0 <= w && x1 >= 0 && x1 <= w) {
        add_part(x0, y0, x1, y1, weight);
        return;
    }
    // Parts left of the bitmap run down x = 0 (they still cover the pixels
    // to their right); parts right of it run down x = width, seen by no pixel.
    long double t[4];
    int count = 0;
    t[count++] = 0;
    if (x0 != x1) {
        const long double dx = static_cast<long double>(x1) - x0;
        const long double t_left = (0 - x0) / dx, t_right = (w - x0) / dx;
        if (t_left > 0 && t_left < 1) t[count++] = t_left;
        if (t_right > 0 && t_right < 1) t[count++] = t_right;
    }
    if (count == 3 && t[1] > t[2]) std::swap(t[1], t[2]);
    t[count++] = 1;
    for (int i = 0; i + 1 < count; ++i) {
        add_part(clamp_to(lerp(x0, x1, t[i]), w), lerp(y0, y1, t[i]), clamp_to(lerp(x0, x1, t[i + 1]), w),
                 lerp(y0, y1, t[i + 1]), weight);
    }
}

void HqAccumulator::mark_dirty(int32_t r0, int32_t r1) {
    hq_bits::set_bits(dirty_rows.data(), static_cast<uint32_t>(r0), static_cast<uint32_t>(r1 - 1));
    if (holds_coverage()) {
        dirty_first = std::min(dirty_first, r0);
        dirty_last = std::max(dirty_last, r1 - 1);
    } else {
        dirty_first = r0, dirty_last = r1 - 1;
    }
}

}  // namespace jsfx
