#pragma once
// Rules every compiled section of the effect follows, so that each section
// behaves like the script it was compiled from:
// - a value is true when its magnitude is at least 0.00001 (NaN is false);
// - `==` holds within 0.00001; `<`, `<=`, `>`, `>=` compare exactly;
// - a memory reference adds 0.00001 to its index: NaN and indices not above 0
//   reach cell 0, indices past the block reach the program's scratch value;
// - computed results are stored through `flush` (non-finite values and
//   magnitudes below 2^-1021 become 0);
// - a counted loop runs at most 1,048,576 times.
#include <cmath>
#include <cstdint>
#include <limits>

#include "jsfx/convert.h"
#include "jsfx/program.h"

namespace jsfx::script {

inline constexpr double epsilon = 0.00001;
inline constexpr double flush_limit = 0x1p-1021;
inline constexpr int64_t max_loop_count = 1048576;

inline bool truth(double v) { return std::fabs(v) >= epsilon; }

inline bool equal(double a, double b) { return std::fabs(a - b) < epsilon; }
inline bool not_equal(double a, double b) { return !equal(a, b); }

// The value as a computed assignment stores it.
inline double flush(double v) {
    const double m = std::fabs(v);
    return (m >= flush_limit && m <= std::numeric_limits<double>::max()) ? v : 0.0;
}

// The script's min and max: the second operand wins ties and NaN comparisons.
inline double min(double a, double b) { return a < b ? a : b; }
inline double max(double a, double b) { return a > b ? a : b; }

// Remainder of the truncated magnitudes; a divisor of 0 leaves the dividend.
inline double mod(double a, double b) {
    auto magnitude = [](double x) -> uint64_t {
        const double m = std::fabs(x);
        if (!(m >= 1.0)) return 0;  // NaN too
        if (m >= 18446744073709551615.0) return UINT64_MAX;
        return static_cast<uint64_t>(m);
    };
    const uint64_t d = magnitude(b);
    if (d == 0) return a;
    return static_cast<double>(magnitude(a) % d);
}

// Memory cell `index` of the program.
inline double& cell(Program& p, double index) {
    const uint32_t i = to_cell_index(index);
    return i < p.memory_size ? p.memory[i] : p.scratch;
}

// Iterations of `loop(count, ...)`: truncated without bias, 0..1,048,576.
inline int64_t loop_count(double count) {
    if (!(count > 0.0)) return 0;
    if (count >= static_cast<double>(max_loop_count)) return max_loop_count;
    return static_cast<int64_t>(count);
}

}  // namespace jsfx::script
