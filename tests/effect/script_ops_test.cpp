/*
 * Tests the script's numeric primitives. Truth and equality use an epsilon of 0.00001. Non-finite
 * and very small values are flushed to zero. min and max give ties to the second operand, mod
 * works on truncated magnitudes and loop counts are capped. Cell references land in memory or,
 * when too large, in the scratch cell.
 */
#include "effect/script_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/test_program.h"

namespace jsfx::script {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(ScriptOps, TruthNeedsAMagnitudeOfAtLeastTheEpsilon) {
    EXPECT_TRUE(truth(0.00001));
    EXPECT_TRUE(truth(-0.00001));
    EXPECT_TRUE(truth(inf));
    // 0.0000099 is below the epsilon, so it counts as false; NaN is false too.
    EXPECT_FALSE(truth(0.0000099));
    EXPECT_FALSE(truth(-0.0));
    EXPECT_FALSE(truth(nan));
}

TEST(ScriptOps, EqualityHoldsWithinTheEpsilon) {
    EXPECT_TRUE(equal(1, 1.000009));
    EXPECT_FALSE(equal(1, 1.00002));
    EXPECT_FALSE(equal(nan, nan));
    EXPECT_TRUE(not_equal(nan, 0));
    EXPECT_FALSE(equal(inf, inf));  // the difference is NaN
}

TEST(ScriptOps, FlushZeroesNonFiniteAndTinyValues) {
    EXPECT_EQ(flush(nan), 0.0);
    EXPECT_EQ(flush(inf), 0.0);
    EXPECT_EQ(flush(-inf), 0.0);
    // 0x1p-1022 is the smallest normal double, yet it is zeroed; 0x1p-1021 is the first value here
    // that survives.
    EXPECT_EQ(flush(0x1p-1022), 0.0);
    EXPECT_EQ(flush(-0x1.fffffffffffffp-1022), 0.0);
    EXPECT_EQ(flush(0x1p-1021), 0x1p-1021);
    EXPECT_EQ(flush(-1e300), -1e300);
    // Flushing -0.0 gives +0.
    EXPECT_FALSE(std::signbit(flush(-0.0)));
}

TEST(ScriptOps, MinAndMaxLetTheSecondOperandWinTies) {
    EXPECT_EQ(min(2, 3), 2);
    EXPECT_EQ(max(2, 3), 3);
    // On a tie the second operand wins, so max(0.0, -0.0) is -0.0, and a NaN second operand comes
    // through.
    EXPECT_TRUE(std::signbit(max(0.0, -0.0)));
    EXPECT_TRUE(std::isnan(max(1, nan)));
}

TEST(ScriptOps, ModTakesTheRemainderOfTruncatedMagnitudes) {
    EXPECT_EQ(mod(64, 64), 0);
    EXPECT_EQ(mod(65.9, 64), 1);
    // Signs are dropped before the remainder: -7 and 3 give 7 mod 3 = 1; 7 and -3.5 truncate to 7
    // mod 3 = 1; a divisor of 0.5 truncates to 0 and leaves the dividend.
    EXPECT_EQ(mod(-7, 3), 1);
    EXPECT_EQ(mod(7, -3.5), 1);
    EXPECT_EQ(mod(5.5, 0), 5.5);  // a zero divisor leaves the dividend
    EXPECT_EQ(mod(5.5, 0.5), 5.5);
    // 8000 * 300000 + 17 is 2400000017, above the 32-bit signed range, and the remainder is still
    // 17.
    EXPECT_EQ(mod(8000.0 * 300000 + 17, 8000), 17);  // past the 32-bit range
}

TEST(ScriptOps, LoopCountTruncatesAndCaps) {
    EXPECT_EQ(loop_count(2.9), 2);
    EXPECT_EQ(loop_count(0.99), 0);
    EXPECT_EQ(loop_count(-3), 0);
    EXPECT_EQ(loop_count(nan), 0);
    // Counts are capped at 1048576 iterations.
    EXPECT_EQ(loop_count(1e12), 1048576);
}

TEST(ScriptOps, CellReferencesLandOnCellZeroOrScratch) {
    test::TestProgram p(1024);
    const struct {
        double index;
        double* expected;
    } cases[] = {
        {5, &p.memory[5]},       {4.99999, &p.memory[5]},   {4.99998, &p.memory[4]}, {-3, &p.memory[0]},
        {nan, &p.memory[0]},     {1023, &p.memory[1023]},   {1024, &p.scratch},      {4294967295.0, &p.scratch},
        {inf, &p.scratch},       {-inf, &p.memory[0]},
    };
    // 4.99999 reaches 5 through the index bias while 4.99998 truncates to 4. Negative values, NaN
    // and -inf go to cell 0. Index 1024 and above, including +inf, go to scratch in a 1024-cell
    // memory.
    for (const auto& c : cases) EXPECT_EQ(&cell(p, c.index), c.expected) << c.index;
}

}  // namespace
}  // namespace jsfx::script
