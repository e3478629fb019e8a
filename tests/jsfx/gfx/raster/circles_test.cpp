// Circles, outlined and filled, with and without anti-aliasing: the worked
// examples pixel for pixel, and the computed circles against a step-by-step
// reference of the classic algorithms (which the drawing code replaces by
// per-step formulas so that huge radii cost only what is visible).
#include "jsfx/gfx/raster/circles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "../draw_test_support.h"
#include "jsfx/gfx/image/blend.h"

namespace jsfx {
namespace {

using test::black;
using test::blue_bytes;
using test::canvas;
using test::changed;
using test::Expect;
using test::PixelKey;
using test::PixelMap;
using test::white;

using ByteMap = std::map<PixelKey, int>;

// Blue bytes of rows given as {row, {{x, byte}, ...}}.
ByteMap bytes(std::initializer_list<std::pair<int, std::initializer_list<std::pair<int, int>>>> rows) {
    ByteMap out;
    for (const auto& [y, cells] : rows) {
        for (auto [x, v] : cells) out[{x, y}] = v;
    }
    return out;
}

// The map mirrored top to bottom about row `axis`, merged with itself.
ByteMap mirrored_rows(ByteMap m, int axis) {
    ByteMap out = m;
    for (const auto& [k, v] : m) out[{k.x, 2 * axis - k.y}] = v;
    return out;
}

// The radius-5 anti-aliased outline at full opacity: rows 2 to 7 are given, and rows 8 to 12 are
// their mirror about row 7. Each row is also symmetric about column 7, so columns 5 and 9 carry
// the same byte.
TEST(DrawCircleTest, TableCircleOfRadiusFive) {
    MemBitmap b = canvas(16, 16);
    draw_circle(b, 7, 7, 5, white, 1.0f, 0, true);
    const ByteMap top = bytes({
        {2, {{5, 0x94}, {6, 0xE6}, {7, 0xFF}, {8, 0xE6}, {9, 0x94}}},
        {3, {{4, 0xFF}, {5, 0x6B}, {6, 0x1A}, {8, 0x1A}, {9, 0x6B}, {10, 0xFF}}},
        {4, {{3, 0xFF}, {11, 0xFF}}},
        {5, {{2, 0x94}, {3, 0x6B}, {11, 0x6B}, {12, 0x94}}},
        {6, {{2, 0xE6}, {3, 0x1A}, {11, 0x1A}, {12, 0xE6}}},
        {7, {{2, 0xFF}, {12, 0xFF}}},
    });
    EXPECT_EQ(blue_bytes(b), mirrored_rows(top, 7));
}

TEST(DrawCircleTest, TableCirclePlacedByTruncatedCorner) {
    MemBitmap b = canvas(16, 16);
    draw_circle(b, 7.6f, 7.2f, 1, white, 1.0f, 0, true);
    EXPECT_EQ(blue_bytes(b), bytes({{6, {{6, 0x4F}, {7, 0xFF}, {8, 0x4F}}},
                                    {7, {{6, 0xFF}, {7, 0x0F}, {8, 0xFF}}},
                                    {8, {{6, 0x4F}, {7, 0xFF}, {8, 0x4F}}}}));
}

// Radius 2 filled at half opacity gives 13 pixels: 1, 3, 5, 3 and 1 across rows 5 to 9. White
// blended at 0.5 over black gives 7F per channel while alpha stays FF.
TEST(DrawCircleTest, FilledTableCircleAtHalfOpacity) {
    MemBitmap b = canvas(16, 16);
    fill_circle(b, 7, 7, 2, white, 0.5f, 0, false);
    EXPECT_EQ(changed(b), PixelMap(Expect(0xFF7F7F7F).at(5, {7}).span(6, 6, 8).span(7, 5, 9).span(8, 6, 8).at(9, {7})));
}

// Radius 5 is above the table radii 1 to 4, so these circles come from the computed path. The
// outline's top row 2 spans columns cx-2 to cx+2, traced in reference_plain below.
TEST(DrawCircleTest, ComputedCirclesWithoutAntiAliasing) {
    MemBitmap outline = canvas(16, 16);
    draw_circle(outline, 7, 7, 5, white, 1.0f, 0, false);
    EXPECT_EQ(changed(outline), PixelMap(Expect()
                                             .span(2, 5, 9).at(3, {4, 10}).at(4, {3, 11})
                                             .at(5, {2, 12}).at(6, {2, 12}).at(7, {2, 12}).at(8, {2, 12}).at(9, {2, 12})
                                             .at(10, {3, 11}).at(11, {4, 10}).span(12, 5, 9)));

    MemBitmap half = canvas(16, 16);
    draw_circle(half, 7, 7, 5, white, 0.5f, 0, false);
    // A second half-opacity blend of the same pixel would lift it above 7F. So every value being
    // exactly 7F, with the same pixel count as the full outline, shows that each pixel is blended
    // once.
    for (const auto& [k, v] : changed(half)) EXPECT_EQ(v, 0xFF7F7F7Fu);
    EXPECT_EQ(changed(half).size(), changed(outline).size());

    MemBitmap filled = canvas(16, 16);
    fill_circle(filled, 7, 7, 5, white, 1.0f, 0, false);
    // Every row of the disc runs from that row's leftmost to its rightmost outline pixel. For
    // example, row 3 spans columns 4 to 10, where the outline has its two pixels.
    EXPECT_EQ(changed(filled), PixelMap(Expect().span(2, 5, 9).span(3, 4, 10).span(4, 3, 11).rows(5, 9, 2, 12)
                                            .span(10, 3, 11).span(11, 4, 10).span(12, 5, 9)));

    // The centre rounds to the nearest pixel and the radius to the nearest whole.
    MemBitmap shifted = canvas(16, 16), reference = canvas(16, 16);
    // 7.5 rounds to 8 and the radius 5.5 rounds to 6, so both calls must produce the same pixels.
    fill_circle(shifted, 7.5f, 7.5f, 5.5f, white, 1.0f, 0, false);
    fill_circle(reference, 8, 8, 6, white, 1.0f, 0, false);
    EXPECT_EQ(changed(shifted), changed(reference));
}

// A radius-0 outline is its centre. The reference blends it four times
// (FFEFEFEF at half opacity); here it is blended once.
TEST(DrawCircleTest, RadiusZeroBlendsTheCentreOnce) {
    MemBitmap b = canvas(6, 6);
    draw_circle(b, 2, 2, 0, white, 0.5f, 0, false);
    EXPECT_EQ(changed(b), PixelMap(Expect(0xFF7F7F7F).at(2, {2})));
    // reference_aa gives the centre of a radius below 1 four inner dots at the same pixel, and
    // note merges them into one entry. The bitmap must likewise receive a single blend.
    MemBitmap aa = canvas(6, 6);
    draw_circle(aa, 2, 2, 0.25f, white, 0.5f, 1, true);
    EXPECT_EQ(get_pixel(aa, 2, 2), 0xFF5F5F5Fu);  // one add of 96 (the inner weight of 0.75)
}

TEST(DrawCircleTest, ComputedCirclesWithAntiAliasing) {
    // These are pixels where the outline and the disc agree at radius 4.5. The truncated radius is
    // 4 and its fraction 0.5 gives the weight 256*0.5 = 128 = 0x80, so the outer pixel on each
    // axis (row 2, column 7) gets 0x80.
    const ByteMap rim_top = bytes({
        {2, {{5, 0x07}, {6, 0x63}, {7, 0x80}, {8, 0x63}, {9, 0x07}}},
        {3, {{4, 0x5A}, {10, 0x5A}}},
        {5, {{2, 0x07}, {12, 0x07}}},
        {6, {{2, 0x63}, {12, 0x63}}},
        {7, {{2, 0x80}, {12, 0x80}}},
    });
    // The outline adds its inner ring to the rim. Row 3, column 7 gets the remaining weight
    // 256-128, which is also 0x80. None of these keys is in rim_top, so nothing is overwritten.
    ByteMap outline_top = rim_top;
    for (const auto& [k, v] : bytes({{3, {{5, 0xF9}, {6, 0x9D}, {7, 0x80}, {8, 0x9D}, {9, 0xF9}}},
                                     {4, {{4, 0xA6}, {10, 0xA6}}},
                                     {5, {{3, 0xF9}, {11, 0xF9}}},
                                     {6, {{3, 0x9D}, {11, 0x9D}}},
                                     {7, {{3, 0x80}, {11, 0x80}}}})) {
        outline_top[k] = v;
    }
    MemBitmap outline = canvas(16, 16);
    draw_circle(outline, 7, 7, 4.5f, white, 1.0f, 0, true);
    EXPECT_EQ(blue_bytes(outline), mirrored_rows(outline_top, 7));

    // The disc keeps the rim's outer weights but paints its whole interior at FF, including the
    // inner ring that the outline only partly covers.
    ByteMap filled_expected = mirrored_rows(rim_top, 7);
    for (auto [y, lo, hi] : {std::tuple{3, 5, 9}, {4, 4, 10}, {5, 3, 11}, {6, 3, 11}, {7, 3, 11}, {8, 3, 11},
                             {9, 3, 11}, {10, 4, 10}, {11, 5, 9}}) {
        for (int x = lo; x <= hi; ++x) filled_expected[{x, y}] = 0xFF;
    }
    MemBitmap filled = canvas(16, 16);
    fill_circle(filled, 7, 7, 4.5f, white, 1.0f, 0, true);
    EXPECT_EQ(blue_bytes(filled), filled_expected);
}

// Each case must leave the bitmap untouched for both the outline and the fill, with and without
// anti-aliasing. For instance, a centre at -20 with radius 17 reaches only column -3, and a centre
// at row 40 with radius 5 reaches only row 35.
TEST(DrawCircleTest, CallsThatDrawNothing) {
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        float cx, cy, r, opacity;
        int mode;
    } cases[] = {
        {"negative radius", 7, 7, -1, 1, 0},   {"NaN radius", 7, 7, nan, 1, 0},
        {"NaN centre", nan, 7, 3, 1, 0},       {"zero weight", 7, 7, 3, 0.001f, 1},
        {"far left", -20, 7, 17, 1, 0},        {"far below", 7, 40, 5, 1, 0},
        {"negative copy", 7, 7, 9, -0.5f, 0},  {"unknown mode", 7, 7, 9, 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool aa : {false, true}) {
            MemBitmap b = canvas(16, 16);
            draw_circle(b, c.cx, c.cy, c.r, white, c.opacity, c.mode, aa);
            fill_circle(b, c.cx, c.cy, c.r, white, c.opacity, c.mode, aa);
            EXPECT_TRUE(changed(b).empty());
        }
    }
}

// ---- Step-by-step references --------------------------------------------

using Plotted = std::map<PixelKey, int>;  // pixel -> weight (the strongest)

// Records a weight for one pixel, dropping pixels outside the bitmap. When a pixel is noted again
// it keeps the weight with the larger magnitude, so overlapping octants merge into one entry at
// the strongest weight.
void note(Plotted& p, int64_t x, int64_t y, int w, int width, int height) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    auto [it, added] = p.try_emplace({static_cast<int>(x), static_cast<int>(y)}, w);
    if (!added && std::abs(w) > std::abs(it->second)) it->second = w;
}

