#include "jsfx/gfx/hq_accumulator.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>

#include "jsfx/gfx/bitmap.h"
#include "jsfx/gfx/hq_touched_bits.h"

namespace jsfx {

namespace {

using hq_bits::bits_per_word;
using hq_bits::set_bits;

// Clamps to 0..hi (hi >= 0); NaN gives 0. Written as two selections so
// that it compiles to a max and a min instead of branches.
double clamp_to(double v, double hi) {
    const double t = v > 0 ? v : 0;
    return t < hi ? t : hi;
}

// Infinities count as the largest finite values, so that the clipping below
// works on finite numbers only.
double saturate(double v) { return v > DBL_MAX ? DBL_MAX : v < -DBL_MAX ? -DBL_MAX : v; }

// Point at parameter t of an edge. Extended precision keeps the difference
// of any two doubles finite.
double lerp(long double a, long double b, long double t) { return static_cast<double>(a + (b - a) * t); }

// floor and ceil of a value already clamped to 0..width (NaN made 0).
int32_t floor_of(double v) { return static_cast<int32_t>(v); }
int32_t ceil_of(double v) {
    const int32_t i = static_cast<int32_t>(v);
    return i + static_cast<int32_t>(i < v);
}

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
        touched.assign(static_cast<size_t>(words_per_row) * static_cast<size_t>(h), 0);
    }
    if (!hq_shape_drawable(shape)) return;

    // Twice the signed area, in extended precision so that huge coordinates
    // give a sign instead of an overflow.
    long double area = 0;
    for (const HqContour& contour : shape) {
        for (size_t i = 0, n = contour.size(); i < n; ++i) {
            const HqPoint& a = contour[i];
            const HqPoint& b = contour[i + 1 == n ? 0 : i + 1];
            area += static_cast<long double>(saturate(a.x)) * saturate(b.y) -
                    static_cast<long double>(saturate(b.x)) * saturate(a.y);
        }
    }
    const float weight = area < 0 ? -1.0f : 1.0f;

    for (const HqContour& contour : shape) {
        for (size_t i = 0, n = contour.size(); i < n; ++i) {
            const HqPoint& a = contour[i];
            const HqPoint& b = contour[i + 1 == n ? 0 : i + 1];
            add_clipped_edge(a.x, a.y, b.x, b.y, weight);
        }
    }
}

void HqAccumulator::hq_add_edge(double x0, double y0, double x1, double y1, float weight) {
    if (width < 1 || height < 1 || !std::isfinite(weight)) return;
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1)) return;
    add_clipped_edge(x0, y0, x1, y1, weight);
}

void HqAccumulator::add_clipped_edge(double x0, double y0, double x1, double y1, float weight) {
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
        hq_edge_coverage(x0, y0, x1, y1, weight);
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
    t[count++] = 1;
    std::sort(t, t + count);
    for (int i = 0; i + 1 < count; ++i) {
        hq_edge_coverage(clamp_to(lerp(x0, x1, t[i]), w), lerp(y0, y1, t[i]), clamp_to(lerp(x0, x1, t[i + 1]), w),
                         lerp(y0, y1, t[i + 1]), weight);
    }
}

void HqAccumulator::hq_edge_coverage(double x0, double y0, double x1, double y1, float weight) {
    if (!(std::fabs(y0 - y1) > 1e-12)) return;  // horizontal, or NaN
    double w = weight;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        w = -w;
    }
    const double xt = clamp_to(x0, width), yt = y0, xb = clamp_to(x1, width), yb = y1;
    if (yb <= 0 || yt >= height) return;
    const double ys = std::max(yt, 0.0);
    const int32_t r0 = static_cast<int32_t>(std::floor(ys));
    const int32_t r1 = static_cast<int32_t>(std::min(std::ceil(yb), static_cast<double>(height)));
    if (r0 >= r1) return;
    const double s = (xb - xt) / (yb - yt);
    if (!std::isfinite(s)) return;
    double x = yt < 0 ? xt - yt * s : xt;

    // Locals: the stores into the rows and spans below could otherwise
    // alias the members, which would be read again on every row.
    const double hi = width;
    const size_t cells_per_row = static_cast<size_t>(stride), words = static_cast<size_t>(words_per_row);
    int32_t* const starts = span_start.data();
    int32_t* const ends = span_end.data();
    float* row = cells.data() + static_cast<size_t>(r0) * cells_per_row;
    uint64_t* row_bits = touched.data() + static_cast<size_t>(r0) * words;
    // Rows strictly between the first and the last are crossed whole: their
    // height, (r + 1) - r, is exactly 1.
    const double dy_first = std::min(yb, r0 + 1.0) - ys;
    const double dy_last = r1 - 1 > r0 ? (yb < r1 ? yb - (r1 - 1) : 1.0) : dy_first;
    for (int32_t r = r0; r < r1; ++r, row += cells_per_row, row_bits += words) {
        const double dy = r == r0 ? dy_first : r == r1 - 1 ? dy_last : 1.0;
        const double xn = x + s * dy;
        const double d = dy * w;
        const double xa = clamp_to(std::min(x, xn), hi), xz = clamp_to(std::max(x, xn), hi);
        const int32_t ia = floor_of(xa), iz = ceil_of(xz);
        int32_t last = ia + 1;
        if (iz <= ia + 1) {
            const double m = ((xa + xz) / 2 - ia) * d;
            row[ia] += static_cast<float>(d - m);
            row[ia + 1] += static_cast<float>(m);
        } else {
            last = iz;
            const double q = 1 / (xz - xa);
            const double f0 = xa - ia, a0 = q * (1 - f0) * (1 - f0) / 2;
            const double f1 = xz - iz + 1, am = q * f1 * f1 / 2;
            row[ia] += static_cast<float>(d * a0);
            if (iz == ia + 2) {
                row[ia + 1] += static_cast<float>(d * (1 - a0 - am));
            } else {
                const double a1 = q * (1.5 - f0);
                row[ia + 1] += static_cast<float>(d * (a1 - a0));
                const float step = static_cast<float>(d * q);
                for (int32_t i = ia + 2; i <= iz - 2; ++i) row[i] += step;
                const double a2 = a1 + (iz - ia - 3) * q;
                row[iz - 1] += static_cast<float>(d * (1 - a2 - am));
            }
            row[iz] += static_cast<float>(d * am);
        }
        set_bits(row_bits, static_cast<uint32_t>(ia), static_cast<uint32_t>(last));
        if (ends[r] < 0) {
            starts[r] = ia;
            ends[r] = last;
        } else {
            starts[r] = std::min(starts[r], ia);
            ends[r] = std::max(ends[r], last);
        }
        x = xn;
    }
    if (holds_coverage()) {
        dirty_first = std::min(dirty_first, r0);
        dirty_last = std::max(dirty_last, r1 - 1);
    } else {
        dirty_first = r0, dirty_last = r1 - 1;
    }
}

}  // namespace jsfx
