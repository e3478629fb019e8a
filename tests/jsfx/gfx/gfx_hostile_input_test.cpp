// NaN, infinities and huge numbers fed to every entry point of the context
// and the pixel layer. Run under the sanitizers, this proves every number to
// integer conversion defined; the checks pin down the saturating results.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include "jsfx/gfx/image/blend.h"
#include "jsfx/gfx/gfx_context.h"
#include "jsfx/gfx/gfx_coords.h"
#include "jsfx/gfx/image/pixel_ops.h"
#include "support/test_program.h"

namespace jsfx {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// NaN of both signs, both infinities, magnitudes far past any integer range, values just outside
// the 32-bit signed range, negative zero, the smallest positive double and two halves that floor
// and truncation round apart.
const double hostile[] = {std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::quiet_NaN(),
                          inf,
                          -inf,
                          1e300,
                          -1e300,
                          DBL_MAX,
                          -DBL_MAX,
                          4294967296.0,
                          -2147483649.0,
                          2147483647.5,
                          -0.0,
                          5e-324,
                          1.5,
                          -1.5};
// The ends of the 32-bit range and their neighbours, so any size or coordinate arithmetic that
// adds to or subtracts from them would overflow.
const int32_t hostile_ints[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, 3, INT32_MAX - 1, INT32_MAX};

TEST(GfxHostileInputTest, ContextEntryPoints) {
    test::TestProgram program;
    GfxContext gfx;
    program.gfx = &gfx;
    gfx.images[0] = std::make_unique<MemBitmap>(3, 3);
    double args[3] = {0, 0, 0};
    double* arg_ptrs[] = {&args[0], &args[1], &args[2]};
    // Every program variable the context reads is set to the same hostile value, so no entry point
    // sees a sane fallback in another field.
    double* const vars[] = {&program.gfx_r, &program.gfx_g, &program.gfx_b, &program.gfx_a,
                            &program.gfx_a2, &program.gfx_mode, &program.gfx_dest, &program.gfx_clear,
                            &program.gfx_x, &program.gfx_y, &program.gfx_hq, &program.gfx_ext_retina};
    for (double v : hostile) {
        for (double* var : vars) *var = v;
        args[0] = args[1] = args[2] = v;
        // The last argument gets the hostile value too; whatever begin_frame does with it,
        // ui_scale must come out finite and strictly positive.
        gfx.begin_frame(program, 6, 4, v);
        EXPECT_TRUE(std::isfinite(gfx.ui_scale));
        EXPECT_GT(gfx.ui_scale, 0);
        // Set again so the calls below see the hostile value even if begin_frame wrote any of
        // these variables.
        for (double* var : vars) *var = v;
        // Both values of the drawing flag are tried; dest_bitmap may return null, which
        // touch_bitmap receives as is and the fill skips.
        for (bool drawing : {true, false}) {
            Bitmap* target = gfx.dest_bitmap(program, drawing);
            gfx.touch_bitmap(target, program);
            if (target) {
                fill_rect(*target, 0, 0, 2, 2, GfxContext::current_color(program), GfxContext::current_opacity(program),
                          GfxContext::current_blend_mode(program));
            }
        }
        GfxContext::blit_mode(program, false);
        GfxContext::blit_mode(program, true);
        GfxContext::clear_color(v);
        // Formatting a call whose three arguments are NaN, infinite or huge must still produce
        // text.
        EXPECT_FALSE(GfxContext::format_gfx_call("gfx_rect", 3, arg_ptrs, program).empty());
        gfx.end_frame();
    }
    // Each extreme integer is used as a character, a key code, and in turn as the frame width and
    // the frame height.
    for (int32_t i : hostile_ints) {
        gfx.push_char(i);
        gfx.set_key_down(i, true);
        gfx.begin_frame(program, i, 2, 1);
        gfx.end_frame();
        gfx.begin_frame(program, 2, i, 1);
        gfx.end_frame();
        // Whatever width the frame was begun with, even INT32_MAX or a negative one, the
        // framebuffer width reported stays at most 3.
        EXPECT_LE(gfx.framebuffer_width(), 3);
    }
}

TEST(GfxHostileInputTest, ConversionsSaturate) {
    // Positive infinity saturates to 0x00FFFFFF, with the top byte zero; negative infinity and NaN
    // both give 0.
    EXPECT_EQ(GfxContext::clear_color(inf), 0x00FFFFFFu);
    EXPECT_EQ(GfxContext::clear_color(-inf), 0u);  // never cleared with (it is below -1), but defined
    EXPECT_EQ(GfxContext::clear_color(std::nan("")), 0u);

    // NaN of either sign yields no coordinate at all, while out-of-range values clamp to the
    // 32-bit limits; -0.5 shows floor giving -1 where truncation gives 0.
    EXPECT_FALSE(floor_coord(std::nan("")).has_value());
    EXPECT_FALSE(trunc_coord(-std::nan("")).has_value());
    EXPECT_EQ(floor_coord(1e300), INT32_MAX);
    EXPECT_EQ(floor_coord(-inf), INT32_MIN);
    EXPECT_EQ(floor_coord(-0.5), -1);
    EXPECT_EQ(trunc_coord(-0.5), 0);
    // 2147483647.5 truncates to exactly INT32_MAX rather than overflowing.
    EXPECT_EQ(trunc_coord(2147483647.5), INT32_MAX);

    // Narrowing to float turns values beyond float range into the infinity of the same sign; NaN
    // stays NaN and 0.5 is exact.
    EXPECT_EQ(to_opacity(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(to_opacity(-DBL_MAX), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(to_opacity(std::nan(""))));
    EXPECT_EQ(to_opacity(0.5), 0.5f);
}

TEST(GfxHostileInputTest, PixelOperationsStayInsideTheBitmap) {
    MemBitmap parent(8, 8);
    // A 4 by 4 window at (2, 2) of a zeroed 8 by 8 parent; every operation below goes through the
    // window only.
    SubBitmap inner(parent, 2, 2, 4, 4);
    const float opacities[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), FLT_MAX, -FLT_MAX, 1.0f, 0.5f, -1.0f};
    // Known small modes, values with high bits set, and negative and extreme ones.
    const int modes[] = {0, 1, 2, 3, 4, 5, 6, 0x10000, 0x10005, 0xFF, -1, INT32_MIN, INT32_MAX};
    for (float opacity : opacities) {
        for (int mode : modes) {
            for (int32_t a : hostile_ints) {
                for (int32_t b : hostile_ints) {
                    // Each pair serves as position and, swapped, as size, so negative sizes and
                    // extent sums past INT32_MAX are all reached.
                    fill_rect(inner, a, b, b, a, 0xFFFFFFFF, opacity, mode);
                    draw_rect(inner, a, b, b, a, 0x80FF00FF, opacity, mode);
                    put_pixel(inner, a, b, 0x12345678, opacity, mode);
                    get_pixel(inner, a, b);
                }
            }
            blit_blend(opacity, mode).apply(0x80808080, 0x40FF00FF);
            // Weights from INT32_MIN to INT32_MAX, including plus and minus 2^24, fed straight to
            // the per-pixel blends.
            for (int32_t w : {INT32_MIN, -(1 << 24), -1, 1, 1 << 24, INT32_MAX}) {
                blend_pixel(0x80808080, 0xFF40C0FF, w, mode);
                blend_source_alpha(0x80808080, 0x7F40C0FF, w, mode);
            }
        }
    }
    // Nothing outside the window was touched.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The window spans columns and rows 2 to 5, matching its offset 2 and size 4.
            const bool in_window = x >= 2 && x < 6 && y >= 2 && y < 6;
            if (!in_window) {
                EXPECT_EQ(get_pixel(parent, x, y), 0u) << x << "," << y;
            }
        }
    }
    // Every pairing of extreme widths and heights, negative ones included, must resize without
    // undefined behaviour.
    MemBitmap b;
    for (int32_t w : hostile_ints)
        for (int32_t h : hostile_ints) b.resize(w, h);
    // Offset plus size overflows 32 bits here; the window must count as empty and still accept a
    // fill.
    SubBitmap extreme(parent, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX);
    EXPECT_TRUE(extreme.empty());
    fill_rect(extreme, 0, 0, 1, 1, 0xFFFFFFFF, 1.0f, 0);
}

}  // namespace
}  // namespace jsfx