// The integer circle step by step, as the drawing layer describes it.
Plotted reference_plain(int64_t cx, int64_t cy, int64_t r, bool filled, int width, int height) {
    // Duplicate pixels from overlapping columns and rows collapse in note, so only the set of
    // pixels matters here. The four axis pixels, or the centre column and row for a disc, are
    // plotted before the loop.
    Plotted p;
    auto dot = [&](int64_t x, int64_t y) { note(p, x, y, 256, width, height); };
    auto col = [&](int64_t x, int64_t y0, int64_t y1) { for (int64_t y = y0; y <= y1; ++y) dot(x, y); };
    auto row = [&](int64_t x0, int64_t x1, int64_t y) { for (int64_t x = x0; x <= x1; ++x) dot(x, y); };
    if (filled) {
        col(cx, cy - r, cy - 1), col(cx, cy + 1, cy + r), row(cx - r, cx + r, cy);
    } else {
        dot(cx, cy - r), dot(cx + r, cy), dot(cx, cy + r), dot(cx - r, cy);
    }
    // Midpoint stepping with error e starting at -r. Traced for r=5: x=1 gives e=-2 and keeps y=5;
    // x=2 gives e=3 and keeps y=5; x=3 has e>=0, so y drops to 4 and e becomes 2. x=4 is not below
    // y=4, so the loop stops. This yields rows cy-5 (columns cx±2) and cy-4 (columns cx±3), as in
    // the worked example.
    int64_t x = 0, y = r, e = -r;
    for (;;) {
        ++x;
        if (!(x < y)) break;
        if (e < 0) {
            e += 2 * x + 1;
        } else {
            --y;
            e += 2 * (x - y) + 1;
        }
        if (filled) {
            for (int64_t c : {cx - x, cx + x}) col(c, cy - y, cy - x - 1), col(c, cy + x + 1, cy + y);
            for (int64_t rr : {cy - x, cy + x}) row(cx - y, cx - x, rr), row(cx + x, cx + y, rr);
        } else {
            dot(cx - x, cy - y), dot(cx - x, cy + y), dot(cx + x, cy - y), dot(cx + x, cy + y);
            // When x equals y the swapped octant would name the same four pixels again.
            if (x != y) dot(cx - y, cy - x), dot(cx - y, cy + x), dot(cx + y, cy - x), dot(cx + y, cy + x);
        }
    }
    return p;
}

