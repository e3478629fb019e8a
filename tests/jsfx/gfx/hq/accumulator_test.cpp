// Exact area coverage of the anti-aliased accumulator, its clipping, and the
// flush that composites the coverage in every blend mode.
#include "jsfx/gfx/hq/accumulator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/image/blend.h"
#include "jsfx/gfx/hq_test_geometry.h"
#include "jsfx/gfx/image/pixel_ops.h"

namespace jsfx {
namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

HqShape rect(double x0, double y0, double x1, double y1) { return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}; }

HqContour reversed(HqContour c) { return {c.rbegin(), c.rend()}; }

// A regular polygon of n points around (cx, cy), clockwise on the screen.
HqContour polygon(double cx, double cy, double r, int n) {
    HqContour c;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        c.push_back({cx + r * std::sin(a), cy - r * std::cos(a)});
    }
    return c;
}

class HqAccumulatorTest : public testing::Test {
protected:
    // The coverage of row r from the running sum of its cells. Every fill
    // adds with one sign (negative sums, whichever way its contours run);
    // the flush composites the magnitude.
    std::vector<double> row_coverage(int r) const {
        std::vector<double> out;
        double acc = 0;
        for (int x = 0; x < acc_.width; ++x) {
            acc += acc_.cells[static_cast<size_t>(r) * acc_.stride + x];
            out.push_back(-acc);
        }
        return out;
    }
    double total_coverage() const {
        double sum = 0;
        for (int r = 0; r < acc_.height; ++r) {
            for (double c : row_coverage(r)) sum += c;
        }
        return sum;
    }
    bool all_cells_zero() const {
        for (float c : acc_.cells) {
            if (c != 0.0f) return false;
        }
        return true;
    }
    void expect_row(int r, const std::vector<double>& expected) const {
        const std::vector<double> got = row_coverage(r);
        for (size_t x = 0; x < got.size(); ++x) {
            EXPECT_NEAR(got[x], x < expected.size() ? expected[x] : 0.0, 1e-6) << "row " << r << " column " << x;
        }
    }

    HqAccumulator acc_;
};

TEST_F(HqAccumulatorTest, NewAccumulatorIsClean) {
    EXPECT_FALSE(acc_.holds_coverage());
    EXPECT_EQ(acc_.width, 0);
    EXPECT_EQ(acc_.height, 0);
}

TEST_F(HqAccumulatorTest, ExactAreaOfARectangleAndATriangle) {
    acc_.hq_add_contours(rect(1.5, 0, 3.5, 1), 6, 3);
    expect_row(0, {0, 0.5, 1, 0.5, 0});
    expect_row(1, {});
    acc_.hq_clear();

    acc_.hq_add_contours({{{0, 0}, {4, 2}, {0, 2}}}, 6, 3);
    expect_row(0, {0.75, 0.25});
    expect_row(1, {1, 1, 0.75, 0.25});
    expect_row(2, {});
    EXPECT_EQ(acc_.dirty_first, 0);
    EXPECT_EQ(acc_.dirty_last, 1);
}

// A unit square anywhere covers exactly its area, in either direction.
TEST_F(HqAccumulatorTest, CoverageSumsToTheArea) {
    const double offsets[][2] = {{0, 0}, {0.25, 0}, {0, 0.7}, {0.3, 0.6}, {2.999, 1.001}, {4.5, 4.5}};
    for (const auto& o : offsets) {
        for (bool flip : {false, true}) {
            HqShape s = rect(o[0], o[1], o[0] + 1, o[1] + 1);
            if (flip) s[0] = reversed(s[0]);
            acc_.hq_add_contours(s, 8, 8);
            EXPECT_NEAR(total_coverage(), 1.0, 1e-6) << o[0] << "," << o[1] << " flip " << flip;
            for (int r = 0; r < 8; ++r) {
                for (double c : row_coverage(r)) EXPECT_GE(c, -1e-6);
            }
            acc_.hq_clear();
        }
    }
}

