#pragma once
// Test audio as a drum track gives it: decaying noise bursts, one every
// `period` samples, from a fixed random stream.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace jsfx::test {

inline std::vector<double> drum_hits(size_t samples, size_t period, double level, double sample_rate,
                                     uint32_t seed = 7) {
    std::vector<double> out(samples);
    uint32_t state = seed;
    for (size_t i = 0; i < samples; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
        out[i] = level * std::exp(-static_cast<double>(i % period) / (0.02 * sample_rate)) * noise;
    }
    return out;
}

}  // namespace jsfx::test
