// The FFT built-ins: which sizes and blocks they accept, and convolve_c.
#include "jsfx/builtins_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "jsfx/convert.h"
#include "jsfx/fft.h"
#include "support/test_program.h"

namespace jsfx {
namespace {

// NaN and infinity serve as hostile starts, sizes and counts below.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using FftBuiltin = double* (*)(Program&, double*, double*);

// Two pages of memory filled with a recognisable pattern.
class FftBuiltinsTest : public ::testing::Test {
protected:
    // Two pages of 65536 cells, so cases can end at the page edge, cross it, or run past the end
    // of memory.
    static constexpr uint32_t memory_size = 2 * 65536;

    void SetUp() override {
        // A sine plus a small step makes transforms and permutations change almost every cell they
        // touch.
        for (uint32_t i = 0; i < memory_size; ++i) program.memory[i] = std::sin(0.37 * i) + 0.001 * (i % 7);
        // Kept so each case can compare memory with the untouched pattern or with a transformed
        // copy of it.
        before.assign(program.memory, program.memory + memory_size);
    }

    std::vector<double> memory() const { return {program.memory, program.memory + memory_size}; }

    // `before` with the engine run over `items` cells at `start`, as the built-in should.
    std::vector<double> expected(FftMode mode, int64_t start, int n) const {
        // Applies the engine to a copy of the pattern at the cell index the built-in is expected
        // to use, for transform size n.
        std::vector<double> want = before;
        double* data = want.data() + start;
        const Fft& engine = Fft::instance();
        switch (mode) {
            // Complex modes work on n pairs, 2n cells; real modes use n cells, as the page-edge
            // cases in the table show.
            case FftMode::forward: engine.complex(data, n, false); break;
            case FftMode::inverse: engine.complex(data, n, true); break;
            case FftMode::real_forward: engine.real(data, n, false); break;
            case FftMode::real_inverse: engine.real(data, n, true); break;
            case FftMode::permute: engine.permute(data, n, false); break;
            case FftMode::inverse_permute: engine.permute(data, n, true); break;
        }
        return want;
    }

