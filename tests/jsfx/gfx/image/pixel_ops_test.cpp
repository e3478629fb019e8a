// Bitmaps and the basic pixel operations: layout, resizing, clipping and
// which pixels each operation touches.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <utility>

#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/image/pixel_ops.h"

namespace jsfx {
namespace {

// These serve as the fixture's background and as the usual drawing colour.
constexpr uint32_t black = 0xFF000000;
constexpr uint32_t white = 0xFFFFFFFF;

using PixelSet = std::set<std::pair<int, int>>;

// Pixels that differ from `background`.
PixelSet changed_pixels(const Bitmap& b, uint32_t background) {
    // Scans through get_pixel, so only the visible width and height are visited.
    PixelSet out;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (get_pixel(b, x, y) != background) out.insert({x, y});
    return out;
}

// Both corners are inclusive, so (2, 3) to (5, 4) gives 4 by 2 pixels.
PixelSet rect_pixels(int x0, int y0, int x1, int y1) {
    PixelSet out;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) out.insert({x, y});
    return out;
}

PixelSet operator+(PixelSet a, const PixelSet& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// The outline of the box from (x0, y0) to (x1, y1).
PixelSet frame_pixels(int x0, int y0, int x1, int y1) {
    // Removing the inner box leaves the border. For 1, 1 to 5, 4 that is 20 - 6 = 14 pixels.
    PixelSet out = rect_pixels(x0, y0, x1, y1);
    for (const auto& p : rect_pixels(x0 + 1, y0 + 1, x1 - 1, y1 - 1)) out.erase(p);
    return out;
}

class PixelOpsTest : public testing::Test {
protected:
    // Each test starts from a 12 by 8 bitmap cleared to black.
    PixelOpsTest() : bitmap(12, 8) { clear_bitmap(bitmap, black); }
    MemBitmap bitmap;
};

TEST(MemBitmapTest, RowsArePaddedToFourPixelsAndZeroFilled) {
    MemBitmap b(100, 3);
    EXPECT_EQ(b.row_span(), 100);
    clear_bitmap(b, 0x12345678);
    // A width of 101 pads to a row span of 104, the next multiple of four, while 100 already is
    // one.
    EXPECT_TRUE(b.resize(101, 3));
    EXPECT_EQ(b.row_span(), 104);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < b.row_span(); ++x) ASSERT_EQ(b.row(y)[x], 0u);
    // Padding is never written.
    clear_bitmap(b, 0xFFFFFFFF);
    // Columns 101 to 103 are padding and keep the zero left by the resize.
    EXPECT_EQ(b.row(0)[101], 0u);
    EXPECT_EQ(b.row(2)[103], 0u);
}

TEST(MemBitmapTest, ResizeAnswersWhetherTheSizeChanged) {
    MemBitmap b;
    EXPECT_FALSE(b.resize(0, 0));
    // The request differs from 0 by 0, so the call answers true even though the bitmap stays
    // empty.
    EXPECT_TRUE(b.resize(0, 50));  // differs, but a side below 1 leaves 0 by 0
    EXPECT_EQ(b.width(), 0);
    EXPECT_EQ(b.height(), 0);
    EXPECT_EQ(b.bits(), nullptr);
    EXPECT_TRUE(b.resize(4, 2));
    EXPECT_FALSE(b.resize(4, 2));
    EXPECT_TRUE(b.resize(-3, 2));
    EXPECT_TRUE(b.empty());
}

TEST(MemBitmapTest, OversizedRequestsLeaveAnEmptyBitmap) {
    for (auto [w, h] : {std::pair{INT_MAX, 1}, {1, INT_MAX}, {INT_MAX, INT_MAX}, {32768, 32768}}) {
        MemBitmap b(8, 8);
        // Each case asks for more pixels than the bitmap allows; the call reports a change and
        // leaves a 0 by 0 bitmap with no storage.
        EXPECT_TRUE(b.resize(w, h));
        EXPECT_EQ(b.width(), 0);
        EXPECT_EQ(b.height(), 0);
        EXPECT_EQ(b.bits(), nullptr);
    }
}

TEST(SubBitmapTest, SharesPixelsAndClipsToTheParent) {
    MemBitmap parent(10, 6);
    // A 5 by 5 window at (8, 4) on a 10 by 6 parent is clipped to 2 by 2.
    SubBitmap sub(parent, 8, 4, 5, 5);
    EXPECT_EQ(sub.width(), 2);
    EXPECT_EQ(sub.height(), 2);
    EXPECT_EQ(sub.row_span(), parent.row_span());
    // The fill is clipped to the window, so only parent pixels 8 to 9 by 4 to 5 change.
    fill_rect(sub, -5, -5, 100, 100, white, 1.0f, 0);
    EXPECT_EQ(changed_pixels(parent, 0), rect_pixels(8, 4, 9, 5));

    // The window starting at (-2, -1) is clipped to start at (0, 0) with size 2 by 2, so window
    // pixel (1, 1) is parent pixel (1, 1).
    SubBitmap negative(parent, -2, -1, 4, 3);
    EXPECT_EQ(negative.width(), 2);
    EXPECT_EQ(negative.height(), 2);
    put_pixel(negative, 1, 1, 0x11, 1.0f, 0);
    EXPECT_EQ(get_pixel(parent, 1, 1), 0x11u);

    EXPECT_TRUE(sub.resize(1, 1));
    EXPECT_FALSE(sub.resize(1, 1));
    EXPECT_EQ(sub.width(), 1);

    // A window that misses the parent, or a parent shrunk away, is empty.
    SubBitmap outside(parent, 20, 0, 5, 5);
    EXPECT_TRUE(outside.empty());
    EXPECT_EQ(outside.bits(), nullptr);
    // Shrinking the parent to 5 by 5 leaves the window at (8, 4) outside it, so the window becomes
    // empty.
    parent.resize(5, 5);
    EXPECT_TRUE(sub.empty());
    fill_rect(sub, 0, 0, 1, 1, white, 1.0f, 0);
    EXPECT_TRUE(changed_pixels(parent, 0).empty());
}

TEST_F(PixelOpsTest, GetPixelOutsideIsZero) {
    put_pixel(bitmap, 11, 7, 0x12345678, 1.0f, 0);
    EXPECT_EQ(get_pixel(bitmap, 11, 7), 0x12345678u);
    // Reads outside the bitmap give 0 and writes there change nothing, even at the extremes of
    // int.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {12, 0}, {0, 8}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}}) {
        EXPECT_EQ(get_pixel(bitmap, x, y), 0u);
        put_pixel(bitmap, x, y, white, 1.0f, 0);
    }
    EXPECT_EQ(changed_pixels(bitmap, black), (PixelSet{{11, 7}}));
    EXPECT_EQ(get_pixel(MemBitmap(), 0, 0), 0u);
}