// Any polygon inside the bitmap, self-intersecting ones included: the
// signed coverage summed over all pixels is its shoelace area. Steep, flat
// and long edges go through every branch of the edge step.
TEST_F(HqAccumulatorTest, RandomPolygonsSumToTheirArea) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> coord(0.0, 24.0);
    for (int trial = 0; trial < 300; ++trial) {
        HqContour c(3 + trial % 9);
        for (HqPoint& p : c) p = {coord(rng), coord(rng)};
        if (trial % 3 == 0) c[1].y = c[0].y + 1e-3;  // nearly flat
        if (trial % 5 == 0) c[2].x = c[1].x;         // vertical
        acc_.hq_add_contours({c}, 24, 24);
        EXPECT_NEAR(total_coverage(), std::fabs(test::shoelace(c)), 2e-4) << "trial " << trial;
        acc_.hq_clear();
    }
}

TEST_F(HqAccumulatorTest, DiscCoverageIsItsArea) {
    for (double r : {1.0, 3.3, 7.5}) {
        const int n = 400;
        acc_.hq_add_contours({polygon(10.37, 9.81, r, n)}, 21, 21);
        const double polygon_area = 0.5 * n * r * r * std::sin(2 * std::numbers::pi / n);
        EXPECT_NEAR(total_coverage(), polygon_area, 1e-4) << r;
        EXPECT_NEAR(total_coverage(), std::numbers::pi * r * r, 0.01 * r * r) << r;
        acc_.hq_clear();
    }
}

TEST_F(HqAccumulatorTest, ShapesThatCoverNoAreaAddNothing) {
    const HqShape empty_shapes[] = {
        {},
        {{}},
        {{{2, 2}}},
        {{{0, 1}, {5, 1}, {3, 1}}},
        {{{1, 1}, {4, 1 + 1e-13}, {2, 1}}},
        {{{nan_value, 1}, {4, 1}, {4, 3}}},
        {{{1, 1}, {4, nan_value}, {4, 3}}},
    };
    for (const HqShape& s : empty_shapes) {
        acc_.hq_add_contours(s, 8, 4);
        EXPECT_FALSE(acc_.holds_coverage());
    }
    EXPECT_TRUE(all_cells_zero());
    EXPECT_FALSE(hq_shape_drawable(HqShape{}));
    EXPECT_FALSE(hq_shape_drawable({{{1, nan_value}}}));
    EXPECT_TRUE(hq_shape_drawable({{}}));
}

TEST_F(HqAccumulatorTest, ClippingKeepsTheAreaInsideTheBitmap) {
    // Left of x = 0 the shape is cut there: columns 0..4 fully covered.
    acc_.hq_add_contours(rect(-5, 0, 5, 2), 8, 2);
    expect_row(0, {1, 1, 1, 1, 1});
    expect_row(1, {1, 1, 1, 1, 1});
    acc_.hq_clear();
    // Right of the bitmap nothing is seen.
    acc_.hq_add_contours(rect(6.5, 0, 20, 1), 8, 2);
    expect_row(0, {0, 0, 0, 0, 0, 0, 0.5, 1});
    acc_.hq_clear();
    acc_.hq_add_contours(rect(9, 0, 20, 2), 8, 2);
    expect_row(0, {});

    // A slanted shape reaching above, below and left of a small bitmap
    // covers it exactly as the same rows of a larger bitmap that holds it.
    const HqContour shape = {{-7.3, -9.1}, {5.2, -3.4}, {6.6, 14.8}, {-2.9, 17.2}};
    HqContour shifted = shape;
    for (HqPoint& p : shifted) p.x += 10, p.y += 12;
    HqAccumulator big;
    big.hq_add_contours({shifted}, 30, 40);
    acc_.hq_add_contours({shape}, 20, 10);
    for (int r = 0; r < 10; ++r) {
        double big_acc = 0;
        for (int x = 0; x < 10; ++x) big_acc += big.cells[static_cast<size_t>(r + 12) * big.stride + x];
        const std::vector<double> small = row_coverage(r);
        for (int x = 0; x < 20; ++x) {
            big_acc += big.cells[static_cast<size_t>(r + 12) * big.stride + x + 10];
            EXPECT_NEAR(small[x], -big_acc, 1e-5) << "row " << r << " column " << x;
        }
    }
}