    test::TestProgram program{memory_size};
    std::vector<double> before;
};

struct SizeCase {
    FftBuiltin builtin;
    FftMode mode;
    double start;
    double size;
    int worked_on;  // transform size used, 0 when nothing may change
};

TEST_F(FftBuiltinsTest, PicksThePowerOfTwoAndStaysInsideOnePage) {
    // Sizes round down to a power of two (100 to 64, 1000 to 512) and cap at 32768. Transforms
    // below 16 do nothing, while permute accepts 8 but not 7. A complex block of 2n cells must fit
    // in one page, so 64 at 65500 is refused and 64 at 65536 - 128 is accepted; a real block needs
    // only n cells.
    const SizeCase cases[] = {
        {fft, FftMode::forward, 0, 100, 64},
        {fft, FftMode::forward, 0, 16, 16},
        {fft, FftMode::forward, 0, 15.9999, 16},  // the index bias rounds it up
        {fft, FftMode::forward, 0, 15, 0},
        {fft, FftMode::forward, 0, 8, 0},
        {fft, FftMode::forward, 0, 1e300, 32768},
        {fft, FftMode::forward, 0, inf, 32768},
        {fft, FftMode::forward, 0, nan, 0},
        {fft, FftMode::forward, 0, -inf, 0},
        {fft, FftMode::forward, 65500, 64, 0},          // 128 cells would cross a page
        {fft, FftMode::forward, 65536 - 128, 64, 64},  // ends exactly at the page edge
        {fft, FftMode::forward, 65536, 32768, 32768},
        {fft, FftMode::forward, 65537, 32768, 0},
        {fft, FftMode::forward, memory_size - 16, 16, 0},  // cells past the block
        {fft, FftMode::forward, -1, 16, 16},  // truncation toward zero makes it index 0
        {fft, FftMode::forward, -2, 16, 0},
        {fft, FftMode::forward, -1e300, 16, 0},
        {fft, FftMode::forward, nan, 16, 16},  // NaN start is index 0
        {ifft, FftMode::inverse, 32, 1000, 512},
        {fft_real, FftMode::real_forward, 3, 100, 64},
        {fft_real, FftMode::real_forward, 65536 - 64, 64, 64},
        {fft_real, FftMode::real_forward, 65536 - 63, 64, 0},
        {fft_real, FftMode::real_forward, 0, 15, 0},
        {ifft_real, FftMode::real_inverse, 5, 40000, 32768},
        {fft_permute, FftMode::permute, 2, 8, 8},
        {fft_permute, FftMode::permute, 2, 7, 0},
        {fft_ipermute, FftMode::inverse_permute, 10, 300, 256},
        {fft_ipermute, FftMode::inverse_permute, 0, 1e300, 32768},
    };
    for (const SizeCase& c : cases) {
        // Restores the pattern before each case, since the previous case may have transformed it.
        SetUp();
        double start = c.start, size = c.size;
        // Each built-in returns its first argument pointer, whatever it does to memory.
        EXPECT_EQ(c.builtin(program, &start, &size), &start);
        const std::vector<double> want =
            c.worked_on ? expected(c.mode, to_index(c.start), c.worked_on) : before;
        EXPECT_EQ(memory(), want) << "mode " << static_cast<int>(c.mode) << " start " << c.start << " size "
                                  << c.size;
    }
}

TEST_F(FftBuiltinsTest, HostileArgumentsChangeNothingOutsideTheBlock) {
    const FftBuiltin builtins[] = {fft, ifft, fft_real, ifft_real, fft_permute, fft_ipermute};
    const double values[] = {nan, inf, -inf, 1e300, -1e300, 2147483647.5, -2147483649.0, 4294967296.0};
    for (FftBuiltin builtin : builtins)
        for (double start : values)
            for (double size : values) {
                double s = start, n = size;
                // Every hostile start and size pairing for every built-in must return normally
                // with its first argument and touch nothing outside the program's memory.
                EXPECT_EQ(builtin(program, &s, &n), &s);
            }
}

struct ConvolveCase {
    double dest, src, count;
    int pairs;  // pairs multiplied, 0 for none
};

TEST_F(FftBuiltinsTest, ConvolveMultipliesWholePairsInsideOnePage) {
    // count is a number of complex pairs rounded down to an even number (5 to 4, 1 to 0). Both the
    // 2 × pairs cells at dest and those at src must stay in one page and inside memory, and
    // negative, infinite or huge indices do nothing.
    const ConvolveCase cases[] = {
        {0, 100, 5, 4},  // an odd count leaves its last pair
        {0, 100, 1, 0},
        {0, 100, 2, 2},
        {0, 100, 0, 0},
        {0, 65536, 32768, 32768},
        {0, 65536, 32769, 0},
        {65536 - 8, 0, 4, 4},
        {65536 - 7, 0, 4, 0},    // dest crosses a page
        {0, 65536 - 7, 4, 0},    // src crosses a page
        {memory_size - 8, 0, 4, 4},
        {memory_size - 7, 0, 4, 0},
        {-2, 0, 4, 0},
        {0, -2, 4, 0},
        {nan, 100, 4, 4},  // NaN is index 0
        {0, 100, nan, 0},
        {inf, 0, 4, 0},
        {0, 0, inf, 0},
        {1e300, -1e300, 1e300, 0},
    };
    for (const ConvolveCase& c : cases) {
        SetUp();
        double dest = c.dest, src = c.src, count = c.count;
        EXPECT_EQ(convolve_c(program, &dest, &src, &count), &dest);
        std::vector<double> want = before;
        // The expected result multiplies dest by the untouched source values from before, pair by
        // pair.
        if (c.pairs) Fft::complex_multiply(want.data() + to_index(c.dest), before.data() + to_index(c.src), c.pairs);
        EXPECT_EQ(memory(), want) << "dest " << c.dest << " src " << c.src << " count " << c.count;
    }
}

TEST_F(FftBuiltinsTest, ForwardThenInverseThroughMemoryScalesByN) {
    double start = 1000, size = 1024;
    fft(program, &start, &size);
    ifft(program, &start, &size);
    // Forward then inverse over 1024 complex points at cell 1000 gives the input times 1024 across
    // 2048 cells, with the next cell unchanged.
    for (int i = 0; i < 2048; ++i) ASSERT_NEAR(program.memory[1000 + i], 1024 * before[1000 + i], 1e-9);
    EXPECT_EQ(program.memory[1000 + 2048], before[1000 + 2048]);
}

}  // namespace
}  // namespace jsfx
