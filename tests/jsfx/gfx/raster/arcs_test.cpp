// Arcs and rounded rectangles: worked examples pixel for pixel, pieces and
// joins blended once, and angles that are not numbers or far out of range.
#include "jsfx/gfx/raster/arcs.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "../draw_test_support.h"
#include "jsfx/gfx/raster/circles.h"

namespace jsfx {
namespace {

using test::black;
using test::canvas;
using test::changed;
using test::Expect;
using test::PixelMap;
using test::white;

constexpr float pi = 3.14159265358979f;

struct ArcCase {
    const char* name;
    float a1, a2;
    float opacity;
    PixelMap expected;
};

// Arcs of radius 5 around (7, 7) on a 16 by 16 bitmap, without anti-aliasing.
TEST(DrawArcTest, WorkedExamples) {
    const ArcCase cases[] = {
        {"first quarter", 0, pi / 2, 1, Expect().span(2, 7, 9).at(3, {10}).at(4, {11}).rows(5, 7, 12, 12)},
        {"quarter before the top", -pi / 2, 0, 1, Expect().span(2, 5, 7).at(3, {4}).at(4, {3}).rows(5, 7, 2, 2)},
        {"within a quarter", 1, 2, 1, Expect().at(4, {11}).rows(5, 9, 12, 12)},
        {"angles swapped", 2, 1, 1, Expect().at(4, {11}).rows(5, 9, 12, 12)},
        // Pixel (12, 7) lies in both quarter pieces; the reference blends it
        // twice (FFBFBFBF), here it is blended once like the others.
        {"half turn at half opacity", 0, pi, 0.5f,
         Expect(0xFF7F7F7F).span(2, 7, 9).at(3, {10}).at(4, {11}).rows(5, 9, 12, 12).at(10, {11}).at(11, {10})
             .span(12, 7, 9)},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemBitmap b = canvas(16, 16);
        draw_arc(b, 7, 7, 5, c.a1, c.a2, white, c.opacity, 0, false);
        EXPECT_EQ(changed(b), c.expected);
    }
}

TEST(DrawArcTest, FullTurnDrawsTheCircle) {
    for (bool aa : {false, true}) {
        for (auto [a1, a2] : {std::pair{0.0f, 7.0f}, {-3.0f, 3.3f}, {-std::numeric_limits<float>::infinity(), 0.0f}}) {
            MemBitmap arc = canvas(16, 16), circle = canvas(16, 16);
            draw_arc(arc, 7, 7, 5, a1, a2, white, 1, 0, aa);
            draw_circle(circle, 7, 7, 5, white, 1, 0, aa);
            EXPECT_EQ(changed(arc), changed(circle));
        }
    }
}

// Angles past a full turn are reduced: the same sweep a turn later draws
// the same pixels.
TEST(DrawArcTest, AnglesAreReducedByWholeTurns) {
    for (bool aa : {false, true}) {
        MemBitmap base = canvas(32, 32), later = canvas(32, 32), earlier = canvas(32, 32);
        draw_arc(base, 15, 15, 11, 0.5f, 2.5f, white, 1, 0, aa);
        draw_arc(later, 15, 15, 11, 0.5f + 2 * pi, 2.5f + 2 * pi, white, 1, 0, aa);
        draw_arc(earlier, 15, 15, 11, 0.5f - 4 * pi, 2.5f - 4 * pi, white, 1, 0, aa);
        EXPECT_EQ(changed(later), changed(base));
        EXPECT_EQ(changed(earlier), changed(base));
    }
}

// An anti-aliased arc is the part of the anti-aliased circle inside its
// pieces' boxes, each pixel with the circle's value.
TEST(DrawArcTest, AntiAliasedArcIsPartOfTheCircle) {
    MemBitmap circle = canvas(40, 40);
    draw_circle(circle, 20, 20, 12.3f, white, 0.7f, 0, true);
    const PixelMap whole = changed(circle);
    for (auto [a1, a2] : {std::pair{0.0f, 1.0f}, {-2.0f, 2.0f}, {1.5f, 6.0f}, {3.0f, 3.1f}}) {
        MemBitmap b = canvas(40, 40);
        draw_arc(b, 20, 20, 12.3f, a1, a2, white, 0.7f, 0, true);
        const PixelMap part = changed(b);
        EXPECT_FALSE(part.empty());
        for (const auto& [k, v] : part) {
            ASSERT_TRUE(whole.count(k)) << k.x << "," << k.y;
            EXPECT_EQ(v, whole.at(k)) << k.x << "," << k.y;
        }
    }
}

TEST(DrawArcTest, HostileNumbersDrawNothingOrStayBounded) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float cx, cy, r, a1, a2;
    } nothing[] = {
        {7, 7, 5, nan, 1}, {7, 7, 5, 0, nan}, {nan, 7, 5, 0, 1}, {7, 7, nan, 0, 1}, {7, 7, -5, 0, 1},
        {7, 7, 5, inf, inf}, {7, 7, 5, -inf, -inf},
    };
    for (const Case& c : nothing) {
        for (bool aa : {false, true}) {
            MemBitmap b = canvas(16, 16);
            draw_arc(b, c.cx, c.cy, c.r, c.a1, c.a2, white, 1, 0, aa);
            EXPECT_TRUE(changed(b).empty());
        }
    }
    // Huge angles and radii finish and keep to the bitmap.
    const float big[] = {1e30f, -1e30f, 3e38f, 16777216.0f, -33554432.5f};
    for (float a : big) {
        for (float r : {5.0f, 1e9f, 3e38f}) {
            MemBitmap b = canvas(16, 16);
            draw_arc(b, 7, 7, r, a, a + 1, white, 1, 0, true);
            draw_arc(b, 7, 7, r, -a, a, white, 1, 0, false);
            draw_arc(b, 7, 7, r, a, std::nextafter(a, inf), white, 1, 0, false);
        }
    }
}

