// Throughput of the FFT engine at the sizes scripts use.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "jsfx/fft.h"

namespace {

// A fixed mix of two sinusoids, so every run transforms the same data.
std::vector<double> signal(size_t count) {
    std::vector<double> v(count);
    for (size_t i = 0; i < count; ++i) v[i] = std::sin(0.013 * i) + 0.25 * std::cos(0.71 * i);
    return v;
}

enum class Kind { complex, real };

// One forward and one inverse pass per iteration, rescaled so the values stay bounded.
void round_trip(benchmark::State& state, Kind kind) {
    const int n = static_cast<int>(state.range(0));
    const jsfx::Fft& fft = jsfx::Fft::instance();
    const bool real = kind == Kind::real;
    // A complex transform of n points reads n interleaved real and imaginary pairs, which is 2n
    // doubles; the real transform reads n doubles.
    std::vector<double> data = signal(real ? n : 2 * n);
    // The factor assumes a forward and inverse pass multiply every value by n for complex data and
    // by 2n for real data. At n = 16 it is 1/16 and 1/32.
    const double scale = real ? 0.5 / n : 1.0 / n;
    for (auto _ : state) {
        if (real) {
            fft.real(data.data(), n, false);
            fft.real(data.data(), n, true);
        } else {
            fft.complex(data.data(), n, false);
            fft.complex(data.data(), n, true);
        }
        for (double& x : data) x *= scale;
        benchmark::DoNotOptimize(data.data());
    }
    // Counts 2n items per iteration: one forward and one inverse pass of n points each.
    state.SetItemsProcessed(state.iterations() * 2 * n);
}
// Multiplier 8 from 16 gives the sizes 16, 128, 1024 and 8192, and the range end 32768 is always
// added.
BENCHMARK_CAPTURE(round_trip, complex, Kind::complex)->RangeMultiplier(8)->Range(16, 32768);
BENCHMARK_CAPTURE(round_trip, real, Kind::real)->RangeMultiplier(8)->Range(16, 32768);

void permute_round_trip(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const jsfx::Fft& fft = jsfx::Fft::instance();
    std::vector<double> data = signal(2 * n);
    for (auto _ : state) {
        fft.permute(data.data(), n, false);
        fft.permute(data.data(), n, true);
        benchmark::DoNotOptimize(data.data());
    }
    // Counted like round_trip, so the permutation's rate compares directly with the transforms'.
    state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(permute_round_trip)->Arg(1024)->Arg(32768);

}  // namespace
