#pragma once
// What the editor's script can ask of the desktop: opening the maker's web
// site in the default browser (xdg-open) and choosing reference tracks with
// a file chooser (zenity, else kdialog; nothing without either). Helpers are
// started without a shell, so an address or a title reaches them as one
// argument whatever it holds.
#include <sys/types.h>

#include <string>
#include <vector>

namespace jsfx::vst3 {

// The web-site address of this build.
const char* web_site_address();

// The chooser's texts.
inline constexpr const char* choose_files_title = "Choose reference tracks";
inline constexpr const char* choose_folder_title = "Choose a folder of reference tracks";

enum class ChooserMode { files, folder };

// The desktop helpers one view started; it reaps them as they finish.
class PlatformServices {
public:
    PlatformServices() = default;
    ~PlatformServices();
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    // Opens `address` (web_site_address() by default) in the default
    // browser; returns at once.
    void open_web_site(const std::string& address = web_site_address());
    // Runs the chooser and waits for it: the audio files chosen (a folder
    // gives its audio files), empty when cancelled or when no chooser exists.
    std::vector<std::string> choose_reference_tracks(ChooserMode mode);

    // Collects the helpers that have finished, without waiting.
    void reap();
    size_t running_helpers() const { return children_.size(); }

private:
    std::vector<pid_t> children_;
};

// A folder gives its regular audio files (links followed, one level, sorted
// by bytes); any other path gives itself when it names an audio file.
std::vector<std::string> collect_audio_files(const std::string& path);
// The path's extension, lower-cased, is one of the audio extensions.
bool is_audio_file(const std::string& path);

}  // namespace jsfx::vst3
