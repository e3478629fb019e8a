#pragma once
// String-table ids that more than one of the effect's files uses (literal n
// has the id 10000 + n), and the help tips' zones.
#include "effect/kaltrop_params.h"

namespace jsfx::kaltrop {

inline constexpr double first_factory_name_literal = 10000;  // "Default", then the factory presets
inline constexpr double version_literal = 10007;             // "v" and the project version
inline constexpr double first_knob_label_literal = 10044;    // "ATTACK", "DECAY", "SUSTAIN", "RELEASE"
inline constexpr double product_literal = 10048;             // "Kaltrop": the user presets' folder
inline constexpr double empty_literal = 10049;               // ""
inline constexpr double char_format_literal = 10050;         // "%c"
inline constexpr double user_format_literal = 10051;         // "User %d"
inline constexpr double arial_literal = 10052;               // "Arial"
inline constexpr double cancel_literals[] = {10058, 10057};  // "Cancel", by help language
inline constexpr double save_literals[] = {10060, 10059};    // "Save", by help language
inline constexpr double save_literal = save_literals[0];
inline constexpr double title_literal = 10072;               // "KALTROP"
inline constexpr double copy_to_b_literal = 10073;           // "Copy to B"

// What the mouse is over, as the index of the help tip tables; the
// parameters' zones are their numbers.
inline constexpr double tip_general = 0;
inline constexpr double tip_release_mode = release_mode_param;
inline constexpr double tip_output = output_gain_param;
inline constexpr double tip_input = input_gain_param;
inline constexpr double tip_hits = 120;
inline constexpr double tip_ab = 130;
inline constexpr double tip_copy = 131;
inline constexpr double tip_presets = 132;
inline constexpr double tip_save = 133;
inline constexpr double tip_themes = 134;
inline constexpr double tip_help = 135;
inline constexpr double tip_title = 137;

}  // namespace jsfx::kaltrop