TEST_F(HqAccumulatorTest, HolesAndOverlaps) {
    MemBitmap bitmap(10, 10);
    const HqContour outer = rect(1, 1, 9, 9)[0], inner = rect(3, 3, 7, 7)[0];
    acc_.hq_add_contours({outer, reversed(inner)}, 10, 10);
    acc_.hq_flush(&bitmap, 0xFFFFFFFF, blend_mode::copy, 1);
    EXPECT_EQ(get_pixel(bitmap, 2, 5), 0xFFFFFFFFu);
    EXPECT_EQ(get_pixel(bitmap, 5, 5), 0u);

    // Same direction: the inner area is covered twice and clamps to once.
    clear_bitmap(bitmap, 0);
    acc_.hq_add_contours({outer, inner}, 10, 10);
    acc_.hq_flush(&bitmap, 0xFF808080, blend_mode::add, 1);
    EXPECT_EQ(get_pixel(bitmap, 2, 5), 0xFF808080u);
    EXPECT_EQ(get_pixel(bitmap, 5, 5), 0xFF808080u);
}

TEST_F(HqAccumulatorTest, FlushClearsEveryTouchedCell) {
    MemBitmap bitmap(16, 12);
    acc_.hq_add_contours({polygon(7.3, 6.1, 5.2, 37)}, 16, 12);
    acc_.hq_add_contours(rect(-3, 2.5, 30, 4.25), 16, 12);
    EXPECT_TRUE(acc_.holds_coverage());
    acc_.hq_flush(&bitmap, 0xFFFFFFFF, blend_mode::copy, 1);
    EXPECT_FALSE(acc_.holds_coverage());
    EXPECT_TRUE(all_cells_zero());
    for (int32_t e : acc_.span_end) EXPECT_EQ(e, -1);
    EXPECT_EQ(acc_.dirty_first, 0);
    EXPECT_EQ(acc_.dirty_last, -1);
}

TEST_F(HqAccumulatorTest, SizeChangeDropsCoverageAndKeepsTheLongerBuffer) {
    acc_.hq_add_contours(rect(1, 1, 30, 20), 40, 30);
    const size_t big = acc_.cells.size();
    acc_.hq_add_contours(HqShape{}, 4, 4);
    EXPECT_FALSE(acc_.holds_coverage());
    EXPECT_EQ(acc_.width, 4);
    EXPECT_EQ(acc_.stride, 7);
    EXPECT_EQ(acc_.cells.size(), big);
    EXPECT_TRUE(all_cells_zero());
    // A size below one pixel, or beyond any bitmap, lays nothing out.
    for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {INT32_MAX, 1}, {65536, 65536}}) {
        acc_.hq_add_contours(rect(0, 0, 2, 2), w, h);
        EXPECT_EQ(acc_.width, 4);
        EXPECT_FALSE(acc_.holds_coverage());
    }
}

// Flush results, pixel by pixel, for one row of known coverage: the copy
// and add modes by their per-byte formulas, the others as one pixel blended
// at the coverage as opacity.
// Pixel (x, r) of `expected` blended as the flush blends a coverage cov
// (already times the opacity) in the mode.
void blend_expected(MemBitmap& expected, int32_t x, int32_t r, uint32_t colour, float cov, int mode) {
    const int32_t v = static_cast<int32_t>(cov * 256.0f + 0.5f);
    if (v <= 0) return;
    uint32_t& p = expected.row(r)[x];
    if (mode == blend_mode::copy && v >= 256) {
        p = colour;
    } else if (mode <= blend_mode::add) {
        p = blend_pixel(p, colour, v, mode);
    } else {
        put_pixel(expected, x, r, colour, cov, mode);
    }
}

struct FlushCase {
    int mode;
    float alpha;
};

class HqFlushModeTest : public testing::TestWithParam<FlushCase> {};

TEST_P(HqFlushModeTest, MatchesTheBlendOfEachPixel) {
    const auto [mode, alpha] = GetParam();
    constexpr uint32_t background = 0xC0336699, colour = 0x80E04010;
    MemBitmap bitmap(8, 1), expected(8, 1);
    clear_bitmap(bitmap, background);
    clear_bitmap(expected, background);
    HqAccumulator acc;
    acc.hq_add_contours(rect(1.8, 0, 2.3, 1), 8, 1);
    acc.hq_add_contours(rect(2.6, 0, 6.45, 1), 8, 1);
    // The coverage the flush will see, in its single precision.
    const std::vector<double> exact = {0, 0.2, 0.7, 1, 1, 1, 0.45, 0};
    std::vector<float> coverage;
    float sum = 0;
    for (int x = 0; x < 8; ++x) {
        sum += acc.cells[x];
        coverage.push_back(std::min(std::fabs(sum), 1.0f));
        EXPECT_NEAR(coverage[x], exact[x], 1e-6);
    }
    acc.hq_flush(&bitmap, colour, mode, alpha);

    for (int x = 0; x < 8; ++x) blend_expected(expected, x, 0, colour, coverage[x] * std::min(alpha, 1.0f), mode);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(get_pixel(bitmap, x, 0), get_pixel(expected, x, 0)) << "column " << x;
    EXPECT_EQ(get_pixel(bitmap, 0, 0), background);
}

