#pragma once
// A snapshot row's cells and the coding of the current preset: what both the
// preset logic and the shared user bank need, below either of them.
#include "effect/kaltrop_params.h"
#include "effect/kaltrop_program.h"

namespace jsfx::kaltrop {

inline constexpr int row_cells = 16;

// A slider value taken from a snapshot, a preset or a state: NaN becomes the
// parameter's default, anything else is clamped to its range.
double preset_value(double value, int parameter);
// Repairs a stored row that holds settings (an empty one stays as it is):
// the valid flag becomes 1, sliders go through preset_value, non-finite
// spare cells become 0. `at(i)` is cell i of the row.
template <class CellAt>
void repair_row(CellAt&& at) {
    double& flag = at(0);
    if (!(flag > 0)) return;
    flag = 1;
    for (int i = 1; i <= parameter_count; ++i) at(i) = preset_value(at(i), i);
    for (int i = parameter_count + 1; i < row_cells; ++i)
        if (!(at(i) - at(i) == 0)) at(i) = 0;  // NaN and infinities
}

// Makes user slot s the current preset (none when s < 0); returns preset_current.
double select_user_preset(Kaltrop_Program& p, double s);
// The current user slot, or -1 when the current preset is not a user preset.
double current_user_slot(Kaltrop_Program& p);

}  // namespace jsfx::kaltrop
