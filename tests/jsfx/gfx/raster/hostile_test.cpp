// NaN, infinities, huge numbers and int32 extremes in every argument of
// every drawing built-in, with and without the anti-aliased renderer and in
// every blend mode. Run under the sanitizers this proves every conversion
// defined and every access inside the bitmaps; that the suite finishes
// shows that no number makes a call loop without bound.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "jsfx/gfx/builtins/draw.h"
#include "jsfx/gfx/gfx_context.h"
#include "jsfx/gfx/image/pixel_ops.h"
#include "support/test_program.h"

namespace jsfx {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

const double hostile[] = {nan_value, -nan_value, inf, -inf, 1e300, -1e300, DBL_MAX, -DBL_MAX, 3.5e38, -3.5e38,
                          1e9, -1e9, 2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0, 4294967296.0,
                          5e-324, -0.0, 0.5, 1e-30};

using Builtin = double (*)(Program&, int, double* const*);

struct Entry {
    const char* name;
    Builtin f;
    std::vector<double> normal;  // a call that draws something
};

const Entry entries[] = {
    {"gfx_set", gfx_set, {0.5, 0.5, 0.5, 1, 0, -1, 1}},
    {"gfx_rect", gfx_rect, {2, 3, 10, 8, 1}},
    {"gfx_line", gfx_line, {2, 3, 30, 17, 1}},
    {"gfx_lineto", gfx_lineto, {30, 17, 1}},
    {"gfx_circle", gfx_circle, {15, 12, 7, 1, 1}},
    {"gfx_arc", gfx_arc, {15, 12, 7, -1, 2, 1}},
    {"gfx_triangle", gfx_triangle, {1, 1, 30, 5, 12, 25, 2, 20}},
    {"gfx_roundrect", gfx_roundrect, {2, 3, 25, 20, 5, 1}},
    {"gfx_gradrect", gfx_gradrect, {2, 3, 25, 20, 0.5, 0.5, 0.5, 1, 0.01, 0, 0, 0, 0, 0.01, 0, 0}},
};

class DrawHostileTest : public testing::Test {
protected:
    DrawHostileTest() {
        program.gfx = &gfx;
        gfx.images[3] = std::make_unique<MemBitmap>(7, 5);
    }

    void frame(bool hq) {
        program.gfx_hq = hq;
        gfx.begin_frame(program, 40, 30, 1);
    }

    double run(const Entry& e, std::vector<double> values, int argc) {
        std::vector<double*> ptrs;
        for (double& v : values) ptrs.push_back(&v);
        return e.f(program, argc, ptrs.data());
    }

    double getpixel() {
        double r = 0, g = 0, b = 0;
        const double result = gfx_getpixel(program, &r, &g, &b);
        EXPECT_TRUE(r >= 0 && r <= 1 && g >= 0 && g <= 1 && b >= 0 && b <= 1);
        return result;
    }

    test::TestProgram program;
    GfxContext gfx;
};

TEST_F(DrawHostileTest, EveryArgumentOfEveryBuiltin) {
    for (bool hq : {false, true}) {
        frame(hq);
        for (const Entry& e : entries) {
            SCOPED_TRACE(e.name);
            for (size_t i = 0; i < e.normal.size(); ++i) {
                for (double v : hostile) {
                    std::vector<double> values = e.normal;
                    values[i] = v;
                    program.gfx_x = 3, program.gfx_y = 4;
                    program.gfx_dest = -1;
                    run(e, values, static_cast<int>(values.size()));
                    values.assign(e.normal.size(), v);
                    run(e, values, static_cast<int>(values.size()));
                    program.gfx_x = v, program.gfx_y = -v;
                    run(e, e.normal, static_cast<int>(e.normal.size()));
                    getpixel();
                }
            }
            gfx.end_frame();
            frame(hq);
        }
    }
}

// Every argument count, including none, and the style variables themselves
// out of range, into the framebuffer, an image and no target.
TEST_F(DrawHostileTest, ArgumentCountsAndStyle) {
    for (bool hq : {false, true}) {
        for (double v : hostile) {
            frame(hq);
            for (const Entry& e : entries) {
                for (double dest : {-1.0, 3.0, 5.0}) {
                    program.gfx_r = program.gfx_g = program.gfx_b = program.gfx_a = program.gfx_a2 = v;
                    program.gfx_mode = v;
                    program.gfx_dest = dest;
                    for (int argc = 0; argc <= static_cast<int>(e.normal.size()); ++argc) run(e, e.normal, argc);
                }
            }
            gfx.end_frame();
        }
    }
}

TEST_F(DrawHostileTest, EveryBlendModeAndOpacity) {
    for (bool hq : {false, true}) {
        for (double mode : {0.0, 1.0, 16.0, 32.0, 48.0, 64.0, 80.0, 96.0, 0x10001 * 1.0}) {
            for (double a : {-2.0, -0.5, 0.0, 0.3, 0.5, 1.0, 1.5, 1e6}) {
                frame(hq);
                program.gfx_mode = mode;
                program.gfx_a = a;
                for (const Entry& e : entries) run(e, e.normal, static_cast<int>(e.normal.size()));
                gfx.end_frame();
            }
        }
    }
}

// The calls the task names: a line across the whole number range and a
// circle far larger than the bitmap finish and draw only what is visible.
TEST_F(DrawHostileTest, HugeShapesStayBounded) {
    for (bool hq : {false, true}) {
        for (double aa : {0.0, 1.0}) {
            frame(hq);
            clear_bitmap(gfx.framebuffer, 0);
            run(entries[2], {-1e300, -1e300, 1e300, 1e300, aa}, 5);
            run(entries[2], {-1e300, 15, 1e300, 15, aa}, 5);
            run(entries[4], {20, 15, 1e9, 0, aa}, 5);
            run(entries[4], {20, 15, 1e9, 1, aa}, 5);
            run(entries[5], {20, 15, 1e9, -1e300, 1e300, aa}, 6);
            run(entries[7], {-1e9, -1e9, 3e9, 3e9, 1e9, aa}, 6);
            std::vector<double> many(2000);
            for (size_t i = 0; i < many.size(); ++i) many[i] = (i % 3 == 0 ? -1e300 : i % 3 == 1 ? 1e300 : 7);
            run(entries[6], many, static_cast<int>(many.size()));
            gfx.end_frame();
        }
    }
}

}  // namespace
}  // namespace jsfx
