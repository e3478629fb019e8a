// Pixel boxes of the draw-call cache and the pixel arrays kept under them.
#include "jsfx/gfx/image/pixel_box.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "../cache_test_rig.h"
#include "jsfx/gfx/image/pixel_ops.h"

namespace jsfx {
namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Writes the word straight into the row, with no bounds check and no blending.
void set_pixel(Bitmap& b, int x, int y, uint32_t v) { b.row(y)[x] = v; }

// Each box is the corners' floor minus the margin and their ceiling plus the margin plus one. With
// corners (1, 2) and (11, 7) and margin 2 that gives -1, 0, 14 and 10. NaN anywhere gives the
// unbounded box, and coordinates are clamped to plus or minus 1e9.
TEST(PixelBoxTest, BoxAround) {
    struct Case {
        double xa, ya, xb, yb, m;
        PixelBox box;
    } cases[] = {
        {1, 2, 11, 7, 2, {-1, 0, 14, 10}},
        {11, 7, 1, 2, 2, {-1, 0, 14, 10}},          // corners in any order
        {1.5, 2.5, 3.5, 4.5, 0, {1, 2, 5, 6}},      // floor down, ceiling up, plus one
        {nan_value, 0, 1, 1, 2, unbounded_box},
        {0, 0, 1, 1, nan_value, unbounded_box},
        {-inf, 0, inf, 1, 0, {-1000000000, 0, 1000000000, 2}},
        {-1e300, -1e300, 1e300, 1e300, 3, {-1000000000, -1000000000, 1000000000, 1000000000}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(box_around(c.xa, c.ya, c.xb, c.yb, c.m), c.box) << c.xa << "," << c.ya << " " << c.xb << "," << c.yb;
    }
}

TEST(PixelBoxTest, SaveCompareAndRestoreUnderTwoBoxes) {
    MemBitmap bitmap(8, 6);
    for (int y = 0; y < 6; ++y) {
        // Pixel (x, y) holds y * 8 + x, so a saved word shows which pixel it came from.
        for (int x = 0; x < 8; ++x) set_pixel(bitmap, x, y, static_cast<uint32_t>(y * 8 + x));
    }
    const std::vector<PixelBox> boxes{{1, 1, 3, 3}, {5, 0, 6, 4}};
    std::vector<uint32_t> saved;
    cache_save_pixels(bitmap, boxes, saved);
    // Boxes are half open. {1, 1, 3, 3} covers x and y 1 and 2, giving 9, 10, 17 and 18. {5, 0, 6,
    // 4} covers column 5, rows 0 to 3, giving 5, 13, 21 and 29.
    EXPECT_EQ(saved, (std::vector<uint32_t>{9, 10, 17, 18, 5, 13, 21, 29})) << "box by box, rows top down";
    EXPECT_TRUE(cache_pixels_unchanged(bitmap, boxes, saved));

    // Pixel (5, 3) lies in the second box.
    set_pixel(bitmap, 5, 3, 0);
    EXPECT_FALSE(cache_pixels_unchanged(bitmap, boxes, saved)) << "a changed pixel in the second box";
    set_pixel(bitmap, 4, 3, 0);  // outside both boxes
    cache_restore_pixels(bitmap, boxes, saved);
    EXPECT_TRUE(cache_pixels_unchanged(bitmap, boxes, saved));
    EXPECT_EQ(get_pixel(bitmap, 4, 3), 0u) << "nothing outside the boxes is written";

    // Arrays one word short and one word long are both rejected.
    for (const size_t length : {saved.size() - 1, saved.size() + 1}) {
        std::vector<uint32_t> wrong = saved;
        wrong.resize(length);
        EXPECT_FALSE(cache_pixels_unchanged(bitmap, boxes, wrong)) << length;
        set_pixel(bitmap, 1, 1, 77);
        cache_restore_pixels(bitmap, boxes, wrong);
        EXPECT_EQ(get_pixel(bitmap, 1, 1), 77u) << "an array of the wrong length is not written back";
        // Puts back the original 9 so the next length starts from the saved state.
        set_pixel(bitmap, 1, 1, 9);
    }
}

}  // namespace
}  // namespace jsfx
