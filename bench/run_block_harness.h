#pragma once
// Drives a ProgramHost block by block over a prepared stereo signal and
// reports nanoseconds per stereo frame. Benchmarks pass the block size as
// the benchmark's first range argument.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "jsfx/program_host.h"

namespace jsfx::bench {

inline void run_blocks(benchmark::State& state, ProgramHost& host, const std::vector<double>& left,
                       const std::vector<double>& right) {
    const int32_t block = static_cast<int32_t>(state.range(0));
    std::vector<double> out_l(block), out_r(block);
    double* outputs[2] = {out_l.data(), out_r.data()};
    const size_t total = left.size();
    size_t pos = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        if (pos + block > total) pos = 0;
        const double* inputs[2] = {left.data() + pos, right.data() + pos};
        host.run_block(inputs, 2, outputs, 2, block, nullptr, nullptr);
        benchmark::DoNotOptimize(out_l.data());
        benchmark::DoNotOptimize(out_r.data());
        pos += block;
        frames += block;
    }
    state.counters["ns_per_frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Block sizes 32, 64, ..., 4096.
inline void block_sizes(benchmark::internal::Benchmark* b) { b->RangeMultiplier(2)->Range(32, 4096); }

}  // namespace jsfx::bench
