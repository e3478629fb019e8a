#pragma once
// Powers, the fast inverse square root and the random generator. These take
// and return plain values.
#include <cstdint>

namespace jsfx {

class Mt19937;

// The C library's pow(x, y).
double pow(double x, double y);

// 1 / sqrt(x) from the classic 32-bit bit trick plus one Newton step in double
// precision.
double invsqrt(double x);

// Uniform in [0, max(1, floor(x))) from the process-wide MT19937 stream
// (seeded with 0x4141f00d on first use); NaN gives NaN.
double rand(double x);

// The same mapping from an explicit generator.
double rand_from(Mt19937& generator, double x);

}  // namespace jsfx
