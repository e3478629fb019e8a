#pragma once
// Builders of the anti-aliased renderer's shapes: strokes with caps, discs,
// rings, arc bands, rounded rectangles and their outline bands, polygons and
// the area under a curve, in pixel units of the target bitmap (callers add
// 0.5 where a script means pixel centres). Each builder fills an
// HqShapeBuffer, whose storage serves call after call, and returns the
// shape it now holds; the forms without a buffer return a new HqShape.
//
// Angles are radians; angle 0 points up and angles grow clockwise on the
// screen: the point at angle t on radius r around (cx, cy) is
// (cx + r sin t, cy - r cos t).
//
// Any number is accepted: a NaN among the inputs yields a shape that draws
// nothing, huge coordinates and sizes saturate, and curves never have more
// than max_arc_segments segments, whatever the radius.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "jsfx/gfx/hq/accumulator.h"

namespace jsfx {

// Inputs are limited to this magnitude so that sums, differences and
// products with sines and cosines stay finite; a shape this large covers
// any bitmap the same way a larger one would.
inline constexpr double hq_input_limit = 1e300;

// A full circle at the finest step the segment rule allows.
inline constexpr int32_t max_arc_segments = 6284;

// Straight segments of an arc so that each chord strays at most 0.02 pixel
// from the circle: 1 for r <= 0.02 (or NaN), else at least 2.
int32_t arc_segments(double sweep, double r);

// Storage the builders refill for every shape: its contours keep their
// capacity, so after the first few shapes building one allocates nothing.
class HqShapeBuffer {
public:
    // The shape built last; valid until the buffer is built into again.
    std::span<const HqContour> shape() const { return {contours_.data(), used_}; }
    size_t contour_count() const { return used_; }
    // Drops the shape, keeping the storage.
    void clear() { used_ = 0; }
    // Appends an empty contour. A reference to an earlier contour does not
    // survive this call.
    HqContour& add_contour() {
        if (used_ == contours_.size()) contours_.emplace_back();
        HqContour& contour = contours_[used_++];
        contour.clear();
        return contour;
    }
    HqShape copy() const { return {contours_.begin(), contours_.begin() + static_cast<std::ptrdiff_t>(used_)}; }

    // Curved shapes built into the buffer before, by builder and arguments.
    // Equal arguments, bit for bit, give equal points, so a curve drawn in
    // every frame (a knob's arcs) takes its sines and cosines once.
    using ShapeKey = std::array<double, 6>;
    // Makes the buffer hold the shape kept for these arguments; false when
    // none is kept.
    bool recall(int builder, const ShapeKey& key);
    // Keeps the shape the buffer holds under these arguments.
    void keep(int builder, const ShapeKey& key);

    // gfx_hq_area's points while its outline is built from them.
    std::vector<HqPoint> area_points;

private:
    HqShape contours_;
    size_t used_ = 0;

    struct KeptShape {
        int builder = -1;
        ShapeKey key{};
        HqShape contours;
        size_t used = 0;
    };
    // One place per hash of the arguments (empty until a shape is kept);
    // a shape takes the place of the one there before.
    std::vector<KeptShape> kept_;
    static size_t place_of(int builder, const ShapeKey& key);
};

using HqShapeView = std::span<const HqContour>;

// Caps of stroke_line.
namespace hq_cap {
inline constexpr int butt = 0;
inline constexpr int round = 1;
inline constexpr int square = 2;
}  // namespace hq_cap

// A straight stroke of the given width; cap 1 round, 2 square (ends pushed
// out by half the width), anything else butt. A stroke shorter than 1e-9 is
// a disc (round) or a square centred on the point.
HqShapeView stroke_line(HqShapeBuffer& out, int cap, double x1, double y1, double x2, double y2, double width);
HqShape stroke_line(int cap, double x1, double y1, double x2, double y2, double width);

// A filled circle; r <= 0 gives no contour.
HqShapeView build_disc(HqShapeBuffer& out, double cx, double cy, double r);
HqShape build_disc(double cx, double cy, double r);

// A filled circle of radius r_outer with a hole of radius r_inner.
HqShapeView build_ring(HqShapeBuffer& out, double cx, double cy, double r_inner, double r_outer);
HqShape build_ring(double cx, double cy, double r_inner, double r_outer);

// The band between two radii from angle a1 to a2 (either order); a sweep of
// a full turn is a ring, an inner radius <= 0 a pie slice.
HqShapeView build_arc(HqShapeBuffer& out, double cx, double cy, double r_inner, double r_outer, double a1, double a2);
HqShape build_arc(double cx, double cy, double r_inner, double r_outer, double a1, double a2);

// A filled rectangle with corners rounded by r (limited to half the smaller
// side); w <= 0 or h <= 0 gives no contour.
HqShapeView build_rounded_rect(HqShapeBuffer& out, double x, double y, double w, double h, double r);
HqShape build_rounded_rect(double x, double y, double w, double h, double r);

// Appends the outline points of a rounded rectangle, clockwise from the top edge.
void rrect_corners(HqContour& points, double x, double y, double w, double h, double r);

// The band of width line_width centred on a rounded rectangle's outline;
// filled solid when the line is at least as wide as a side.
HqShapeView build_rounded_frame(HqShapeBuffer& out, double x, double y, double w, double h, double r,
                                double line_width);
HqShape build_rounded_frame(double x, double y, double w, double h, double r, double line_width);

// One contour of count points taken from x, y pairs.
HqShapeView build_polygon(HqShapeBuffer& out, const double* coordinates, int32_t count);
HqShape build_polygon(const double* coordinates, int32_t count);

// Most points gfx_hq_area reads and fills; a longer list is cut to it.
inline constexpr int32_t max_area_points = 65536;

// The area between the curve through the points (widened by pad on both
// sides) and the horizontal line y = base, in script coordinates (pixel
// centres). Fewer than two points give no contour. The points may be the
// buffer's area_points.
HqShapeView build_area(HqShapeBuffer& out, std::span<const HqPoint> points, double base, double pad);

}  // namespace jsfx
