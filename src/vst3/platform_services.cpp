/*
 * Runs the desktop's helper programs for the web site and the reference-track chooser, and filters
 * the chosen paths down to audio files. Browser launches run in the background; their pids are
 * kept in children_ and reaped at each later call and at destruction. The chooser runs to its end,
 * zenity first and kdialog only when zenity cannot be started. Each chosen path, file or folder,
 * goes through collect_audio_files.
 */
#include "vst3/platform_services.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "vst3/helper_process.h"

namespace jsfx::vst3 {

namespace {

namespace fs = std::filesystem;

// Lowercase and with the dot, the form is_audio_file compares against.
constexpr std::array<std::string_view, 11> audio_extensions = {
    ".wav", ".wave", ".aif", ".aiff", ".aifc", ".flac", ".mp3", ".m4a", ".aac", ".caf", ".ogg"};

// A chooser's answer: one path per line. More than this is not a list of
// tracks anyone chose.
constexpr size_t max_chooser_output = size_t{1} << 20;

std::vector<std::string> chooser_command(const char* program, ChooserMode mode) {
    const bool folder = mode == ChooserMode::folder;
    const std::string title = folder ? choose_folder_title : choose_files_title;
    if (std::string_view(program) == "zenity") {
        std::vector<std::string> argv = {"zenity", "--file-selection", "--title=" + title};
        if (folder) argv.push_back("--directory");
        else argv.insert(argv.end(), {"--multiple", "--separator=\n"});
        return argv;
    }
    // Any program other than zenity gets kdialog's arguments.
    std::vector<std::string> argv = {"kdialog", "--title", title};
    if (folder) argv.push_back("--getexistingdirectory");
    else argv.insert(argv.end(), {"--getopenfilename", "--multiple", "--separate-output"});
    return argv;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        // Empty lines are skipped and a last line without a newline is kept: "a\n\nb" gives a and
        // b.
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

const char* web_site_address() { return KALTROP_WEB_SITE; }

// Children still running are left unreaped.
PlatformServices::~PlatformServices() { reap(); }

void PlatformServices::open_web_site(const std::string& address) {
    reap();
    if (address.empty()) return;
    // The pid is kept for later reaping; a failed start adds nothing.
    if (auto helper = start_helper({"xdg-open", address}, HelperOutput::discard)) children_.push_back(helper->pid);
}

std::vector<std::string> PlatformServices::choose_reference_tracks(ChooserMode mode) {
    reap();
    for (const char* program : {"zenity", "kdialog"}) {
        const auto helper = start_helper(chooser_command(program, mode), HelperOutput::capture);
        if (!helper) continue;  // not installed: the next one
        // Blocks until the chooser exits.
        const FinishedHelper finished = finish_helper(*helper, max_chooser_output);
        // Any nonzero exit gives no tracks, without trying the other program.
        if (finished.exit_code != 0) return {};  // cancelled
        std::vector<std::string> result;
        for (const std::string& chosen : split_lines(finished.output)) {
            std::vector<std::string> files = collect_audio_files(chosen);
            result.insert(result.end(), files.begin(), files.end());
        }
        return result;
    }
    return {};
}

void PlatformServices::reap() {
    std::erase_if(children_, [](pid_t pid) { return reap_helper(pid); });
}

bool is_audio_file(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return std::find(audio_extensions.begin(), audio_extensions.end(), extension) != audio_extensions.end();
}

std::vector<std::string> collect_audio_files(const std::string& path) {
    std::error_code error;
    if (!fs::is_directory(path, error)) {
        // A path that is not a directory, or cannot be checked, is kept by its extension alone,
        // without checking that it exists.
        if (is_audio_file(path)) return {path};
        return {};
    }
    std::vector<std::string> files;
    fs::directory_iterator it(path, error);
    // Lists only the folder's own entries, not subfolders; the first iteration error ends the
    // listing.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code entry_error;
        if (!it->is_regular_file(entry_error) || entry_error) continue;  // follows links
        const std::string entry = it->path().string();
        if (is_audio_file(entry)) files.push_back(entry);
    }
    // Sorted by the byte order of the full paths.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace jsfx::vst3
