// The gfx_hq built-ins through a program and its context: where the shapes
// land, how fills of one style merge into one batch and when a batch is
// composited, the point reads of gfx_hq_area, and hostile arguments.
#include "jsfx/gfx/builtins/hq.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "jsfx/gfx/gfx_context.h"
#include "jsfx/gfx/hq/shapes.h"
#include "jsfx/gfx/image/pixel_ops.h"
#include "support/test_program.h"

namespace jsfx {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using Builtin = double (*)(Program&, int, double* const*);

class HqBuiltinsTest : public testing::Test {
protected:
    HqBuiltinsTest() {
        program.gfx = &gfx;
        gfx.begin_frame(program, 40, 30, 1);  // opaque white, copy, framebuffer
    }

    double call(Builtin f, std::vector<double> args) {
        std::vector<double*> ptrs;
        for (double& a : args) ptrs.push_back(&a);
        return f(program, static_cast<int>(args.size()), ptrs.data());
    }
    uint32_t pixel(int x, int y) const { return get_pixel(gfx.framebuffer, x, y); }
    // Sum of the green channel over the framebuffer, in units of one pixel.
    double painted_area() const {
        double sum = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) sum += pixel_g(pixel(x, y)) / 255.0;
        }
        return sum;
    }

    test::TestProgram program;
    GfxContext gfx;
};

TEST_F(HqBuiltinsTest, RoundedRectangleOverPixelEdges) {
    EXPECT_EQ(call(gfx_hq_rrect, {10, 10, 20, 10, 0}), 0);
    EXPECT_TRUE(gfx.hq_pending());
    EXPECT_EQ(pixel(10, 10), 0u) << "nothing is drawn before the flush";
    gfx.end_frame();
    EXPECT_FALSE(gfx.hq_pending());
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 10 && x < 30 && y >= 10 && y < 20;
            EXPECT_EQ(pixel(x, y), inside ? 0xFFFFFFFFu : 0u) << x << "," << y;
        }
    }
}

TEST_F(HqBuiltinsTest, ShapesCoverTheirArea) {
    struct Case {
        Builtin f;
        std::vector<double> args;
        double area, tolerance;
    };
    const Case cases[] = {
        {gfx_hq_disc, {19.3, 14.6, 8}, pi * 64, 1.0},
        {gfx_hq_line, {5, 5, 25, 20, 3, 0}, 25 * 3, 0.25},
        {gfx_hq_line, {5, 5, 25, 20, 3, 2}, 28 * 3, 0.25},
        {gfx_hq_line, {5, 5, 25, 20, 3}, 25 * 3 + pi * 2.25, 0.3},
        {gfx_hq_line, {5, 5, 25, 20, 3, 1.9}, 25 * 3 + pi * 2.25, 0.3},
        {gfx_hq_line, {9, 9, 9, 9, 4, 0}, 16, 0.05},
        {gfx_hq_arc, {20, 15, 10, 0, pi / 2, 4}, pi / 4 * (144 - 64), 0.5},
        // The caps' coverage adds to the band's: edge pixels that both cover
        // in part count up to their sum, so the union is overestimated a little.
        {gfx_hq_arc, {20, 15, 10, 0, pi / 2, 4, 1}, pi / 4 * (144 - 64) + 4 * pi + 1, 1.0},
        {gfx_hq_arc, {20, 15, 10, 0, 2 * pi, 4, 1}, pi * (144 - 64), 1.5},
        {gfx_hq_arc, {20, 15, 3, 0, pi, 10}, pi / 2 * 64, 1.0},  // wider than 2r: a wedge
        {gfx_hq_rrect, {10, 10, 20, 10, 100}, 200 - (4 - pi) * 25, 0.7},
    };
    for (const Case& c : cases) {
        gfx.begin_frame(program, 40, 30, 1);
        clear_bitmap(gfx.framebuffer, 0);
        call(c.f, c.args);
        gfx.end_frame();
        EXPECT_NEAR(painted_area(), c.area, c.tolerance) << c.args[0] << " " << c.args[2] << " " << c.args.size();
    }
}

