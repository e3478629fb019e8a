// pow, invsqrt and the rand built-in.
#include "jsfx/builtins_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "jsfx/random.h"

namespace jsfx {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Must stay the first test in this file that draws from the process-wide
// stream: it checks the stream's seeding on first use.
TEST(RandBuiltin, FirstDrawOfTheProcessComesFromTheDefaultSeed) {
    EXPECT_EQ(rand(1), 0.2277255121152848);
}

TEST(RandBuiltin, RangeIsFloorOfXButAtLeastOne) {
    struct Case {
        double x, upper;
    };
    const Case cases[] = {{1, 1}, {0.5, 1}, {0, 1}, {-3, 1}, {-inf, 1}, {10.7, 10}, {2, 2}, {1e9, 1e9}, {1e300, 1e300}};
    for (const Case& c : cases) {
        Mt19937 reference;
        Mt19937 generator;
        for (int i = 0; i < 2000; ++i) {
            const double r = rand_from(generator, c.x);
            ASSERT_GE(r, 0.0) << c.x;
            ASSERT_LT(r, c.upper) << c.x;
            ASSERT_EQ(r, reference.next() * 0x1p-32 * c.upper) << c.x;
        }
        EXPECT_GE(rand(c.x), 0.0);
        EXPECT_LT(rand(c.x), c.upper);
    }
}

TEST(RandBuiltin, NanGivesNanAndKeepsTheStreamInStep) {
    Mt19937 generator, reference;
    EXPECT_TRUE(std::isnan(rand_from(generator, nan)));
    reference.next();
    EXPECT_EQ(rand_from(generator, 1), reference.next() * 0x1p-32);
    EXPECT_TRUE(std::isnan(rand(nan)));
}

TEST(PowBuiltin, IsTheLibraryPow) {
    EXPECT_EQ(pow(2, 10), 1024.0);
    EXPECT_EQ(pow(10, -2), std::pow(10.0, -2.0));
    EXPECT_EQ(pow(0, 0), 1.0);
    EXPECT_TRUE(std::isnan(pow(-8, 1.0 / 3)));
    EXPECT_EQ(pow(10, 400), inf);
}

TEST(InvsqrtBuiltin, OneNewtonStepFromTheBitTrick) {
    // The classic approximation after one Newton step at x = 1.
    EXPECT_NEAR(invsqrt(1.0), 0.998307, 1e-6);
    for (double x : {1e-30, 1e-6, 0.01, 0.5, 2.0, 3.0, 100.0, 12345.678, 1e20, 1e30}) {
        EXPECT_NEAR(invsqrt(x) * std::sqrt(x), 1.0, 0.00176) << x;
    }
}

TEST(InvsqrtBuiltin, ValuesOutsideTheFloatRangeAreDefined) {
    // Beyond the float range the input narrows to an infinity, whose bits
    // still go through the trick; the sanitizer build checks no step is undefined.
    for (double x : {0.0, -0.0, -1.0, -1e300, 1e300, 1e-300, inf, -inf, nan, 3.4e38, 3.5e38}) invsqrt(x);
    EXPECT_TRUE(std::isnan(invsqrt(nan)));
}

}  // namespace
}  // namespace jsfx
