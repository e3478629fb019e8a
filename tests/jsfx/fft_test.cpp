// The FFT engine against a direct DFT, in the order and scaling scripts rely on.
#include "jsfx/fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace jsfx {
namespace {

using cplx = std::complex<double>;

// Values in [-1, 1) from a fixed seed, so each test's input is the same on every run; callers
// derive the seed from n.
std::vector<double> random_values(size_t count, uint32_t seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(count);
    for (double& x : v) x = dist(engine);
    return v;
}

// Direct DFT of size n with exactly reduced angles: sum_j x[j] e^(sign 2 pi i jk/n).
class DirectDft {
public:
    // The n roots are built once, with sign -1 for the forward transform and +1 for the inverse.
    DirectDft(int n, int sign) : n_(n), roots_(n) {
        for (int m = 0; m < n; ++m) roots_[m] = std::polar(1.0, sign * 2.0 * std::numbers::pi * m / n);
    }
    cplx bin(const std::vector<cplx>& x, int k) const {
        cplx sum = 0;
        // (j * k) % n picks the root, so the angle never grows with j * k and keeps its precision;
        // the product is taken in 64 bits.
        for (int j = 0; j < n_; ++j) sum += x[j] * roots_[(static_cast<int64_t>(j) * k) % n_];
        return sum;
    }

private:
    int n_;
    std::vector<cplx> roots_;
};

// All bins for small sizes, a spread of them for large ones.
std::vector<int> bins_to_check(int count) {
    std::vector<int> bins;
    // Up to 2048 every bin is checked. Above that every count/251-th bin is checked, a step of 130
    // for 32768, plus the bins beside 0, the middle and the end. Repeats are harmless because only
    // the worst error counts.
    const int step = count <= 2048 ? 1 : count / 251;
    for (int k = 0; k < count; k += step) bins.push_back(k);
    for (int k : {1, count / 2 - 1, count / 2, count / 2 + 1, count - 1})
        if (k > 0 && k < count) bins.push_back(k);
    return bins;
}

// Data is interleaved: pair p has its real part at 2p and its imaginary part at 2p + 1.
cplx pair_at(const std::vector<double>& data, int pair) { return {data[2 * pair], data[2 * pair + 1]}; }

std::vector<cplx> as_complex(const std::vector<double>& data) {
    std::vector<cplx> z(data.size() / 2);
    for (size_t i = 0; i < z.size(); ++i) z[i] = pair_at(data, static_cast<int>(i));
    return z;
}

// Largest deviation over `bins`, relative to the largest expected magnitude.
template <class Got, class Want>
double relative_error(const std::vector<int>& bins, Got got, Want want) {
    // Bin magnitudes grow with n, so dividing by the largest expected magnitude lets one tolerance
    // serve every size.
    double worst = 0, scale = 0;
    for (int k : bins) {
        const cplx w = want(k);
        worst = std::max(worst, std::abs(got(k) - w));
        scale = std::max(scale, std::abs(w));
    }
    return worst / scale;
}

const std::vector<int> sizes = {16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
// Bound on the relative error against the direct DFT, and, scaled by n, the absolute bound in the
// round trips.
constexpr double tolerance = 1e-9;

TEST(FftPermuteTable, MatchesKnownTables) {
    const Fft& fft = Fft::instance();
    // Entry k is the pair where the forward transform leaves bin k.
    EXPECT_EQ(std::vector<int32_t>(fft.permute_table(8), fft.permute_table(8) + 8),
              (std::vector<int32_t>{0, 6, 3, 5, 1, 7, 2, 4}));
    EXPECT_EQ(std::vector<int32_t>(fft.permute_table(16), fft.permute_table(16) + 16),
              (std::vector<int32_t>{0, 12, 6, 11, 3, 15, 5, 9, 1, 13, 7, 10, 2, 14, 4, 8}));
}

TEST(FftPermuteTable, IsAPermutationForEverySize) {
    // Sizes 1, 2, 4 and so on up to Fft::max_size; each table must hold every index exactly once.
    for (int n = 1; n <= Fft::max_size; n *= 2) {
        std::vector<int32_t> p(Fft::instance().permute_table(n), Fft::instance().permute_table(n) + n);
        std::sort(p.begin(), p.end());
        for (int i = 0; i < n; ++i) ASSERT_EQ(p[i], i) << "n=" << n;
    }
}

TEST(FftComplex, ForwardIsThePermutedDft) {
    std::vector<int> all_sizes = {1, 2, 4, 8};
    all_sizes.insert(all_sizes.end(), sizes.begin(), sizes.end());
    for (int n : all_sizes) {
        const std::vector<double> input = random_values(2 * n, n);
        std::vector<double> data = input;
        // Forward transform in place; bin k of the DFT with sign -1 ends up at pair perm[k].
        Fft::instance().complex(data.data(), n, false);
        const int32_t* perm = Fft::instance().permute_table(n);
        const DirectDft dft(n, -1);
        const std::vector<cplx> x = as_complex(input);
        const double error = relative_error(
            bins_to_check(n), [&](int k) { return pair_at(data, perm[k]); }, [&](int k) { return dft.bin(x, k); });
        EXPECT_LT(error, tolerance) << "n=" << n;
    }
}

TEST(FftComplex, InverseTakesThePermutedOrderAndDoesNotScale) {
    for (int n : sizes) {
        // The spectrum goes in at permuted positions, because the inverse takes its input in the
        // order the forward transform produces; its output is in natural order.
        const std::vector<double> spectrum = random_values(2 * n, n + 1);  // bin order
        const int32_t* perm = Fft::instance().permute_table(n);
        std::vector<double> data(2 * n);
        for (int k = 0; k < n; ++k) {
            data[2 * perm[k]] = spectrum[2 * k];
            data[2 * perm[k] + 1] = spectrum[2 * k + 1];
        }
        // There is no 1/n factor, so the result matches the raw sum with sign +1.
        Fft::instance().complex(data.data(), n, true);
        const DirectDft idft(n, +1);
        const std::vector<cplx> y = as_complex(spectrum);
        const double error = relative_error(
            bins_to_check(n), [&](int j) { return pair_at(data, j); }, [&](int j) { return idft.bin(y, j); });
        EXPECT_LT(error, tolerance) << "n=" << n;
    }
}

TEST(FftComplex, RoundTripGivesNTimesTheInput) {
    for (int n : sizes) {
        const std::vector<double> input = random_values(2 * n, 7 * n);
        std::vector<double> data = input;
        Fft::instance().complex(data.data(), n, false);
        Fft::instance().complex(data.data(), n, true);
        // The two transforms together multiply by n, and the allowed error grows with n too.
        for (int i = 0; i < 2 * n; ++i) ASSERT_NEAR(data[i], n * input[i], tolerance * n) << "n=" << n << " i=" << i;
    }
}

TEST(FftReal, ForwardPacksTwiceTheDftInHalfSizeOrder) {
    for (int n : sizes) {
        const std::vector<double> input = random_values(n, 3 * n);
        std::vector<double> data = input;
        // The n reals go in as n/2 interleaved pairs. The result is in the permuted order of size
        // n/2, and each pair is twice the n-point DFT bin.
        Fft::instance().real(data.data(), n, false);
        const int32_t* perm = Fft::instance().permute_table(n / 2);
        const DirectDft dft(n, -1);
        const std::vector<cplx> x(input.begin(), input.end());
        // Pair 0 holds the two real bins, DC and Nyquist.
        const cplx dc_nyquist = {2.0 * dft.bin(x, 0).real(), 2.0 * dft.bin(x, n / 2).real()};
        std::vector<int> bins = bins_to_check(n / 2);
        const double error = relative_error(
            bins, [&](int k) { return pair_at(data, k == 0 ? 0 : perm[k]); },
            [&](int k) { return k == 0 ? dc_nyquist : 2.0 * dft.bin(x, k); });
        EXPECT_LT(error, tolerance) << "n=" << n;
    }
}

TEST(FftReal, RoundTripGivesTwoNTimesTheInput) {
    for (int n : {4, 8, 16, 1024, 32768}) {
        const std::vector<double> input = random_values(n, 5 * n);
        std::vector<double> data = input;
        Fft::instance().real(data.data(), n, false);
        Fft::instance().real(data.data(), n, true);
        // A real forward transform followed by the inverse multiplies by 2n.
        for (int i = 0; i < n; ++i) ASSERT_NEAR(data[i], 2.0 * n * input[i], tolerance * n) << "n=" << n << " i=" << i;
    }
}

TEST(FftPermute, BringsForwardOutputIntoBinOrderAndBack) {
    for (int n : {8, 16, 1024, 32768}) {
        std::vector<double> data = random_values(2 * n, 11 * n);
        Fft::instance().complex(data.data(), n, false);
        const std::vector<double> transformed = data;
        const int32_t* perm = Fft::instance().permute_table(n);
        // With false, permute moves pair perm[k] to k, putting the forward output in bin order.
        Fft::instance().permute(data.data(), n, false);
        for (int k = 0; k < n; ++k) {
            ASSERT_EQ(pair_at(data, k), pair_at(transformed, perm[k])) << "n=" << n << " k=" << k;
        }
        Fft::instance().permute(data.data(), n, true);
        // With true it undoes that exactly, bit for bit.
        EXPECT_EQ(data, transformed) << "n=" << n;
    }
}

TEST(FftComplexMultiply, MultipliesPairwise) {
    std::vector<double> dest = {1, 2, 3, -4, 5, 6};
    const std::vector<double> src = {3, 4, 0, 1, 9, 9};
    // A count of 2 means two complex pairs: (1+2i)(3+4i) = -5+10i and (3-4i)(i) = 4+3i, while the
    // third pair stays 5, 6.
    Fft::complex_multiply(dest.data(), src.data(), 2);
    EXPECT_EQ(dest, (std::vector<double>{-5, 10, 4, 3, 5, 6}));
}

}  // namespace
}  // namespace jsfx
