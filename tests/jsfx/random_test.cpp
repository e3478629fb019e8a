// The MT19937 generator behind rand.
#include "jsfx/random.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace jsfx {
namespace {

TEST(Mt19937Test, MatchesThePublishedGeneratorAcrossSeveralTwists) {
    for (uint32_t seed : {Mt19937::default_seed, 5489u, 0u, 0xffffffffu}) {
        Mt19937 generator;
        generator.seed(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 3 * 624 + 5; ++i) ASSERT_EQ(generator.next(), reference()) << "seed " << seed << " draw " << i;
    }
}

TEST(Mt19937Test, UnseededGeneratorSeedsItselfWithTheDefaultSeed) {
    Mt19937 generator;
    EXPECT_EQ(generator.next(), 978073627u);
    std::mt19937 reference(Mt19937::default_seed);
    reference();
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(generator.next(), reference());
}

TEST(Mt19937Test, TenThousandthOutputOfTheStandardSeed) {
    Mt19937 generator;
    generator.seed(5489u);
    uint32_t value = 0;
    for (int i = 0; i < 10000; ++i) value = generator.next();
    EXPECT_EQ(value, 4123659995u);
}

// Several instances in one host draw from one stream on different threads.
// Outputs may repeat or interleave; the position must never leave the state
// (the sanitizer build checks every access).
TEST(Mt19937Test, ConcurrentDrawsStayInsideTheState) {
    Mt19937 generator;
    std::vector<std::thread> threads;
    std::vector<uint64_t> sums(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&generator, &sums, t] {
            for (int i = 0; i < 200000; ++i) sums[t] += generator.next();
        });
    for (std::thread& thread : threads) thread.join();
    for (uint64_t sum : sums) EXPECT_GT(sum, 0u);

    // Reseeding after the race gives the published sequence again.
    generator.seed(5489u);
    std::mt19937 reference(5489u);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(generator.next(), reference());
}

}  // namespace
}  // namespace jsfx
