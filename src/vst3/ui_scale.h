#pragma once
// The editor's size rules and the UI-scale preference: the minimum size
// (half the program's design size), and the user's chosen scale kept in a
// small text file per plug-in under the preferences folder, read when an
// editor opens without a remembered size and written when the program asks
// for another scale. Every size is also multiplied by the system scale: the
// factor the host gives the editor, else the desktop's scale read before the
// first editor opens, else 1. The state these work on is a UiScaleState that
// the controller keeps from one editor to the next.
#include <cstdint>
#include <optional>
#include <string>

#include "jsfx/program_descriptor.h"

namespace jsfx::vst3 {

inline constexpr double min_ui_scale = 0.5;
inline constexpr double max_ui_scale = 2.0;

inline constexpr double min_os_scale = 1.0;
inline constexpr double max_os_scale = 4.0;

struct EditorSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const EditorSize&) const = default;
};

struct UiScaleState {
    double zoom = 0;              // the user's scale; 0 until read from the file
    double os_scale = 1.0;        // the system scale
    bool os_scale_known = false;  // the host gave a factor, or the desktop's scale was read
    int32_t editor_width = 0;     // the last editor's size: 0 until one closes or a scale changes
    int32_t editor_height = 0;
};

// A change of the system scale, with the user's scale that sizes follow.
struct OsScaleChange {
    double from = 1.0;
    double to = 1.0;
    double zoom = 1.0;
};

// The program's design size: gfx_width by gfx_height, 640 by 480 where not positive.
EditorSize design_size(const ProgramDescriptor& descriptor);
// The smallest editor: half the design size (480 by 360 for designs of
// 960 by 720 or more, or without one), times the platform scale.
EditorSize minimum_editor_size(const ProgramDescriptor& descriptor, double os_scale);

// The preferences folder: $JSFX_PREFERENCES_DIR, else
// ${XDG_CONFIG_HOME:-$HOME/.config}/Orlund/JSFX; empty when none can be named.
std::string preferences_folder();
// The file name part for a description text: cut before a version mark
// (" v" and a digit) or a " (", path characters replaced, "plugin" when empty.
std::string ui_scale_name(const char* desc);
// The preference file of this plug-in; empty without a preferences folder.
std::string ui_scale_path();
// The design size times the user's scale `zoom` and the system scale.
EditorSize zoomed_size(double zoom, double os_scale);
// The size a new editor opens at: the size the last one had, else the
// design size times the stored scale.
EditorSize opening_editor_size(const UiScaleState& state);
// The stored scale; 1.0 when the file is missing, unreadable or out of range.
double read_ui_scale();
// The next editor opens at `size`.
void remember_editor_size(UiScaleState& state, EditorSize size);
// The user's scale, read from the file first when none is known yet.
double known_zoom(UiScaleState& state);
// The user chose scale `scale`: clamped, kept in `state` and in the file.
// Returns the editor size it gives; the caller resizes the open editor and
// then remembers that size.
EditorSize store_ui_scale(UiScaleState& state, double scale);

// A system scale as the editor takes it: nothing for a factor that is not
// finite or not above 0, else the factor clamped to 1..4.
std::optional<double> usable_os_scale(double factor);
// The system scale becomes `factor` when usable, and the remembered editor
// size follows it. Returns the change when the scale differs from before;
// the caller makes the editors' sizes follow with rescaled().
std::optional<OsScaleChange> change_os_scale(UiScaleState& state, double factor);
// A size in pixels made for the scale before `change`, made for the one after.
EditorSize rescaled(EditorSize size, const OsScaleChange& change);

}  // namespace jsfx::vst3
