/*
 * Builds the contours of anti-aliased fills (strokes, discs, rings, arcs, rounded rectangles and
 * frames, polygons and areas) as points in an HqShapeBuffer, and returns the buffer's view of
 * them. Most builders give an empty shape for any NaN argument and clamp the rest to
 * ±hq_input_limit. Curves become polylines whose segment count comes from arc_segments. The curved
 * builders that take a buffer go through remembered(), which refills the buffer from a 256-place
 * cache keyed by builder and argument bits, or else builds and stores the result. The *_into
 * functions build without the cache, and the forms without a buffer build into a local one and
 * return a copy.
 */
#include "jsfx/gfx/hq/shapes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>

namespace jsfx {

namespace {

constexpr double pi = std::numbers::pi;

// std::clamp passes NaN through, which is why callers test any_nan before limiting.
double limit(double v) { return std::clamp(v, -hq_input_limit, hq_input_limit); }

bool any_nan(std::initializer_list<double> values) {
    return std::any_of(values.begin(), values.end(), [](double v) { return std::isnan(v); });
}

// Angle 0 is straight up at (cx, cy - r), and with y growing downward the angle turns clockwise:
// π/2 gives (cx + r, cy).
HqPoint on_circle(double cx, double cy, double r, double angle) {
    return {cx + r * std::sin(angle), cy - r * std::cos(angle)};
}

// Appends n + 1 points of the arc from angle start over sweep (either sign).
void append_arc(HqContour& points, double cx, double cy, double r, double start, double sweep, int32_t n) {
    // n segments give n + 1 points, both ends included.
    for (int32_t i = 0; i <= n; ++i) points.push_back(on_circle(cx, cy, r, start + i * sweep / n));
}

// Appends the n points of a full circle, clockwise from the top, or
// counter-clockwise (the hole of a ring) when reversed.
void append_circle(HqContour& points, double cx, double cy, double r, int32_t n, bool reversed) {
    const double step = 2 * pi / n;
    // Reversed runs from 2π downward, so it starts at the same top point but winds the other way.
    for (int32_t i = 0; i < n; ++i) points.push_back(on_circle(cx, cy, r, reversed ? 2 * pi - i * step : i * step));
}

void append_quad(HqContour& points, HqPoint a, HqPoint b, HqPoint c, HqPoint d) {
    points.push_back(a);
    points.push_back(b);
    points.push_back(c);
    points.push_back(d);
}

}  // namespace

// Picks segments so that each chord strays at most 0.02 from the circle, using the step angle
// 2·acos(1 - 0.02/r). For r = 10 the step is about 0.1265, and a full circle takes
// ceil(6.283/0.1265) = 50. The result lies between 2 and max_arc_segments.
int32_t arc_segments(double sweep, double r) {
    // Radii of 0.02 or less, and NaN, take a single segment.
    if (!(r > 0.02)) return 1;
    // The max with -1 keeps acos in its domain for small radii, and the 0.001 floor bounds the
    // count for huge ones.
    const double step = std::max(0.001, 2 * std::acos(std::max(1 - 0.02 / r, -1.0)));
    const double n = std::ceil(std::fabs(sweep) / step);
    // The negated test also catches a NaN count, for example from a NaN sweep.
    if (!(n >= 2)) return 2;
    return n >= max_arc_segments ? max_arc_segments : static_cast<int32_t>(n);
}

// The builders themselves; the public forms with a buffer remember curved
// shapes in it.
static HqShapeView disc_into(HqShapeBuffer& out, double cx, double cy, double r);
static HqShapeView ring_into(HqShapeBuffer& out, double cx, double cy, double r_inner, double r_outer);
static HqShapeView arc_into(HqShapeBuffer& out, double cx, double cy, double r_inner, double r_outer, double a1,
                            double a2);
static HqShapeView rounded_rect_into(HqShapeBuffer& out, double x, double y, double w, double h, double r);
static HqShapeView rounded_frame_into(HqShapeBuffer& out, double x, double y, double w, double h, double r,
                                      double line_width);

namespace {

// Builders whose shapes a buffer remembers.
enum Builder : int { disc, ring, arc, rounded_rect, rounded_frame };

// Builds only on a miss. A hit copies the kept contours into the buffer instead.
template <class Build>
HqShapeView remembered(HqShapeBuffer& out, Builder builder, const HqShapeBuffer::ShapeKey& key, Build&& build) {
    if (out.recall(builder, key)) return out.shape();
    build();
    out.keep(builder, key);
    return out.shape();
}

}  // namespace

// Every argument goes into the key, so a change in any bit of any of them misses the cache and
// rebuilds.
HqShapeView build_disc(HqShapeBuffer& out, double cx, double cy, double r) {
    return remembered(out, disc, {cx, cy, r}, [&] { disc_into(out, cx, cy, r); });
}

HqShapeView build_ring(HqShapeBuffer& out, double cx, double cy, double r_inner, double r_outer) {
    return remembered(out, ring, {cx, cy, r_inner, r_outer}, [&] { ring_into(out, cx, cy, r_inner, r_outer); });
}

HqShapeView build_arc(HqShapeBuffer& out, double cx, double cy, double r_inner, double r_outer, double a1, double a2) {
    return remembered(out, arc, {cx, cy, r_inner, r_outer, a1, a2},
                      [&] { arc_into(out, cx, cy, r_inner, r_outer, a1, a2); });
}

HqShapeView build_rounded_rect(HqShapeBuffer& out, double x, double y, double w, double h, double r) {
    return remembered(out, rounded_rect, {x, y, w, h, r}, [&] { rounded_rect_into(out, x, y, w, h, r); });
}

HqShapeView build_rounded_frame(HqShapeBuffer& out, double x, double y, double w, double h, double r,
                                double line_width) {
    return remembered(out, rounded_frame, {x, y, w, h, r, line_width},
                      [&] { rounded_frame_into(out, x, y, w, h, r, line_width); });
}

// A hash of the arguments' bits picks the place.
constexpr size_t kept_places = 256;

// Seeds with builder + 1, then xors and multiplies each key value in. The top eight bits pick one
// of the 256 places.
size_t HqShapeBuffer::place_of(int builder, const ShapeKey& key) {
    uint64_t h = static_cast<uint64_t>(builder) + 1;
    for (double v : key) h = (h ^ std::bit_cast<uint64_t>(v)) * 0x9E3779B97F4A7C15u;
    return static_cast<size_t>(h >> 56) % kept_places;
}

// An empty cache misses without allocating it.
bool HqShapeBuffer::recall(int builder, const ShapeKey& key) {
    if (kept_.empty()) return false;
    const KeptShape& kept = kept_[place_of(builder, key)];
    // The builder and the key's bits must both match, since several shapes can land on one place.
    if (kept.builder != builder || std::memcmp(kept.key.data(), key.data(), sizeof key) != 0) return false;
    clear();
    for (size_t i = 0; i < kept.used; ++i) add_contour().assign(kept.contours[i].begin(), kept.contours[i].end());
    return true;
}

// Allocates the places on first use. Each place holds one shape, so a later shape landing on the
// same place replaces it.
void HqShapeBuffer::keep(int builder, const ShapeKey& key) {
    if (kept_.empty()) kept_.resize(kept_places);
    KeptShape& kept = kept_[place_of(builder, key)];
    kept.builder = builder;
    kept.key = key;
    // The kept contour vectors only grow and are reused from one shape to the next, with used
    // telling how many count.
    if (kept.contours.size() < used_) kept.contours.resize(used_);
    for (size_t i = 0; i < used_; ++i) kept.contours[i].assign(contours_[i].begin(), contours_[i].end());
    kept.used = used_;
}

// A zero-length line becomes a disc of half the width for round caps, and for every other cap a
// square centred on the start, with side equal to the width.
HqShapeView stroke_line(HqShapeBuffer& out, int cap, double x1, double y1, double x2, double y2, double width) {
    out.clear();
    if (any_nan({x1, y1, x2, y2, width})) return out.shape();
    x1 = limit(x1), y1 = limit(y1), x2 = limit(x2), y2 = limit(y2);
    const double hw = limit(width) / 2;
    const double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
    if (len < 1e-9) {
        if (cap == hq_cap::round) return disc_into(out, x1, y1, hw);
        append_quad(out.add_contour(), {x1 - hw, y1 - hw}, {x1 + hw, y1 - hw}, {x1 + hw, y1 + hw}, {x1 - hw, y1 + hw});
        return out.shape();
    }
    const double ux = dx / len, uy = dy / len;
    // The half-width normal. A line from (0,0) to (10,0) of width 4 gives n = (0,2) and the quad
    // (0,2), (10,2), (10,-2), (0,-2).
    const double nx = -uy * hw, ny = ux * hw;
    HqContour& points = out.add_contour();
    if (cap == hq_cap::round) {
        // p is the line's direction in on_circle's angles, since sin p = ux and -cos p = uy. The
        // end cap sweeps π around p, the start cap π around p + π, and the two caps together make
        // 2n + 2 points.
        const double p = std::atan2(ux, -uy);
        const int32_t n = arc_segments(pi, hw);
        points.reserve(2 * static_cast<size_t>(n) + 2);
        append_arc(points, x2, y2, hw, p - pi / 2, pi, n);
        append_arc(points, x1, y1, hw, p + pi / 2, pi, n);
        return out.shape();
    }
    // Square caps push each end out by half the width along the line.
    if (cap == hq_cap::square) {
        x1 -= ux * hw, y1 -= uy * hw;
        x2 += ux * hw, y2 += uy * hw;
    }
    append_quad(points, {x1 + nx, y1 + ny}, {x2 + nx, y2 + ny}, {x2 - nx, y2 - ny}, {x1 - nx, y1 - ny});
    return out.shape();
}

// A radius of zero or less gives no contour.
static HqShapeView disc_into(HqShapeBuffer& out, double cx, double cy, double r) {
    out.clear();
    if (any_nan({cx, cy, r}) || r <= 0) return out.shape();
    cx = limit(cx), cy = limit(cy), r = limit(r);
    const int32_t n = arc_segments(2 * pi, r);
    HqContour& points = out.add_contour();
    points.reserve(static_cast<size_t>(n));
    append_circle(points, cx, cy, r, n, false);
    return out.shape();
}

static HqShapeView ring_into(HqShapeBuffer& out, double cx, double cy, double r_inner, double r_outer) {
    out.clear();
    if (any_nan({cx, cy, r_inner, r_outer})) return out.shape();
    // The outer circle comes from disc_into, which limits only its own copies of the centre, so
    // the hole limits cx and cy again.
    disc_into(out, cx, cy, r_outer);
    // A hole only for a positive inner radius; otherwise the ring is a plain disc.
    if (r_inner > 0) {
        r_inner = limit(r_inner);
        const int32_t m = arc_segments(2 * pi, r_inner);
        HqContour& hole = out.add_contour();
        hole.reserve(static_cast<size_t>(m));
        append_circle(hole, limit(cx), limit(cy), r_inner, m, true);
    }
    return out.shape();
}

static HqShapeView arc_into(HqShapeBuffer& out, double cx, double cy, double r_inner, double r_outer, double a1, double a2) {
    out.clear();
    if (any_nan({cx, cy, r_inner, r_outer, a1, a2})) return out.shape();
    // The angles are ordered first, so a1 and a2 may come in either order.
    const double lo = std::min(a1, a2), hi = std::max(a1, a2), sweep = hi - lo;
    if (sweep >= 6.283185306179586) return ring_into(out, cx, cy, r_inner, r_outer);
    if (!(sweep >= 0)) return out.shape();  // both angles the same infinity
    // The contour runs along the outer arc from lo to hi, then back along the inner arc from hi to
    // lo. With no inner radius it closes at the centre instead, giving a wedge. This makes n + m +
    // 2 or n + 2 points.
    cx = limit(cx), cy = limit(cy), r_inner = limit(r_inner), r_outer = limit(r_outer);
    const int32_t n = arc_segments(sweep, r_outer);
    const int32_t m = r_inner > 0 ? arc_segments(sweep, r_inner) : 0;
    HqContour& points = out.add_contour();
    points.reserve(static_cast<size_t>(n) + static_cast<size_t>(m) + 2);
    append_arc(points, cx, cy, r_outer, lo, sweep, n);
    if (r_inner > 0) {
        append_arc(points, cx, cy, r_inner, hi, -sweep, m);
    } else {
        points.push_back({cx, cy});
    }
    return out.shape();
}

// The radius is clamped to [0, min(w, h)/2], and NaN counts as 0; w = 10, h = 4, r = 5 gives 2.
// Each corner arc runs a quarter turn clockwise, starting with the top-right arc from the top edge
// to the right edge, for 4(n + 1) points.
void rrect_corners(HqContour& points, double x, double y, double w, double h, double r) {
    x = limit(x), y = limit(y), w = limit(w), h = limit(h);
    const double rho = std::isnan(r) ? 0 : std::max(0.0, std::min(std::min(w, h) / 2, limit(r)));
    if (rho <= 1e-9) {
        points.insert(points.end(), {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
        return;
    }
    const int32_t n = arc_segments(pi / 2, rho);
    points.reserve(points.size() + 4 * (static_cast<size_t>(n) + 1));
    append_arc(points, x + w - rho, y + rho, rho, 0, pi / 2, n);
    append_arc(points, x + w - rho, y + h - rho, rho, pi / 2, pi / 2, n);
    append_arc(points, x + rho, y + h - rho, rho, pi, pi / 2, n);
    append_arc(points, x + rho, y + rho, rho, 3 * pi / 2, pi / 2, n);
}

static HqShapeView rounded_rect_into(HqShapeBuffer& out, double x, double y, double w, double h, double r) {
    out.clear();
    // Empty as well for a width or height of zero or less.
    if (any_nan({x, y, w, h, r}) || w <= 0 || h <= 0) return out.shape();
    rrect_corners(out.add_contour(), x, y, w, h, r);
    return out.shape();
}

static HqShapeView rounded_frame_into(HqShapeBuffer& out, double x, double y, double w, double h, double r,
                                double line_width) {
    out.clear();
    if (any_nan({x, y, w, h, r, line_width})) return out.shape();
    const double lw = limit(line_width), hl = lw / 2;
    x = limit(x), y = limit(y), w = limit(w), h = limit(h), r = limit(r);
    // The outline grows by half the line width on every side. For x = 0, w = 10 and a width of 2,
    // the outer edge spans -1 to 11 and the hole 1 to 9.
    rounded_rect_into(out, x - hl, y - hl, w + lw, h + lw, r + hl);
    // The hole only cuts an outline that exists: alone it would fill.
    if (out.contour_count() > 0 && lw < w && lw < h) {
        HqContour& hole = out.add_contour();
        rrect_corners(hole, x + hl, y + hl, w - lw, h - lw, std::max(r - hl, 0.0));
        // Reversed so the hole winds against the outline.
        std::reverse(hole.begin(), hole.end());
    }
    return out.shape();
}

// Reads count x, y pairs from coordinates. One contour is added even when count is 0, and no NaN
// test or limit applies here.
HqShapeView build_polygon(HqShapeBuffer& out, const double* coordinates, int32_t count) {
    out.clear();
    HqContour& points = out.add_contour();
    if (count > 0) {
        points.reserve(static_cast<size_t>(count));
        for (int32_t k = 0; k < count; ++k) points.push_back({coordinates[2 * k], coordinates[2 * k + 1]});
    }
    return out.shape();
}

// These forms call the *_into builders directly, so they neither read nor fill a cache.
HqShape stroke_line(int cap, double x1, double y1, double x2, double y2, double width) {
    HqShapeBuffer out;
    stroke_line(out, cap, x1, y1, x2, y2, width);
    return out.copy();
}

HqShape build_disc(double cx, double cy, double r) {
    HqShapeBuffer out;
    disc_into(out, cx, cy, r);
    return out.copy();
}

HqShape build_ring(double cx, double cy, double r_inner, double r_outer) {
    HqShapeBuffer out;
    ring_into(out, cx, cy, r_inner, r_outer);
    return out.copy();
}

HqShape build_arc(double cx, double cy, double r_inner, double r_outer, double a1, double a2) {
    HqShapeBuffer out;
    arc_into(out, cx, cy, r_inner, r_outer, a1, a2);
    return out.copy();
}

HqShape build_rounded_rect(double x, double y, double w, double h, double r) {
    HqShapeBuffer out;
    rounded_rect_into(out, x, y, w, h, r);
    return out.copy();
}

HqShape build_rounded_frame(double x, double y, double w, double h, double r, double line_width) {
    HqShapeBuffer out;
    rounded_frame_into(out, x, y, w, h, r, line_width);
    return out.copy();
}

HqShape build_polygon(const double* coordinates, int32_t count) {
    HqShapeBuffer out;
    build_polygon(out, coordinates, count);
    return out.copy();
}

// Fewer than two points give no contour. Otherwise every point moves by half a pixel, pad widens
// the area sideways, and the outline closes along base. The points (0,5) and (10,3), with base 20
// and pad 1, give (-0.5,5.5), (0.5,5.5), (10.5,3.5), (11.5,3.5), (11.5,20.5), (-0.5,20.5).
HqShapeView build_area(HqShapeBuffer& out, std::span<const HqPoint> points, double base, double pad) {
    out.clear();
    if (points.size() < 2) return out.shape();
    const HqPoint first = points.front();
    const HqPoint last = points.back();
    const double left = limit(first.x) + 0.5 - limit(pad), right = limit(last.x) + 0.5 + limit(pad);
    const double floor_y = limit(base) + 0.5;
    HqContour& contour = out.add_contour();
    contour.reserve(points.size() + 4);
    contour.push_back({left, first.y + 0.5});
    for (const HqPoint& p : points) contour.push_back({p.x + 0.5, p.y + 0.5});
    contour.push_back({right, last.y + 0.5});
    contour.push_back({right, floor_y});
    contour.push_back({left, floor_y});
    return out.shape();
}

}  // namespace jsfx