INSTANTIATE_TEST_SUITE_P(AllModes, HqFlushModeTest,
                         testing::Values(FlushCase{0, 1}, FlushCase{0, 0.6f}, FlushCase{0, 3}, FlushCase{1, 1},
                                         FlushCase{1, 0.3f}, FlushCase{2, 1}, FlushCase{2, 0.5f}, FlushCase{3, 1},
                                         FlushCase{3, 0.7f}, FlushCase{4, 1}, FlushCase{4, 0.4f}, FlushCase{5, 1},
                                         FlushCase{5, 0.8f}));

// One batch of many overlapping thin strokes, discs and rectangles cut by
// the bitmap's sides: rows where nearly every cell is touched, runs that
// cross 64-cell words and reach the last column, sums that return to zero.
// Every pixel must still be the blend of its own running sum, in each mode,
// over pixels that all differ.
TEST(HqFlushBatchTest, EachPixelIsTheBlendOfItsRunningSum) {
    constexpr int32_t height = 24;
    constexpr uint32_t colour = 0xA0D06030;
    const int32_t widths[] = {200, 128, 67};
    const float alphas[] = {1.0f, 0.35f, 2.0f};
    std::mt19937 rng(2024);
    int case_index = 0;
    for (int mode = blend_mode::copy; mode <= blend_mode::hsv_adjust; ++mode) {
        for (float alpha : alphas) {
            const int32_t width = widths[case_index++ % std::size(widths)];
            SCOPED_TRACE(testing::Message() << "mode " << mode << " alpha " << alpha << " width " << width);
            std::uniform_real_distribution<double> x(-4.0, width + 4.0), y(-4.0, height + 4.0), step(-3.0, 3.0);
            HqAccumulator acc;
            for (int i = 0; i < 150; ++i) {
                const double x0 = x(rng), y0 = y(rng), dx = step(rng), dy = 8 * step(rng);
                acc.hq_add_contours({{{x0, y0}, {x0 + 1, y0}, {x0 + 1 + dx, y0 + dy}, {x0 + dx, y0 + dy}}}, width, height);
            }
            for (int i = 0; i < 4; ++i) acc.hq_add_contours({polygon(x(rng), y(rng), 3.7, 24)}, width, height);
            acc.hq_add_contours(rect(-2, 3.25, width + 2, 4), width, height);
            acc.hq_add_contours(rect(width - 70.5, 9, width, 11.5), width, height);

            MemBitmap bitmap(width, height), expected(width, height);
            for (int32_t r = 0; r < height; ++r) {
                for (int32_t c = 0; c < width; ++c) bitmap.row(r)[c] = expected.row(r)[c] = static_cast<uint32_t>(rng());
            }
            for (int32_t r = 0; r < height; ++r) {
                float sum = 0;
                for (int32_t c = 0; c < width; ++c) {
                    sum += acc.cells[static_cast<size_t>(r) * acc.stride + c];
                    const float magnitude = std::fabs(sum);
                    if (!(magnitude > 0)) continue;
                    blend_expected(expected, c, r, colour, std::min(magnitude, 1.0f) * std::min(alpha, 1.0f), mode);
                }
            }
            acc.hq_flush(&bitmap, colour, mode, alpha);
            int wrong = 0;
            for (int32_t r = 0; r < height; ++r) {
                for (int32_t c = 0; c < width && wrong < 5; ++c) {
                    if (get_pixel(bitmap, c, r) == get_pixel(expected, c, r)) continue;
                    ++wrong;
                    ADD_FAILURE() << "pixel " << c << "," << r << ": " << std::hex << get_pixel(bitmap, c, r)
                                  << " instead of " << get_pixel(expected, c, r);
                }
            }
            EXPECT_FALSE(acc.holds_coverage());
            for (float cell : acc.cells) ASSERT_EQ(cell, 0.0f);
        }
    }
}