TEST_F(PixelOpsTest, ClearWritesTheWordEverywhere) {
    clear_bitmap(bitmap, 0x12345678);
    EXPECT_TRUE(changed_pixels(bitmap, 0x12345678).empty());
}

struct RectCase {
    const char* name;
    int32_t x, y, w, h;
    PixelSet expected;
};

TEST_F(PixelOpsTest, FillRectTouchesExactlyTheClippedRectangle) {
    const RectCase cases[] = {
        {"inside", 2, 3, 4, 2, rect_pixels(2, 3, 5, 4)},
        {"left and top cut", -2, -1, 4, 3, rect_pixels(0, 0, 1, 1)},
        {"right and bottom cut", 10, 6, 5, 5, rect_pixels(10, 6, 11, 7)},
        {"empty width", 2, 2, 0, 3, {}},
        {"negative height", 2, 2, 3, -1, {}},
        {"past the right", 12, 0, 3, 3, {}},
        {"whole range", INT_MIN, INT_MIN, INT_MAX, INT_MAX, {}},
        {"huge from zero", 0, 0, INT_MAX, INT_MAX, rect_pixels(0, 0, 11, 7)},
        {"huge from the far end", INT_MAX, INT_MAX, INT_MAX, INT_MAX, {}},
        {"huge from the left", -5, 1, INT_MAX, 1, rect_pixels(0, 1, 11, 1)},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        clear_bitmap(bitmap, black);
        fill_rect(bitmap, c.x, c.y, c.w, c.h, white, 1.0f, 0);
        EXPECT_EQ(changed_pixels(bitmap, black), c.expected);
    }
}

