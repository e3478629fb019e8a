// Straight, scaled and rotated blits against the reference drawing
// library's worked examples, and where that library misplaces pixels
// (mirrors, quarter turns, the right edge of a stretched source) against
// the exact result.
#include "jsfx/gfx/image/blit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "jsfx/gfx/image/blend.h"
#include "../draw_test_support.h"

namespace jsfx {
namespace {

constexpr int bilinear = blend_mode::bilinear;
constexpr int source_alpha = blend_mode::use_source_alpha;
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

// A bitmap holding the given rows of pixels.
MemBitmap image(const std::vector<std::vector<uint32_t>>& rows) {
    // Width comes from the first row and height from the number of rows, so every row is expected
    // to be as long as the first.
    MemBitmap b(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < rows[y].size(); ++x) b.row(static_cast<int32_t>(y))[x] = rows[y][x];
    }
    return b;
}

// Copies only the visible width of each row and skips any row padding, so results compare by their
// visible pixels alone.
std::vector<std::vector<uint32_t>> pixels(const Bitmap& b) {
    std::vector<std::vector<uint32_t>> out(static_cast<size_t>(b.height()));
    for (int y = 0; y < b.height(); ++y) out[y].assign(b.row(y), b.row(y) + b.width());
    return out;
}

// The 2 by 2 source of the scaled examples: black, red / green, blue.
MemBitmap quad() { return image({{0xFF000000, 0xFFFF0000}, {0xFF00FF00, 0xFF0000FF}}); }

// The destination starts opaque blue and the source is red with alpha 0x80. Each case pairs an
// opacity with a mode, and opacity 0 leaves the destination as it was.
TEST(BlitTest, OnePixelInEachModeAndOpacity) {
    struct Case {
        float opacity;
        int mode;
        uint32_t result;
    };
    const Case cases[] = {
        {1, source_alpha, 0xFF81007E},    {0.5, source_alpha, 0xFF4000BF}, {1, source_alpha | 1, 0xFF8000FF},
        {0.5, source_alpha | 1, 0xFF3F00FF}, {1, 0, 0x80FF0000},          {0.5, 0, 0xBF7F007F},
        {1, 1, 0xFFFF00FF},               {0.5, 1, 0xFF7F00FF},           {0, 0, 0xFF0000FF},
    };
    const MemBitmap src = image({{0x80FF0000}});
    for (const Case& c : cases) {
        MemBitmap dest = image({{0xFF0000FF}});
        // The arguments are the destination x and y, the source x and y, then a width and height
        // shared by both rectangles.
        blit(dest, src, 0, 0, 0, 0, 1, 1, c.opacity, c.mode);
        EXPECT_EQ(dest.row(0)[0], c.result) << c.opacity << " mode " << c.mode;
    }
}

// Destination column -1 takes source column 0 and is cut. Source row -1 lands on destination row 1
// and is cut too. Source row 0 then lands on row 2, giving 2 and 3 at columns 0 and 1, and source
// row 1 would fall on row 3, which is past the bitmap.
TEST(BlitTest, ClipsBothRectangles) {
    const MemBitmap src = image({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    MemBitmap dest = test::canvas(3, 3, 0);
    blit(dest, src, -1, 1, 0, -1, 3, 3, 1, 0);  // source row -1 and column 0 fall away
    EXPECT_EQ(pixels(dest), (std::vector<std::vector<uint32_t>>{{0, 0, 0}, {0, 0, 0}, {2, 3, 0}}));
    dest = test::canvas(3, 3, 0);
    // Extreme corners and sizes only have to return; the next call then sets the pixel that is
    // checked.
    blit(dest, src, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, 1, 0);
    // Starting at -2, -2 puts source pixel (2, 2), which holds 9, on destination (0, 0), and the
    // huge size is clipped to the 3 by 3 source.
    blit(dest, src, -2, -2, 0, 0, INT32_MAX, INT32_MAX, 1, 0);
    EXPECT_EQ(dest.row(0)[0], 9u);
}

TEST(BlitTest, ScaledExamples) {
    struct Case {
        int dx, dy, dw, dh;
        float sx, sy, sw, sh;
        int mode;
        std::vector<std::vector<uint32_t>> expected;  // the top-left 4 by 4 pixels
    };
    const Case cases[] = {
        {0, 0, 4, 4, 0, 0, 2, 2, bilinear,
         {{0xFF000000, 0xFF7F0000, 0xFFFF0000, 0xFFFF0000},
          {0xFF007F00, 0xFF3F3F3F, 0xFF7F007F, 0xFF7F007F},
          {0xFF00FF00, 0xFF007F7F, 0xFF0000FF, 0xFF0000FF},
          {0xFF00FF00, 0xFF007F7F, 0xFF0000FF, 0xFF0000FF}}},
        {0, 0, 4, 4, 0, 0, 2, 2, 0,
         {{0xFF000000, 0xFF000000, 0xFFFF0000, 0xFFFF0000},
          {0xFF000000, 0xFF000000, 0xFFFF0000, 0xFFFF0000},
          {0xFF00FF00, 0xFF00FF00, 0xFF0000FF, 0xFF0000FF},
          {0xFF00FF00, 0xFF00FF00, 0xFF0000FF, 0xFF0000FF}}},
        {1, 1, 3, 3, 0, 0, 2, 2, bilinear,
         {{0, 0, 0, 0},
          {0, 0xFF000000, 0xFFA90000, 0xFFFF0000},
          {0, 0xFF00A900, 0xFF383871, 0xFF5500A9},
          {0, 0xFF00FF00, 0xFF0055A9, 0xFF0000FF}}},
        {0, 0, 3, 3, 0.5, 0.5, 1.5, 1.5, bilinear,
         {{0xFF3F3F3F, 0xFF7F007F, 0xFF7F007F, 0},
          {0xFF007F7F, 0xFF0000FF, 0xFF0000FF, 0},
          {0xFF007F7F, 0xFF0000FF, 0xFF0000FF, 0},
          {0, 0, 0, 0}}},
    };
    const MemBitmap src = quad();
    for (const Case& c : cases) {
        // The destination is 4 by 4, wider than most of the cases, so pixels left at 0 show
        // exactly where drawing stopped.
        MemBitmap dest = test::canvas(4, 4, 0);
        scaled_blit(dest, src, c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, 1, c.mode);
        EXPECT_EQ(pixels(dest), c.expected) << c.dw << " " << c.sx << " mode " << c.mode;
    }
}

// Shrinking by two averages 3 by 3 source pixels when filtering.
TEST(BlitTest, ShrinkingFiltersWithABox) {
    MemBitmap src(8, 8);
    for (int y = 0; y < 8; ++y) {
        // Each channel rises by 32 per step, so a filtered level can be checked by hand.
        for (int x = 0; x < 8; ++x) src.row(y)[x] = make_pixel(255, 32 * x, 32 * y, 0);
    }
    for (const bool filtered : {true, false}) {
        MemBitmap dest = test::canvas(4, 4, 0);
        scaled_blit(dest, src, 0, 0, 4, 4, 0, 0, 8, 8, 1, filtered ? bilinear : 0);
        // Destination pixel i samples around source column 2i. Averaging columns 1, 2 and 3 gives
        // (32 + 64 + 96) / 3 = 0x40. At i = 0 the expected 0x10 is the average of columns 0 and 1
        // alone (0 and 32). Nearest picks column 2i, giving 64i.
        const int filtered_levels[] = {0x10, 0x40, 0x80, 0xC0}, nearest_levels[] = {0, 0x40, 0x80, 0xC0};
        const int* levels = filtered ? filtered_levels : nearest_levels;
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) EXPECT_EQ(dest.row(j)[i], make_pixel(255, levels[i], levels[j], 0)) << i << j;
        }
    }
}

TEST(BlitTest, StretchedRowReachesTheSourcesLastPixel) {
    MemBitmap src(10, 1);
    for (int x = 0; x < 10; ++x) src.row(0)[x] = 0xFF000000u | (16u * x);
    MemBitmap dest = test::canvas(24, 1, 0);
    // Twenty destination pixels over ten source pixels is a step of 0.5, so destination x shows
    // source x / 2. Pixel 20 lies past the 20-wide rectangle and stays 0.
    scaled_blit(dest, src, 0, 0, 20, 1, 0, 0, 10, 1, 1, 0);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(dest.row(0)[x], 0xFF000000u | (16u * (x / 2))) << x;
    EXPECT_EQ(dest.row(0)[20], 0u);

    // Step 0.5 over 10.5 source pixels: the first 20 samples (0 .. 9.5) lie
    // inside the source and are drawn; the 21st (10.0) is outside.
    dest = test::canvas(24, 1, 0);
    scaled_blit(dest, src, 0, 0, 21, 1, 0, 0, 10.5f, 1, 1, 0);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(dest.row(0)[x], 0xFF000000u | (16u * (x / 2))) << x;
    EXPECT_EQ(dest.row(0)[20], 0u);
}

// A negative width mirrors: the result is the unmirrored blit flipped.
TEST(BlitTest, MirroringFlipsTheUnmirroredResult) {
    const MemBitmap src = image({{0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040}});
    MemBitmap dest = test::canvas(8, 1, 0);
    // Width -4 at x 6 covers destination columns 2 to 5 in reverse, so source column 0 ends up at
    // column 5.
    scaled_blit(dest, src, 6, 0, -4, 1, 0, 0, 4, 1, 1, 0);
    EXPECT_EQ(pixels(dest)[0], (std::vector<uint32_t>{0, 0, 0xFF000040, 0xFF000030, 0xFF000020, 0xFF000010, 0, 0}));

    dest = test::canvas(8, 1, 0);
    // Width -8 covers columns -2 to 5. Columns -2 and -1 would hold the two copies of 0x40 and are
    // clipped, so the row starts with 0x30.
    scaled_blit(dest, src, 6, 0, -8, 1, 0, 0, 4, 1, 1, 0);  // doubled, starting at -2
    EXPECT_EQ(pixels(dest)[0], (std::vector<uint32_t>{0xFF000030, 0xFF000030, 0xFF000020, 0xFF000020, 0xFF000010,
                                                      0xFF000010, 0, 0}));

    // Mirrored on both axes, filtered and clipped, a blit equals the
    // unmirrored one turned half round.
    MemBitmap big(9, 7);
    for (int y = 0; y < 7; ++y) {
        // Every pixel has alpha 255, so each drawn pixel is nonzero and shows up in the changed
        // count below.
        for (int x = 0; x < 9; ++x) big.row(y)[x] = make_pixel(255, 20 * x, 30 * y, 7 * x * y);
    }
    MemBitmap straight = test::canvas(16, 12, 0), mirrored = test::canvas(16, 12, 0);
    scaled_blit(straight, big, 1, 2, 14, 9, 0.5f, 0.25f, 7.5f, 6.5f, 1, bilinear);
    // Starting at 15, 11 with sizes -14, -9 covers x 1 to 14 and y 2 to 10, the same rectangle as
    // the straight blit.
    scaled_blit(mirrored, big, 15, 11, -14, -9, 0.5f, 0.25f, 7.5f, 6.5f, 1, bilinear);
    for (int y = 2; y <= 10; ++y) {
        // A half turn maps x to 15 - x and y to 12 - y, which sends 1..14 onto 14..1 and 2..10
        // onto 10..2.
        for (int x = 1; x <= 14; ++x) ASSERT_EQ(mirrored.row(y)[x], straight.row(12 - y)[15 - x]) << x << "," << y;
    }
    // Exactly 14 by 9 pixels changed, so the mirrored blit wrote nothing outside its rectangle.
    EXPECT_EQ(test::changed(mirrored, 0).size(), 14u * 9u);

    // Both sizes negative: the two mirrors cancel.
    dest = test::canvas(8, 1, 0);
    // Destination x 4 with width -4 covers columns 0 to 3, and the source rectangle is reversed as
    // well, so the order comes out unflipped.
    scaled_blit(dest, src, 4, 1, -4, -1, 4, 1, -4, -1, 1, 0);
    EXPECT_EQ(pixels(dest)[0], (std::vector<uint32_t>{0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040, 0, 0, 0, 0}));
}

TEST(BlitTest, OneSourcePixelFillsTheRectangle) {
    const MemBitmap src = image({{0x80FFFFFF, 0xFF000000}});
    MemBitmap dest = test::canvas(5, 5, 0);
    // The rectangle spans columns -2 to 1, clipped to 0 and 1, and rows 1 to 3. Only source pixel
    // (0, 0) is read.
    scaled_blit(dest, src, -2, 1, 4, 3, 0, 0, 1, 1, 1, source_alpha);  // alpha scales the opacity
    EXPECT_EQ(test::changed(dest, 0), test::PixelMap(test::Expect(0x407F7F7F).rows(1, 3, 0, 1)));
}

TEST(BlitTest, RotatedExamples) {
    MemBitmap src(3, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) src.row(y)[x] = 0xFF000000u + 1 + x + 3 * y;
    }
    // Each result becomes the low byte of its pixel, which is the source index 1 to 9, or -1 where
    // the pixel is still 0.
    auto rotated = [&](float angle, int mode) {
        MemBitmap dest = test::canvas(5, 5, 0);
        rotated_blit(dest, src, 1, 1, 3, 3, 0, 0, 3, 3, angle, true, 1, mode, 0, 0);
        std::vector<std::vector<int>> blue(5, std::vector<int>(5));
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 5; ++x) blue[y][x] = dest.row(y)[x] ? static_cast<int>(dest.row(y)[x] & 255) : -1;
        }
        return blue;
    };
    using Grid = std::vector<std::vector<int>>;
    EXPECT_EQ(rotated(0, 0), (Grid{{-1, -1, -1, -1, -1}, {-1, 1, 2, 3, -1}, {-1, 4, 5, 6, -1}, {-1, 7, 8, 9, -1},
                                   {-1, -1, -1, -1, -1}}));
    // Quarter and half turns move whole pixels: no row or column is lost.
    const Grid quarter = {{-1, -1, -1, -1, -1}, {-1, 7, 4, 1, -1}, {-1, 8, 5, 2, -1}, {-1, 9, 6, 3, -1},
                          {-1, -1, -1, -1, -1}};
    const Grid half = {{-1, -1, -1, -1, -1}, {-1, 9, 8, 7, -1}, {-1, 6, 5, 4, -1}, {-1, 3, 2, 1, -1},
                       {-1, -1, -1, -1, -1}};
    for (const int mode : {0, bilinear}) {
        // 1.5707964f is the float nearest a quarter turn. The source's left column, read bottom up
        // (7, 4, 1), becomes the top row.
        EXPECT_EQ(rotated(1.5707964f, mode), quarter) << mode;
        EXPECT_EQ(rotated(3.1415927f, mode), half) << mode;
    }
}

