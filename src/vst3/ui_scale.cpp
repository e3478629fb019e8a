#include "vst3/ui_scale.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>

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

EditorSize opening_editor_size(const Controller& controller) {
    const EditorSize design = design_size(descriptor());
    double s = 1.0;
    EditorSize size;
    if (controller.editor_width > 0) {
        size.width = controller.editor_width;
    } else {
        s = read_ui_scale();  // read only without a remembered width
        size.width = static_cast<int32_t>(std::lround(s * design.width * controller.os_scale));
    }
    size.height = controller.editor_height > 0
                      ? controller.editor_height
                      : static_cast<int32_t>(std::lround(s * design.height * controller.os_scale));
    return size;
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
    const EditorSize design = design_size(descriptor());
    const auto width = static_cast<int32_t>(std::lround(design.width * s * controller.os_scale));
    const auto height = static_cast<int32_t>(std::lround(design.height * s * controller.os_scale));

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

}  // namespace jsfx::vst3
