// The drawing built-ins through a program and its context: argument
// handling, rounding of coordinates, routing between exact drawing and the
// anti-aliased renderer, the lazy clear, the pen of gfx_lineto and the pixel
// read.
#include "jsfx/gfx/builtins/draw.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "../draw_test_support.h"
#include "jsfx/gfx/raster/circles.h"
#include "jsfx/gfx/raster/lines.h"
#include "jsfx/gfx/raster/polygons.h"
#include "jsfx/gfx/builtins/image.h"
#include "jsfx/gfx/gfx_context.h"
#include "jsfx/gfx/hq/shapes.h"
#include "support/test_program.h"

namespace jsfx {
namespace {

using test::black;
using test::changed;
using test::Expect;
using test::PixelMap;
using test::white;

using Builtin = double (*)(Program&, int, double* const*);

// The values are taken by copy, so the built-in can write through its argument pointers without
// touching the caller's vector. The pointers stay valid because `values` is not resized after they
// are taken. The count passed on is the number of pointers.
double invoke(Program& program, Builtin f, std::vector<double> values) {
    std::vector<double*> ptrs;
    for (double& v : values) ptrs.push_back(&v);
    return f(program, static_cast<int>(ptrs.size()), ptrs.data());
}

// A program and its context in the second frame of 40 by 30 pixels (so the
// framebuffer is not freshly resized), opaque black, drawing opaque white;
// `hq` is the frame's anti-aliased flag.
struct Frame {
    // The first begin_frame/end_frame pair makes the drawing below run in a second frame of the
    // same size. gfx_clear starts at -1; tests that watch the lazy clear set it to 0 or a colour
    // before drawing.
    explicit Frame(bool hq = false, int w = 40, int h = 30) {
        program.gfx = &gfx;
        program.gfx_hq = hq ? 1 : 0;
        program.gfx_clear = -1;
        gfx.begin_frame(program, w, h, 1);
        gfx.end_frame();
        gfx.begin_frame(program, w, h, 1);
        // Every frame starts from the same black picture, so finish and the reference canvases can
        // be compared pixel for pixel.
        clear_bitmap(gfx.framebuffer, black);
    }
    // The arguments are moved on; invoke keeps its own copy, which the built-in may overwrite.
    double call(Builtin f, std::vector<double> values) { return invoke(program, f, std::move(values)); }
    // Ending the frame composites any pending anti-aliased fill, so the returned map holds
    // deferred strokes as well as exact drawing.
    PixelMap finish() {
        gfx.end_frame();
        return changed(gfx.framebuffer);
    }

