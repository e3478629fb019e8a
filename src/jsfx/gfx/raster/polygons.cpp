#include "jsfx/gfx/raster/polygons.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "jsfx/gfx/image/blend.h"

namespace jsfx {

namespace {

struct Point {
    int64_t x, y;
};

// Rows y1..y2 filled between a left and a right edge given by their x at
// the two rows; the edges are stepped in 16.16 fixed point.
class Trapezoid {
public:
    Trapezoid(Bitmap& bitmap, const ColorBlend& blend) : bitmap_(bitmap), blend_(blend) {}

    void fill(int64_t y1, double a1, double b1, int64_t y2, double a2, double b2) const;

private:
    // An edge's pixel column and its 16.16 fraction, moving by step per row
    // in the direction dir.
    struct Edge {
        int64_t col, frac, step, dir;

        void normalise() {
            if (frac < 0 || frac >= 65536) {
                col += dir * (frac >> 16);
                frac &= 65535;
            }
        }
        void advance() {
            frac += step;
            if (frac >= 65536) {
                col += dir * (frac >> 16);
                frac &= 65535;
            }
        }
    };

    static Edge make_edge(double top, double bottom, double per_row) {
        double d = std::clamp((bottom - top) * per_row, -536870912.0, 536870912.0);
        int64_t step = static_cast<int64_t>(std::floor(d + 0.5));
        const int64_t dir = step < 0 ? -1 : 1;
        step *= dir;
        const double col = std::floor(top);
        return {static_cast<int64_t>(col), static_cast<int64_t>(std::floor((top - col) * 65536.0 * dir + 0.5)), step,
                dir};
    }

    Bitmap& bitmap_;
    const ColorBlend& blend_;
};

void Trapezoid::fill(int64_t y1, double a1, double b1, int64_t y2, double a2, double b2) const {
    if (y1 > y2) {
        std::swap(y1, y2);
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    if (a1 > b1) std::swap(a1, b1);
    if (a2 > b2) std::swap(a2, b2);
    const int64_t width = bitmap_.width(), height = bitmap_.height();
    if ((b1 < 0 && b2 < 0) || (a1 >= width && a2 >= width)) return;
    if (a1 <= 0 && a2 <= 0) a1 = a2 = 0;
    if (b1 >= width - 1 && b2 >= width - 1) b1 = b2 = static_cast<double>(width - 1);
    if (y2 < 0 || y1 >= height) return;

    const double per_row = y2 == y1 ? 0.0 : 65536.0 / static_cast<double>(y2 - y1);
    Edge left = make_edge(a1, a2, per_row), right = make_edge(b1, b2, per_row);
    if (y1 < 0) {
        left.frac -= left.step * y1;
        right.frac -= right.step * y1;
        y1 = 0;
    }
    left.normalise();
    right.normalise();
    y2 = std::min(y2, height - 1);
    ++right.col;  // exclusive end
    for (int64_t y = y1; y <= y2; ++y) {
        const int64_t lo = std::max<int64_t>(left.col, 0), hi = std::min(right.col, width);
        if (lo < hi) blend_.apply_run(bitmap_.row(static_cast<int32_t>(y)) + lo, hi - lo);
        left.advance();
        right.advance();
    }
}

// The x of the edge from p to q at row y, held at its end points' x above
// and below it.
double edge_x(const Point& p, const Point& q, int64_t y) {
    const Point& upper = p.y <= q.y ? p : q;
    const Point& lower = p.y <= q.y ? q : p;
    if (y <= upper.y) return static_cast<double>(upper.x);
    if (y >= lower.y) return static_cast<double>(lower.x);
    return static_cast<double>(upper.x) + static_cast<double>(y - upper.y) * static_cast<double>(lower.x - upper.x) /
                                              static_cast<double>(lower.y - upper.y);
}

// The vertex after i on the left (smallest slope) or right (largest slope)
// chain among the later, lower points; on equal slopes the later one. i
// itself when there is none.
size_t next_vertex(const std::vector<Point>& pts, size_t i, bool left) {
    size_t best = i;
    double best_slope = 0;
    for (size_t j = i + 1; j < pts.size(); ++j) {
        if (pts[j].y == pts[i].y) continue;
        const double slope =
            static_cast<double>(pts[j].x - pts[i].x) / static_cast<double>(pts[j].y - pts[i].y);
        if (best == i || (left ? slope <= best_slope : slope >= best_slope)) best = j, best_slope = slope;
    }
    return best;
}

}  // namespace

void fill_convex_polygon(Bitmap& bitmap, const int32_t* xs, const int32_t* ys, int count, uint32_t colour,
                         float opacity, int mode) {
    if (count < 3 || bitmap.empty()) return;
    const ColorBlend blend = fill_blend(colour, alpha_weight(opacity), mode);
    if (!blend.draws()) return;
    std::vector<Point> pts(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) pts[i] = {xs[i], ys[i]};
    std::sort(pts.begin(), pts.end(), [](const Point& a, const Point& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    const Trapezoid trapezoid(bitmap, blend);

    if (pts.front().y == pts.back().y) {
        // One row: from the leftmost to the rightmost point. (Starting the
        // range at the bitmap's edges would paint column 0 for a row that
        // lies wholly left of the bitmap.)
        const int64_t y = pts.front().y;
        if (y >= 0 && y < bitmap.height()) {
            const double lo = static_cast<double>(pts.front().x), hi = static_cast<double>(pts.back().x);
            trapezoid.fill(y, lo, hi, y, lo, hi);
        }
        return;
    }

    size_t a1 = 0, b1 = 0;
    for (size_t i = 1; i < pts.size() && pts[i].y == pts[0].y; ++i) {
        if (pts[i].x == pts[0].x) a1 = i;
        b1 = i;
    }
    size_t a2 = next_vertex(pts, a1, true), b2 = next_vertex(pts, b1, false);
    int64_t yc = pts[0].y;
    // Every round moves at least one chain on by a vertex.
    for (size_t round = 0; (a1 != a2 || b1 != b2) && round <= 2 * pts.size(); ++round) {
        const int64_t ye = std::min(pts[a2].y, pts[b2].y);
        trapezoid.fill(yc, edge_x(pts[a1], pts[a2], yc), edge_x(pts[b1], pts[b2], yc), ye,
                       edge_x(pts[a1], pts[a2], ye), edge_x(pts[b1], pts[b2], ye));
        yc = ye;
        if (pts[a2].y == yc) a1 = a2, a2 = next_vertex(pts, a2, true);
        if (pts[b2].y == yc) b1 = b2, b2 = next_vertex(pts, b2, false);
        ++yc;
    }
}

void fill_triangle(Bitmap& bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                   uint32_t colour, float opacity, int mode) {
    const int32_t xs[] = {x1, x2, x3}, ys[] = {y1, y2, y3};
    fill_convex_polygon(bitmap, xs, ys, 3, colour, opacity, mode);
}

}  // namespace jsfx
