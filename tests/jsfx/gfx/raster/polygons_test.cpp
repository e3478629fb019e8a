// Filled triangles and convex polygons: worked examples pixel for pixel,
// clipping, point order, and vertices at the int32 extremes.
#include "jsfx/gfx/raster/polygons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "../draw_test_support.h"

namespace jsfx {
namespace {

using test::canvas;
using test::changed;
using test::Expect;
using test::PixelMap;
using test::white;

struct PolygonCase {
    const char* name;
    std::vector<int32_t> xy;  // x, y pairs
    float opacity;
    PixelMap expected;
};

PixelMap fill(const std::vector<int32_t>& xy, float opacity, int w = 12, int h = 10) {
    std::vector<int32_t> xs, ys;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) xs.push_back(xy[i]), ys.push_back(xy[i + 1]);
    MemBitmap b = canvas(w, h);
    fill_convex_polygon(b, xs.data(), ys.data(), static_cast<int>(xs.size()), white, opacity, 0);
    return changed(b);
}

// Worked examples on a 12 by 10 bitmap of FF000000 with a white colour.
TEST(FillPolygonTest, WorkedExamples) {
    const PolygonCase cases[] = {
        {"right angle", {1, 1, 8, 1, 1, 6}, 1,
         Expect().span(1, 1, 8).span(2, 1, 7).span(3, 1, 6).span(4, 1, 4).span(5, 1, 3).span(6, 1, 2)},
        {"upright", {5, 0, 10, 8, 0, 8}, 1,
         Expect().at(0, {5}).at(1, {5}).span(2, 4, 6).span(3, 4, 6).span(4, 3, 7).span(5, 2, 8).span(6, 2, 8)
             .span(7, 1, 9).span(8, 0, 10)},
        {"leaning", {2, 2, 9, 4, 4, 8}, 1,
         Expect().at(2, {2}).span(3, 2, 5).span(4, 2, 9).span(5, 3, 8).span(6, 3, 7).span(7, 3, 6).span(8, 3, 4)},
        {"rectangle at half opacity", {2, 2, 9, 2, 9, 6, 2, 6}, 0.5f, Expect(0xFE7F7F7F).rows(2, 6, 2, 9)},
        {"five points, not convex", {1, 1, 10, 3, 5, 9, 6, 2, 3, 5}, 1,
         Expect().at(1, {1}).span(2, 1, 6).span(3, 2, 10).span(4, 2, 10).span(5, 3, 9).span(6, 3, 8)
             .span(7, 4, 7).span(8, 4, 6).span(9, 5, 6)},
        {"clipped", {-3, -2, 14, 3, 4, 12}, 1,
         Expect().span(0, 0, 3).span(1, 0, 7).span(2, 0, 10).rows(3, 5, 0, 11).span(6, 1, 11).span(7, 1, 10)
             .span(8, 2, 9).span(9, 2, 8)},
        {"one row", {3, 4, 8, 4, 5, 4}, 1, Expect().span(4, 3, 8)},
        {"fewer than three points", {1, 1, 8, 1}, 1, {}},
        {"zero opacity", {1, 1, 8, 1, 1, 6}, 0, {}},
    };
    for (const PolygonCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fill(c.xy, c.opacity), c.expected);
    }
}

// A one-row polygon wholly left of the bitmap fills nothing (the reference
// starts its row range at the bitmap's edges and so paints pixel (0, 2)).
TEST(FillPolygonTest, OneRowLeftOfTheBitmapFillsNothing) {
    EXPECT_TRUE(fill({-10, 2, -5, 2, -7, 2}, 1, 6, 4).empty());
    EXPECT_TRUE(fill({10, 2, 15, 2, 17, 2}, 1, 6, 4).empty());
    EXPECT_EQ(fill({-10, 2, 2, 2, -7, 2}, 1, 6, 4), PixelMap(Expect().span(2, 0, 2)));
}

TEST(FillPolygonTest, PointOrderDoesNotMatter) {
    std::vector<int32_t> order = {0, 1, 2, 3, 4};
    const std::vector<std::pair<int32_t, int32_t>> pts = {{1, 1}, {10, 3}, {5, 9}, {6, 2}, {3, 5}};
    const PixelMap first = fill({1, 1, 10, 3, 5, 9, 6, 2, 3, 5}, 1);
    while (std::next_permutation(order.begin(), order.end())) {
        std::vector<int32_t> xy;
        for (int i : order) xy.push_back(pts[i].first), xy.push_back(pts[i].second);
        ASSERT_EQ(fill(xy, 1), first);
    }
}

TEST(FillPolygonTest, ExtremeVerticesClipAndFinish) {
    // A triangle far larger than the bitmap covers all of it.
    EXPECT_EQ(fill({INT_MIN, INT_MIN, INT_MAX, INT_MIN, 0, INT_MAX}, 1).size(), 12u * 10u);
    // Half of it below the diagonal, as with moderate coordinates.
    EXPECT_EQ(fill({INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX}, 1),
              fill({-1000, -1000, 1000, 1000, -1000, 1000}, 1));
    // Wholly outside on every side.
    for (const std::vector<int32_t>& xy : std::vector<std::vector<int32_t>>{
             {INT_MIN, 0, INT_MIN, 9, -1, 5}, {12, 0, INT_MAX, 9, INT_MAX, 5}, {0, INT_MIN, 9, INT_MIN, 5, -1},
             {0, 10, 9, INT_MAX, 5, INT_MAX}, {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX}}) {
        EXPECT_TRUE(fill(xy, 1).empty());
    }
    // 512 points on a wide circle-ish fan finish in bounded time.
    std::vector<int32_t> many;
    for (int i = 0; i < 512; ++i) many.push_back((i * 7919) % 2001 - 1000), many.push_back((i * 104729) % 2001 - 1000);
    EXPECT_EQ(fill(many, 1).size(), 12u * 10u);
}

}  // namespace
}  // namespace jsfx
