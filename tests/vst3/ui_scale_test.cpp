// The editor's size rules and the UI-scale preference file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_paths.h"
#include "vst3/controller.h"
#include "vst3/support/in_process_factory.h"
#include "vst3/ui_scale.h"

namespace jsfx::test {
namespace {

namespace fs = std::filesystem;

// Sets (or, with nullptr, unsets) an environment variable for one scope.
class ScopedEnv {
public:
    // Saves any existing value first so the destructor can put it back; a null value unsets the
    // variable.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        // Restores the saved value, or unsets the variable if it had none before.
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(UiScale, MinimumSizeIsHalfTheDesignUpToALimit) {
    struct Case {
        int32_t w, h;
        int32_t min_w, min_h;
    };
    // The cases expect half the design size in integer division, at most 480×360. So 550×440 gives
    // 275×220 and 959 gives 479. A zero or negative design side gets the limit itself.
    for (const Case& c : {Case{550, 440, 275, 220}, Case{0, 0, 480, 360}, Case{959, 719, 479, 359},
                          Case{960, 720, 480, 360}, Case{-3, 100, 480, 50}}) {
        ProgramDescriptor d{};
        d.gfx_width = c.w;
        d.gfx_height = c.h;
        const vst3::EditorSize m = vst3::minimum_editor_size(d, 1.0);
        EXPECT_EQ(m.width, c.min_w) << c.w;
        EXPECT_EQ(m.height, c.min_h) << c.h;
    }
}

TEST(UiScale, FileNameComesFromTheDescriptionText) {
    struct Case {
        const char* desc;
        const char* name;
    };
    // The name is the description up to a parenthesis or a version word with digits, with slash,
    // backslash and colon turned into underscores. An empty result, empty text or null gives
    // "plugin", while a bare v with nothing after it is kept.
    for (const Case& c : {Case{"Kaltrop (by Orlund)", "Kaltrop"}, Case{"Comp v2.1 beta", "Comp"},
                          Case{"Comp v", "Comp v"}, Case{"a/b\\c:d", "a_b_c_d"}, Case{" v", " v"},
                          Case{" (x)", "plugin"}, Case{"", "plugin"}, Case{nullptr, "plugin"},
                          Case{"Tape (2)", "Tape"}}) {
        EXPECT_EQ(vst3::ui_scale_name(c.desc), c.name) << (c.desc ? c.desc : "null");
    }
}

TEST(UiScale, PreferencesFolderFollowsTheEnvironment) {
    struct Case {
        const char* prefs;
        const char* xdg;
        const char* home;
        std::string folder;
    };
    // The override variable wins even over XDG_CONFIG_HOME. A relative or empty XDG_CONFIG_HOME
    // falls back to HOME/.config. An empty override gives no folder at all instead of falling
    // back.
    const Case cases[] = {
        {"/p", "/x", "/h", "/p"},
        {nullptr, "/x", "/h", "/x/Orlund/JSFX"},
        {nullptr, "relative", "/h", "/h/.config/Orlund/JSFX"},
        {nullptr, "", "/h", "/h/.config/Orlund/JSFX"},
        {nullptr, nullptr, nullptr, ""},
        {"", nullptr, "/h", ""},
    };
    for (const Case& c : cases) {
        ScopedEnv prefs("JSFX_PREFERENCES_DIR", c.prefs), xdg("XDG_CONFIG_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(vst3::preferences_folder(), c.folder) << c.folder;
        // Without a folder there is no scale file, and the scale reads as the default 1.0.
        if (c.folder.empty()) {
            EXPECT_EQ(vst3::ui_scale_path(), "");
            EXPECT_EQ(vst3::read_ui_scale(), 1.0);
        }
    }
}

TEST(UiScale, OnlyAWellFormedValueInRangeIsRead) {
    TempDir dir;
    ScopedEnv prefs("JSFX_PREFERENCES_DIR", dir.str().c_str());
    struct Case {
        const char* content;
        double value;
    };
    // Values from 0.5 to 2 are read. Anything out of range, empty, non-numeric, NaN or written
    // with a comma decimal reads as 1.0.
    for (const Case& c : {Case{"1.5\n", 1.5}, Case{"0.5", 0.5}, Case{"2\n", 2.0}, Case{"3\n", 1.0},
                          Case{"0.2\n", 1.0}, Case{"\n", 1.0}, Case{"abc\n", 1.0}, Case{"nan\n", 1.0},
                          Case{"1,5\n", 1.0}}) {
        // Each case overwrites the same file, whose name comes from the program's description
        // text.
        std::ofstream(dir.path() / "Kaltrop-ui-scale.txt") << c.content;
        EXPECT_EQ(vst3::read_ui_scale(), c.value) << c.content;
    }
    // A missing file also reads as 1.0.
    fs::remove(dir.path() / "Kaltrop-ui-scale.txt");
    EXPECT_EQ(vst3::read_ui_scale(), 1.0);
}

class EditorSizes : public ::testing::Test {
protected:
    TempDir dir;
    // Members are built in declaration order. dir must exist before prefs points into it, and
    // prefs must be set before the plug-in is created. The folder itself does not exist yet.
    ScopedEnv prefs{"JSFX_PREFERENCES_DIR", (dir.path() / "new" / "folder").c_str()};
    HostedPlugin plugin{in_process_factory()};
    vst3::Controller& controller = controller_of(plugin);
};

TEST_F(EditorSizes, ANewEditorOpensAtTheStoredScaleUntilOneHasClosed) {
    // With no stored scale the editor opens at the design size, 550×440.
    EXPECT_EQ(vst3::opening_editor_size(controller.scale_state()).width, 550);
    EXPECT_EQ(vst3::opening_editor_size(controller.scale_state()).height, 440);
    controller.set_ui_scale(1.5);  // creates the missing folder
    EXPECT_TRUE(fs::exists(dir.path() / "new" / "folder" / "Kaltrop-ui-scale.txt"));
    // Clearing the stored editor size lets the scale decide: 550×1.5 = 825 and 440×1.5 = 660.
    controller.scale_state().editor_width = controller.scale_state().editor_height = 0;
    EXPECT_EQ(vst3::opening_editor_size(controller.scale_state()).width, 825);
    EXPECT_EQ(vst3::opening_editor_size(controller.scale_state()).height, 660);
    // A stored editor size, once nonzero, is used as it stands.
    controller.scale_state().editor_width = 600;
    controller.scale_state().editor_height = 500;
    EXPECT_EQ(vst3::opening_editor_size(controller.scale_state()).width, 600);
    EXPECT_EQ(vst3::opening_editor_size(controller.scale_state()).height, 500);
}

TEST_F(EditorSizes, AnyRequestedScaleIsClampedBeforeItIsStored) {
    // Both a too-small scale and NaN end up as 0.5, so the width is 550×0.5 = 275 and the file
    // holds 0.5.
    for (const double request : {0.1, std::numeric_limits<double>::quiet_NaN()}) {
        controller.set_ui_scale(request);
        EXPECT_EQ(controller.scale_state().zoom, 0.5);
        EXPECT_EQ(controller.scale_state().editor_width, 275);
        EXPECT_EQ(vst3::read_ui_scale(), 0.5);
    }
}

}  // namespace
}  // namespace jsfx::test
