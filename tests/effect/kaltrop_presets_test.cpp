/*
 * Checks the preset layer: A/B slot switching and copying, stepping through factory presets,
 * loading snapshot rows with defaults and clamping, and the user-slot helpers backed by the preset
 * folder. Helpers read sliders through slider_var and reach snapshot rows in program memory via
 * snap_row; cell 0 of a row flags it stored and cells 1 to 10 hold the sliders. Each test runs on
 * a fresh BankFixture instance with undo_point cleared, so took_undo_point tells whether the call
 * under test asked for an undo point.
 */
#include "effect/kaltrop_presets.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "effect/kaltrop_bank_fixture.h"

namespace jsfx {
namespace {

using namespace kaltrop;
using test::BankFixture;

using Sliders = std::array<double, 10>;

// Two settings that differ in every parameter, the theme included.
constexpr Sliders current_settings = {0, -20, 0.5, 3, 10, 2, 800, -3, 1, 2};
// Both sets lie inside every slider's range, so loading them needs no clamping.
constexpr Sliders stored_settings = {2, 40, 3, -6, -50, 0.3, 120, 6, 2, -4};

Sliders sliders_of(Kaltrop_Program& p) {
    Sliders s;
    for (int i = 0; i < 10; ++i) s[i] = p.slider_var(i + 1);
    return s;
}
void set_sliders(Kaltrop_Program& p, const Sliders& s) {
    for (int i = 0; i < 10; ++i) p.slider_var(i + 1) = s[i];
}
double* row(Kaltrop_Program& p, double r) { return p.memory + static_cast<size_t>(snap_row(p, r)); }
// This marks the row stored by setting cell 0 to 1, then writes the sliders to cells 1 to 10.
void put_row(Kaltrop_Program& p, double r, const Sliders& s) {
    row(p, r)[0] = 1;
    for (int i = 0; i < 10; ++i) row(p, r)[i + 1] = s[i];
}
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// What row_settings gives for a row that holds no settings.
constexpr Sliders empty_row = {nan, nan, nan, nan, nan, nan, nan, nan, nan, nan};

// The row's settings, or empty_row when it is not valid.
Sliders row_settings(Kaltrop_Program& p, double r) {
    Sliders s = empty_row;
    // A flag at or below 0 counts as empty.
    if (row(p, r)[0] > 0)
        for (int i = 0; i < 10; ++i) s[i] = row(p, r)[i + 1];
    return s;
}
bool same(const Sliders& a, const Sliders& b) {
    for (int i = 0; i < 10; ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}
// `settings` with the theme of `theme_from`: loading never changes the theme.
Sliders with_theme(Sliders settings, const Sliders& theme_from) {
    // theme_param is a slider number, hence the - 1.
    settings[theme_param - 1] = theme_from[theme_param - 1];
    return settings;
}

class PresetsTest : public BankFixture {
protected:
    void SetUp() override {
        BankFixture::SetUp();
        p = &add_instance();
        p->undo_point = 0;
    }
    // exchange reads and clears in one step, so each check sees only requests made since the
    // previous one.
    bool took_undo_point() { return p->undo_point.exchange(0) != 0; }
    Kaltrop_Program* p = nullptr;
};

// ---- A/B slots ---------------------------------------------------------

enum class Content { empty, current, stored, stored_with_current_theme };

// Each row holds the starting slot, whether the other slot holds stored_settings, the call made,
// and the expected slot, sliders, both rows and undo request.
struct AbCase {
    const char* name;
    double active;
    bool other_stored;
    bool copy;     // ab_copy instead of ab_switch
    bool to_self;  // ab_switch to the active slot
    double active_after;
    Content sliders_after, active_row_after, other_row_after;
    bool undo_point;
};

class AbTest : public PresetsTest, public ::testing::WithParamInterface<AbCase> {};

TEST_P(AbTest, SwitchesAndCopies) {
    const AbCase& c = GetParam();
    const double other = c.active == 0 ? 1 : 0;
    p->ab_active = c.active;
    set_sliders(*p, current_settings);
    if (c.other_stored) put_row(*p, other, stored_settings);

    if (c.copy)
        ab_copy(*p);
    else
        ab_switch(*p, c.to_self ? c.active : other);

    auto expect = [&](Content what) {
        switch (what) {
            case Content::empty: return empty_row;
            case Content::current: return current_settings;
            case Content::stored: return stored_settings;
            case Content::stored_with_current_theme: return with_theme(stored_settings, current_settings);
        }
        // This line is reached only for a value outside the enum.
        return Sliders{};
    };
    EXPECT_EQ(p->ab_active, c.active_after);
    EXPECT_TRUE(same(sliders_of(*p), expect(c.sliders_after)));
    EXPECT_TRUE(same(row_settings(*p, c.active), expect(c.active_row_after)));
    EXPECT_TRUE(same(row_settings(*p, other), expect(c.other_row_after)));
    EXPECT_EQ(took_undo_point(), c.undo_point);
}

// In ToActiveSlot nothing is written, so the active row stays empty. In the stored cases, the
// outgoing sliders land in the old active row while the other row is loaded.
INSTANTIATE_TEST_SUITE_P(
    Table, AbTest,
    ::testing::Values(
        // Switching to a slot never stored keeps the sound: both rows end up equal.
        AbCase{"AtoEmptyB", 0, false, false, false, 1, Content::current, Content::current, Content::current, false},
        AbCase{"BtoEmptyA", 1, false, false, false, 0, Content::current, Content::current, Content::current, false},
        // Switching to a stored slot loads it (the theme stays) and asks for an undo point.
        AbCase{"AtoStoredB", 0, true, false, false, 1, Content::stored_with_current_theme, Content::current,
               Content::stored, true},
        AbCase{"BtoStoredA", 1, true, false, false, 0, Content::stored_with_current_theme, Content::current,
               Content::stored, true},
        // Switching to the active slot stores nothing.
        AbCase{"ToActiveSlot", 0, true, false, true, 0, Content::current, Content::empty, Content::stored, false},
        // Copy overwrites the other slot; the sliders and the active slot stay.
        AbCase{"CopyAtoB", 0, true, true, false, 0, Content::current, Content::empty, Content::current, false},
        AbCase{"CopyBtoA", 1, false, true, false, 1, Content::current, Content::empty, Content::current, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Factory presets ---------------------------------------------------

struct StepCase {
    double preset_current;
    double direction;
    int applied;
};

class FactoryStepTest : public PresetsTest, public ::testing::WithParamInterface<StepCase> {};

// applied is the factory row expected after the step. Codes 100 to 106 are rows 0 to 6 and the
// step wraps: 100 with -1 gives row 6, and 106 with +1 gives row 0. Direction 0 from no preset
// picks the last row, like -1.
TEST_P(FactoryStepTest, AppliesTheNextPresetWithWrapAround) {
    const StepCase& c = GetParam();
    set_sliders(*p, current_settings);
    p->preset_current = c.preset_current;

    fact_step(*p, c.direction);

    // Factory row n starts 16·n cells past fact.
    const double* factory = p->memory + static_cast<size_t>(p->fact + 16 * c.applied);
    for (int i = 1; i <= 10; ++i) {
        const double expected = i == theme_param ? current_settings[i - 1] : factory[i];
        EXPECT_EQ(p->slider_var(i), expected) << "slider " << i;
    }
    EXPECT_EQ(p->preset_current, 100 + c.applied);
    EXPECT_TRUE(took_undo_point());
}

INSTANTIATE_TEST_SUITE_P(Table, FactoryStepTest,
                         ::testing::Values(StepCase{100, -1, 6}, StepCase{106, 1, 0}, StepCase{103, 1, 4},
                                           StepCase{103, -1, 2}, StepCase{100, 1, 1},
                                           // From a user preset or none: +1 the first, -1 the last.
                                           StepCase{7, 1, 0}, StepCase{7, -1, 6}, StepCase{-1, 1, 0},
                                           StepCase{-1, -1, 6}, StepCase{-1, 0, 6}));

TEST_F(PresetsTest, GateFactoryPresetSetsTimeModeAndReleaseTime) {
    // Row 6 is the gate preset: Release Mode 2 is Time, and slider 7 is the release time in ms.
    fact_apply(*p, 6);
    EXPECT_EQ(p->slider_var(1), 2);
    EXPECT_EQ(p->slider_var(7), 120);
    EXPECT_EQ(p->preset_current, 106);
}

// ---- Loading snapshot rows ----------------------------------------------

TEST_F(PresetsTest, EmptyRowChangesNothing) {
    set_sliders(*p, current_settings);
    put_row(*p, 5, stored_settings);
    // Clearing the flag leaves real values behind, so the flag alone decides.
    row(*p, 5)[0] = 0;
    snap_load(*p, 5);
    EXPECT_TRUE(same(sliders_of(*p), current_settings));
    EXPECT_FALSE(took_undo_point());
}

TEST_F(PresetsTest, InvalidRowValuesTakeDefaultsOrAreClamped) {
    const double inf = std::numeric_limits<double>::infinity();
    set_sliders(*p, current_settings);
    // NaN gives default 1, -inf becomes -100, 10 becomes 4, 13 becomes 12, -101 becomes -100, 0.1
    // becomes 0.25, -5 becomes 15 and inf becomes 24. The theme 7 is ignored, and the last NaN
    // takes default 0.
    put_row(*p, 4, {nan, -inf, 10, 13, -101, 0.1, -5, inf, 7, nan});
    snap_load(*p, 4);
    // Defaults 1 and 0 for NaN, otherwise each parameter's nearest bound; the theme stays.
    EXPECT_TRUE(same(sliders_of(*p), {1, -100, 4, 12, -100, 0.25, 15, 24, current_settings[8], 0}));
}

TEST(PresetValue, NaNGivesDefaultAndRangeIsKept) {
    // The second argument is the slider number. NaN gives slider 7's default of 300, values in
    // range pass unchanged, and 3000.5 and 0.1 clamp to the bounds of sliders 7 and 3.
    EXPECT_EQ(preset_value(nan, 7), 300);
    EXPECT_EQ(preset_value(2999.5, 7), 2999.5);
    EXPECT_EQ(preset_value(3000.5, 7), 3000);
    EXPECT_EQ(preset_value(0.1, 3), 0.25);
}

// ---- Current preset and menu helpers -------------------------------------

TEST_F(PresetsTest, CurrentUserSlotDecodesOnlyUserCodes) {
    // User slots are coded as slot + 2, so codes 2 to 99 are slots 0 to 97. Code 1, codes from 100
    // and -1 give -1.
    const std::pair<double, double> cases[] = {{1, -1}, {100, -1}, {-1, -1}, {2, 0}, {99, 97}, {106, -1}};
    for (const auto& [code, slot] : cases) {
        p->preset_current = code;
        EXPECT_EQ(current_user_slot(*p), slot) << code;
    }
    // This is the inverse: slot 5 becomes code 7, and -1 stays -1.
    select_user_preset(*p, 5);
    EXPECT_EQ(p->preset_current, 7);
    select_user_preset(*p, -1);
    EXPECT_EQ(p->preset_current, -1);
}

TEST_F(PresetsTest, MenuListsUsedUserSlots) {
    test::put_local(*p, 3, 10, "Three");
    test::put_local(*p, 7, 20, "");
    EXPECT_EQ(menu_count(*p, 0), 0);
    EXPECT_EQ(menu_count(*p, 1), 6);
    // pm_un counts the used user slots, and pm_ulist lists them in slot order.
    EXPECT_EQ(menu_count(*p, 2), 3);  // two presets and "save as new"
    EXPECT_EQ(p->pm_un, 2);
    EXPECT_EQ(p->memory[static_cast<size_t>(p->pm_ulist)], 3);
    EXPECT_EQ(p->memory[static_cast<size_t>(p->pm_ulist) + 1], 7);

    const double dest = 11;
    preset_display_name(*p, 3, dest);
    EXPECT_EQ(test::text_of(*p, dest), "Three");
    preset_display_name(*p, 7, dest);
    // An empty name falls back to User and the one-based slot, 7 + 1 = 8.
    EXPECT_EQ(test::text_of(*p, dest), "User 8");
    EXPECT_EQ(local_slot_used(*p, 7), 1);
    EXPECT_EQ(local_slot_used(*p, 8), 0);
}

TEST_F(PresetsTest, FirstFreeUserSkipsUsedSlotsAndReportsAFullBank) {
    EXPECT_EQ(first_free_user(*p), 0);
    // With all 98 slots filled, only -1 remains. Deleting slot 40 makes it the lowest free slot.
    for (int s = 0; s < 98; ++s) test::put_local(*p, s, s - 49, std::to_string(s) + "P");
    kaltrop::bank_sync(*p);
    EXPECT_EQ(first_free_user(*p), -1);
    user_delete(*p, 40);
    EXPECT_EQ(first_free_user(*p), 40);
}

// A preset another process saved since this instance last looked is not
// offered as free.
TEST_F(PresetsTest, FirstFreeUserSeesPresetFilesOfOtherProcesses) {
    // The poll comes before the file exists. first_free_user still finds the file's slot 0 without
    // another poll and returns 1.
    kaltrop::bank_poll(*p);
    std::filesystem::create_directories(folder());
    test::write_foreign_preset(folder() / "01 Theirs.orpreset", 25, "Theirs");
    EXPECT_EQ(first_free_user(*p), 1);
    EXPECT_TRUE(test::local_used(*p, 0));
    EXPECT_EQ(test::local_name(*p, 0), "Theirs");
}

}  // namespace
}  // namespace jsfx