TEST_F(HqBuiltinsTest, ShapesThatDrawNothing) {
    call(gfx_hq_disc, {10, 10, 0.02});
    call(gfx_hq_disc, {10, 10, -4});
    call(gfx_hq_rrect, {10, 10, 0, 5, 1});
    call(gfx_hq_rrect, {10, 10, 5, -1, 1});
    call(gfx_hq_line, {1, 1, 20, 20});  // too few arguments
    call(gfx_hq_line, {1, 1, 20, 20, nan_value});
    call(gfx_hq_arc, {10, 10, 5, 0, 1});
    call(gfx_hq_area, {0, 10, 1, 20});
    gfx.end_frame();
    EXPECT_EQ(painted_area(), 0);
}

// Without a context or a target the calls return 0 and touch nothing.
TEST_F(HqBuiltinsTest, NoContextOrNoTarget) {
    program.gfx = nullptr;
    EXPECT_EQ(call(gfx_hq_disc, {10, 10, 5}), 0);
    program.gfx = &gfx;
    for (double dest : {-2.0, 5.0, 1024.0, nan_value}) {
        program.gfx_dest = dest;
        EXPECT_EQ(call(gfx_hq_disc, {10, 10, 5}), 0);
        EXPECT_EQ(call(gfx_hq_area, {0, 10, 3, 20}), 0);
    }
    EXPECT_FALSE(gfx.hq_pending());
    EXPECT_TRUE(gfx.cache.counted_bitmaps() == 0);
}

TEST_F(HqBuiltinsTest, DrawsIntoAnImageSlot) {
    gfx.images[3] = std::make_unique<MemBitmap>(8, 8);
    program.gfx_dest = 3;
    call(gfx_hq_rrect, {2, 2, 4, 4, 0});
    EXPECT_EQ(gfx.hq_target, gfx.images[3].get());
    gfx.flush_hq();
    EXPECT_EQ(get_pixel(*gfx.images[3], 3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(get_pixel(*gfx.images[3], 1, 1), 0u);
    EXPECT_FALSE(gfx.cache.counted(&gfx.framebuffer)) << "the framebuffer was not drawn into";
}

// Fills of one style merge and their overlap is painted once; a change of
// colour composites the pending batch first.
TEST_F(HqBuiltinsTest, BatchesOfOneStyle) {
    program.gfx_a = 0.5;
    call(gfx_hq_rrect, {0, 0, 20, 10, 0});
    call(gfx_hq_rrect, {10, 0, 20, 10, 0});
    gfx.end_frame();
    EXPECT_EQ(pixel(15, 5), pixel(5, 5)) << "the overlap is blended once";
    EXPECT_EQ(pixel_g(pixel(15, 5)), 128);

    gfx.begin_frame(program, 40, 30, 1);
    clear_bitmap(gfx.framebuffer, 0);
    program.gfx_a = 0.5;
    call(gfx_hq_rrect, {0, 0, 20, 10, 0});
    program.gfx_g = 0;  // another colour
    call(gfx_hq_rrect, {10, 0, 20, 10, 0});
    EXPECT_EQ(pixel_g(pixel(5, 5)), 128) << "the first batch was composited";
    gfx.end_frame();
    EXPECT_EQ(pixel_g(pixel(15, 5)), 64);
    EXPECT_EQ(pixel_r(pixel(15, 5)), 192);
}

// A change of any one style variable between two fills takes effect at the
// second fill: the picture is the one two separate batches leave.
TEST_F(HqBuiltinsTest, EachStyleVariableTakesEffectAtTheNextFill) {
    struct Case {
        const char* name;
        double Program::*variable;
        double value;
    } cases[] = {
        {"gfx_r", &Program::gfx_r, 0.25},  {"gfx_g", &Program::gfx_g, 1},
        {"gfx_b", &Program::gfx_b, 1},     {"gfx_a2", &Program::gfx_a2, 0.5},
        {"gfx_a", &Program::gfx_a, 1},     {"gfx_a NaN", &Program::gfx_a, nan_value},
        {"gfx_mode", &Program::gfx_mode, 1},
    };
    const auto draw = [](const Case& c, bool flush_between) {
        test::TestProgram p;
        GfxContext g;
        p.gfx = &g;
        g.begin_frame(p, 40, 30, 1);
        p.gfx_r = 1, p.gfx_g = 0.5, p.gfx_b = 0.25, p.gfx_a = 0.5, p.gfx_a2 = 1, p.gfx_mode = 0;
        double first[] = {2, 2, 10, 10, 0}, second[] = {20, 2, 10, 10, 0};
        double* first_args[] = {&first[0], &first[1], &first[2], &first[3], &first[4]};
        double* second_args[] = {&second[0], &second[1], &second[2], &second[3], &second[4]};
        gfx_hq_rrect(p, 5, first_args);
        if (flush_between) g.flush_hq();
        p.*c.variable = c.value;
        gfx_hq_rrect(p, 5, second_args);
        g.end_frame();
        std::vector<uint32_t> picture;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) picture.push_back(get_pixel(g.framebuffer, x, y));
        }
        return picture;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> expected = draw(c, true);
        EXPECT_EQ(draw(c, false), expected);
        EXPECT_NE(expected[5 * 40 + 25], expected[5 * 40 + 5]) << "the change shows";
    }
}

