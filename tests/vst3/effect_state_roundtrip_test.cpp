// The effect's own settings through the host's state calls: A/B slots, the
// current preset, the help settings and the user presets with their names
// travel in getState and come back through setState in a new instance,
// in the same session and on a machine whose user bank has never seen them,
// and the restored instance sounds bit for bit like the original. Slider
// values from a damaged state are brought into their ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "effect/kaltrop_presets.h"
#include "effect/kaltrop_program.h"
#include "effect/kaltrop_user_bank.h"
#include "support/test_paths.h"
#include "vst3/support/hosted_plugin.h"
#include "vst3/support/in_process_factory.h"
#include "vst3/support/state_stream.h"

namespace jsfx::test {
namespace {

using namespace Steinberg;

constexpr double name_string = 7;  // string slot the editor's name field would use
constexpr size_t row_cells = 16;
constexpr int row_count = 100;

Kaltrop_Program& program_of(HostedPlugin& plugin) {
    return static_cast<Kaltrop_Program&>(processor_of(plugin).shared->program());
}

// Saves the current settings as a new user preset, as the editor does when
// the name dialog closes; returns the slot.
double save_new_preset(Kaltrop_Program& p, const std::string& name) {
    const double s = kaltrop::first_free_user(p);
    *p.get_writable_string(name_string) = name;
    kaltrop::name_store(p, s, name_string);
    kaltrop::snap_store(p, s + p.snap_user);
    p.preset_current = s + p.snap_user;
    kaltrop::bank_save_current(p, s);
    return s;
}

std::string name_of(Kaltrop_Program& p, double s) {
    kaltrop::name_load(p, s, name_string);
    return *p.get_string(name_string);
}

// Every snapshot row as a state carries it: in single precision.
std::vector<float> rows_of(Kaltrop_Program& p) {
    const double* first = p.memory + static_cast<size_t>(p.snaps);
    return std::vector<float>(first, first + row_count * row_cells);
}

std::vector<double> sliders_of(Program& p) { return std::vector<double>(p.slider, p.slider + 10); }

class EffectStateRoundTrip : public ::testing::Test {
protected:
    // Instances made after this keep their shared bank and preset files in
    // `folder`; the user's own folders are never touched.
    static void use_folders(const TempDir& folder) {
        isolate_user_folders();  // first, so that it cannot override what follows
        setenv("JSFX_GMEM_DIR", (folder.path() / "gmem").c_str(), 1);
        setenv("ORLUND_PRESETS_DIR", (folder.path() / "presets").c_str(), 1);
    }

    static std::set<std::string> preset_files(const TempDir& folder) {
        std::set<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "presets" / "Kaltrop", ec))
            names.insert(entry.path().filename().string());
        return names;
    }

    // An instance of this executable's shell whose user has been at work:
    // factory preset 3 saved as "Kick Room", slot B holding an edited copy
    // saved as "Snare Tight", help line off and in Russian, the Instrument theme.
    std::unique_ptr<HostedPlugin> customized_instance() {
        auto plugin = std::make_unique<HostedPlugin>(in_process_factory());
        Kaltrop_Program& p = program_of(*plugin);
        kaltrop::fact_apply(p, 3);
        EXPECT_EQ(save_new_preset(p, "Kick Room"), 0);
        kaltrop::ab_switch(p, p.snap_b);
        p.slider_var(2) = 42.5;  // Attack, as a knob drag leaves it
        p.slider_var(8) = -3.2;  // Output Gain: not exact in single precision
        kaltrop::ab_switch(p, p.snap_a);
        kaltrop::ab_switch(p, p.snap_b);  // B now holds the edit, A the factory settings
        EXPECT_EQ(save_new_preset(p, "Snare Tight"), 1);
        p.help_on = 0;
        p.help_lang = 1;
        p.slider_var(9) = 2;
        return plugin;
    }

    TempDir session_folder_;
};

