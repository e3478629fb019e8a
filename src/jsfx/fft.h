#pragma once
// Radix-2/4 split-radix FFT in double precision on interleaved (re, im) pairs.
//
// Output order: the forward transform leaves bin k at pair permute_table(n)[k];
// the inverse takes that order and gives natural order. The table follows
// from the split: the first half holds the n/2-point transform of the even
// bins, then n/4 pairs for bins 4m-1 and n/4 for bins 4m+1. Neither direction
// scales, so inverse(forward(x)) = n * x.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace jsfx {

class Fft {
public:
    static constexpr int max_size = 32768;

    // Tables are built once per process, thread-safe on first use.
    static const Fft& instance();

    // n complex values, n a power of two in 1..max_size.
    void complex(double* data, int n, bool inverse) const;

    // n real values, n a power of two in 4..max_size. Forward: pair 0 holds
    // (2 X[0], 2 X[n/2]); 2 X[k] for k = 1..n/2-1 sits at pair
    // permute_table(n/2)[k]. Inverse of that layout gives 2n * x.
    void real(double* data, int n, bool inverse) const;

    // The order of the complex transform's output, n a power of two in 1..max_size.
    const int32_t* permute_table(int n) const;

    // Moves the n pairs into bin order (pair i takes pair permute_table(n)[i]),
    // or back for inverse; in place, without a buffer.
    void permute(double* data, int n, bool inverse) const;

    // dest[i] *= src[i] over the first count complex pairs.
    static void complex_multiply(double* dest, const double* src, int64_t count);

private:
    Fft();
    // e^(-2 pi i j / n) for j < n / 4.
    const double* twiddles(int n) const;
    static void small_pass(double* data, int n, bool inverse);
    void forward_pass(double* data, int n) const;
    void inverse_pass(double* data, int n) const;

    std::vector<double> twiddles_;
    std::vector<int32_t> permutes_;
    // Smallest index of every cycle of each permutation; size 2^b's leaders
    // are cycle_leaders_[cycle_begin_[b]] up to cycle_begin_[b + 1].
    std::vector<int32_t> cycle_leaders_;
    std::vector<std::size_t> cycle_begin_;
};

}  // namespace jsfx