// A pending batch is composited into the bitmap it was made for: by the
// next frame start, and by a fill into another target (even one of another
// size, for which the accumulator is laid out anew).
TEST_F(HqBuiltinsTest, PendingBatchLandsInItsOwnTarget) {
    gfx.images[0] = std::make_unique<MemBitmap>(8, 6);
    program.gfx_dest = 0;
    call(gfx_hq_rrect, {1, 1, 3, 3, 0});
    program.gfx_dest = -1;
    call(gfx_hq_rrect, {10, 10, 5, 5, 0});
    EXPECT_EQ(get_pixel(*gfx.images[0], 2, 2), 0xFFFFFFFFu);
    EXPECT_EQ(gfx.hq_recipe.width(), 40);

    program.gfx_dest = 0;
    call(gfx_hq_rrect, {4, 1, 3, 3, 0});
    EXPECT_EQ(pixel(12, 12), 0xFFFFFFFFu);
    EXPECT_EQ(get_pixel(*gfx.images[0], 5, 2), 0u);
    gfx.begin_frame(program, 20, 20, 1);  // flushes before it resizes
    EXPECT_EQ(get_pixel(*gfx.images[0], 5, 2), 0xFFFFFFFFu);
    EXPECT_FALSE(gfx.hq_pending());
}

// A bitmap without pixels: the fill counts as a drawing call, adds nothing.
TEST_F(HqBuiltinsTest, EmptyTarget) {
    gfx.begin_frame(program, 0, 0, 1);
    call(gfx_hq_disc, {0, 0, 5});
    EXPECT_EQ(gfx.cache.drawing_count(&gfx.framebuffer), 1u);
    EXPECT_EQ(gfx.hq_target, &gfx.framebuffer);
    EXPECT_FALSE(gfx.hq_pending());
    gfx.end_frame();
}

// The first fill of a frame performs the lazy clear and counts as a drawing
// call, before any coverage is composited.
TEST_F(HqBuiltinsTest, FillTouchesTheTarget) {
    gfx.end_frame();
    gfx.begin_frame(program, 40, 30, 1);
    clear_bitmap(gfx.framebuffer, 0x12345678);
    program.gfx_clear = 0;
    EXPECT_FALSE(gfx.framebuffer_cleared);
    call(gfx_hq_disc, {5, 5, 2});
    EXPECT_TRUE(gfx.framebuffer_cleared);
    EXPECT_EQ(pixel(30, 20), 0u);
    EXPECT_EQ(gfx.cache.drawing_count(&gfx.framebuffer), 1u);
}

TEST_F(HqBuiltinsTest, AreaUnderACurve) {
    // Points (4, 10), (14, 10), (24, 10) at memory 100.. and 200..; base 19.
    for (int k = 0; k < 3; ++k) {
        program.memory[100 + k] = 4 + 10 * k;
        program.memory[200 + k] = 10;
    }
    call(gfx_hq_area, {100, 200, 3, 19});
    gfx.end_frame();
    // The area runs between pixel centres: its border pixels are half covered.
    EXPECT_NEAR(painted_area(), 20 * 9, 0.3);
    EXPECT_EQ(pixel(5, 11), 0xFFFFFFFFu);
    EXPECT_EQ(pixel_g(pixel(4, 11)), 128);
    EXPECT_EQ(pixel_g(pixel(5, 10)), 128);
    EXPECT_EQ(pixel_g(pixel(23, 19)), 128);
    EXPECT_EQ(pixel(3, 11), 0u);
    EXPECT_EQ(pixel(5, 20), 0u);

    // pad widens both sides.
    gfx.begin_frame(program, 40, 30, 1);
    clear_bitmap(gfx.framebuffer, 0);
    call(gfx_hq_area, {100, 200, 3, 19, 2});
    gfx.end_frame();
    EXPECT_NEAR(painted_area(), 24 * 9, 0.3);
}

