// memset, memcpy, freembuf and __memtop on a program's memory block.
#include "jsfx/builtins_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "support/test_program.h"

namespace jsfx {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Memory holds 1, 2, 3, ... so every move and fill is visible.
class MemoryBuiltinsTest : public ::testing::Test {
protected:
    // The block size, and also the number of cells compared after each call.
    static constexpr uint32_t size = 1000;

    // Cell i holds i + 1, so any misplaced copy or fill changes a visible value. before keeps that
    // snapshot, and the case loops call SetUp again to restore it between cases.
    void SetUp() override {
        std::iota(program.memory, program.memory + size, 1.0);
        before.assign(program.memory, program.memory + size);
    }
    std::vector<double> memory() const { return {program.memory, program.memory + size}; }

    test::TestProgram program{size};
    std::vector<double> before;
};

struct MemsetCase {
    double dest, count;
    int first, filled;  // cells [first, first + filled) receive the value
};

TEST_F(MemoryBuiltinsTest, MemsetFillsOnlyTheCellsInsideTheBlock) {
    // Worked case: dest -5 becomes -4, so the run -4..5 loses four cells and fills cells 0..5;
    // -5.5 becomes -5, leaving cells 0..4. Runs that pass the end are cut at size, a NaN start
    // counts as 0, and a NaN, zero or negative count fills nothing.
    const MemsetCase cases[] = {
        {10, 5, 10, 5},
        // Negative indices truncate toward zero after the bias: -5 is -4.
        {-5, 10, 0, 6},
        {-5.5, 10, 0, 5},
        {size - 2, 10, size - 2, 2},
        {size, 10, 0, 0},
        {-20, 10, 0, 0},
        {10, 0, 0, 0},
        {10, -3, 0, 0},
        {0, 1e300, 0, size},
        {0, inf, 0, size},
        {-inf, inf, 0, 0},  // the shortening cancels the whole run
        {nan, 3, 0, 3},
        {3, nan, 0, 0},
        {1e300, 5, 0, 0},
        {-1e300, 1e300, 0, 0},
        {2147483647.0, 2147483647.0, 0, 0},
    };
    for (const MemsetCase& c : cases) {
        SetUp();
        double dest = c.dest, value = -7.5, count = c.count;
        // memset returns the same pointer it was given for dest.
        EXPECT_EQ(memset(program, &dest, &value, &count), &dest);
        std::vector<double> want = before;
        // When filled is 0, fill_n does nothing and the expected memory equals the snapshot.
        std::fill_n(want.begin() + c.first, c.filled, -7.5);
        EXPECT_EQ(memory(), want) << "memset(" << c.dest << ", v, " << c.count << ")";
    }
}

TEST_F(MemoryBuiltinsTest, MemsetStoresTheValueUnconverted) {
    double dest = 0, value = nan, count = 2;
    memset(program, &dest, &value, &count);
    // The NaN is stored as it is; only the count decides which cells change.
    EXPECT_TRUE(std::isnan(program.memory[0]) && std::isnan(program.memory[1]));
    EXPECT_EQ(program.memory[2], 3.0);
}

struct MemcpyCase {
    double dest, src, count;
    int to, from, moved;  // cells [from, from + moved) land at [to, to + moved)
};

TEST_F(MemoryBuiltinsTest, MemcpyMovesTheClippedRunAndHandlesOverlap) {
    // Worked case for both shifts: dest -4 becomes -3 and src -3 becomes -2. Dropping the three
    // cells that fall before dest 0 moves src to 1 and the count to 7, so cells 1..7 land at 0..6.
    // A run is also cut where either end reaches size.
    const MemcpyCase cases[] = {
        {10, 0, 20, 10, 0, 20},  // overlapping, moving up
        {0, 10, 20, 0, 10, 20},  // overlapping, moving down
        {5, 5, 10, 0, 0, 0},
        // Negative indices truncate toward zero after the bias: -3 is -2.
        {0, -3, 10, 2, 0, 8},
        {0, -3.5, 10, 3, 0, 7},
        {-4, 0, 10, 0, 3, 7},
        {-4, -3, 10, 0, 1, 7},  // both shifts apply
        {size - 5, 0, 10, size - 5, 0, 5},
        {0, size - 5, 10, 0, size - 5, 5},
        {0, size, 10, 0, 0, 0},
        {size, 0, 10, 0, 0, 0},
        {0, 10, -1, 0, 0, 0},
        {0, 10, 1e300, 0, 10, size - 10},
        {nan, 10, 5, 0, 10, 5},
        {10, 0, nan, 0, 0, 0},
        {-inf, inf, inf, 0, 0, 0},
        {inf, -inf, inf, 0, 0, 0},
        {-1e300, -1e300, 1e300, 0, 0, 0},
        {2147483647.0, -2147483648.0, 2147483647.0, 0, 0, 0},
    };
    for (const MemcpyCase& c : cases) {
        SetUp();
        double dest = c.dest, src = c.src, count = c.count;
        EXPECT_EQ(memcpy(program, &dest, &src, &count), &dest);
        std::vector<double> want = before;
        // The expected cells come from the untouched snapshot, so an overlapping run must come out
        // as if the whole source were read before any write.
        std::copy_n(before.begin() + c.from, c.moved, want.begin() + c.to);
        EXPECT_EQ(memory(), want) << "memcpy(" << c.dest << ", " << c.src << ", " << c.count << ")";
    }
}

TEST_F(MemoryBuiltinsTest, FreembufAndMemtopReportWithoutChangingAnything) {
    double top = 12.5;
    // freembuf returns its argument pointer and leaves both the block and the value as they were.
    EXPECT_EQ(freembuf(program, &top), &top);
    EXPECT_EQ(top, 12.5);
    EXPECT_EQ(memory(), before);
    // __memtop reports the block size in cells.
    EXPECT_EQ(__memtop(program), size);
}

TEST(MemtopTest, DefaultBlockHasTheEffectsSize) {
    test::TestProgram program(0);
    // A size of 0 gives the default block of 8388608 (2^23) cells.
    EXPECT_EQ(__memtop(program), 8388608.0);
}

}  // namespace
}  // namespace jsfx