TEST_F(EffectStateRoundTrip, ANewInstanceInTheSameSessionRestoresEverything) {
    use_folders(session_folder_);
    auto original = customized_instance();
    Kaltrop_Program& before = program_of(*original);
    ASSERT_EQ(before.ab_active, before.snap_b);
    ASSERT_EQ(before.preset_current, 3);
    tresult result = kResultFalse;
    const std::string state = original->get_state(&result);
    ASSERT_EQ(result, kResultOk);

    // A host loading a project sets the state before it sets up processing.
    HostedPlugin restored(in_process_factory());
    ASSERT_EQ(restored.set_state(state), kResultOk);
    ASSERT_EQ(restored.start(48000, 512), kResultOk);
    ASSERT_EQ(original->start(48000, 512), kResultOk);

    Kaltrop_Program& after = program_of(restored);
    EXPECT_EQ(after.ab_active, before.snap_b);
    EXPECT_EQ(after.preset_current, 3);
    EXPECT_EQ(after.help_on, 0);
    EXPECT_EQ(after.help_lang, 1);
    EXPECT_EQ(sliders_of(after), sliders_of(before));
    EXPECT_EQ(rows_of(after), rows_of(before));
    EXPECT_EQ(name_of(after, 0), "Kick Room");
    EXPECT_EQ(name_of(after, 1), "Snare Tight");
    EXPECT_EQ(name_of(after, 2), "");
    EXPECT_EQ(restored.get_state(), state);

    const auto input = as_samples<float>(drum_hits(48000));
    const auto restored_out = run_through(restored, input, 512);
    EXPECT_EQ(restored_out, run_through(*original, input, 512));
    HostedPlugin defaults(in_process_factory());
    ASSERT_EQ(defaults.start(48000, 512), kResultOk);
    EXPECT_NE(restored_out, run_through(defaults, input, 512));  // the restored settings are audible
}

TEST_F(EffectStateRoundTrip, TheShippedModuleOnAnotherMachineRestoresEverything) {
    use_folders(session_folder_);
    auto original = customized_instance();
    const std::string state = original->get_state();
    ASSERT_EQ(original->start(48000, 512), kResultOk);
    const auto input = as_samples<float>(drum_hits(48000));
    const auto original_out = run_through(*original, input, 512);

    // The loaded bundle has its own user bank, here kept in a folder that
    // has never held a preset.
    TempDir other_machine;
    use_folders(other_machine);
    PluginModule module;
    HostedPlugin restored(module);
    ASSERT_EQ(restored.set_state(state), kResultOk);
    // The user presets the project brought along reach this machine's bank and files...
    EXPECT_EQ(preset_files(other_machine),
              (std::set<std::string>{"01 Kick Room.orpreset", "02 Snare Tight.orpreset"}));
    // ...and every field of the program's state, names included, saves back unchanged.
    EXPECT_EQ(restored.get_state(), state);
    ASSERT_EQ(restored.start(48000, 512), kResultOk);
    EXPECT_EQ(run_through(restored, input, 512), original_out);

    // Loading the same project again adds no second copy of its presets.
    HostedPlugin again(module);
    ASSERT_EQ(again.set_state(state), kResultOk);
    EXPECT_EQ(again.get_state(), state);
    EXPECT_EQ(preset_files(other_machine).size(), 2u);
}

// A damaged or foreign state may carry slider values outside their ranges;
// taken as they are, some would make the output infinite.
TEST(ProcessorStateValues, OutOfRangeSliderValuesAreClampedToTheirRange) {
    struct Case {
        int32_t number;
        double stored, expected;
    };
    const Case cases[] = {{1, 7, 2},        {2, -1e6, -100}, {3, 0, 0.25}, {7, 1e300, 3000},
                          {8, 1e6, 24},     {9, -5, 0},      {10, 99, 24}, {4, 12, 12}};
    std::vector<std::pair<int32_t, double>> stored;
    for (const Case& c : cases) stored.emplace_back(c.number, c.stored);

    PluginModule module;
    HostedPlugin plugin(module);
    ASSERT_EQ(plugin.set_state(state_stream(stored, "", 0)), kResultOk);
    const std::string saved = plugin.get_state();
    for (const Case& c : cases) {
        double value = 0;
        std::memcpy(&value, saved.data() + 16 + 12 * (c.number - 1) + 4, sizeof value);
        EXPECT_EQ(value, c.expected) << "slider " << c.number;
    }
    ASSERT_EQ(plugin.start(48000, 512), kResultOk);
    const auto output = run_through(plugin, as_samples<float>(drum_hits(9600)), 512);
    for (const auto& channel : output)
        for (float v : channel) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace jsfx::test