struct RoundRectCase {
    const char* name;
    float x, y, w, h;
    int32_t radius;
    float opacity;
    PixelMap expected;
};

// Rounded rectangles on a 16 by 12 bitmap, without anti-aliasing.
TEST(DrawRoundRectTest, WorkedExamples) {
    const uint32_t line = 0xFE7F7F7F, arc = 0xFF7F7F7F;
    const RoundRectCase cases[] = {
        {"radius 3", 1, 1, 12, 8, 3, 1,
         Expect().span(1, 3, 11).at(2, {2, 12}).rows(3, 7, 1, 1).rows(3, 7, 13, 13).at(8, {2, 12}).span(9, 3, 11)},
        // Straight sides take the exact half shortcut, arcs the average;
        // where they meet the reference blends twice (FEBFBFBF), here the
        // side's value stays.
        {"radius 3, half opacity", 1, 1, 12, 8, 3, 0.5f,
         Expect(line)
             .span(1, 4, 10).span(9, 3, 10).rows(3, 6, 1, 1).rows(4, 6, 13, 13)
             .value(arc)
             .points({{3, 1}, {11, 1}, {2, 2}, {12, 2}, {13, 3}, {1, 7}, {13, 7}, {2, 8}, {12, 8}, {11, 9}})},
        {"radius below 2 is a frame", 1.4f, 1.6f, 5.2f, 3.5f, 1, 1,
         Expect().span(2, 1, 6).span(6, 1, 6).rows(3, 5, 1, 1).rows(3, 5, 6, 6)},
        {"radius 0 is a frame", 2, 2, 3, 3, 0, 1, Expect().span(2, 2, 5).span(5, 2, 5).rows(3, 4, 2, 2).rows(3, 4, 5, 5)},
    };
    for (const RoundRectCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemBitmap b = canvas(16, 12);
        draw_round_rect(b, c.x, c.y, c.w, c.h, c.radius, white, c.opacity, 0, false);
        EXPECT_EQ(changed(b), c.expected);
    }
}

