// Integer line clipping and one-pixel lines, checked pixel for pixel against
// the worked examples of the drawing layer.
#include "jsfx/gfx/raster/lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "../draw_test_support.h"

namespace jsfx {
namespace {

using test::black;
using test::canvas;
using test::changed;
using test::Expect;
using test::PixelMap;
using test::white;

// in holds the two end points. box holds the lower bounds and the exclusive upper bounds. out
// holds the end points expected after the call.
struct ClipCase {
    const char* name;
    int32_t in[4];
    int32_t box[4];
    bool answer;
    int32_t out[4];
};

TEST(ClipLineTest, CohenSutherlandAgainstExclusiveUpperBounds) {
    // For example, crossing left to right runs from -5,2 to 20,7 with slope 0.2. At column 0, y is
    // 2+5*0.2 = 3. At the last column 11, y is 2+16*0.2 = 5.2, which becomes 5.
    const ClipCase cases[] = {
        {"crossing left to right", {-5, 2, 20, 7}, {0, 0, 12, 8}, true, {0, 3, 11, 5}},
        {"through two corners", {-3, -3, 15, 10}, {0, 0, 12, 8}, true, {1, 0, 10, 7}},
        {"vertical", {3, -2, 3, 20}, {0, 0, 12, 8}, true, {3, 0, 3, 7}},
        {"right to left", {20, 3, -20, 4}, {0, 0, 12, 8}, true, {11, 3, 0, 3}},
        {"inside", {0, 0, 11, 7}, {0, 0, 12, 8}, true, {0, 0, 11, 7}},
        {"left of the box", {-5, -5, -1, 10}, {0, 0, 12, 8}, false, {-5, -5, -1, 10}},
        {"below the box", {5, 9, 8, 12}, {0, 0, 12, 8}, false, {5, 9, 8, 12}},
        {"offset box", {0, 5, 30, 5}, {10, 2, 20, 9}, true, {10, 5, 19, 5}},
        // The span is 4e9, beyond 32 bits: the reference's differences wrap
        // and reject this line; formed in 64 bits it crosses the box.
        {"span beyond 32 bits", {-2000000000, 0, 2000000000, 5}, {0, 0, 10, 10}, true, {0, 2, 9, 2}},
        {"int32 extremes", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 10, 10}, true, {0, 0, 9, 9}},
        {"int32 extremes outside", {INT_MIN, INT_MAX, INT_MAX, INT_MAX}, {0, 0, 10, 10}, false, {}},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t x1 = c.in[0], y1 = c.in[1], x2 = c.in[2], y2 = c.in[3];
        EXPECT_EQ(clip_line(x1, y1, x2, y2, c.box[0], c.box[1], c.box[2], c.box[3]), c.answer);
        // End points are checked on acceptance, and on rejection only when out is given. A
        // rejected line given with explicit end points must come back unchanged. The all-zero out
        // of the final case is not checked.
        if (c.answer || c.out[0] != 0 || c.out[2] != 0) {
            EXPECT_EQ(x1, c.out[0]);
            EXPECT_EQ(y1, c.out[1]);
            EXPECT_EQ(x2, c.out[2]);
            EXPECT_EQ(y2, c.out[3]);
        }
    }
}

struct LineCase {
    const char* name;
    int32_t x1, y1, x2, y2;
    float opacity;
    int mode;
    bool aa;
    PixelMap expected;
};

// Worked examples on a 12 by 8 bitmap of FF000000 with a white colour.
TEST(DrawLineTest, WorkedExamples) {
    const uint32_t aa_hi = 0xFFAAAAAA, aa_lo = 0xFF555555;
    // The slope-1/3 line passes through pixel centres at columns 0, 3, 6 and 9, which stay full
    // white. At column 1 the ideal y is 1/3, so row 0 gets 2/3 of 255 (AA) and row 1 gets 1/3
    // (55). At column 2 the two weights swap.
    const LineCase cases[] = {
        {"horizontal", 2, 3, 6, 3, 1.0f, 0, false, Expect().span(3, 2, 6)},
        {"horizontal, half (shortcut)", 6, 3, 2, 3, 0.5f, 0, true, Expect(0xFE7F7F7F).span(3, 2, 6)},
        {"vertical, 0.3", 1, 1, 1, 4, 0.3f, 0, false, Expect(0xFF4C4C4C).rows(1, 4, 1, 1)},
        {"shallow", 0, 0, 9, 3, 1.0f, 0, false,
         Expect().span(0, 0, 1).span(1, 2, 4).span(2, 5, 7).span(3, 8, 9)},
        {"shallow, even length", 0, 0, 10, 4, 1.0f, 0, false,
         Expect().span(0, 0, 1).span(1, 2, 3).span(2, 4, 6).span(3, 7, 8).span(4, 9, 10)},
        {"steep", 0, 0, 3, 7, 1.0f, 0, false,
         Expect().points({{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}, {3, 6}, {3, 7}})},
        {"short slope", 1, 5, 5, 7, 1.0f, 0, false, Expect().at(5, {1}).span(6, 2, 4).at(7, {5})},
        {"add mode", 2, 2, 7, 3, 1.0f, 1, false, Expect().span(2, 2, 4).span(3, 5, 7)},
        {"anti-aliased", 0, 0, 9, 3, 1.0f, 0, true,
         Expect()
             .at(0, {0}).at(1, {3}).at(2, {6}).at(3, {9})
             .value(aa_hi).at(0, {1}).at(1, {2, 4}).at(2, {5, 7}).at(3, {8})
             .value(aa_lo).at(0, {2}).at(1, {1, 5}).at(2, {4, 8}).at(3, {7})},
        {"anti-aliased, half", 0, 0, 9, 3, 0.5f, 0, true,
         Expect(0xFF808080)
             .at(0, {0}).at(3, {9})
             .value(0xFF7F7F7F).at(1, {3}).at(2, {6})
             .value(0xFF555555).at(0, {1}).at(1, {2, 4}).at(2, {5, 7}).at(3, {8})
             .value(0xFF2A2A2A).at(0, {2}).at(1, {1, 5}).at(2, {4, 8}).at(3, {7})},
        {"diagonal, anti-aliased shortcut", 1, 1, 4, 4, 1.0f, 0, true,
         Expect(0xFDBEBEBE)
             .points({{1, 1}, {2, 2}, {3, 3}, {4, 4}})
             .value(0xFD3F3F3F)
             .points({{2, 1}, {1, 2}, {3, 2}, {2, 3}, {4, 3}, {3, 4}})},
        {"diagonal, anti-aliased half", 1, 1, 4, 4, 0.5f, 0, true,
         Expect(0xFF606060)
             .points({{1, 1}, {2, 2}, {3, 3}, {4, 4}})
             .value(0xFF202020)
             .points({{2, 1}, {1, 2}, {3, 2}, {2, 3}, {4, 3}, {3, 4}})},
        {"diagonal", 1, 1, 4, 4, 1.0f, 0, false, Expect().points({{1, 1}, {2, 2}, {3, 3}, {4, 4}})},
        {"single point", 5, 5, 5, 5, 1.0f, 0, true, Expect().points({{5, 5}})},
        {"clipped on both ends", -5, 2, 20, 7, 1.0f, 0, false,
         Expect().span(3, 0, 2).span(4, 3, 8).span(5, 9, 11)},
        {"outside", -5, -5, -1, 10, 1.0f, 0, true, {}},
        {"zero opacity", 0, 0, 9, 3, 0.0f, 1, true, {}},
        {"unknown mode", 0, 0, 9, 3, 1.0f, 6, false, {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemBitmap b = canvas(12, 8);
        // Each case draws on a fresh 12 by 8 canvas, so the changed pixels are that line's alone.
        draw_line(b, c.x1, c.y1, c.x2, c.y2, white, c.opacity, c.mode, c.aa);
        EXPECT_EQ(changed(b), c.expected);
    }
}

// Without anti-aliasing a line is a + 1 pixels long along its major axis,
// each blended once.
TEST(DrawLineTest, EachPixelBlendedOnce) {
    for (auto [x2, y2] : {std::pair{40, 13}, {13, 40}, {40, 40}, {40, 0}, {0, 40}, {39, 20}, {20, 39}, {-30, 7}}) {
        SCOPED_TRACE(testing::Message() << x2 << "," << y2);
        MemBitmap b = canvas(96, 48);
        // All lines start at 45,0. For example, the offset 40,13 must give 41 pixels, and -30,7
        // runs leftward to column 15. At 0.3 opacity a doubled pixel would differ from 4C.
        draw_line(b, 45, 0, 45 + x2, y2, white, 0.3f, 0, false);
        const PixelMap pixels = changed(b);
        EXPECT_EQ(pixels.size(), static_cast<size_t>(std::max(std::abs(x2), std::abs(y2)) + 1));
        for (const auto& [k, v] : pixels) ASSERT_EQ(v, 0xFF4C4C4Cu) << k.x << "," << k.y;
    }
}

// Lines that reach far outside the bitmap are clipped first, so their cost
// and their pixels depend only on the part inside.
TEST(DrawLineTest, HugeEndPointsDrawTheVisiblePart) {
    MemBitmap b = canvas(10, 10);
    draw_line(b, INT_MIN, 5, INT_MAX, 5, white, 1.0f, 0, true);
    // The diagonal gives 10 full pixels plus 9 anti-aliased pixels above them and 9 below. The
    // last line has slope 5/4e9, so across columns 0 to 9 it sits at y about 2.5 and lands in row
    // 2, as in the matching clip case.
    EXPECT_EQ(changed(b), PixelMap(Expect().span(5, 0, 9)));
    MemBitmap d = canvas(10, 10);
    draw_line(d, INT_MIN, INT_MIN, INT_MAX, INT_MAX, white, 1.0f, 0, true);
    EXPECT_EQ(changed(d).size(), 10u + 18u);  // the diagonal and its anti-aliased sides
    MemBitmap e = canvas(10, 10);
    draw_line(e, -2000000000, 0, 2000000000, 5, white, 1.0f, 0, false);
    EXPECT_EQ(changed(e), PixelMap(Expect().span(2, 0, 9)));
}

}  // namespace
}  // namespace jsfx
