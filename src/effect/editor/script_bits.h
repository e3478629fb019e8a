#pragma once
// The script's integer operations on colours and byte values: `|` and `&`
// work on the operands truncated toward zero to 64-bit integers (NaN gives
// 0, values beyond the range saturate).
#include <cmath>
#include <cstdint>
#include <limits>

namespace jsfx::script {

inline int64_t to_int64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (v <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

inline double bit_and(double a, double b) { return static_cast<double>(to_int64(a) & to_int64(b)); }
inline double bit_or(double a, double b) { return static_cast<double>(to_int64(a) | to_int64(b)); }

}  // namespace jsfx::script
