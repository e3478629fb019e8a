#pragma once
// Numbers that more than one of the editor's files uses: font slots and
// their sizes, widget numbers, overlay states and mouse bits; the effect's
// parameter numbers and string ids come in from their own headers.
#include <cstdint>

#include "effect/kaltrop_params.h"
#include "effect/kaltrop_string_ids.h"

namespace jsfx::editor {

// The effect's parameter numbers and shared string ids, unqualified.
using namespace kaltrop;

// Font slots, all Arial. The frame defines the slots of font_rows whenever
// the scale changes; slot 9 is never defined.
inline constexpr double title_font = 1;
inline constexpr double knob_text_font = 2;
inline constexpr double button_font = 3;
inline constexpr double version_font = 4;
inline constexpr double small_font = 5;
inline constexpr double fader_value_font = 6;
inline constexpr double tagline_font = 7;
inline constexpr double label_font = 8;  // labels, release-mode pills, menu warnings
inline constexpr double help_font = 10;
inline constexpr double menu_font = 11;  // menu rows and the About box's setting labels
// The name dialog sets its own slot to its own size each frame.
inline constexpr double dialog_font = 19;
inline constexpr double dialog_font_size = 14;  // times the dialog's scale

inline constexpr double bold = 'b';

struct FontRow {
    double slot;
    double size;  // at scale 1
    double flags;
};

inline constexpr FontRow font_rows[] = {
    {title_font, 18, bold},      {knob_text_font, 11, 0},  {button_font, 11, bold},
    {version_font, 13, 0},       {small_font, 9, 0},       {fader_value_font, 12, bold},
    {tagline_font, 13, 0},       {label_font, 9, bold},    {help_font, 11, 0},
    {menu_font, 11, bold},
};

// Widgets beyond the four knob slots.
inline constexpr double input_fader = 41;
inline constexpr double output_fader = 42;

// What pm_open holds.
inline constexpr double menu_closed = 0;
inline constexpr double menu_presets = 1;
inline constexpr double menu_save = 2;
inline constexpr double menu_confirm = 3;

// slider_automate's flag that closes a host edit.
inline constexpr double end_of_edit = 1;

// mouse_cap's left button.
inline constexpr int64_t left_button = 1;

// Where the mouse is moved while an overlay swallows it.
inline constexpr double hidden_mouse = -10000;

}  // namespace jsfx::editor
