// The editor draws thousands of shapes, lines and labels per frame: once the
// shape storage, the coverage buffer and the glyph cache have warmed up, a
// drawing call and the flush of its batch allocate nothing.
#include <gtest/gtest.h>

#include <vector>

#include "jsfx/gfx/builtins/draw.h"
#include "jsfx/gfx/builtins/text.h"
#include "jsfx/gfx/builtins/hq.h"
#include "gfx_builtin_fixture.h"
#include "support/alloc_counter.h"

namespace jsfx::test {
namespace {

constexpr int warm_up_calls = 3;
constexpr int counted_calls = 20;
constexpr double area_points = 64;

struct DrawCase {
    const char* name;
    double (*builtin)(Program&, int, double* const*);
    std::vector<double> args;
};

class DrawAllocationTest : public GfxBuiltinTest {
protected:
    // Calls the built-in with arguments set up beforehand (the fixture's
    // call() builds its argument list on the heap).
    struct PreparedCall {
        ArgcBuiltin builtin;
        std::vector<double> values;
        std::vector<double*> pointers;
        PreparedCall(ArgcBuiltin fn, std::vector<double> v) : builtin(fn), values(std::move(v)) {
            for (double& x : values) pointers.push_back(&x);
        }
        void operator()(Program& p) { builtin(p, static_cast<int>(pointers.size()), pointers.data()); }
    };

    // Draws the case, alternating two colours so that every other call
    // composites the pending batch, and returns the allocations counted
    // after the warm-up.
    size_t allocations(const DrawCase& c) {
        PreparedCall call(c.builtin, c.args);
        auto draw = [&](int i) {
            program.gfx_r = i % 2 ? 0.25 : 0.75;
            program.gfx_x = 7, program.gfx_y = 9;
            call(program);
        };
        for (int i = 0; i < warm_up_calls; ++i) draw(i);
        gfx.flush_hq();
        AllocationScope scope;
        for (int i = 0; i < counted_calls; ++i) draw(i);
        gfx.flush_hq();
        return scope.count();
    }
};

TEST_F(DrawAllocationTest, ShapesLinesAndFlushesAllocateNothingAfterWarmUp) {
    program.gfx_hq = 1;
    frame(240, 160);
    for (int k = 0; k < area_points; ++k) {
        program.memory[k] = 3 * k;
        program.memory[100 + k] = 80 + 30 * ((k * 37) % 7 - 3);
    }
    const DrawCase cases[] = {
        {"gfx_hq_rrect", gfx_hq_rrect, {10.3, 10.6, 150, 90, 12}},
        {"gfx_hq_disc", gfx_hq_disc, {80, 70, 40}},
        {"gfx_hq_line round", gfx_hq_line, {5, 5, 200, 140, 3}},
        {"gfx_hq_line butt", gfx_hq_line, {5, 5, 200, 140, 3, 0}},
        {"gfx_hq_arc with caps", gfx_hq_arc, {120, 80, 50, 0.5, 4, 6, 1}},
        {"gfx_hq_arc full turn", gfx_hq_arc, {120, 80, 50, 0, 7, 6}},
        {"gfx_hq_area", gfx_hq_area, {0, 100, area_points, 150, 1}},
        {"gfx_line, short", gfx_line, {30, 40, 31, 79}},
        {"gfx_line, long", gfx_line, {3, 4, 230, 150}},
        {"gfx_circle ring", gfx_circle, {100, 80, 30}},
        {"gfx_circle filled", gfx_circle, {100, 80, 30, 1}},
        {"gfx_arc", gfx_arc, {100, 80, 30, -1, 2}},
        {"gfx_triangle", gfx_triangle, {10, 10, 200, 40, 60, 150, 5, 90}},
        {"gfx_roundrect", gfx_roundrect, {10, 10, 200, 120, 9}},
    };
    for (const DrawCase& c : cases) EXPECT_EQ(allocations(c), 0u) << c.name;
}

TEST_F(DrawAllocationTest, TextAllocatesNothingOnceItsGlyphsAreCached) {
    frame(240, 160);
    const double label = text("Release 120.5 ms  A2", 1);
    const double two_lines = text("-6.0 dB\nGain", 2);
    for (const double style : {0.0, 'S' + 0.0, 'O' + 0.0, 'Z' + 0.0}) {
        call(gfx_setfont, {1, text("Arial", 5), 14, style});
        for (const DrawCase& c : {DrawCase{"label", gfx_drawstr, {label}},
                                  DrawCase{"two lines, centred in a box", gfx_drawstr, {two_lines, 5, 200, 100}}}) {
            EXPECT_EQ(allocations(c), 0u) << c.name << ", style " << style;
        }
    }
    call(gfx_setfont, {0});
    EXPECT_EQ(allocations({"built-in font", gfx_drawstr, {label}}), 0u);
}

}  // namespace
}  // namespace jsfx::test
