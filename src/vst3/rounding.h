#pragma once
#include <cmath>

namespace jsfx::vst3 {

// The integer nearest to x, halves away from zero (exact also just below a half).
inline double nearest(double x) { return std::trunc(x + std::copysign(0.49999999999999994, x)); }

}  // namespace jsfx::vst3
