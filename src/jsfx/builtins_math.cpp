#include "jsfx/builtins_math.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

#include "jsfx/convert.h"
#include "jsfx/random.h"

namespace jsfx {

double pow(double x, double y) { return std::pow(x, y); }

double invsqrt(double x) {
    const int32_t i = std::bit_cast<int32_t>(to_float(x)) >> 1;
    // Unsigned subtraction: the magic constant minus a negative shift wraps
    // instead of overflowing.
    const float y = std::bit_cast<float>(0x5f3759dfu - static_cast<uint32_t>(i));
    const double yd = y;
    return yd * (1.5 - 0.5 * x * yd * yd);
}

double rand_from(Mt19937& generator, double x) {
    // A NaN range still takes its draw, so the stream stays in step.
    const double range = std::isnan(x) ? x : std::fmax(1.0, std::floor(x));
    return generator.next() * 0x1p-32 * range;
}

double rand(double x) { return rand_from(Mt19937::shared(), x); }

}  // namespace jsfx
