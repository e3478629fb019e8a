/*
 * Clamps preset values to the slider ranges in the descriptor, and converts between user slot
 * numbers and the preset_current code.
 */
#include "effect/kaltrop_preset_row.h"

#include <algorithm>

#include "effect/script_ops.h"

namespace jsfx::kaltrop {

using script::flush;

double preset_value(double value, int parameter) {
    const ProgramDescriptor& d = *program_descriptor();
    for (int32_t n = 0; n < d.slider_count; ++n) {
        const SliderDescriptor& row = d.sliders[n];
        if (row.number != parameter) continue;
        // NaN is the only value unequal to itself, so a NaN cell takes the parameter's default.
        if (value != value) return row.default_value;
        return std::clamp(value, row.min_value, row.max_value);
    }
    return value;
}

double select_user_preset(Kaltrop_Program& p, double s) {
    p.preset_current = s >= 0 ? flush(s + p.snap_user) : -1;
    return p.preset_current;
}

double current_user_slot(Kaltrop_Program& p) {
    const double c = p.preset_current;
    // Example with snap_user 2 and num_user 98: preset_current 5 gives slot 3, while 100 (a
    // factory preset) and -1 both give -1.
    return c >= p.snap_user && c < p.snap_user + p.num_user ? flush(c - p.snap_user) : -1;
}

}  // namespace jsfx::kaltrop