TEST_F(HqBuiltinsTest, AreaPointReads) {
    program.memory[0] = 7;
    program.scratch = 9;
    const uint32_t end = program.memory_size;
    program.memory[end - 1] = 3;
    const std::vector<HqPoint> points = read_area_points(program, -5, end - 1.0, 3);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].x, 7);  // at or below 0: cell 0
    EXPECT_EQ(points[0].y, 3);
    EXPECT_EQ(points[1].y, 9);  // past the end: scratch
    EXPECT_EQ(points[2].x, 7);
    EXPECT_EQ(read_area_points(program, nan_value, 1e300, 2)[1].x, 7);
    EXPECT_EQ(read_area_points(program, nan_value, 1e300, 2)[1].y, 9);
    // A count beyond the bound reads only the bound.
    EXPECT_EQ(read_area_points(program, 0, 0, INT32_MAX).size(), static_cast<size_t>(max_area_points));
    EXPECT_TRUE(read_area_points(program, 0, 0, -3).empty());
}

// Every argument of every built-in set to hostile numbers, one at a time
// and all at once: calls finish, every coverage is flushed, and a NaN
// never paints. Run under the sanitizers this proves every conversion defined.
TEST_F(HqBuiltinsTest, HostileArguments) {
    const double hostile[] = {nan_value, inf, -inf, 1e300, -1e300, DBL_MAX, -DBL_MAX, 4294967296.0, -2147483649.0};
    struct Call {
        Builtin f;
        std::vector<double> args;
    };
    const Call calls[] = {
        {gfx_hq_line, {3, 4, 30, 20, 2, 1}},     {gfx_hq_arc, {20, 15, 8, 0.5, 2, 3, 1}},
        {gfx_hq_rrect, {5, 5, 20, 10, 3}},       {gfx_hq_disc, {20, 15, 6}},
        {gfx_hq_area, {100, 200, 40000, 25, 2}},
    };
    for (const Call& c : calls) {
        for (double v : hostile) {
            for (size_t i = 0; i <= c.args.size(); ++i) {
                std::vector<double> args = c.args;
                if (i < args.size()) {
                    args[i] = v;
                } else {
                    for (double& a : args) a = v;
                }
                call(c.f, args);
                gfx.flush_hq();
            }
        }
    }
    // Style values too: NaN and huge opacities, colours and modes.
    for (double v : hostile) {
        program.gfx_a = program.gfx_r = program.gfx_mode = program.gfx_a2 = v;
        call(gfx_hq_disc, {20, 15, 6});
        call(gfx_hq_disc, {20, 15, 6});
    }
    gfx.end_frame();
    EXPECT_FALSE(gfx.hq_pending());

    // NaN draws nothing, even when all else is sane.
    gfx.begin_frame(program, 40, 30, 1);
    clear_bitmap(gfx.framebuffer, 0);
    program.gfx_a = program.gfx_r = program.gfx_a2 = 1;
    program.gfx_mode = 0;
    call(gfx_hq_disc, {nan_value, 15, 6});
    call(gfx_hq_line, {3, 4, nan_value, 20, 2});
    call(gfx_hq_arc, {20, 15, 8, nan_value, 2, 3, 1});
    call(gfx_hq_rrect, {5, 5, 20, 10, nan_value});
    call(gfx_hq_area, {100, 200, 3, nan_value});
    gfx.end_frame();
    EXPECT_EQ(painted_area(), 0);

    // A disc of radius 1e300 and an infinite one cover the whole bitmap.
    for (double r : {1e300, inf}) {
        gfx.begin_frame(program, 40, 30, 1);
        clear_bitmap(gfx.framebuffer, 0);
        call(gfx_hq_disc, {20, 15, r});
        gfx.end_frame();
        EXPECT_NEAR(painted_area(), 40 * 30, 1e-6) << r;
    }
}

}  // namespace
}  // namespace jsfx