TEST_F(HqAccumulatorTest, CopyAndAddBytes) {
    MemBitmap bitmap(4, 1);
    // Half coverage at opacity 1: v = 128; bytes move half way, truncating.
    bitmap.row(0)[0] = 0x00FF00FF;
    acc_.hq_add_contours(rect(0.5, 0, 1, 1), 4, 1);
    acc_.hq_flush(&bitmap, 0xFF00FF00, blend_mode::copy, 1);
    EXPECT_EQ(get_pixel(bitmap, 0, 0), 0x807F807Fu);

    // Full coverage writes the colour word, alpha included.
    acc_.hq_add_contours(rect(1, 0, 4, 1), 4, 1);
    acc_.hq_flush(&bitmap, 0x12345678, blend_mode::copy, 1);
    EXPECT_EQ(get_pixel(bitmap, 3, 0), 0x12345678u);

    // Add saturates each byte.
    acc_.hq_add_contours(rect(1, 0, 4, 1), 4, 1);
    acc_.hq_flush(&bitmap, 0xF0F0F0F0, blend_mode::add, 1);
    EXPECT_EQ(get_pixel(bitmap, 2, 0), 0xFFFFFFFFu);
}

TEST_F(HqAccumulatorTest, FlushThatDrawsNothing) {
    MemBitmap bitmap(4, 4), other(5, 4);
    clear_bitmap(bitmap, 0x11111111);
    const float no_opacity[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()};
    for (float alpha : no_opacity) {
        acc_.hq_add_contours(rect(0, 0, 4, 4), 4, 4);
        acc_.hq_flush(&bitmap, 0xFFFFFFFF, blend_mode::copy, alpha);
        EXPECT_FALSE(acc_.holds_coverage());
    }
    acc_.hq_add_contours(rect(0, 0, 4, 4), 4, 4);
    acc_.hq_flush(&other, 0xFFFFFFFF, blend_mode::copy, 1);  // another size
    acc_.hq_add_contours(rect(0, 0, 4, 4), 4, 4);
    acc_.hq_flush(nullptr, 0xFFFFFFFF, blend_mode::copy, 1);
    acc_.hq_add_contours(rect(0, 0, 4, 4), 4, 4);
    acc_.hq_flush(&bitmap, 0xFFFFFFFF, 9, 1);  // no such mode
    EXPECT_FALSE(acc_.holds_coverage());
    EXPECT_TRUE(all_cells_zero());
    EXPECT_EQ(get_pixel(bitmap, 1, 1), 0x11111111u);
    EXPECT_EQ(get_pixel(other, 1, 1), 0u);
}

// Huge, infinite and NaN coordinates: edges are cut in extended precision,
// so a shape far larger than the bitmap covers it exactly and nothing
// overflows (the sanitizer build checks every conversion).
TEST_F(HqAccumulatorTest, HostileCoordinates) {
    const double big[] = {1e300, DBL_MAX, inf};
    for (double b : big) {
        acc_.hq_add_contours(rect(-b, -b, b, b), 6, 4);
        for (int r = 0; r < 4; ++r) expect_row(r, {1, 1, 1, 1, 1, 1});
        acc_.hq_clear();
        // A triangle with one far vertex: finite, bounded coverage.
        acc_.hq_add_contours({{{1, 1}, {b, 2}, {2, -b}}}, 6, 4);
        for (int r = 0; r < 4; ++r) {
            for (double c : row_coverage(r)) {
                EXPECT_GE(c, -1e-6);
                EXPECT_LE(c, 1 + 1e-6);
            }
        }
        acc_.hq_clear();
    }
    const double hostile[] = {nan_value, inf, -inf, 1e300, -1e300, DBL_MAX, -DBL_MAX, 1e-300, 2147483648.0};
    MemBitmap bitmap(6, 4);
    for (double a : hostile) {
        for (double b : hostile) {
            acc_.hq_add_contours({{{a, 1}, {3, b}, {b, a}}, {{a, b}}}, 6, 4);
            acc_.hq_add_edge(a, b, b, a, 1.0f);
            acc_.hq_add_edge(1, 1, 3, 3, static_cast<float>(a));
            acc_.hq_edge_coverage(a, b, 3, a, 1.0f);
            acc_.hq_flush(&bitmap, 0xFFFFFFFF, blend_mode::copy, 1);
        }
    }
    EXPECT_TRUE(all_cells_zero());
}

}  // namespace
}  // namespace jsfx
