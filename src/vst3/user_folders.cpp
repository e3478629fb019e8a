/*
 * Works out the plug-in's data folders from environment variables, each override first and the XDG
 * data folder as the fallback, and hands them to the run time: the gmem folder is created before
 * it is set, while the preset root is passed on even when empty.
 */
#include "vst3/user_folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "jsfx/gmem.h"
#include "jsfx/preset_files.h"

namespace jsfx::vst3 {

namespace {

// A set but empty variable is returned as it is, not replaced by the fallback; an empty string
// also results when the override is unset and no data folder exists.
std::string setting_or_data_subfolder(const char* variable, const char* subfolder) {
    if (const char* value = std::getenv(variable)) return value;
    const std::string data = user_data_folder();
    return data.empty() ? std::string() : data + subfolder;
}

}  // namespace

std::string user_data_folder() {
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
    if (const char* home = std::getenv("HOME")) return std::string(home) + "/.local/share";
    return {};
}

std::string gmem_folder_setting() { return setting_or_data_subfolder("JSFX_GMEM_DIR", "/Orlund/JSFX"); }

std::string preset_folder_setting() {
    return setting_or_data_subfolder("ORLUND_PRESETS_DIR", "/Orlund Audio/Presets");
}

void configure_runtime_folders() {
    const std::string gmem_folder = gmem_folder_setting();
    if (!gmem_folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(gmem_folder, error);
        if (!error) set_gmem_folder(gmem_folder);
    }
    set_preset_folder(preset_folder_setting());
}

}  // namespace jsfx::vst3
