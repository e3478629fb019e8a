#pragma once
// Small numeric steps the accumulator's clipping and edge walk share.
#include <cstdint>

namespace jsfx::hq_math {

// Clamps to 0..hi (hi >= 0); NaN gives 0. Written as two selections so
// that it compiles to a max and a min instead of branches.
inline double clamp_to(double v, double hi) {
    const double t = v > 0 ? v : 0;
    return t < hi ? t : hi;
}

// floor and ceil of a value already clamped to 0..width (NaN made 0).
inline int32_t floor_of(double v) { return static_cast<int32_t>(v); }
inline int32_t ceil_of(double v) {
    const int32_t i = static_cast<int32_t>(v);
    return i + static_cast<int32_t>(i < v);
}

}  // namespace jsfx::hq_math
