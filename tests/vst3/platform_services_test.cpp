// Desktop helpers started from the editor: the browser through xdg-open and
// the file chooser through zenity or kdialog, replaced here by recording
// stubs first on PATH; and the audio-file filter over chosen paths.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/test_paths.h"
#include "vst3/platform_services.h"
#include "vst3/support/view_rig.h"

namespace jsfx::test {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<std::string>;

// Each stub writes what it saw into $STUB_LOG/<name>.*: its arguments
// (NUL-separated), what its descriptors point at, its session and its pid;
// then prints $STUB_ANSWER and exits with $STUB_EXIT.
constexpr const char* stub_script = R"sh(#!/bin/sh
PATH=/usr/bin:/bin
log="$STUB_LOG/$(basename "$0")"
for a in "$@"; do printf '%s\0' "$a"; done > "$log.args.tmp"
for f in /proc/$$/fd/*; do readlink "$f"; done > "$log.fds"
cut -d' ' -f6 /proc/$$/stat > "$log.sid"
echo $$ > "$log.pid"
printf '%s' "$STUB_ANSWER"
mv "$log.args.tmp" "$log.args"
exit ${STUB_EXIT:-0}
)sh";

// Every test gets a fresh temporary folder with bin and log; bin becomes the whole PATH, so only
// stubs installed by the test can be found as helpers, while the stub script sets its own PATH to
// reach the system tools it uses.
class DesktopHelpers : public ViewRig {
protected:
    // PATH is replaced rather than prefixed: the tests that install no stub rely on no real
    // xdg-open, zenity or kdialog being reachable. STUB_ANSWER starts empty and STUB_EXIT at 0, so
    // a stub answers nothing and succeeds unless a test says otherwise.
    DesktopHelpers() {
        fs::create_directories(bin());
        fs::create_directories(log());
        old_path_ = std::getenv("PATH");
        setenv("PATH", bin().c_str(), 1);
        setenv("STUB_LOG", log().c_str(), 1);
        setenv("STUB_ANSWER", "", 1);
        setenv("STUB_EXIT", "0", 1);
        // A descriptor of ours without close-on-exec: no helper may inherit it.
        leak_fd_ = ::open((dir.path() / "leak-marker").c_str(), O_CREAT | O_RDWR, 0600);
    }
    // PATH is put back so later tests in the process find the system tools again.
    ~DesktopHelpers() override {
        ::close(leak_fd_);
        setenv("PATH", old_path_.c_str(), 1);
    }

    fs::path bin() const { return dir.path() / "bin"; }
    fs::path log() const { return dir.path() / "log"; }
    // Every helper gets the same script under its own name; owner_all makes it executable, and
    // basename $0 in the script then names the log files after the helper.
    void install_stub(const char* name) {
        const fs::path path = bin() / name;
        std::ofstream(path) << stub_script;
        fs::permissions(path, fs::perms::owner_all);
    }
    // The arguments the stub got (after argv[0]), once it has finished writing them.
    Paths arguments_of(const char* name) {
        const fs::path path = log() / (std::string(name) + ".args");
        for (int i = 0; i < 300 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(path, std::ios::binary);
        Paths args;
        // Arguments are split on NUL, as one of them may itself hold a newline, such as
        // --separator=\n.
        for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
        return args;
    }
    // Reads a whole log file; a file that does not exist reads as an empty string.
    std::string read_log(const char* name, const char* what) {
        std::ifstream in(log() / (std::string(name) + "." + what));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // What a started helper saw: only /dev/null or a pipe on 0..2, nothing
    // of ours, a session of its own.
    void expect_isolated(const char* name) {
        const std::string fds = read_log(name, "fds");
        EXPECT_NE(fds.find("/dev/null"), std::string::npos) << fds;
        EXPECT_EQ(fds.find("leak-marker"), std::string::npos) << fds;
        EXPECT_EQ(std::stol(read_log(name, "sid")), std::stol(read_log(name, "pid"))) << "its own session";
    }

    TempDir dir;
    std::string old_path_;
    int leak_fd_ = -1;
};

// The address holds spaces, quotes and shell substitutions; it must arrive as exactly one argument
// and create no file named pwned, which shows no shell took it apart.
TEST_F(DesktopHelpers, TheAddressReachesTheBrowserAsOneArgumentAndTheHelperIsReaped) {
    install_stub("xdg-open");
    vst3::PlatformServices services;
    const std::string hostile = "https://example.org/a b?q=\"x\";rm -rf $(touch pwned) `id` 'y'|z&";
    services.open_web_site(hostile);
    EXPECT_EQ(arguments_of("xdg-open"), Paths{hostile});
    expect_isolated("xdg-open");
    EXPECT_FALSE(fs::exists("pwned"));
    // The pid is read before reaping, so the /proc check afterwards looks at the helper that was
    // started.
    const pid_t pid = std::stoi(read_log("xdg-open", "pid"));
    // reap is called repeatedly, up to about 3 s, until the services no longer count a running
    // helper.
    for (int i = 0; i < 300 && services.running_helpers() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        services.reap();
    }
    EXPECT_EQ(services.running_helpers(), 0u);
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << "reaped, no zombie left";
}

// No stub is installed, so PATH holds no xdg-open: the call with the default address starts
// nothing.
TEST_F(DesktopHelpers, WithoutABrowserHelperNothingHappens) {
    vst3::PlatformServices services;
    services.open_web_site();
    EXPECT_EQ(services.running_helpers(), 0u);
}

// The answer has three lines: a file with shell characters and an upper-case extension, kept as
// given though it does not exist; the tracks folder, replaced by its audio files in byte order
// (A.aiff before b.wav, c.txt left out); and notes.txt, dropped. The result keeps the order of the
// answer's lines.
TEST_F(DesktopHelpers, TheChooserAnswersWithAudioFilesOfTheChosenPaths) {
    install_stub("zenity");
    install_stub("kdialog");
    const fs::path tracks = dir.path() / "tracks";
    fs::create_directories(tracks);
    for (const char* name : {"b.wav", "A.aiff", "c.txt"}) std::ofstream(tracks / name) << "x";
    const std::string one = (dir.path() / "one|two;$(x).FLAC").string();
    setenv("STUB_ANSWER", (one + "\n" + tracks.string() + "\n" + (dir.path() / "notes.txt").string() + "\n").c_str(), 1);
    vst3::PlatformServices services;
    EXPECT_EQ(services.choose_reference_tracks(vst3::ChooserMode::files),
              (Paths{one, (tracks / "A.aiff").string(), (tracks / "b.wav").string()}));
    EXPECT_EQ(arguments_of("zenity"),
              (Paths{"--file-selection", "--title=Choose reference tracks", "--multiple", "--separator=\n"}));
    expect_isolated("zenity");
    // zenity exited with 0, so kdialog is never started.
    EXPECT_FALSE(fs::exists(log() / "kdialog.args")) << "zenity answered: kdialog is not asked";

    // The old argument file is removed so that arguments_of waits for the next run instead of
    // reading this one.
    fs::remove(log() / "zenity.args");
    setenv("STUB_ANSWER", tracks.c_str(), 1);
    // A single line naming the tracks folder gives its two audio files.
    EXPECT_EQ(services.choose_reference_tracks(vst3::ChooserMode::folder).size(), 2u);
    EXPECT_EQ(arguments_of("zenity"),
              (Paths{"--file-selection", "--title=Choose a folder of reference tracks", "--directory"}));
    EXPECT_EQ(services.running_helpers(), 0u);
}

// Exit status 1 counts as a cancel: the printed path is ignored and no second chooser is tried.
TEST_F(DesktopHelpers, ACancelledChooserGivesNothingAndAsksNoOtherOne) {
    install_stub("zenity");
    install_stub("kdialog");
    setenv("STUB_ANSWER", "/some/file.wav\n", 1);
    setenv("STUB_EXIT", "1", 1);
    vst3::PlatformServices services;
    EXPECT_TRUE(services.choose_reference_tracks(vst3::ChooserMode::files).empty());
    EXPECT_FALSE(fs::exists(log() / "kdialog.args"));
}

// The first call finds neither chooser on PATH. Then kdialog answers one path per line, and both
// paths come back as given, none of them existing on disk.
TEST_F(DesktopHelpers, WithoutZenityKdialogIsAskedAndWithoutEitherTheAnswerIsEmpty) {
    vst3::PlatformServices services;
    EXPECT_TRUE(services.choose_reference_tracks(vst3::ChooserMode::files).empty());

    install_stub("kdialog");
    setenv("STUB_ANSWER", "/x/a.wav\n/x/b.mp3\n", 1);
    EXPECT_EQ(services.choose_reference_tracks(vst3::ChooserMode::files), (Paths{"/x/a.wav", "/x/b.mp3"}));
    EXPECT_EQ(arguments_of("kdialog"), (Paths{"--title", "Choose reference tracks", "--getopenfilename", "--multiple",
                                              "--separate-output"}));
    expect_isolated("kdialog");
    // Removed again so the folder-mode run below is the one read.
    fs::remove(log() / "kdialog.args");
    services.choose_reference_tracks(vst3::ChooserMode::folder);
    EXPECT_EQ(arguments_of("kdialog"),
              (Paths{"--title", "Choose a folder of reference tracks", "--getexistingdirectory"}));
}

// The script's section raises both requests; one tick must serve them and reset both fields to 0,
// open the site address in the browser and put the chosen file into the shared dropped files.
TEST_F(DesktopHelpers, TheViewServesTheScriptsRequestsOnce) {
    install_stub("xdg-open");
    install_stub("zenity");
    setenv("STUB_ANSWER", "/x/ref.wav\n", 1);
    program->gfx_section = [this](TestProgram&) {
        program->gfx_site_req = std::nan("");  // a NaN counts as a request
        program->gfx_open_req = 1;
    };
    open_view();
    view->tick();
    EXPECT_EQ(program->gfx_site_req, 0);
    EXPECT_EQ(program->gfx_open_req, 0);
    EXPECT_EQ(arguments_of("xdg-open"), Paths{vst3::web_site_address()});
    EXPECT_EQ(shared->gfx.dropped_files, Paths{"/x/ref.wav"});

    // An empty answer leaves the dropped files as they were.
    setenv("STUB_EXIT", "1", 1);
    // This time the chooser exits with 1, which gives an empty answer.
    program->gfx_section = [this](TestProgram&) { program->gfx_open_req = 2; };
    mouse_move(view->input, 1, 1);
    view->tick();
    EXPECT_EQ(shared->gfx.dropped_files, Paths{"/x/ref.wav"});
}

// Only the part after the last dot of the last path component counts: a bare extension (".wav"),
// no dot ("wav"), an empty extension ("a.") or a dot in a folder name ("/x.wav/readme") are not
// audio; aifc and ogg are.
TEST(AudioFiles, ExtensionsAreComparedWithoutCase) {
    struct Case {
        const char* path;
        bool audio;
    };
    for (const Case& c : {Case{"a.WAV", true}, Case{"/x/y.Flac", true}, Case{"t.aifc", true}, Case{"s.ogg", true},
                          Case{"a.wav.txt", false}, Case{"wav", false}, Case{"/x.wav/readme", false},
                          Case{".wav", false}, Case{"a.", false}}) {
        EXPECT_EQ(vst3::is_audio_file(c.path), c.audio) << c.path;
    }
}

TEST(AudioFiles, AFolderGivesItsOwnAudioFilesSortedByBytes) {
    TempDir dir;
    const fs::path f = dir.path();
    for (const char* name : {"b.wav", "A.aiff", "c.txt", "Z.MP3"}) std::ofstream(f / name) << "x";
    fs::create_directories(f / "sub.wav");
    std::ofstream(f / "sub.wav" / "deep.wav") << "x";
    fs::create_symlink(f / "b.wav", f / "link.wav");
    fs::create_symlink(f / "missing.wav", f / "broken.wav");
    EXPECT_EQ(vst3::collect_audio_files(f.string()),
              (Paths{(f / "A.aiff").string(), (f / "Z.MP3").string(), (f / "b.wav").string(),
                     (f / "link.wav").string()}));
    // A path that does not exist but has an audio extension is returned as itself; a non-audio
    // file or an empty folder gives nothing.
    EXPECT_EQ(vst3::collect_audio_files((f / "nowhere.wav").string()), Paths{(f / "nowhere.wav").string()});
    EXPECT_TRUE(vst3::collect_audio_files((f / "c.txt").string()).empty());
    fs::create_directories(f / "empty");
    EXPECT_TRUE(vst3::collect_audio_files((f / "empty").string()).empty());
}

}  // namespace
}  // namespace jsfx::test
