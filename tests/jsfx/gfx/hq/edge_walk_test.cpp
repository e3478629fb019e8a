// A small shape's edges are walked row by row together, the sides of a
// line side by side. That must give the very floats of walking the edges one
// after the other: every cell, span and dirty row, and every flushed pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/hq/accumulator.h"
#include "jsfx/gfx/hq/shapes.h"

namespace jsfx {
namespace {

constexpr int32_t width = 64, height = 48;

// The weight hq_add_contours gives every edge: the sign of the area.
float shape_weight(const HqShape& shape) {
    long double area = 0;
    for (const HqContour& c : shape) {
        for (size_t i = 0; i < c.size(); ++i) {
            const HqPoint& a = c[i];
            const HqPoint& b = c[(i + 1) % c.size()];
            area += static_cast<long double>(a.x) * b.y - static_cast<long double>(b.x) * a.y;
        }
    }
    return area < 0 ? -1.0f : 1.0f;
}

// The same shape edge by edge, in order, as a larger shape is walked.
void add_edge_by_edge(HqAccumulator& acc, const HqShape& shape) {
    const float weight = shape_weight(shape);
    for (const HqContour& c : shape) {
        for (size_t i = 0; i < c.size(); ++i) {
            const HqPoint& a = c[i];
            const HqPoint& b = c[(i + 1) % c.size()];
            acc.hq_add_edge(a.x, a.y, b.x, b.y, weight);
        }
    }
}

void expect_same_coverage(const HqAccumulator& together, const HqAccumulator& reference) {
    ASSERT_EQ(together.dirty_first, reference.dirty_first);
    ASSERT_EQ(together.dirty_last, reference.dirty_last);
    const size_t cells = static_cast<size_t>(reference.stride) * height;
    ASSERT_EQ(std::memcmp(together.cells.data(), reference.cells.data(), cells * sizeof(float)), 0);
    for (int32_t r = 0; r < height; ++r) {
        ASSERT_EQ(together.span_end[r], reference.span_end[r]) << "row " << r;
        if (reference.span_end[r] >= 0) {
            ASSERT_EQ(together.span_start[r], reference.span_start[r]) << "row " << r;
        }
    }
}

using ShapeMaker = std::function<HqShape(std::mt19937&)>;

HqShape line_of(std::mt19937& random, double x_reach, double y_reach, double line_width) {
    std::uniform_real_distribution<double> x(-8, width + 8), y(-8, height + 8);
    std::uniform_real_distribution<double> dx(-x_reach, x_reach), dy(-y_reach, y_reach);
    const double x1 = x(random), y1 = y(random);
    HqShapeBuffer buffer;
    const HqShapeView view = stroke_line(buffer, hq_cap::square, x1, y1, x1 + dx(random), y1 + dy(random), line_width);
    return {view.begin(), view.end()};
}

struct WalkCase {
    const char* name;
    ShapeMaker make;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class HqEdgeWalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(HqEdgeWalkTest, WalkingTogetherGivesTheFloatsOfEdgeByEdge) {
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> shapes_per_batch(1, 24), mode(0, 5);
    std::uniform_real_distribution<float> alpha(0.05f, 1.2f);
    std::uniform_int_distribution<uint32_t> pixel;
    HqAccumulator together, reference;
    MemBitmap drawn_together(width, height), drawn_reference(width, height);
    for (int batch = 0; batch < 300; ++batch) {
        const int n = shapes_per_batch(random);
        for (int i = 0; i < n; ++i) {
            const HqShape shape = GetParam().make(random);
            together.hq_add_contours(shape, width, height);
            if (reference.width != width) reference.hq_add_contours(HqShape{}, width, height);
            add_edge_by_edge(reference, shape);
        }
        expect_same_coverage(together, reference);
        if (HasFatalFailure()) return;
        // The flush sees the cells between two edges walked together as
        // touched; the pixels stay those of the edges walked alone.
        uint32_t* a = drawn_together.bits();
        uint32_t* b = drawn_reference.bits();
        for (int32_t p = 0; p < drawn_together.row_span() * height; ++p) a[p] = b[p] = pixel(random);
        const uint32_t colour = pixel(random);
        const int32_t m = mode(random);
        const float opacity = alpha(random);
        together.hq_flush(&drawn_together, colour, m, opacity);
        reference.hq_flush(&drawn_reference, colour, m, opacity);
        ASSERT_EQ(std::memcmp(a, b, sizeof(uint32_t) * static_cast<size_t>(drawn_together.row_span()) * height), 0)
            << "batch " << batch << " mode " << m;
        ASSERT_FALSE(together.holds_coverage());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, HqEdgeWalkTest,
    testing::Values(
        // The hit display's strokes: one column across, up to 40 rows.
        WalkCase{"steep_lines", [](std::mt19937& r) { return line_of(r, 1, 40, 1); }},
        // Slopes that leave one column per row, and lines of other widths.
        WalkCase{"any_lines", [](std::mt19937& r) { return line_of(r, 30, 30, 1); }},
        WalkCase{"thin_and_wide_lines",
                 [](std::mt19937& r) {
                     return line_of(r, 6, 30, std::uniform_real_distribution<double>(0.2, 3.5)(r));
                 }},
        // Polygons of up to eight points, reaching past every border.
        WalkCase{"polygons",
                 [](std::mt19937& r) {
                     std::uniform_real_distribution<double> x(-20, width + 20), y(-20, height + 20);
                     HqContour c(std::uniform_int_distribution<size_t>(3, 8)(r));
                     for (HqPoint& p : c) p = {x(r), y(r)};
                     return HqShape{c};
                 }},
        // Two contours, so that edges of both run through the same rows.
        WalkCase{"two_triangles",
                 [](std::mt19937& r) {
                     std::uniform_real_distribution<double> x(-4, width + 4), y(-4, height + 4);
                     HqShape shape(2, HqContour(3));
                     for (HqContour& c : shape) {
                         for (HqPoint& p : c) p = {x(r), y(r)};
                     }
                     return shape;
                 }}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace jsfx
