#pragma once
// Where the plug-in keeps its files on Linux. The XDG data folder
// ($XDG_DATA_HOME, else $HOME/.local/share) takes the place of the user's
// Application Support folder; environment variables override each folder.
#include <string>

namespace jsfx::vst3 {

// $XDG_DATA_HOME when set to an absolute path, else $HOME/.local/share, else empty.
std::string user_data_folder();
// $JSFX_GMEM_DIR when set, else <data>/Orlund/JSFX, else empty.
std::string gmem_folder_setting();
// $ORLUND_PRESETS_DIR when set, else <data>/Orlund Audio/Presets, else empty.
std::string preset_folder_setting();

// Points the run time at both folders: the gmem folder is created and used
// when that works (otherwise the previous one stays); the preset root is
// passed on as it is, also when empty.
void configure_runtime_folders();

}  // namespace jsfx::vst3
