#pragma once
// The string-table ids the effect's code names (literal n has the id
// 10000 + n), and the help tips: their zones and texts.
#include "effect/kaltrop_params.h"

namespace jsfx::kaltrop {

// Single texts and formats, by id.
inline constexpr double first_factory_name_literal = 10000;  // "Default", then the factory presets
inline constexpr double version_literal = 10007;             // "v" and the project version
inline constexpr double first_knob_label_literal = 10044;    // "ATTACK", "DECAY", "SUSTAIN", "RELEASE"
inline constexpr double sustain_label_literal = 10046;       // "SUSTAIN"
inline constexpr double product_literal = 10048;             // "Kaltrop": the user presets' folder
inline constexpr double empty_literal = 10049;               // ""
inline constexpr double char_format_literal = 10050;         // "%c"
inline constexpr double user_format_literal = 10051;         // "User %d"
inline constexpr double arial_literal = 10052;               // "Arial"
inline constexpr double percent_plus_format = 10061;         // "+%d %%"
inline constexpr double percent_format = 10062;              // "%d %%"
inline constexpr double factor_fine_format = 10063;          // "x%.2f"
inline constexpr double factor_format = 10064;               // "x%.1f"
inline constexpr double db_plus_format = 10065;              // "+%.1f dB"
inline constexpr double db_format = 10066;                   // "%.1f dB"
inline constexpr double db_zero_text = 10067;                // "0.0 dB"
inline constexpr double ms_format = 10068;                   // "%d ms"
inline constexpr double seconds_format = 10069;              // "%.2f s"
inline constexpr double fader_zero_text = 10070;             // "0.0"
inline constexpr double fader_value_format = 10071;          // "%+.1f"
inline constexpr double title_literal = 10072;               // "KALTROP"
inline constexpr double copy_to_b_literal = 10073;           // "Copy to B"
inline constexpr double a_literal = 10074;                   // "A"
inline constexpr double b_literal = 10075;                   // "B"
inline constexpr double copy_to_a_literal = 10076;           // "Copy to A"
inline constexpr double no_preset_literal = 10077;           // "No preset"
inline constexpr double scale_label_literal = 10078;         // "SCALE"
inline constexpr double time_label_literal = 10079;          // "TIME"
inline constexpr double in_literal = 10080;                  // "IN"
inline constexpr double out_literal = 10081;                 // "OUT"
inline constexpr double question_literal = 10082;            // "?"
inline constexpr double factory_literal = 10083;             // "Factory"
inline constexpr double user_literal = 10084;                // "User"
inline constexpr double more_literal = 10085;                // ">"
inline constexpr double save_new_literal = 10086;            // "+  Save current as new..."
inline constexpr double bank_full_literal = 10087;           // "%d presets: delete one first"
inline constexpr double replace_literal = 10088;             // Replace "%s"
inline constexpr double save_as_new_literal = 10089;         // "+  Save as new..."
inline constexpr double site_literal = 10100;                // the maker's web address
inline constexpr double size_format_literal = 10109;         // "%d%%"
inline constexpr double wg_literal = 10110;                  // "Wg": the height of a line of text

// Texts by help language: {English, Russian}.
inline constexpr double preset_name_literals[] = {10054, 10053};     // "Preset name"
inline constexpr double placeholder_literals[] = {10056, 10055};     // "Enter a name..."
inline constexpr double cancel_literals[] = {10058, 10057};          // "Cancel"
inline constexpr double save_literals[] = {10060, 10059};            // "Save"
inline constexpr double delete_title_literals[] = {10091, 10090};    // Delete preset "%s"?
inline constexpr double delete_warning_literals[] = {10093, 10092};  // "It goes from every Kaltrop. ..."
inline constexpr double delete_literals[] = {10095, 10094};          // "Delete"
inline constexpr double tagline_literals[] = {10097, 10096};
inline constexpr double language_label_literals[] = {10104, 10103};  // "Help language"
inline constexpr double size_label_literals[] = {10108, 10107};      // "Window size"
inline constexpr double size_note_literals[] = {10112, 10111};
inline constexpr double close_hint_literals[] = {10114, 10113};      // "Click anywhere else to close."
inline constexpr double close_anywhere_literals[] = {10116, 10115};  // "Click anywhere to close."

// Texts of one kind, in the order they are shown.
inline constexpr double save_literal = save_literals[0];
inline constexpr double mode_literals[] = {sustain_label_literal, scale_label_literal, time_label_literal};
inline constexpr double category_literals[] = {first_factory_name_literal, factory_literal, user_literal};
inline constexpr double language_literals[] = {10105, 10106};  // "English", "Русский"
inline constexpr double notice_literals[] = {10098, 10099};    // the maker and the distribution
inline constexpr double contact_literals[] = {10101, 10102};   // messenger, e-mail

// The help tips: for each zone, its text in English and in Russian.
struct TipTexts {
    double zone, english, russian;
};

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

inline constexpr TipTexts tip_texts[] = {
    {tip_general, 10008, 10009},
    {release_mode_param, 10010, 10011},
    {attack_param, 10012, 10013},
    {decay_param, 10014, 10015},
    {sustain_param, 10016, 10017},
    {release_sustain_param, 10018, 10019},
    {release_scale_param, 10020, 10021},
    {release_time_param, 10022, 10023},
    {output_gain_param, 10024, 10025},
    {input_gain_param, 10026, 10027},
    {tip_hits, 10028, 10029},
    {tip_ab, 10030, 10031},
    {tip_copy, 10032, 10033},
    {tip_presets, 10034, 10035},
    {tip_save, 10036, 10037},
    {tip_themes, 10038, 10039},
    {tip_help, 10040, 10041},
    {tip_title, 10042, 10043},
};

}  // namespace jsfx::kaltrop