// The anti-aliased outline step by step (weights at full opacity).
Plotted reference_aa(int64_t cx, int64_t cy, float r, int width, int height) {
    // y is the truncated radius and a is its fraction times 256. The pixel just outside each axis
    // point gets a, and the one on the circle gets 256-a. Then, for each x, t = sqrt(r*r - x*x)
    // splits weight the same way between rows trunc(t) and trunc(t)+1.
    Plotted p;
    auto dot = [&](int64_t x, int64_t y, int w) { note(p, x, y, w, width, height); };
    const int w = 256;
    int64_t y = static_cast<int64_t>(r);
    int a = static_cast<int>(w * (r - std::floor(r)));
    dot(cx, cy - y - 1, a), dot(cx, cy + y + 1, a), dot(cx - y - 1, cy, a), dot(cx + y + 1, cy, a);
    dot(cx, cy - y, w - a), dot(cx + y, cy, w - a), dot(cx, cy + y, w - a), dot(cx - y, cy, w - a);
    const double rho = static_cast<double>(r) * r;
    // For a radius below 1 there is no step at x=1, so only the axis pixels are drawn.
    if (rho - 1 < 0) return p;
    double t = std::sqrt(rho - 1);
    int64_t limit = static_cast<int64_t>(t + 0.5);
    for (int64_t x = 1; x <= limit;) {
        y = static_cast<int64_t>(t);
        a = static_cast<int>(w * (t - std::floor(t)));
        const int in = w - a;
        dot(cx - x, cy - y - 1, a), dot(cx - x, cy + y + 1, a), dot(cx + x, cy - y - 1, a), dot(cx + x, cy + y + 1, a);
        // At the last step, where x reaches the rounded t, the swapped octant's pixels would
        // repeat those already plotted, so they are skipped.
        if (x != limit) {
            dot(cx - y - 1, cy - x, a), dot(cx + y + 1, cy - x, a), dot(cx - y - 1, cy + x, a),
                dot(cx + y + 1, cy + x, a);
        }
        dot(cx - y, cy - x, in), dot(cx + y, cy - x, in), dot(cx - x, cy + y, in), dot(cx + x, cy + y, in);
        if (x != limit) {
            dot(cx - x, cy - y, in), dot(cx + x, cy - y, in), dot(cx - y, cy + x, in), dot(cx + y, cy + x, in);
        }
        ++x;
        // The loop stops before taking the square root of a negative number once x passes the
        // radius.
        if (rho - static_cast<double>(x) * x < 0) break;
        t = std::sqrt(rho - static_cast<double>(x) * x);
        limit = static_cast<int64_t>(t + 0.5);
    }
    return p;
}

