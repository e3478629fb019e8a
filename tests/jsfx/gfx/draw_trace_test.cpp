// Which drawing built-ins print a trace line, under which name, and when.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "jsfx/gfx/builtins/draw.h"
#include "jsfx/gfx/gfx_context.h"
#include "support/test_program.h"

namespace jsfx {
namespace {

// The trace switch is read once per process, so it is set before any test.
const bool trace_switched_on = [] {
    setenv("JSFX_GFX_TRACE", "1", 1);
    return true;
}();

using Builtin = double (*)(Program&, int, double* const*);

std::string trace_of(Program& program, Builtin f, std::vector<double> values) {
    std::vector<double*> ptrs;
    for (double& v : values) ptrs.push_back(&v);
    testing::internal::CaptureStderr();
    f(program, static_cast<int>(ptrs.size()), ptrs.data());
    return testing::internal::GetCapturedStderr();
}

TEST(DrawTraceTest, TracedCallsAndTheirNames) {
    ASSERT_TRUE(trace_switched_on);
    test::TestProgram program;
    GfxContext gfx;
    program.gfx = &gfx;
    gfx.begin_frame(program, 8, 8, 1);
    program.gfx_dest = -5;  // no target: the trace comes before the target
    const struct {
        const char* name;
        Builtin f;
        std::vector<double> args;
    } traced[] = {
        {"gfx_rect", gfx_rect, {1, 2, 3, 4}},
        {"gfx_line", gfx_line, {1, 2, 3, 4}},
        {"gfx_lineto", gfx_lineto, {1, 2}},
        {"gfx_circle", gfx_circle, {1, 2, 3}},
        {"gfx_arc", gfx_arc, {1, 2, 3, 4, 5}},
        {"gfx_triangle", gfx_triangle, {1, 2, 3, 4, 5}},
        {"gfx_roundrect", gfx_roundrect, {1, 2, 3, 4, 5}},
        {"gfx_gradrect", gfx_gradrect, {1, 2, 3}},
    };
    for (const auto& c : traced) {
        const std::string line = trace_of(program, c.f, c.args);
        EXPECT_EQ(line.rfind(std::string(c.name) + "(1, 2", 0), 0u) << line;
        EXPECT_NE(line.find(" dest=-5 "), std::string::npos) << line;
    }
    EXPECT_EQ(trace_of(program, gfx_set, {1}), "");
    testing::internal::CaptureStderr();
    double r = 0, g = 0, b = 0;
    gfx_getpixel(program, &r, &g, &b);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Without a context only gfx_lineto traces.
TEST(DrawTraceTest, WithoutAContextOnlyLinetoTraces) {
    test::TestProgram program;
    EXPECT_EQ(trace_of(program, gfx_lineto, {1, 2}).rfind("gfx_lineto(1, 2)", 0), 0u);
    EXPECT_EQ(trace_of(program, gfx_line, {1, 2, 3, 4}), "");
    EXPECT_EQ(trace_of(program, gfx_rect, {1, 2, 3, 4}), "");
}

}  // namespace
}  // namespace jsfx
