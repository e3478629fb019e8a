#pragma once
// Script numbers to pixel coordinates and sizes. Values beyond the int32
// range saturate (so 1e300 and infinities land far outside any bitmap and
// clip away); NaN gives no coordinate, and a call with one draws nothing.
#include <cmath>
#include <cstdint>
#include <optional>

#include "jsfx/convert.h"

namespace jsfx {

inline std::optional<int32_t> trunc_coord(double v) {
    if (std::isnan(v)) return std::nullopt;
    return saturate_to_int32(v);
}

inline std::optional<int32_t> floor_coord(double v) {
    if (std::isnan(v)) return std::nullopt;
    return saturate_to_int32(std::floor(v));
}

}  // namespace jsfx