// What a plotted set looks like after blending white at full weight over
// black: the blue byte of every pixel with a weight.
ByteMap as_blue_bytes(const Plotted& p) {
    // Weights too small to change the blue byte of a white-over-black blend are left out, so only
    // visible pixels are compared.
    ByteMap out;
    for (const auto& [k, w] : p) {
        const int v = pixel_b(blend_pixel(black, white, w, 0));
        if (v != 0) out[k] = v;
    }
    return out;
}

struct Placement {
    float cx, cy;
};

// Centres inside, on the edge of and far outside a 64 by 48 bitmap, so that
// only part of a large circle is visible.
const Placement placements[] = {{31, 23}, {0, 0}, {63.4f, 10}, {-40, 20}, {20, -300}, {700, 24}};

TEST(DrawCircleTest, PlainCirclesMatchTheStepByStepReference) {
    for (const Placement& at : placements) {
        // The radii run through 0 to 39 one by one, then 40, 69, 98 and so on up to 418. Radii 1
        // to 4 are skipped because the table tests above cover them.
        for (int r = 0; r <= 420; r += (r < 40 ? 1 : 29)) {
            if (r >= 1 && r <= 4) continue;  // the tables
            SCOPED_TRACE(testing::Message() << "centre " << at.cx << "," << at.cy << " radius " << r);
            const int64_t cx = static_cast<int64_t>(std::floor(at.cx + 0.5f));
            const int64_t cy = static_cast<int64_t>(std::floor(at.cy + 0.5f));
            for (bool filled : {false, true}) {
                MemBitmap b = canvas(64, 48);
                if (filled) {
                    fill_circle(b, at.cx, at.cy, static_cast<float>(r), white, 1.0f, 0, false);
                } else {
                    draw_circle(b, at.cx, at.cy, static_cast<float>(r), white, 1.0f, 0, false);
                }
                ASSERT_EQ(blue_bytes(b), as_blue_bytes(reference_plain(cx, cy, r, filled, 64, 48)))
                    << (filled ? "filled" : "outline");
                // Each pixel once: at half opacity a second blend would show.
                MemBitmap half = canvas(64, 48);
                if (filled) {
                    fill_circle(half, at.cx, at.cy, static_cast<float>(r), white, 0.5f, 0, false);
                } else {
                    draw_circle(half, at.cx, at.cy, static_cast<float>(r), white, 0.5f, 0, false);
                }
                for (const auto& [k, v] : changed(half)) ASSERT_EQ(v, 0xFF7F7F7Fu) << k.x << "," << k.y;
            }
        }
    }
}

