// The drawing-call trace on standard error, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "jsfx/gfx/gfx_context.h"
#include "support/test_program.h"

namespace jsfx {
namespace {

// The trace switch is read once per process, at the first traced call, so it
// is set before any test runs. An empty value counts as set.
const bool trace_switched_on = [] {
    setenv("JSFX_GFX_TRACE", "", 1);
    // Returning true lets the tests assert that the switch was set before their first traced call.
    return true;
}();

class GfxTraceTest : public testing::Test {
protected:
    GfxTraceTest() {
        // These values make up the state suffix expected after each traced call, for example
        // rgba=1,0.5,0.25,1 mode=0 dest=-1 x=10 y=20.
        program.gfx_r = 1, program.gfx_g = 0.5, program.gfx_b = 0.25, program.gfx_a = 1;
        program.gfx_mode = 0, program.gfx_dest = -1, program.gfx_x = 10, program.gfx_y = 20;
    }
    test::TestProgram program;
};

TEST_F(GfxTraceTest, ScriptedCallsPrintExactLines) {
    ASSERT_TRUE(trace_switched_on);
    // Arguments print with enough digits to round-trip, so 0.1 appears as 0.10000000000000001 and
    // 1.0 / 3 as 0.33333333333333331.
    double a[] = {1, 2, 3.5, 0.1};
    double* rect_args[] = {&a[0], &a[1], &a[2], &a[3]};
    double b[] = {0, -1, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                  1.0 / 3};
    double* line_args[] = {&b[0], &b[1], &b[2], &b[3], &b[4]};
    const std::string hello = "hello";
    // Five bytes with a NUL in the middle; the trace shows only 'ab', ending the text at the NUL.
    const std::string with_zero("ab\0cd", 5);

    testing::internal::CaptureStderr();
    GfxContext::trace_gfx_call("gfx_rect", 4, rect_args, program);
    // The mode prints as the decimal 48, the state's 0.333 stays short, 1e300 prints as 1e+300 and
    // negative zero keeps its sign as -0.
    program.gfx_mode = 0x30, program.gfx_a = 0.333, program.gfx_x = 1e300, program.gfx_y = -0.0;
    program.gfx_dest = 3;
    GfxContext::trace_gfx_call("gfx_line", 5, line_args, program);
    // A call with no arguments and a null array prints empty parentheses.
    GfxContext::trace_gfx_call("gfx_setfont", 0, nullptr, program);
    program.gfx_r = -std::numeric_limits<double>::infinity();
    // The text call prints only as many arguments as its count, here 1 and 2.
    GfxContext::trace_gfx_text_call(&hello, 2, rect_args, program);
    // A null string prints as '?' with an empty argument list.
    GfxContext::trace_gfx_text_call(nullptr, 0, nullptr, program);
    GfxContext::trace_gfx_text_call(&with_zero, 1, line_args, program);
    const std::string out = testing::internal::GetCapturedStderr();

    EXPECT_EQ(out,
              "gfx_rect(1, 2, 3.5, 0.10000000000000001) rgba=1,0.5,0.25,1 mode=0 dest=-1 x=10 y=20\n"
              "gfx_line(0, -1, nan, inf, 0.33333333333333331) rgba=1,0.5,0.25,0.333 mode=48 dest=3 x=1e+300 y=-0\n"
              "gfx_setfont() rgba=1,0.5,0.25,0.333 mode=48 dest=3 x=1e+300 y=-0\n"
              "gfx_drawstr 'hello' (1, 2) rgba=-inf,0.5,0.25,0.333 mode=48 dest=3 x=1e+300 y=-0\n"
              "gfx_drawstr '?' () rgba=-inf,0.5,0.25,0.333 mode=48 dest=3 x=1e+300 y=-0\n"
              "gfx_drawstr 'ab' (0) rgba=-inf,0.5,0.25,0.333 mode=48 dest=3 x=1e+300 y=-0\n");
}

TEST_F(GfxTraceTest, SwitchIsReadOncePerProcess) {
    double v = 5;
    double* args[] = {&v};
    testing::internal::CaptureStderr();
    GfxContext::trace_gfx_call("gfx_circle", 1, args, program);
    // Unsetting the variable between the two calls changes nothing: both lines are written and
    // gfx_trace stays true, because the value was read once.
    unsetenv("JSFX_GFX_TRACE");
    GfxContext::trace_gfx_call("gfx_circle", 1, args, program);
    const std::string out = testing::internal::GetCapturedStderr();
    const std::string line = "gfx_circle(5) rgba=1,0.5,0.25,1 mode=0 dest=-1 x=10 y=20\n";
    EXPECT_EQ(out, line + line);
    EXPECT_TRUE(GfxContext::gfx_trace());
}

TEST_F(GfxTraceTest, LongNamesAreNotCut) {
    // A 2000-character name comes back whole, followed by the usual state suffix.
    const std::string name(2000, 'n');
    EXPECT_EQ(GfxContext::format_gfx_call(name.c_str(), 0, nullptr, program),
              name + "() rgba=1,0.5,0.25,1 mode=0 dest=-1 x=10 y=20\n");
}

}  // namespace
}  // namespace jsfx