TEST(DrawRoundRectTest, RadiusIsLimitedToHalfTheSmallerSide) {
    for (bool aa : {false, true}) {
        MemBitmap limited = canvas(16, 12), exact = canvas(16, 12);
        draw_round_rect(limited, 1, 1, 12, 5, 100, white, 1, 0, aa);
        draw_round_rect(exact, 1, 1, 12, 5, 2, white, 1, 0, aa);
        EXPECT_EQ(changed(limited), changed(exact));
    }
}

// With anti-aliasing, too, no pixel is blended twice: in add mode a second
// blend would lift a channel above the colour's 0x40.
TEST(DrawRoundRectTest, AntiAliasedCornersBlendEachPixelOnce) {
    MemBitmap b = canvas(40, 30, 0);
    draw_round_rect(b, 2, 3, 33, 21, 7, 0xFF404040, 1, 1, true);
    for (const auto& [k, v] : changed(b, 0)) EXPECT_LE(v & 255, 0x40u) << k.x << "," << k.y;
}

TEST(DrawRoundRectTest, HostileNumbers) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float v : {nan, inf, -inf, 3e38f, -3e38f, 2147483648.0f, -2147483648.0f}) {
        for (int32_t radius : {INT_MIN, -1, 0, 5, INT_MAX}) {
            MemBitmap b = canvas(16, 12);
            draw_round_rect(b, v, 1, 5, 5, radius, white, 1, 0, true);
            draw_round_rect(b, 1, 1, v, v, radius, white, 1, 0, false);
            draw_round_rect(b, -v, -v, v, v, radius, white, 1, 0, true);
        }
    }
    // A huge rounded rectangle around the bitmap leaves it untouched.
    MemBitmap b = canvas(16, 12);
    draw_round_rect(b, -1e9f, -1e9f, 3e9f, 3e9f, INT_MAX, white, 1, 0, true);
    EXPECT_TRUE(changed(b).empty());
}

// Outlines drawn again with the same inputs come out as a drawing from
// nothing kept, and a changed radius, weight, anti-aliasing or bitmap size
// gives its own outline: many nearly equal circles, arcs and rounded
// rectangles, more than are kept, drawn twice in this thread, against each
// drawn alone in a new thread, which has kept nothing.
TEST(DrawArcTest, OutlinesDrawnAgainMatchAFreshDrawing) {
    constexpr int kinds = 5;
    auto draw = [](int k, int size, int kind) {
        const float r = 6.0f + 0.37f * static_cast<float>(k), opacity = k % 2 ? 1.0f : 0.6f;
        const float a2 = 2.0f + 0.01f * static_cast<float>(k);
        MemBitmap b = canvas(size, size);
        switch (kind) {
        case 0: draw_circle(b, 12.3f, 12.6f, r, white, opacity, 0, true); break;
        case 1: draw_arc(b, 12.3f, 12.6f, r, -1.0f, a2, white, opacity, 0, true); break;
        case 2: draw_arc(b, 12.3f, 12.6f, r, -1.0f, a2, white, opacity, 0, false); break;
        default:
            draw_round_rect(b, 2.2f, 3.4f, r + 4.0f, r, kind == 3 ? 3 + k % 5 : 6 + k % 5, white, opacity, 0, k % 3 != 0);
        }
        return changed(b);
    };
    std::vector<PixelMap> fresh;
    for (int k = 0; k < 60; ++k) {
        for (int size : {24, 64}) {
            for (int kind = 0; kind < kinds; ++kind) std::thread([&] { fresh.push_back(draw(k, size, kind)); }).join();
        }
    }
    for (int round = 0; round < 2; ++round) {
        size_t i = 0, mismatches = 0;
        for (int k = 0; k < 60; ++k) {
            for (int size : {24, 64}) {
                for (int kind = 0; kind < kinds; ++kind) mismatches += draw(k, size, kind) != fresh[i++];
            }
        }
        EXPECT_EQ(mismatches, 0u) << "round " << round;
    }
}

}  // namespace
}  // namespace jsfx