    // program.gfx is pointed at this Frame's own gfx in the constructor, so the two members are
    // only used together.
    test::TestProgram program;
    GfxContext gfx;
};

// The picture an anti-aliased shape leaves in a fresh frame of the same size.
PixelMap hq_picture(const HqShape& shape, int w = 40, int h = 30) {
    // This is the reference for routing tests. The shape goes straight to hq_fill on a frame built
    // like the tested one, and finish flushes it into the same kind of picture.
    Frame f(true, w, h);
    f.gfx.hq_fill(f.program, &f.gfx.framebuffer, shape);
    return f.finish();
}

// The cases show the argument rules. One value sets r, g and b. With two values, b copies r.
// Opacity defaults to 1 and mode to 0. gfx_dest changes only from the sixth value on, gfx_a2 from
// the seventh, and an eighth value is ignored.
TEST(GfxSetTest, ArgumentsFillTheColourVariables) {
    struct Case {
        std::vector<double> args;
        double r, g, b, a, mode, dest, a2;
    } cases[] = {
        {{0.5}, 0.5, 0.5, 0.5, 1, 0, 7, 1},
        {{1, 0}, 1, 0, 1, 1, 0, 7, 1},  // blue follows r, not g
        {{0.1, 0.2, 0.3}, 0.1, 0.2, 0.3, 1, 0, 7, 1},
        {{0.1, 0.2, 0.3, 0.4}, 0.1, 0.2, 0.3, 0.4, 0, 7, 1},
        {{0.1, 0.2, 0.3, 0.4, 16}, 0.1, 0.2, 0.3, 0.4, 16, 7, 1},
        {{0.1, 0.2, 0.3, 0.4, 16, 3}, 0.1, 0.2, 0.3, 0.4, 16, 3, 1},
        {{0.1, 0.2, 0.3, 0.4, 16, 3, 0.25, 99}, 0.1, 0.2, 0.3, 0.4, 16, 3, 0.25},
    };
    for (const auto& c : cases) {
        test::TestProgram program;  // no context: gfx_set needs none
        program.gfx_dest = 7;
        // Each variable is preset to 5, so the expected 1 or 0 proves gfx_set writes its defaults
        // rather than leaving old values.
        program.gfx_a = program.gfx_a2 = program.gfx_mode = 5;
        EXPECT_EQ(invoke(program, gfx_set, c.args), 0);
        EXPECT_EQ(program.gfx_r, c.r);
        EXPECT_EQ(program.gfx_g, c.g);
        EXPECT_EQ(program.gfx_b, c.b);
        EXPECT_EQ(program.gfx_a, c.a);
        EXPECT_EQ(program.gfx_mode, c.mode);
        EXPECT_EQ(program.gfx_dest, c.dest);
        EXPECT_EQ(program.gfx_a2, c.a2);
    }
    // With no arguments the call still returns 0 and leaves the colour as it was.
    test::TestProgram untouched;
    untouched.gfx_r = 0.3;
    EXPECT_EQ(invoke(untouched, gfx_set, {}), 0);
    EXPECT_EQ(untouched.gfx_r, 0.3);
}

TEST(GfxRectTest, SidesAndCornerAreFloored) {
    Frame filled;
    // Every value is floored: x 10.7 to 10, y 10.2 to 10, width 5.9 to 5. That gives columns 10 to
    // 14 and rows 10 to 12.
    filled.call(gfx_rect, {10.7, 10.2, 5.9, 3});
    EXPECT_EQ(filled.finish(), PixelMap(Expect().rows(10, 12, 10, 14)));

    Frame outline;
    // A fifth value of 0 draws only the border. Rows 10 and 12 are full, and the middle row 11
    // keeps just columns 10 and 14.
    outline.call(gfx_rect, {10.7, 10.2, 5.9, 3, 0});
    EXPECT_EQ(outline.finish(), PixelMap(Expect().span(10, 10, 14).span(12, 10, 14).at(11, {10, 14})));

    // A height of 0.9 and a width of 0.99 both floor to 0, the width -3 is negative, and three
    // values are too few. Each draws nothing.
    for (std::vector<double> args : {std::vector<double>{10.7, 10.2, 5.9, 0.9}, {1, 1, 0.99, 5}, {1, 1, -3, 5},
                                     {1, 1, 5}}) {
        Frame empty;
        // Turning the lazy clear on with 0 makes a false framebuffer_cleared show that the call
        // did not count as drawing.
        empty.program.gfx_clear = 0;
        empty.call(gfx_rect, args);
        EXPECT_FALSE(empty.gfx.framebuffer_cleared) << "an empty rectangle does not count as drawing";
        EXPECT_TRUE(empty.finish().empty());
    }
}

// The frame's first drawing clears the framebuffer unless it paints every
// pixel with the colour word itself; whatever else comes first is drawn
// over the clear colour, not over the previous picture.
TEST(GfxRectTest, OnlyAnOpaqueFillOfEveryPixelStandsInForTheClear) {
    // Clearing with gfx_clear 255 gives the pixel word `cleared`. `previous` is what the frame
    // held before, so any pixel still equal to it would mean neither a clear nor a fill reached
    // it.
    constexpr uint32_t previous = 0xFF123456u, cleared = 0x00FF0000u, drawn = 0xFFFFFFFFu;
    const struct Case {
        const char* name;
        std::vector<double> args;
        double opacity, mode, alpha;
        uint32_t corner, inside;  // pixels (0, 0) and (39, 29) after the call
    } cases[] = {
        {"opaque, every pixel", {-5, -5, 100, 100}, 1, 0, 1, drawn, drawn},
        {"opaque, exactly the frame", {0, 0, 40, 30}, 1, 0, 1, drawn, drawn},
        {"opaque with a colour alpha of 0", {0, 0, 40, 30}, 1, 0, 0, 0x00FFFFFFu, 0x00FFFFFFu},
        {"opaque, one column short", {0, 0, 39, 30}, 1, 0, 1, drawn, cleared},
        {"opaque, one row short", {0, 1, 40, 30}, 1, 0, 1, cleared, drawn},
        {"half opacity", {0, 0, 40, 30}, 0.5, 0, 1, 0x7FFE7F7Fu, 0x7FFE7F7Fu},
        {"opaque multiply", {0, 0, 40, 30}, 1, 0x30, 1, 0x00FE0000u, 0x00FE0000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        clear_bitmap(f.gfx.framebuffer, previous);
        f.program.gfx_clear = 255;  // red
        f.program.gfx_a = c.opacity, f.program.gfx_mode = c.mode, f.program.gfx_a2 = c.alpha;
        f.call(gfx_rect, c.args);
        // The flag is true in every case, including the ones where the full opaque fill took the
        // clear's place.
        EXPECT_TRUE(f.gfx.framebuffer_cleared);
        EXPECT_EQ(get_pixel(f.gfx.framebuffer, 0, 0), c.corner);
        EXPECT_EQ(get_pixel(f.gfx.framebuffer, 39, 29), c.inside);
    }
}

// The same exact drawing as the pixel layer's, in the current style.
TEST(GfxRectTest, UsesColourOpacityAndMode) {
    Frame f;
    f.program.gfx_r = 0.5, f.program.gfx_g = 0.25, f.program.gfx_b = 1, f.program.gfx_a = 0.5;
    // Add mode over opaque black scales each channel by the 0.5 opacity. Red is 0.5·0.5·255 ≈
    // 0x3F, green 0.25·0.5·255 ≈ 0x1F and blue 1·0.5·255 ≈ 0x7F, giving 0xFF3F1F7F.
    f.program.gfx_mode = 1;  // add
    f.call(gfx_rect, {0, 0, 1, 1});
    EXPECT_EQ(get_pixel(f.gfx.framebuffer, 0, 0), 0xFF3F1F7Fu);
}

// An exact line is in the framebuffer right after the call. An anti-aliased line only queues a
// fill that lands at the flush. Horizontal and vertical lines stay exact even under hq: 3.2 and
// 3.9 both floor to column 3. A fifth value of 0 also keeps a sloped line exact.
TEST(GfxLineTest, RoutingBetweenExactAndAntiAliased) {
    struct Case {
        const char* name;
        std::vector<double> args;
        bool hq;
        bool exact;  // drawn at once rather than at the flush
    } cases[] = {
        {"horizontal under hq", {0, 0, 100, 0}, true, true},
        {"vertical after flooring", {3.2, 0, 3.9, 20}, true, true},
        {"sloped under hq", {0, 0, 100, 1}, true, false},
        {"sloped, aa off", {0, 0, 100, 1, 0}, true, true},
        {"sloped without hq", {0, 0, 100, 1}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f(c.hq);
        f.call(gfx_line, c.args);
        // Straight after the call, exactly one of the two routes has taken effect: either pixels
        // changed or a fill is pending.
        EXPECT_EQ(changed(f.gfx.framebuffer).empty(), !c.exact);
        EXPECT_EQ(f.gfx.hq_pending(), !c.exact);
        // Once the frame ends, both routes have left a picture.
        EXPECT_FALSE(f.finish().empty());
    }
}

// The route follows the floored end points, also left of 0 and at the
// ends of the int32 range, where truncation would give other integers.
// Lines off the target show the route by the coverage the stroke leaves
// (its part left of the bitmap runs down the left edge).
TEST(GfxLineTest, RouteFollowsTheFlooredEndPoints) {
    // Traced through the cases: -0.5 and 0.5 floor to -1 and 0, so the line is sloped and goes
    // anti-aliased. -2 and -1.5 both floor to -2, where truncation would give -2 and -1, so that
    // line is vertical and exact. -2147483647.0 and -2147483647.5 floor to two different integers,
    // so it is anti-aliased. The pairs beyond the int32 range expect the exact route.
    struct Case {
        const char* name;
        std::vector<double> args;
        bool anti_aliased;
    } cases[] = {
        {"across x = 0", {-0.5, 0, 0.5, 20}, true},
        {"one column left of 0", {-2, 0, -1.5, 20}, false},
        {"one row above 0", {5, -1, 20, -0.5}, false},
        {"both past the int32 range", {3e9, 0, 4e9, 9}, false},
        {"both below the int32 range", {-3e9, 0, -2147483647.5, 9}, false},
        {"one column left of the int32 minimum", {-2147483647.0, 0, -2147483647.5, 9}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f(true);
        f.call(gfx_line, c.args);
        EXPECT_EQ(f.gfx.hq_pending(), c.anti_aliased);
    }
}

TEST(GfxLineTest, ExactLinesMatchThePixelLayer) {
    for (bool aa : {false, true}) {
        Frame f;
        // The reference draws with the floored ends: (2, 1) to (30, 12). The fifth value is passed
        // on as draw_line's anti-aliasing flag.
        f.call(gfx_line, {2.9, 1.1, 30.5, 12.99, aa ? 1.0 : 0.0});
        MemBitmap expected = test::canvas(40, 30);
        draw_line(expected, 2, 1, 30, 12, white, 1, 0, aa);
        EXPECT_EQ(f.finish(), changed(expected));
    }
}

// gfx_line_values is gfx_line without the argument array: the same
// picture, pending anti-aliased fill and lazy clear, line for line.
TEST(GfxLineTest, ValuesEntryDrawsAsTheArgumentArray) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The list covers lines partly and wholly outside the frame, a NaN, a single point, numbers
    // beyond int32, an anti-aliasing value of 0.4, and both directions of one line.
    const std::vector<std::vector<double>> lines = {
        {2.9, 1.1, 30.5, 12.99, 1}, {2.9, 1.1, 30.5, 12.99, 0}, {5, 29, 6, 2, 1},   {6, 2, 5, 29, 0.4},
        {-10, -5, 50, 40, 1},       {0, 30, 39, 31, 1},         {39, 0, 0, 29, 1},  {3, 3, 3, 3, 1},
        {-3e9, 7, 3e9, 8, 1},       {nan, 0, 5, 5, 1},          {1, 20, 38, 20, 0}, {20, -9, 20, 99, 1},
    };
    for (bool hq : {false, true}) {
        for (double opacity : {1.0, 0.45}) {
            for (const std::vector<double>& line : lines) {
                SCOPED_TRACE(testing::Message() << "hq " << hq << ", opacity " << opacity << ", line " << line[0]
                                                << " " << line[1] << " " << line[2] << " " << line[3] << " " << line[4]);
                Frame by_array(hq), by_values(hq);
                // The lazy clear is turned on, so the framebuffer_cleared comparison below can
                // tell drawing apart from no drawing.
                for (Frame* f : {&by_array, &by_values}) f->program.gfx_a = opacity, f->program.gfx_clear = 0;
                by_array.call(gfx_line, line);
                gfx_line_values(by_values.program, line[0], line[1], line[2], line[3], line[4]);
                EXPECT_EQ(by_values.gfx.framebuffer_cleared, by_array.gfx.framebuffer_cleared);
                EXPECT_EQ(by_values.gfx.hq_pending(), by_array.gfx.hq_pending());
                EXPECT_EQ(by_values.finish(), by_array.finish());
            }
        }
    }
}

// gfx_lines_values draws a run of lines as one gfx_line call per line:
// strokes and exact lines interleaved (each exact line composites the
// strokes before it), lines outside the target, NaN, into the framebuffer
// and into an image, with and without gfx_hq, in every style whose blend the
// run picks once for its horizontal and vertical lines (the shortcuts, the
// general formula in copy and other modes, and styles that draw nothing).
TEST(GfxLineTest, RunOfLinesDrawsAsOneCallPerLine) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<LineValues> run = {
        {2.9, 1.1, 30.5, 12.99}, {5, 29, 6, 2},      {20, -9, 20, 99}, {-10, -5, 50, 40}, {1, 20, 38, 20},
        {nan, 0, 5, 5},          {-3e9, 7, 3e9, 8},  {39, 0, 0, 29},   {3, 3, 3, 3},      {6, 2, 5, 29},
        {-10, -5, -1, 40},       {12.5, 3, 13.5, 30}, {13.5, 30, 14.5, 4},
    };
    struct LineStyle {
        double opacity, mode;
    };
    // Opacity 0 and -0.5 are among the styles that draw nothing, and mode 9 is compared like the
    // others.
    const LineStyle styles[] = {{0.45, 0}, {1, 0}, {0.5, 0}, {0.25, 0}, {0.75, 0}, {0.6, 1},
                                {0.3, 3},  {0, 0}, {-0.5, 0}, {0.5, 9}};
    for (const LineStyle& style : styles) {
        for (bool hq : {false, true}) {
            for (double aa : {1.0, 0.0}) {
                for (double dest : {-1.0, 0.0}) {
                    SCOPED_TRACE(testing::Message() << "opacity " << style.opacity << ", mode " << style.mode
                                                    << ", hq " << hq << ", aa " << aa << ", dest " << dest);
                    Frame one_by_one(hq), as_run(hq);
                    for (Frame* f : {&one_by_one, &as_run}) {
                        f->program.gfx_a = style.opacity, f->program.gfx_mode = style.mode, f->program.gfx_clear = 0;
                        // For dest 0, image slot 0 is sized to the frame with gfx_setimgdim, and
                        // both frames draw into it instead of the framebuffer.
                        if (dest >= 0) {
                            double img = dest, w = 40, h = 30;
                            gfx_setimgdim(f->program, &img, &w, &h);
                            f->program.gfx_dest = dest;
                        }
                    }
                    for (const LineValues& line : run) {
                        one_by_one.call(gfx_line, {line.x1, line.y1, line.x2, line.y2, aa});
                    }
                    gfx_lines_values(as_run.program, run, aa);
                    // Pending fills are compared right after the run, before anything else touches
                    // the target.
                    EXPECT_EQ(as_run.gfx.hq_pending(), one_by_one.gfx.hq_pending());
                    for (Frame* f : {&one_by_one, &as_run}) {
                        if (dest < 0) continue;
                        // The image is copied back onto the framebuffer in opaque copy style, so
                        // finish compares what the lines left in the image.
                        f->program.gfx_dest = -1;
                        f->program.gfx_a = 1, f->program.gfx_mode = 0;
                        f->call(gfx_blit, {dest, 1, 0});
                    }
                    EXPECT_EQ(as_run.gfx.framebuffer_cleared, one_by_one.gfx.framebuffer_cleared);
                    EXPECT_EQ(as_run.finish(), one_by_one.finish());
                }
            }
        }
    }
}

TEST(GfxLineTest, StrokeUnderHqRunsBetweenPixelCentres) {
    Frame f(true);
    f.call(gfx_line, {2.25, 3, 30, 17.5});
    // Under hq the stroke adds half a pixel to the unrounded ends. (2.25, 3) becomes (2.75, 3.5)
    // and (30, 17.5) becomes (30.5, 18), with square caps and width 1.
    EXPECT_EQ(f.finish(), hq_picture(stroke_line(hq_cap::square, 2.75, 3.5, 30.5, 18, 1)));
}

TEST(GfxLineTest, LineOutsideTheTargetDoesNotCountAsDrawing) {
    Frame f;
    f.program.gfx_clear = 0;
    // The first line lies left of column 0, the second below row 29 of this 30-row frame, and the
    // third has a NaN end. None of them clears or draws.
    f.call(gfx_line, {-10, -5, -1, 40});
    f.call(gfx_line, {0, 30, 39, 31});
    f.call(gfx_line, {std::numeric_limits<double>::quiet_NaN(), 0, 5, 5});
    EXPECT_FALSE(f.gfx.framebuffer_cleared);
    EXPECT_TRUE(f.finish().empty());  // the previous picture stays
}

TEST(GfxLinetoTest, DrawsFromThePenAndMovesIt) {
    Frame f;
    f.program.gfx_x = 0, f.program.gfx_y = 0;
    // gfx_lineto returns the new x. The exact line runs from the floored target (9, 3) back to the
    // old pen at (0, 0).
    EXPECT_EQ(f.call(gfx_lineto, {9.5, 3.7, 0}), 9.5);
    EXPECT_EQ(f.program.gfx_x, 9.5);
    EXPECT_EQ(f.program.gfx_y, 3.7);
    MemBitmap expected = test::canvas(40, 30);
    draw_line(expected, 9, 3, 0, 0, white, 1, 0, false);
    EXPECT_EQ(f.finish(), changed(expected));
}

TEST(GfxLinetoTest, PenMovesWheneverThereIsATarget) {
    Frame clipped;
    // The pen moves even when the line falls wholly outside the frame.
    EXPECT_EQ(clipped.call(gfx_lineto, {50, 60}), 50);  // wholly outside
    EXPECT_EQ(clipped.program.gfx_x, 50);
    EXPECT_EQ(clipped.program.gfx_y, 60);

    Frame no_image;
    // With gfx_dest on an empty image slot the call still returns x, but the pen stays at (1, 2).
    no_image.program.gfx_dest = 5;  // an empty slot
    no_image.program.gfx_x = 1, no_image.program.gfx_y = 2;
    EXPECT_EQ(no_image.call(gfx_lineto, {50, 60}), 50);
    EXPECT_EQ(no_image.program.gfx_x, 1);
    EXPECT_EQ(no_image.program.gfx_y, 2);

    test::TestProgram no_context;
    // Without a context the result is still x, and the pen stays at 0.
    EXPECT_EQ(invoke(no_context, gfx_lineto, {50, 60}), 50);
    EXPECT_EQ(no_context.gfx_x, 0);
}

TEST(GfxLinetoTest, UnderHqTheStrokeStartsAtThePen) {
    Frame f(true);
    f.program.gfx_x = 3, f.program.gfx_y = 4;
    f.call(gfx_lineto, {30, 20});
    // The stroke runs from pen to target, each shifted by half a pixel: (3.5, 4.5) to (30.5,
    // 20.5).
    EXPECT_EQ(f.finish(), hq_picture(stroke_line(hq_cap::square, 3.5, 4.5, 30.5, 20.5, 1)));
}

TEST(GfxCircleTest, UnderHqRingAndDiscAroundThePixelCentre) {
    Frame ring(true);
    ring.call(gfx_circle, {10, 10, 5});
    // An outline is a ring from radius r - 0.5 to r + 0.5 around the centre moved to the pixel
    // middle (10.5, 10.5). A filled circle is a disc of radius 5.45.
    EXPECT_EQ(ring.finish(), hq_picture(build_ring(10.5, 10.5, 4.5, 5.5)));
    Frame disc(true);
    disc.call(gfx_circle, {10, 10, 5, 1});
    EXPECT_EQ(disc.finish(), hq_picture(build_disc(10.5, 10.5, 5.45)));
}

TEST(GfxCircleTest, ExactCirclesTakeTheUnroundedFloats) {
    struct Case {
        std::vector<double> args;
        bool hq, fill, aa;
    } cases[] = {
        {{10.3, 11.6, 6.2}, false, false, true},
        {{10.3, 11.6, 6.2, 1}, false, true, true},
        {{10.3, 11.6, 6.2, 0.4, 0}, false, false, false},
        {{10.3, 11.6, 6.2, 1, 0}, true, true, false},  // aa off under hq: exact
        {{10, 10, 3.5, 1, 0.2}, false, true, false},
    };
    for (const auto& c : cases) {
        Frame f(c.hq);
        f.call(gfx_circle, c.args);
        MemBitmap expected = test::canvas(40, 30);
        // The reference takes the arguments as floats, without flooring, just as the built-in
        // passes them.
        const float x = static_cast<float>(c.args[0]), y = static_cast<float>(c.args[1]),
                    r = static_cast<float>(c.args[2]);
        if (c.fill) {
            fill_circle(expected, x, y, r, white, 1, 0, c.aa);
        } else {
            draw_circle(expected, x, y, r, white, 1, 0, c.aa);
        }
        EXPECT_EQ(f.finish(), changed(expected));
    }
}

TEST(GfxArcTest, UnderHqABandOnePixelWide) {
    Frame f(true);
    f.call(gfx_arc, {15, 12, 8, -1, 2});
    // The band runs from radius 7.5 to 8.5 around (15.5, 12.5), with the angles unchanged. With a
    // sixth value of 0 the arc is drawn at once, even under hq.
    EXPECT_EQ(f.finish(), hq_picture(build_arc(15.5, 12.5, 7.5, 8.5, -1, 2)));
    Frame exact(true);
    exact.call(gfx_arc, {15, 12, 8, -1, 2, 0});
    EXPECT_FALSE(changed(exact.gfx.framebuffer).empty());
}

TEST(GfxTriangleTest, ValueCounts) {
    Frame five;
    five.program.gfx_clear = 0;
    // Five values do not make three points, so nothing is drawn and no clear happens.
    five.call(gfx_triangle, {1, 1, 8, 1, 1});
    EXPECT_FALSE(five.gfx.framebuffer_cleared);
    EXPECT_TRUE(five.finish().empty());

    Frame seven, six;
    // Seven values draw the same as six: the odd last value is dropped, and 1.9 and 1.7 truncate
    // to 1.
    seven.call(gfx_triangle, {1.9, 1, 8, 1.7, 1, 6, 30});
    six.call(gfx_triangle, {1, 1, 8, 1, 1, 6});
    const PixelMap triangle = six.finish();
    EXPECT_EQ(seven.finish(), triangle);
    EXPECT_EQ(triangle, PixelMap(Expect().span(1, 1, 8).span(2, 1, 7).span(3, 1, 6).span(4, 1, 4).span(5, 1, 3)
                                     .span(6, 1, 2)));

    // Truncated toward zero, not floored: -0.9 is column 0.
    Frame negative;
    // -0.9 truncates to 0, so pixel (0, 1) is covered.
    negative.call(gfx_triangle, {-0.9, 1, 8, 1, -0.5, 6});
    EXPECT_EQ(negative.finish().count(test::PixelKey{0, 1}), 1u);
}

TEST(GfxTriangleTest, AtMost512Points) {
    std::vector<double> values;
    // There are 2000 values, or 1000 points. The x values are kept in 0..39 and the y values in
    // 0..29 by the modulo. Only the first 512 points (1024 values) should be used.
    for (int i = 0; i < 2000; ++i) values.push_back(i % 2 == 0 ? (i * 37) % 40 : (i * 53) % 30);
    std::vector<int32_t> xs, ys;
    std::vector<double> centres;
    for (int i = 0; i < 1024; i += 2) {
        xs.push_back(static_cast<int32_t>(values[i])), ys.push_back(static_cast<int32_t>(values[i + 1]));
        // Under hq the polygon passes through pixel centres, each value plus 0.5.
        centres.push_back(values[i] + 0.5), centres.push_back(values[i + 1] + 0.5);
    }
    Frame exact;
    exact.call(gfx_triangle, values);
    MemBitmap expected = test::canvas(40, 30);
    fill_convex_polygon(expected, xs.data(), ys.data(), 512, white, 1, 0);
    EXPECT_EQ(exact.finish(), changed(expected));

    Frame hq(true);
    hq.call(gfx_triangle, values);
    EXPECT_EQ(hq.finish(), hq_picture(build_polygon(centres.data(), 512)));
}

TEST(GfxRoundRectTest, SizesAndRouting) {
    // Zero width, negative height and a NaN width draw nothing and trigger no clear, even under
    // hq.
    for (std::vector<double> args : {std::vector<double>{2, 2, 0, 10, 3}, {2, 2, 10, -1, 3},
                                     {2, 2, std::numeric_limits<double>::quiet_NaN(), 10, 3}}) {
        Frame f(true);
        f.program.gfx_clear = 0;
        f.call(gfx_roundrect, args);
        EXPECT_FALSE(f.gfx.framebuffer_cleared);
        EXPECT_TRUE(f.finish().empty());
    }
    Frame hq(true);
    hq.call(gfx_roundrect, {2, 3, 20, 12, 4.9});
    // Under hq the corners follow build_rounded_frame at the corner shifted by half a pixel. The
    // radius 4.9 shows up there as 4.
    EXPECT_EQ(hq.finish(), hq_picture(build_rounded_frame(2.5, 3.5, 20, 12, 4, 1)));

    Frame exact;
    exact.call(gfx_roundrect, {1, 1, 12, 8, 3.7, 0});
    // The exact outline with radius 3.7: rows 1 and 9 span columns 3 to 11, rows 2 and 8 mark
    // columns 2 and 12, and columns 1 and 13 run down rows 3 to 7.
    EXPECT_EQ(exact.finish(), PixelMap(Expect().span(1, 3, 11).at(2, {2, 12}).rows(3, 7, 1, 1).rows(3, 7, 13, 13)
                                           .at(8, {2, 12}).span(9, 3, 11)));
}

TEST(GfxGradRectTest, ArgumentCounts) {
    Frame flat;
    flat.program.gfx_r = 0;  // the drawing colour is not used
    // The rectangle floors to columns 1 to 3 and rows 2 to 3. Its colour comes from the fifth to
    // eighth values (1, 0, 1, 1), which gives 0xFFFF00FF.
    flat.call(gfx_gradrect, {1.5, 2.5, 3.9, 2, 1, 0, 1, 1});
    EXPECT_EQ(flat.finish(), PixelMap(Expect(0xFFFF00FF).rows(2, 3, 1, 3)));

    Frame ramp;
    // The ninth value adds 0.2 red per column: column 1 gets 0x33 and column 2 gets 0x66. Column 0
    // keeps red 0, so it matches the black start and is absent from the map.
    ramp.call(gfx_gradrect, {0, 0, 3, 1, 0, 0, 0, 1, 0.2, 0, 0, 0, 0.5});
    EXPECT_EQ(ramp.finish(), PixelMap(Expect(0xFF330000).at(0, {1}).value(0xFF660000).at(0, {2})));

    // Seven arguments draw nothing but count as drawing: the deferred clear
    // replaces the previous picture.
    Frame seven;
    // This clear value gives 0x00FF0000, the same word as 255 in the rectangle test.
    seven.program.gfx_clear = 0x0000FF;
    seven.call(gfx_gradrect, {0, 0, 5, 5, 1, 1, 1});
    EXPECT_TRUE(seven.gfx.framebuffer_cleared);
    EXPECT_EQ(get_pixel(seven.gfx.framebuffer, 0, 0), 0x00FF0000u);
}

TEST(GfxGetPixelTest, ReadsThePenPixel) {
    Frame f;
    put_pixel(f.gfx.framebuffer, 3, 4, 0x80FF8000, 1, 0);
    // The pen coordinates truncate to pixel (3, 4). The call returns 1 and writes each channel
    // divided by 255.
    f.program.gfx_x = 3.9, f.program.gfx_y = 4.2;
    double r = -1, g = -1, b = -1;
    EXPECT_EQ(gfx_getpixel(f.program, &r, &g, &b), 1.0);
    EXPECT_EQ(r, 1.0);
    EXPECT_EQ(g, 128.0 / 255.0);
    EXPECT_EQ(b, 0.0);

    // Positions left of, right of or below the frame, a NaN and huge values all return 0 and zero
    // every channel.
    for (auto [x, y] : {std::pair{-1.0, 0.0}, {40.0, 0.0}, {0.0, 30.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0},
                        {1e300, -1e300}}) {
        f.program.gfx_x = x, f.program.gfx_y = y;
        r = g = b = -1;
        EXPECT_EQ(gfx_getpixel(f.program, &r, &g, &b), 0.0);
        EXPECT_EQ(r + g + b, 0.0);
    }

    test::TestProgram no_context;
    r = g = b = 0.5;
    // Without a context the call returns 0.5, the value r already held, and leaves g as it was.
    EXPECT_EQ(gfx_getpixel(no_context, &r, &g, &b), 0.5);
    EXPECT_EQ(g, 0.5);
}

// The read sees what anti-aliased fills have drawn so far, and does not
// count as drawing: before the first drawing of a frame it sees the
// previous picture.
TEST(GfxGetPixelTest, FlushesPendingFillsAndDoesNotClear) {
    Frame f(true);
    f.call(gfx_circle, {10, 10, 5, 1});
    f.program.gfx_x = 10, f.program.gfx_y = 10;
    double r = 0, g = 0, b = 0;
    // The read flushes the pending disc first, so the red it returns is the disc's.
    gfx_getpixel(f.program, &r, &g, &b);
    EXPECT_EQ(r, 1.0);
    EXPECT_FALSE(f.gfx.hq_pending());

    Frame previous;
    previous.program.gfx_clear = 0;
    // With the lazy clear armed, the read still sees the white pixel from before the frame's first
    // drawing, and it leaves the clear undone.
    put_pixel(previous.gfx.framebuffer, 0, 0, white, 1, 0);
    gfx_getpixel(previous.program, &r, &g, &b);
    EXPECT_EQ(b, 1.0);
    EXPECT_FALSE(previous.gfx.framebuffer_cleared);
}

}  // namespace
}  // namespace jsfx
