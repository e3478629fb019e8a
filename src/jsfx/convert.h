#pragma once
// The run time's rules for turning a script number into an integer.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace jsfx {

// Truncates toward zero, saturating to the signed 32-bit range; NaN gives 0.
inline int32_t saturate_to_int32(double v) {
    if (v != v) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Indices, counts, offsets and handles: a small bias so 2.99999... counts as 3.
inline int32_t to_index(double v) { return saturate_to_int32(v + 0.0001); }

// String lengths and positions.
inline int32_t to_int(double v) { return saturate_to_int32(v); }

// String ids round to the nearest slot; every value in (-1.5, 0.5) names slot 0.
inline int32_t to_string_id(double v) { return saturate_to_int32(v + 0.5); }

// Cell index with the 0.00001 bias used by memory, gmem and the preset
// built-ins: NaN and values not above 0 give 0, values at or past 2^32 - 1
// give 4294967295.
inline uint32_t to_cell_index(double v) {
    const double s = v + 0.00001;
    if (!(s > 0.0)) return 0;
    if (s >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(s);
}

// A double narrowed to float the way an IEEE conversion rounds, without the
// undefined behaviour of converting values beyond the float range: values
// that round past FLT_MAX become infinity, the others FLT_MAX.
inline float to_float(double v) {
    if (std::fabs(v) > FLT_MAX) {
        constexpr double overflow = 0x1.ffffffp127;  // FLT_MAX plus half its last step
        const float magnitude = std::fabs(v) >= overflow ? std::numeric_limits<float>::infinity() : FLT_MAX;
        return v > 0 ? magnitude : -magnitude;
    }
    return static_cast<float>(v);
}

}  // namespace jsfx
