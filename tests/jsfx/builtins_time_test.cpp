// The clock built-ins.
#include "jsfx/builtins_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>

#include "support/test_program.h"

namespace jsfx {
namespace {

TEST(TimeBuiltin, WholeSecondsSinceTheEpochIntoTheOptionalVariable) {
    test::TestProgram program;
    // earliest is read before the call and the upper bound after it, so the result must lie
    // between two readings of the same clock.
    const double earliest = static_cast<double>(std::time(nullptr));
    double v = -1;
    double* args[] = {&v};
    // time returns whole seconds and also stores them into its one optional argument.
    const double t = time(program, 1, args);
    EXPECT_EQ(v, t);
    EXPECT_EQ(t, std::floor(t));
    EXPECT_GE(t, earliest);
    EXPECT_LE(t, static_cast<double>(std::time(nullptr)));
    // Without arguments it still returns the time, never earlier than the first call.
    EXPECT_GE(time(program, 0, nullptr), t);
}

TEST(TimePreciseBuiltin, ReadsTheProgramsClock) {
    test::TestProgram program;
    // time_precise calls the program's clock function, so a fixed value makes the result exact.
    program.clock = [] { return 1234.5625; };
    double v = 0;
    double* args[] = {&v};
    EXPECT_EQ(time_precise(program, 1, args), 1234.5625);
    EXPECT_EQ(v, 1234.5625);
    EXPECT_EQ(time_precise(program, 0, nullptr), 1234.5625);
}

TEST(TimePreciseBuiltin, DefaultClockIsMonotonic) {
    test::TestProgram program;
    double previous = time_precise(program, 0, nullptr);
    for (int i = 0; i < 1000; ++i) {
        const double now = time_precise(program, 0, nullptr);
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(TimePreciseBuiltin, EmptyClockThrows) {
    test::TestProgram program;
    program.clock = nullptr;
    // clock is a std::function, so calling an empty one makes time_precise throw
    // bad_function_call.
    EXPECT_THROW(time_precise(program, 0, nullptr), std::bad_function_call);
}

}  // namespace
}  // namespace jsfx