TEST_F(PixelOpsTest, FillRectWithZeroOrNaNOpacityDrawsNothing) {
    fill_rect(bitmap, 0, 0, 12, 8, white, 0.0f, 1);
    fill_rect(bitmap, 0, 0, 12, 8, white, std::nanf(""), 1);
    fill_rect(bitmap, 0, 0, 12, 8, white, 0.001f, 1);  // weight 0
    EXPECT_TRUE(changed_pixels(bitmap, black).empty());
}

TEST_F(PixelOpsTest, DrawRectFramesEachPixelOnce) {
    // The sizes are the distances between corners, so width 4 and height 3 frame columns 1 to 5
    // and rows 1 to 4.
    draw_rect(bitmap, 1, 1, 4, 3, white, 1.0f, 0);
    const PixelSet frame = frame_pixels(1, 1, 5, 4);
    EXPECT_EQ(changed_pixels(bitmap, black), frame);
    EXPECT_EQ(frame.size(), 14u);

    // At half opacity every frame pixel, corners included, is blended once
    // (the reference blends the corners twice, giving FEBEBEBE there).
    clear_bitmap(bitmap, black);
    draw_rect(bitmap, 1, 1, 4, 3, white, 0.5f, 0);
    for (const auto& [x, y] : frame) EXPECT_EQ(get_pixel(bitmap, x, y), 0xFE7F7F7Fu) << x << "," << y;

    // A 0 by 0 frame is one pixel, blended once (the reference: four times, FCABABAB).
    clear_bitmap(bitmap, black);
    draw_rect(bitmap, 1, 1, 0, 0, white, 0.25f, 0);
    EXPECT_EQ(changed_pixels(bitmap, black), (PixelSet{{1, 1}}));
    EXPECT_EQ(get_pixel(bitmap, 1, 1), 0xFD3F3F3Fu);
}

TEST_F(PixelOpsTest, DrawRectShapes) {
    const RectCase cases[] = {
        {"one column", 3, 1, 0, 3, rect_pixels(3, 1, 3, 4)},
        {"one row", 1, 2, 4, 0, rect_pixels(1, 2, 5, 2)},
        {"negative sides", 5, 4, -4, -3, frame_pixels(1, 1, 5, 4)},
        {"sides outside", -1, 2, 20, 3, rect_pixels(0, 2, 11, 2) + rect_pixels(0, 5, 11, 5)},
        {"around the bitmap", -1, -1, 13, 9, {}},
        {"huge", INT_MIN, INT_MIN, INT_MAX, INT_MAX, {}},
        {"from the far end", INT_MAX, INT_MAX, INT_MIN, INT_MIN, {}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(c.name);
        clear_bitmap(bitmap, black);
        // Every case draws at half opacity in mode 1 and expects the same value at each pixel.
        draw_rect(bitmap, c.x, c.y, c.w, c.h, white, 0.5f, 1);
        EXPECT_EQ(changed_pixels(bitmap, black), c.expected);
        for (const auto& [x, y] : c.expected) EXPECT_EQ(get_pixel(bitmap, x, y), 0xFF7F7F7Fu);
    }
}

}  // namespace
}  // namespace jsfx