// Large radii whose top, left or a diagonal stretch crosses the bitmap.
TEST(DrawCircleTest, LargePlainCirclesMatchTheStepByStepReference) {
    for (int64_t r : {1000, 77777, 1000003}) {
        // Each centre puts one point of the circle near the bitmap: the top at 30,20, the left end
        // at 20,30, or the point at 45 degrees (r/√2 along each axis) at about 30,20. For r=1000
        // the diagonal offset is 707.
        const int64_t diagonal = static_cast<int64_t>(static_cast<double>(r) / std::sqrt(2.0));
        const std::pair<int64_t, int64_t> centres[] = {{30, 20 + r}, {20 + r, 30}, {30 - diagonal, 20 + diagonal}};
        for (auto [cx, cy] : centres) {
            SCOPED_TRACE(testing::Message() << "centre " << cx << "," << cy << " radius " << r);
            MemBitmap b = canvas(64, 48);
            draw_circle(b, static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(r), white, 1.0f, 0, false);
            // The reference uses the float-converted centre and radius, rounded as draw_circle
            // rounds them. EXPECT_FALSE then confirms that the arc really crosses the bitmap.
            const int64_t fx = static_cast<int64_t>(std::floor(static_cast<float>(cx) + 0.5f));
            const int64_t fy = static_cast<int64_t>(std::floor(static_cast<float>(cy) + 0.5f));
            const int64_t fr = static_cast<int64_t>(static_cast<float>(r) + 0.5f);
            const ByteMap expected = as_blue_bytes(reference_plain(fx, fy, fr, false, 64, 48));
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(blue_bytes(b), expected);
        }
    }
}

