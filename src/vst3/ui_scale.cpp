/*
 * Works out editor sizes from the program's graphics design size, the user's zoom and the OS scale
 * factor, and keeps the zoom in a per-plug-in text file. The file's folder comes from environment
 * variables and its name from the program's description. read_ui_scale falls back to 1 whenever
 * the file is missing, unreadable or out of range, and store_ui_scale clamps the zoom before
 * writing it. UiScaleState carries the remembered editor size, the zoom and the OS scale between
 * calls, and change_os_scale updates that scale and rescales a remembered size.
 */
#include "vst3/ui_scale.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>

#include "vst3/plugin_info.h"

namespace jsfx::vst3 {

namespace {

// These are used when the program declares no graphics size.
constexpr int32_t default_design_width = 640;
constexpr int32_t default_design_height = 480;
// Designs this large or larger (or none) get a fixed minimum.
constexpr int32_t large_design_width = 960;
constexpr int32_t large_design_height = 720;
constexpr int32_t large_design_min_width = 480;
constexpr int32_t large_design_min_height = 360;

const char* non_empty_env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

const ProgramDescriptor& descriptor() { return *plugin_info().program_descriptor(); }

}  // namespace

EditorSize design_size(const ProgramDescriptor& d) {
    return {d.gfx_width > 0 ? d.gfx_width : default_design_width,
            d.gfx_height > 0 ? d.gfx_height : default_design_height};
}

EditorSize minimum_editor_size(const ProgramDescriptor& d, double os_scale) {
    // Designs below the large thresholds get half their size, and others a fixed 480x360, both
    // times the OS scale. A 640x480 design at scale 1.5 gives 320x240 times 1.5, which is 480x360.
    const int32_t w = d.gfx_width > 0 && d.gfx_width < large_design_width ? d.gfx_width / 2 : large_design_min_width;
    const int32_t h =
        d.gfx_height > 0 && d.gfx_height < large_design_height ? d.gfx_height / 2 : large_design_min_height;
    return {static_cast<int32_t>(std::lround(w * os_scale)), static_cast<int32_t>(std::lround(h * os_scale))};
}

std::string preferences_folder() {
    // This variable is used as it is, even when empty. An empty folder makes ui_scale_path return
    // empty, so nothing is read or written.
    if (const char* folder = std::getenv("JSFX_PREFERENCES_DIR")) return folder;
    // XDG_CONFIG_HOME counts only as an absolute path, as the XDG rules say.
    if (const char* config = non_empty_env("XDG_CONFIG_HOME"); config && config[0] == '/')
        return (std::filesystem::path(config) / "Orlund/JSFX").string();
    // This is used only when XDG_CONFIG_HOME is missing, empty or not absolute.
    if (const char* home = non_empty_env("HOME")) return (std::filesystem::path(home) / ".config/Orlund/JSFX").string();
    return {};
}

std::string ui_scale_name(const char* desc) {
    std::string name = desc ? desc : "plugin";
    if (name.size() > 2) {
        // The name is cut at the first " v" followed by a digit, or at the first " (". "Delay v2
        // (stereo)" and "Delay (mono)" both become "Delay" and share one file.
        for (size_t i = 0; i + 2 < name.size(); ++i) {
            const bool version = name[i] == ' ' && name[i + 1] == 'v' &&
                                 std::isdigit(static_cast<unsigned char>(name[i + 2]));
            const bool bracket = name[i] == ' ' && name[i + 1] == '(';
            if (version || bracket) {
                name.resize(i);
                break;
            }
        }
    }
    // Slashes, backslashes and colons would make the name a path, so each becomes '_'.
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ':') c = '_';
    return name.empty() ? "plugin" : name;
}

std::string ui_scale_path() {
    const std::string folder = preferences_folder();
    if (folder.empty()) return {};
    return (std::filesystem::path(folder) / (ui_scale_name(descriptor().desc) + "-ui-scale.txt")).string();
}

