#pragma once
// The editor's size rules and the UI-scale preference: the minimum size
// (half the program's design size), and the user's chosen scale kept in a
// small text file per plug-in under the preferences folder, read when an
// editor opens without a remembered size and written when the program asks
// for another scale. Every size is also multiplied by the system scale
// (the controller's os_scale): the factor the host gives the editor, else
// the desktop's scale read before the first editor opens, else 1.
#include <cstdint>
#include <optional>
#include <string>

#include "jsfx/program_descriptor.h"

namespace jsfx::vst3 {

class Controller;
class Editor;

inline constexpr double min_ui_scale = 0.5;
inline constexpr double max_ui_scale = 2.0;

inline constexpr double min_os_scale = 1.0;
inline constexpr double max_os_scale = 4.0;

struct EditorSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const EditorSize&) const = default;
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
EditorSize opening_editor_size(const Controller& controller);
// The stored scale; 1.0 when the file is missing, unreadable or out of range.
double read_ui_scale();
// The user chose scale `scale`: stored in the controller and the file, the
// open editor resized, and the next editor opens at that size.
void set_ui_scale(Controller& controller, double scale);

// A system scale as the editor takes it: nothing for a factor that is not
// finite or not above 0, else the factor clamped to 1..4.
std::optional<double> usable_os_scale(double factor);
// The system scale becomes `factor` when usable. Sizes in pixels follow: the
// remembered size and those of the open editor and of `asking` (the editor
// the factor came through, when not null), at once while closed, from the
// view's next frame while open.
void set_os_scale(Controller& controller, double factor, Editor* asking);
// Before the first editor opens: without a factor from the host, the
// desktop's scale becomes the system scale.
void adopt_desktop_scale(Controller& controller);
// Asks for the resize that a changed system scale left for the open editor.
void serve_os_scale_resize(Controller& controller);

}  // namespace jsfx::vst3
