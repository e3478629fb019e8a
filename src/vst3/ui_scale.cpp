#include "vst3/ui_scale.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>

#include "platform/x11/desktop_scale.h"
#include "vst3/controller.h"
#include "vst3/editor.h"
#include "vst3/plugin_info.h"

namespace jsfx::vst3 {

namespace {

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
    const int32_t w = d.gfx_width > 0 && d.gfx_width < large_design_width ? d.gfx_width / 2 : large_design_min_width;
    const int32_t h =
        d.gfx_height > 0 && d.gfx_height < large_design_height ? d.gfx_height / 2 : large_design_min_height;
    return {static_cast<int32_t>(std::lround(w * os_scale)), static_cast<int32_t>(std::lround(h * os_scale))};
}

std::string preferences_folder() {
    if (const char* folder = std::getenv("JSFX_PREFERENCES_DIR")) return folder;
    // XDG_CONFIG_HOME counts only as an absolute path, as the XDG rules say.
    if (const char* config = non_empty_env("XDG_CONFIG_HOME"); config && config[0] == '/')
        return (std::filesystem::path(config) / "Orlund/JSFX").string();
    if (const char* home = non_empty_env("HOME")) return (std::filesystem::path(home) / ".config/Orlund/JSFX").string();
    return {};
}

std::string ui_scale_name(const char* desc) {
    std::string name = desc ? desc : "plugin";
    if (name.size() > 2) {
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

EditorSize opening_editor_size(const Controller& controller) {
    // The file is read only without a remembered width.
    const double s = controller.editor_width > 0 ? 1.0 : read_ui_scale();
    const EditorSize zoomed = zoomed_size(s, controller.os_scale);
    return {controller.editor_width > 0 ? controller.editor_width : zoomed.width,
            controller.editor_height > 0 ? controller.editor_height : zoomed.height};
}

double read_ui_scale() {
    const std::string path = ui_scale_path();
    if (path.empty()) return 1.0;
    std::ifstream in(path);
    in.imbue(std::locale::classic());
    double value = 1.0;
    in >> value;
    if (in.fail() || in.bad() || !(value >= min_ui_scale && value <= max_ui_scale)) return 1.0;
    return value;
}

void set_ui_scale(Controller& controller, double scale) {
    const double s = std::isnan(scale) ? min_ui_scale : std::clamp(scale, min_ui_scale, max_ui_scale);
    controller.zoom = s;
    const auto [width, height] = zoomed_size(s, controller.os_scale);

    const std::string path = ui_scale_path();
    if (!path.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        std::ofstream out(path, std::ios::trunc);
        out.imbue(std::locale::classic());
        if (out) out << s << '\n';
    }
    if (controller.open_editor) resize_editor(*controller.open_editor, width, height);
    controller.editor_width = width;
    controller.editor_height = height;
}

std::optional<double> usable_os_scale(double factor) {
    if (!std::isfinite(factor) || factor <= 0) return std::nullopt;
    return std::clamp(factor, min_os_scale, max_os_scale);
}

namespace {

// A size in pixels made for system scale `from`, made for `to`: a size that
// the user's scale gave is worked out again, any other keeps its proportion.
EditorSize rescaled(EditorSize size, double from, double to, double zoom) {
    if (size == zoomed_size(zoom, from)) return zoomed_size(zoom, to);
    return {static_cast<int32_t>(std::lround(size.width / from * to)),
            static_cast<int32_t>(std::lround(size.height / from * to))};
}

}  // namespace

void set_os_scale(Controller& controller, double factor, Editor* asking) {
    const std::optional<double> scale = usable_os_scale(factor);
    if (!scale) return;
    controller.os_scale_known = true;
    const double from = controller.os_scale;
    if (*scale == from) return;
    controller.os_scale = *scale;
    const double zoom = controller.zoom > 0 ? controller.zoom : read_ui_scale();
    if (controller.editor_width > 0 && controller.editor_height > 0) {
        const EditorSize kept = rescaled({controller.editor_width, controller.editor_height}, from, *scale, zoom);
        controller.editor_width = kept.width;
        controller.editor_height = kept.height;
    }
    for (Editor* editor : {controller.open_editor, asking == controller.open_editor ? nullptr : asking})
        if (editor) editor->follow_os_scale(rescaled(editor->size(), from, *scale, zoom));
}

void adopt_desktop_scale(Controller& controller) {
    if (controller.os_scale_known) return;
    set_os_scale(controller, x11::desktop_scale().value_or(min_os_scale), nullptr);
}

void serve_os_scale_resize(Controller& controller) {
    if (!controller.open_editor) return;
    if (const std::optional<EditorSize> size = controller.open_editor->take_pending_resize())
        resize_editor(*controller.open_editor, size->width, size->height);
}

}  // namespace jsfx::vst3
