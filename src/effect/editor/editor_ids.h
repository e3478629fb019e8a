#pragma once
// Numbers that more than one of the editor's files uses: font slots, widget
// and parameter numbers, overlay states, mouse bits and shared literals.
#include <cstdint>

namespace jsfx::editor {

// Font slots the frame defines.
inline constexpr double title_font = 1;
inline constexpr double button_font = 3;
inline constexpr double version_font = 4;

// Widgets beyond the four knob slots, and the parameters with fixed roles.
inline constexpr double input_fader = 41;
inline constexpr double output_fader = 42;
inline constexpr double release_mode_param = 1;
inline constexpr double output_gain_param = 8;
inline constexpr double input_gain_param = 10;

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

inline constexpr double arial_literal = 10052;               // "Arial"
inline constexpr double cancel_literals[] = {10058, 10057};  // "Cancel", by help language

}  // namespace jsfx::editor
