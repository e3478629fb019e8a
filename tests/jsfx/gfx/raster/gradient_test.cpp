// Gradient rectangles: worked examples pixel for pixel, clipping, and
// colour values far outside 0..1.
#include "jsfx/gfx/raster/gradient.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <vector>

#include "../draw_test_support.h"
#include "jsfx/gfx/image/blend.h"

namespace jsfx {
namespace {

using test::canvas;
using test::changed;

std::vector<uint32_t> row_of(const Bitmap& b, int y) {
    std::vector<uint32_t> out;
    for (int x = 0; x < b.width(); ++x) out.push_back(get_pixel(b, x, y));
    return out;
}

TEST(GradRectTest, ColourStepsAcrossAndDown) {
    MemBitmap b = canvas(6, 3);
    grad_rect(b, 0, 0, 6, 3, 0, 0.5f, 1, 1, 0.2f, 0, -0.1f, 0, 0, 0.25f, 0, 0, blend_mode::copy);
    EXPECT_EQ(row_of(b, 0), (std::vector<uint32_t>{0xFF007FFF, 0xFF337FE5, 0xFF667FCC, 0xFF997FB2, 0xFFCC7F99,
                                                   0xFFFF7F7F}));
    EXPECT_EQ(row_of(b, 1), (std::vector<uint32_t>{0xFF00BFFF, 0xFF33BFE5, 0xFF66BFCC, 0xFF99BFB2, 0xFFCCBF99,
                                                   0xFFFFBF7F}));
    EXPECT_EQ(row_of(b, 2), (std::vector<uint32_t>{0xFF00FFFF, 0xFF33FFE5, 0xFF66FFCC, 0xFF99FFB2, 0xFFCCFF99,
                                                   0xFFFFFF7F}));
}

// The alpha of each pixel is its weight, and the destination's alpha is
// blended toward it.
TEST(GradRectTest, AlphaGradientIsTheWeight) {
    MemBitmap b = canvas(6, 1);
    grad_rect(b, 0, 0, 6, 1, 1, 1, 1, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, blend_mode::copy);
    EXPECT_EQ(row_of(b, 0),
              (std::vector<uint32_t>{0xFF000000, 0xD6333333, 0xC2666666, 0xC2999999, 0xD6CCCCCC, 0xFFFFFFFF}));
}

TEST(GradRectTest, ClippedLeftEdgeKeepsTheGradient) {
    MemBitmap b = canvas(6, 3, 0xFF102030);
    grad_rect(b, -2, 1, 6, 2, 0.5f, 0.5f, 0.5f, 0.5f, 0.1f, 0, 0, 0, 0, 0, 0, 0, blend_mode::add);
    const std::vector<uint32_t> drawn{0xFF695F6F, 0xFF765F6F, 0xFF825F6F, 0xFF8F5F6F, 0xFF102030, 0xFF102030};
    EXPECT_EQ(row_of(b, 0), std::vector<uint32_t>(6, 0xFF102030));
    EXPECT_EQ(row_of(b, 1), drawn);
    EXPECT_EQ(row_of(b, 2), drawn);
}

// Start alpha exactly 1/256 is a faint blend like any other alpha (the
// reference writes the full colour with alpha byte 01 there); alpha 1
// writes the colour.
TEST(GradRectTest, StartAlphaOneIn256IsAFaintBlend) {
    MemBitmap faint = canvas(3, 2, 0);
    grad_rect(faint, 0, 0, 3, 2, 1, 1, 1, 1.0f / 256, 0, 0, 0, 0, 0, 0, 0, 0, blend_mode::copy);
    EXPECT_EQ(row_of(faint, 1), std::vector<uint32_t>(3, 0x01010101));
    MemBitmap opaque = canvas(3, 2);
    grad_rect(opaque, 0, 0, 3, 2, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, blend_mode::copy);
    EXPECT_EQ(row_of(opaque, 1), std::vector<uint32_t>(3, 0xFFFFFFFF));
}

TEST(GradRectTest, EmptyAndOutsideRectanglesDrawNothing) {
    struct Case {
        int32_t x, y, w, h;
    } cases[] = {{0, 0, 0, 3}, {0, 0, 3, -1}, {6, 0, 3, 3}, {0, 3, 3, 3}, {-5, 0, 5, 3}, {INT_MAX, INT_MAX, INT_MAX, 1},
                 {INT_MIN, INT_MIN, 2, 2}};
    for (const Case& c : cases) {
        MemBitmap b = canvas(6, 3);
        grad_rect(b, c.x, c.y, c.w, c.h, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, blend_mode::copy);
        EXPECT_TRUE(changed(b).empty());
    }
}

// Colours and deltas far out of range saturate instead of overflowing the
// fixed-point steps; NaN counts as 0; every mode stays within the bitmap.
TEST(GradRectTest, HostileColoursSaturate) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float values[] = {nan, inf, -inf, 3e38f, -3e38f, 1e6f, -1e6f, 129.0f};
    for (int mode = 0; mode <= 6; ++mode) {
        for (float v : values) {
            MemBitmap b = canvas(6, 3, 0x80808080);
            grad_rect(b, INT_MIN, INT_MIN, INT_MAX, INT_MAX, v, v, v, v, v, v, v, v, v, v, v, v, mode);
            grad_rect(b, -3, -1, 8, 5, 0.5f, 0.5f, 0.5f, 1, v, 0, 0, 0, 0, v, 0, v, mode);
        }
    }
    // A long steep gradient climbs to 255 and stays there.
    MemBitmap b = canvas(600, 1);
    grad_rect(b, -100000, 0, 100600, 1, 0, 0, 0, 1, 0.01f, 0, 0, 0, 0, 0, 0, 0, blend_mode::copy);
    EXPECT_EQ(row_of(b, 0), std::vector<uint32_t>(600, 0xFFFF0000));
    // A NaN start colour counts as 0.
    MemBitmap n = canvas(2, 1);
    grad_rect(n, 0, 0, 2, 1, nan, 1, nan, 1, 0, 0, 0, 0, 0, 0, 0, 0, blend_mode::copy);
    EXPECT_EQ(row_of(n, 0), std::vector<uint32_t>(2, 0xFF00FF00));
}

}  // namespace
}  // namespace jsfx
