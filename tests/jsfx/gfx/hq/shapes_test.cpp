// The anti-aliased shape builders: segment counts, the geometry of strokes,
// discs, rings, arc bands and rounded rectangles, and their answers to
// NaN, infinite and huge inputs.
#include "jsfx/gfx/hq/shapes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "jsfx/gfx/hq_test_geometry.h"

namespace jsfx {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using test::shoelace;

// Net area of a shape: holes run the other way and subtract.
double area(const HqShape& s) {
    double a = 0;
    for (const HqContour& c : s) a += shoelace(c);
    return std::fabs(a);
}

size_t point_count(const HqShape& s) {
    size_t n = 0;
    for (const HqContour& c : s) n += c.size();
    return n;
}

TEST(HqShapesTest, ArcSegments) {
    struct Case {
        double sweep, r;
        int32_t segments;
    };
    const Case cases[] = {
        {2 * pi, 0.5, 12},  {2 * pi, 1, 16},          {2 * pi, 10, 50},          {2 * pi, 100, 158},
        {2 * pi, 1e300, 6284}, {2 * pi, 0.02, 1},     {pi, 0.01, 1},             {0, 10, 2},
        {2 * pi, nan_value, 1}, {nan_value, 10, 2},   {inf, 10, max_arc_segments}, {-2 * pi, 10, 50},
    };
    for (const Case& c : cases) EXPECT_EQ(arc_segments(c.sweep, c.r), c.segments) << c.sweep << " " << c.r;
}

TEST(HqShapesTest, StrokeCaps) {
    // A horizontal stroke of length 10 and width 4.
    EXPECT_NEAR(area(stroke_line(hq_cap::butt, 5, 5, 15, 5, 4)), 40, 1e-9);
    EXPECT_NEAR(area(stroke_line(3, 5, 5, 15, 5, 4)), 40, 1e-9);  // unknown caps are butt
    EXPECT_NEAR(area(stroke_line(hq_cap::square, 5, 5, 15, 5, 4)), 56, 1e-9);
    // Curves stray at most 0.02 pixel inside the circle.
    EXPECT_NEAR(area(stroke_line(hq_cap::round, 5, 5, 15, 5, 4)), 40 + pi * 4, 0.02 * 2 * pi * 2);

    // The butt stroke's corners sit half the width off the end points,
    // along the normal (-dy, dx).
    const HqShape butt = stroke_line(hq_cap::butt, 0, 0, 3, 4, 2);
    ASSERT_EQ(butt.size(), 1u);
    EXPECT_NEAR(butt[0][0].x, -0.8, 1e-12);
    EXPECT_NEAR(butt[0][0].y, 0.6, 1e-12);
    EXPECT_NEAR(butt[0][1].x, 2.2, 1e-12);
    EXPECT_NEAR(butt[0][1].y, 4.6, 1e-12);
    EXPECT_NEAR(butt[0][3].x, 0.8, 1e-12);
    EXPECT_NEAR(butt[0][3].y, -0.6, 1e-12);

    // The round cap's arcs reach half the width beyond both ends.
    double min_x = 1e9, max_x = -1e9;
    const HqShape round = stroke_line(hq_cap::round, 5, 5, 15, 5, 4);
    for (const HqPoint& p : round[0]) {
        min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    }
    EXPECT_NEAR(min_x, 3, 1e-9);
    EXPECT_NEAR(max_x, 17, 1e-9);
}

TEST(HqShapesTest, ZeroLengthStrokes) {
    EXPECT_NEAR(area(stroke_line(hq_cap::round, 3, 3, 3, 3, 4)), pi * 4, 0.02 * 2 * pi * 2);
    const HqShape square = stroke_line(hq_cap::butt, 3, 3, 3, 3, 4);
    ASSERT_EQ(square.size(), 1u);
    ASSERT_EQ(square[0].size(), 4u);
    EXPECT_NEAR(area(square), 16, 1e-12);
    EXPECT_EQ(square[0][0].x, 1);
    EXPECT_EQ(square[0][2].y, 5);
    EXPECT_NEAR(area(stroke_line(hq_cap::square, 3, 3, 3, 3, 4)), 16, 1e-12);
}

TEST(HqShapesTest, DiscAndRing) {
    const HqShape disc = build_disc(10, 20, 10);
    ASSERT_EQ(disc.size(), 1u);
    ASSERT_EQ(disc[0].size(), 50u);
    EXPECT_DOUBLE_EQ(disc[0][0].x, 10);  // first point at the top
    EXPECT_DOUBLE_EQ(disc[0][0].y, 10);
    EXPECT_GT(disc[0][1].x, 10);  // then clockwise
    EXPECT_NEAR(area(disc), pi * 100, 0.02 * 2 * pi * 10);

    EXPECT_TRUE(build_disc(1, 1, 0).empty());
    EXPECT_TRUE(build_disc(1, 1, -3).empty());
    EXPECT_EQ(build_disc(1, 1, 0.02)[0].size(), 1u);

    const HqShape ring = build_ring(0, 0, 4.5, 5.5);
    ASSERT_EQ(ring.size(), 2u);
    EXPECT_GT(shoelace(ring[0]), 0);
    EXPECT_LT(shoelace(ring[1]), 0);
    EXPECT_NEAR(area(ring), pi * (5.5 * 5.5 - 4.5 * 4.5), 0.3);
    EXPECT_EQ(build_ring(0, 0, 0, 5).size(), 1u);
}

TEST(HqShapesTest, ArcBands) {
    // The quarter band between radii 18 and 22 from the top, clockwise.
    const HqShape band = build_arc(50, 50, 18, 22, 0, pi / 2);
    ASSERT_EQ(band.size(), 1u);
    EXPECT_NEAR(band[0].front().x, 50, 1e-12);
    EXPECT_NEAR(band[0].front().y, 28, 1e-12);
    EXPECT_NEAR(band[0].back().x, 50, 1e-12);
    EXPECT_NEAR(band[0].back().y, 32, 1e-12);
    for (const HqPoint& p : band[0]) {
        EXPECT_GE(p.x, 50 - 1e-9);
        EXPECT_LE(p.y, 50 + 1e-9);
    }
    EXPECT_NEAR(area(band), pi / 4 * (22 * 22 - 18 * 18), 0.2);

    // Swapped angles give the same band.
    const HqShape swapped = build_arc(50, 50, 18, 22, pi / 2, 0);
    ASSERT_EQ(swapped[0].size(), band[0].size());
    for (size_t i = 0; i < band[0].size(); ++i) EXPECT_DOUBLE_EQ(swapped[0][i].x, band[0][i].x);

    // No inner radius: a pie slice through the centre.
    const HqShape pie = build_arc(0, 0, 0, 10, 0, pi);
    EXPECT_EQ(pie[0].back().x, 0);
    EXPECT_EQ(pie[0].back().y, 0);
    EXPECT_NEAR(area(pie), pi * 50, 0.5);

    // A full turn is a ring (from 2 pi - 1e-9 on), also for infinite angles.
    EXPECT_EQ(build_arc(0, 0, 4, 5, 1, 1 + 2 * pi - 1e-9).size(), 2u);
    EXPECT_EQ(build_arc(0, 0, 4, 5, 1, 1 + 2 * pi - 1e-8).size(), 1u);
    EXPECT_EQ(build_arc(0, 0, 4, 5, -inf, 0).size(), 2u);
    EXPECT_TRUE(build_arc(0, 0, 4, 5, inf, inf).empty());
}

TEST(HqShapesTest, RoundedRectangles) {
    // The radius is limited to half the smaller side.
    EXPECT_NEAR(area(build_rounded_rect(10, 10, 20, 10, 100)), 200 - (4 - pi) * 25, 0.02 * 2 * pi * 5);
    // No rounding: the four corners exactly.
    const HqShape plain = build_rounded_rect(10, 10, 20, 10, 1e-10);
    ASSERT_EQ(plain[0].size(), 4u);
    EXPECT_EQ(plain[0][0].x, 10);
    EXPECT_EQ(plain[0][1].x, 30);
    EXPECT_EQ(plain[0][2].y, 20);
    EXPECT_TRUE(build_rounded_rect(10, 10, 0, 10, 2).empty());
    EXPECT_TRUE(build_rounded_rect(10, 10, 5, -1, 2).empty());

    // Corner arcs start on the top edge and run clockwise.
    const HqShape rounded = build_rounded_rect(0, 0, 20, 10, 4);
    EXPECT_NEAR(rounded[0].front().x, 16, 1e-12);
    EXPECT_NEAR(rounded[0].front().y, 0, 1e-12);
    EXPECT_GT(shoelace(rounded[0]), 0);

    // A one-pixel frame around a square-cornered rectangle: the outer edge
    // is rounded by half the line width, the hole keeps square corners.
    const HqShape frame = build_rounded_frame(10, 10, 20, 10, 0, 1);
    ASSERT_EQ(frame.size(), 2u);
    ASSERT_EQ(frame[1].size(), 4u);
    EXPECT_NEAR(area(frame), 21 * 11 - (4 - pi) * 0.25 - 19 * 9, 0.02 * 2 * pi * 0.5);
    EXPECT_LT(shoelace(frame[1]), 0);
    EXPECT_EQ(frame[1][0].x, 10.5);
    EXPECT_EQ(frame[1][0].y, 19.5);
    // A line wider than a side fills the band solid.
    const HqShape solid = build_rounded_frame(10, 10, 4, 10, 0, 5);
    ASSERT_EQ(solid.size(), 1u);
    EXPECT_NEAR(area(solid), 9 * 15 - (4 - pi) * 6.25, 0.02 * 2 * pi * 2.5);
}

TEST(HqShapesTest, Polygon) {
    const double xy[] = {0, 0, 4, 0, 4, 3};
    const HqShape tri = build_polygon(xy, 3);
    ASSERT_EQ(tri.size(), 1u);
    EXPECT_NEAR(area(tri), 6, 1e-12);
    const HqShape none = build_polygon(xy, 0);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_TRUE(none[0].empty());
    EXPECT_EQ(build_polygon(nullptr, -5).size(), 1u);
}

// Every builder with hostile numbers in every position: NaN gives a shape
// that draws nothing, huge values give finite points, and no curve has more
// than max_arc_segments segments.
TEST(HqShapesTest, HostileInputs) {
    const double hostile[] = {nan_value, inf, -inf, 1e300, -1e300, DBL_MAX, -DBL_MAX, 0, 1.5, -2};
    auto check = [](const HqShape& s) {
        EXPECT_LE(point_count(s), 2u * (max_arc_segments + 1) + 4);
        bool any_nan = false;
        for (const HqContour& c : s) {
            for (const HqPoint& p : c) {
                any_nan = any_nan || std::isnan(p.x) || std::isnan(p.y);
                EXPECT_FALSE(std::isinf(p.x));
                EXPECT_FALSE(std::isinf(p.y));
            }
        }
        return any_nan;
    };
    for (double v : hostile) {
        for (int i = 0; i < 6; ++i) {
            double a[6] = {3, 4, 5, 6, 0.5, 2};
            a[i] = v;
            const bool nan_in = std::isnan(v);
            const HqShape line = stroke_line(1, a[0], a[1], a[2], a[3], a[4]);
            EXPECT_EQ(line.empty(), nan_in && i < 5);
            EXPECT_FALSE(check(line));
            EXPECT_FALSE(check(stroke_line(2, a[0], a[1], a[2], a[3], a[4])));
            check(build_disc(a[0], a[1], a[2]));
            check(build_ring(a[0], a[1], a[2], a[3]));
            const bool arc_nan = check(build_arc(a[0], a[1], a[2], a[3], a[4], a[5]));
            // Only an infinite angle can make NaN points; those draw nothing.
            if (arc_nan) {
                EXPECT_TRUE(i >= 4 && std::isinf(v));
            }
            check(build_rounded_rect(a[0], a[1], a[2], a[3], a[4]));
            check(build_rounded_frame(a[0], a[1], a[2], a[3], a[4], a[5]));
            if (nan_in) {
                EXPECT_EQ(build_disc(a[0], a[1], a[2]).empty(), i < 3);
                EXPECT_EQ(build_rounded_rect(a[0], a[1], a[2], a[3], a[4]).empty(), i < 5);
                EXPECT_TRUE(build_rounded_frame(a[0], a[1], a[2], a[3], a[4], a[5]).empty());
            }
        }
    }
}

// A buffer that has built a curve before hands back the same points for the
// same arguments, and never a shape kept for arguments that differ, even in
// their last bit, or for another builder: many shapes of nearly the same
// arguments, more than the buffer keeps, each built twice.
TEST(HqShapesTest, BufferGivesBackOnlyTheShapeOfTheSameArguments) {
    auto same = [](HqShapeView built, const HqShape& fresh) {
        if (built.size() != fresh.size()) return false;
        for (size_t i = 0; i < fresh.size(); ++i) {
            if (built[i].size() != fresh[i].size()) return false;
            if (std::memcmp(built[i].data(), fresh[i].data(), fresh[i].size() * sizeof(HqPoint)) != 0) return false;
        }
        return true;
    };
    HqShapeBuffer buffer;
    int mismatches = 0;
    for (int round = 0; round < 2; ++round) {
        double v = 20;
        for (int k = 0; k < 400; ++k, v = std::nextafter(v, 30.0)) {
            mismatches += !same(build_arc(buffer, 40.5, 30.5, 19.5, v, -2.4, 2.4), build_arc(40.5, 30.5, 19.5, v, -2.4, 2.4));
            mismatches += !same(build_arc(buffer, 40.5, 30.5, 19.5, 20.5, -2.4, v), build_arc(40.5, 30.5, 19.5, 20.5, -2.4, v));
            mismatches += !same(build_disc(buffer, 40.5, 30.5, v), build_disc(40.5, 30.5, v));
            // The same numbers as the disc's, to another builder: only a hole.
            mismatches += !same(build_ring(buffer, 40.5, 30.5, v, 0), build_ring(40.5, 30.5, v, 0));
            mismatches += !same(build_rounded_rect(buffer, 1, 2, v, 20, 5), build_rounded_rect(1, 2, v, 20, 5));
            mismatches += !same(build_rounded_frame(buffer, 1, 2, v, 20, 5, 1), build_rounded_frame(1, 2, v, 20, 5, 1));
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace jsfx
