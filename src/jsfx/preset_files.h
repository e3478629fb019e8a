#pragma once
// User preset files: numbered slots copied between a program's gmem block and
// "NN name.orpreset" files in a per-product folder under the preset root.
#include <mutex>
#include <string>
#include <string_view>

namespace jsfx {

class Program;

// Guards preset_root and all preset file work of the process.
extern std::mutex preset_mutex;
// Root folder of the user presets; empty until set_preset_folder is called.
extern std::string preset_root;

// Sets the preset root (under preset_mutex).
void set_preset_folder(const std::string& root);

// The preset folder of a call: preset_root joined with the cleaned folder name
// (the gmem name when folder is null or empty; "default" when that is empty
// too). Unsafe file-name characters and leading dots become '_', so the
// result always lies inside the root. Caller holds preset_mutex.
std::string preset_folder_path(const std::string* folder, const std::string& gmem_name);

// "%02d " of slot + 1: "01 " for slot 0.
std::string preset_prefix(int slot);

// True when the file name starts with prefix, ends with ".orpreset" and has a
// name of at least one character between the two.
bool is_preset_file(std::string_view file_name, std::string_view prefix);

// preset_save(slot, first, count, name_first, name_length[, folder]): 1 when
// the slot's file was written (count > 0) or its files deleted (count 0), else
// 0. A save publishes the new file before removing the slot's files under
// other names, so a failed save leaves the previous preset loadable.
double preset_save(Program& program, int argc, double* const* args);
// preset_load(slot, dest, max[, folder]): number of values loaded into gmem, or
// 0; a negative slot tests the folder (0 when it exists, else -1).
double preset_load(Program& program, int argc, double* const* args);

}  // namespace jsfx
