#pragma once
// User presets of the effect's bank go to a folder of the benchmark's own,
// removed with everything in it afterwards.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "jsfx/preset_files.h"

namespace jsfx::bench {

class TempPresets {
public:
    TempPresets() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kaltrop-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
        set_preset_folder(path_);
    }
    ~TempPresets() {
        set_preset_folder("");
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempPresets(const TempPresets&) = delete;
    TempPresets& operator=(const TempPresets&) = delete;

private:
    std::string path_;
};

}  // namespace jsfx::bench