EditorSize zoomed_size(double zoom, double os_scale) {
    const EditorSize design = design_size(descriptor());
    return {static_cast<int32_t>(std::lround(design.width * zoom * os_scale)),
            static_cast<int32_t>(std::lround(design.height * zoom * os_scale))};
}

EditorSize opening_editor_size(const UiScaleState& state) {
    // The file is read only without a remembered width.
    const double s = state.editor_width > 0 ? 1.0 : read_ui_scale();
    const EditorSize zoomed = zoomed_size(s, state.os_scale);
    return {state.editor_width > 0 ? state.editor_width : zoomed.width,
            state.editor_height > 0 ? state.editor_height : zoomed.height};
}

double read_ui_scale() {
    const std::string path = ui_scale_path();
    if (path.empty()) return 1.0;
    std::ifstream in(path);
    // The classic locale makes '.' the decimal point both here and in store_ui_scale.
    in.imbue(std::locale::classic());
    double value = 1.0;
    in >> value;
    // The negated range test also rejects NaN, and a missing file leaves the stream failed.
    if (in.fail() || in.bad() || !(value >= min_ui_scale && value <= max_ui_scale)) return 1.0;
    return value;
}

void remember_editor_size(UiScaleState& state, EditorSize size) {
    state.editor_width = size.width;
    state.editor_height = size.height;
}

double known_zoom(UiScaleState& state) {
    // A zoom of zero or less means unknown; the file is read once and the value cached in the
    // state.
    if (state.zoom <= 0) state.zoom = read_ui_scale();
    return state.zoom;
}

EditorSize store_ui_scale(UiScaleState& state, double scale) {
    // NaN gets the minimum, because std::clamp would pass it through.
    const double s = std::isnan(scale) ? min_ui_scale : std::clamp(scale, min_ui_scale, max_ui_scale);
    state.zoom = s;
    const EditorSize size = zoomed_size(s, state.os_scale);

    const std::string path = ui_scale_path();
    if (!path.empty()) {
        std::error_code ignored;
        // Errors are ignored. If the folder can't be made, the ofstream fails to open and nothing
        // is written, but the size is still returned.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        std::ofstream out(path, std::ios::trunc);
        out.imbue(std::locale::classic());
        if (out) out << s << '\n';
    }
    return size;
}

std::optional<double> usable_os_scale(double factor) {
    // Non-finite and non-positive factors are refused.
    if (!std::isfinite(factor) || factor <= 0) return std::nullopt;
    return std::clamp(factor, min_os_scale, max_os_scale);
}

// A size that the user's scale gave is worked out again, any other keeps
// its proportion.
EditorSize rescaled(EditorSize size, const OsScaleChange& change) {
    // A size that matches the zoom at the old scale exactly is worked out again at the new one, so
    // rounding does not drift. Other sizes scale in proportion: 800x600 going from 1.0 to 1.5
    // gives 1200x900.
    if (size == zoomed_size(change.zoom, change.from)) return zoomed_size(change.zoom, change.to);
    return {static_cast<int32_t>(std::lround(size.width / change.from * change.to)),
            static_cast<int32_t>(std::lround(size.height / change.from * change.to))};
}

std::optional<OsScaleChange> change_os_scale(UiScaleState& state, double factor) {
    const std::optional<double> scale = usable_os_scale(factor);
    if (!scale) return std::nullopt;
    state.os_scale_known = true;
    // An unchanged scale still marks the scale as known, but returns no change.
    if (*scale == state.os_scale) return std::nullopt;
    // When the zoom is unknown it is read from the file for this change only, not stored in the
    // state.
    const OsScaleChange change{state.os_scale, *scale, state.zoom > 0 ? state.zoom : read_ui_scale()};
    state.os_scale = *scale;
    // Only a size with both dimensions remembered is rescaled.
    if (state.editor_width > 0 && state.editor_height > 0)
        remember_editor_size(state, rescaled({state.editor_width, state.editor_height}, change));
    return change;
}

}  // namespace jsfx::vst3