// Numbers of any size or NaN from a script draw nothing and stay in bounds.
TEST(BlitTest, HostileGeometry) {
    const MemBitmap src = quad();
    MemBitmap dest = test::canvas(6, 6, 0);
    const float values[] = {nan_f, inf_f, -inf_f, 1e30f, -1e30f, 3e9f, -2, 0, 1e-30f};
    // Nothing is asserted here; the test passes if every call returns.
    for (const float v : values) {
        scaled_blit(dest, src, 0, 0, 6, 6, v, 0, 2, 2, 1, bilinear);
        scaled_blit(dest, src, 0, 0, 6, 6, 0, 0, v, 2, 1, bilinear);
        rotated_blit(dest, src, 0, 0, 6, 6, 0, 0, 2, v, 0.5f, true, 1, bilinear, 0, 0);
        rotated_blit(dest, src, 0, 0, 6, 6, 0, 0, 2, 2, v, true, 1, bilinear, v, v);
    }
    for (const int32_t d : {INT32_MIN, INT32_MAX, -1, 1}) {
        scaled_blit(dest, src, d, d, d, d, 0, 0, 2, 2, 1, bilinear);
        scaled_blit(dest, src, d, 0, 6, d, 0, 0, 1e9f, 1e9f, 1, 0);
        rotated_blit(dest, src, d, d, d, d, 0, 0, 2, 2, 1, true, 1, 0, 0, 0);
        rotated_blit(dest, src, 0, 0, 1, d, 0, 0, 1e9f, 1e9f, 1, false, 1, bilinear, 1e9f, -1e9f);
    }
    // An empty bitmap serves in turn as source and as destination.
    MemBitmap empty(0, 0);
    scaled_blit(dest, empty, 0, 0, 6, 6, 0, 0, 2, 2, 1, bilinear);
    rotated_blit(empty, src, 0, 0, 6, 6, 0, 0, 2, 2, 1, true, 1, 0, 0, 0);
    blit(empty, src, 0, 0, 0, 0, 2, 2, 1, 0);
}

}  // namespace
}  // namespace jsfx