TEST(DrawCircleTest, AntiAliasedOutlinesMatchTheStepByStepReference) {
    for (const Placement& at : placements) {
        // The radii start at 0.1 and step by 0.37 until they reach 30, then grow by a factor of
        // 1.31 up to 400.
        for (float r = 0.1f; r < 400; r = r < 30 ? r + 0.37f : r * 1.31f) {
            SCOPED_TRACE(testing::Message() << "centre " << at.cx << "," << at.cy << " radius " << r);
            const int64_t cx = static_cast<int64_t>(std::floor(at.cx + 0.5f));
            const int64_t cy = static_cast<int64_t>(std::floor(at.cy + 0.5f));
            MemBitmap b = canvas(64, 48);
            draw_circle(b, at.cx, at.cy, r, white, 1.0f, 0, true);
            ASSERT_EQ(blue_bytes(b), as_blue_bytes(reference_aa(cx, cy, r, 64, 48)));
        }
    }
}

// Pixels that the outline reaches from two octants are blended once, at the
// stronger of the two weights.
TEST(DrawCircleTest, AntiAliasedOutlineBlendsEachPixelOnce) {
    // The radii sit just above 2, 2.5 and 4, at whole values, and below 1. Each reference pixel
    // must equal exactly one add-mode blend of its weight over black.
    for (float r : {2.0f + 1e-6f, 2.5f + 1e-6f, 4.0f + 1e-6f, 9.0f, 12.0f, 0.6f}) {
        SCOPED_TRACE(r);
        MemBitmap b = canvas(40, 40, 0);
        draw_circle(b, 20, 20, r, 0xFF404040, 1.0f, blend_mode::add, true);
        const Plotted ref = reference_aa(20, 20, r, 40, 40);
        for (const auto& [k, w] : ref) {
            EXPECT_EQ(get_pixel(b, k.x, k.y), blend_pixel(0, 0xFF404040, w, blend_mode::add)) << k.x << "," << k.y;
        }
    }
}

// Filled anti-aliased circles blend each pixel once too: in add mode a
// second blend would lift a channel above the colour's 0x40.
TEST(DrawCircleTest, AntiAliasedDiscBlendsEachPixelOnce) {
    for (float r = 0.1f; r < 60; r += 0.37f) {
        MemBitmap b = canvas(130, 130, 0);
        // The centre is off the pixel grid, so the rim weights differ from one octant to the next.
        fill_circle(b, 64.3f, 63.8f, r, 0xFF404040, 1.0f, blend_mode::add, true);
        for (const auto& [k, v] : changed(b, 0)) ASSERT_LE(v & 255, 0x40u) << r << " at " << k.x << "," << k.y;
    }
}

// Radii far larger than the bitmap draw the visible part only, and quickly.
TEST(DrawCircleTest, HugeRadiiDrawTheVisibleArc) {
    MemBitmap b = canvas(64, 48);
    // The circle's leftmost point is at column 0 near row 20. At a radius of 1e9 the arc stays
    // within that one column across all 48 rows.
    draw_circle(b, 1e9f, 20, 1e9f, white, 1.0f, 0, false);
    const PixelMap pixels = changed(b);
    ASSERT_FALSE(pixels.empty());
    for (const auto& [k, v] : pixels) EXPECT_EQ(k.x, 0);  // a circle that large is straight here
    for (bool aa : {false, true}) {
        MemBitmap f = canvas(64, 48);
        // A radius of 3e38 covers the whole 64 by 48 bitmap, while its outline, like the 1e9
        // outline centred at 32,24, lies entirely outside.
        fill_circle(f, 32, 24, 3e38f, white, 1.0f, 0, aa);
        EXPECT_EQ(changed(f).size(), 64u * 48u);
        MemBitmap o = canvas(64, 48);
        draw_circle(o, 32, 24, 3e38f, white, 1.0f, 0, aa);
        draw_circle(o, 32, 24, 1e9f, white, 1.0f, 0, aa);
        EXPECT_TRUE(changed(o).empty());
    }
}

}  // namespace
}  // namespace jsfx
