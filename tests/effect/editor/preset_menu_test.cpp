// The preset menu, the save menu and the delete confirmation on the
// headless editor, opened from the header as a user does.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "effect/editor/preset_editor_fixture.h"

namespace jsfx::test {
namespace {

constexpr double pm_label_id = string_ids::named_base + Kaltrop_Program::pm_label_string;
constexpr double pname_id = string_ids::named_base + Kaltrop_Program::pname_string;
constexpr double name_edit_id = string_ids::named_base + Kaltrop_Program::name_edit_string;

std::string file_of(int slot, const std::string& name) { return preset_prefix(slot) + name + ".orpreset"; }

class PresetMenuTest : public PresetEditorTest {
protected:
    // User presets 0..count-1, named "P<n>", with Attack n, in the bank.
    void fill_user(int count) {
        for (int s = 0; s < count; ++s) put_local(p(), s, s, preset_name(s));
        kaltrop::bank_sync(p());
        rig.frame();
    }
    // A click on the middle of the preset pill in the header.
    void open_menu() { rig.click(p().preset_x + p().preset_w / 2, p().pill_y + p().pill_h / 2); }
    void open_save_menu() { rig.click(p().save_x + p().save_w / 2, p().pill_y + p().pill_h / 2); }
    // Where the mouse hovers a category row (0 Default, 1 Factory, 2 User).
    void hover_category(int i) { rig.move(p().pm_x + p().pm_lw / 2, p().pm_y + (i + 0.5) * p().pm_rh); }
    // The middle (or with `bin` the delete icon) of visible row k of the preset column.
    double row_x(bool bin = false) const {
        const Kaltrop_Program& q = rig_program();
        return bin ? q.pm_x + q.pm_lw + q.pm_rw - 10 : q.pm_x + q.pm_lw + q.pm_rw / 2;
    }
    double row_y(int k) const { return rig_program().pm_ry + (k + 0.5) * rig_program().pm_rh; }
    const Kaltrop_Program& rig_program() const { return const_cast<EditorRig&>(rig).program(); }

    // Opens the delete confirmation for user row k.
    void ask_delete(int k) {
        open_menu();
        hover_category(2);
        rig.move(row_x(true), row_y(k));
        rig.click(row_x(true), row_y(k));
    }
};

TEST_F(PresetMenuTest, TwentyUserPresetsScrollAndStopAtTheEnd) {
    fill_user(20);
    p().preset_current = 2;  // a user preset: the menu opens on the User column
    open_menu();
    ASSERT_EQ(p().pm_open, 1);
    ASSERT_EQ(p().pm_cat, 2);
    rig.move(row_x(), row_y(3));
    EXPECT_EQ(p().pm_n, 21);  // 20 presets and "Save current as new"
    EXPECT_EQ(p().pm_vis, 18);
    const double expected_down[] = {1, 2, 3, 3, 3};
    for (double scroll : expected_down) {
        rig.wheel(-1);
        rig.frame();
        EXPECT_EQ(p().pm_scroll, scroll);
    }
    // The last row shown is the last of the list.
    rig.move(row_x(), row_y(17));
    EXPECT_EQ(p().pm_hit_r, 20);
    EXPECT_EQ(p().mouse_wheel, 0);  // the controls behind never get the wheel

    rig.wheel(1);
    rig.frame();
    EXPECT_EQ(p().pm_scroll, 2);
    hover_category(1);  // another category starts at its top
    hover_category(2);
    EXPECT_EQ(p().pm_scroll, 0);
}

struct ChoiceCase {
    const char* label;
    int category;  // hovered first: 0 Default, 1 Factory, 2 User
    int row;       // clicked row of the preset column (-1: the category row itself)
    double preset_current;
    const char* name;  // shown in the header afterwards
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.label; }

class ChoiceTest : public PresetMenuTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChoiceTest, AppliesTheSettingsAndTheName) {
    const ChoiceCase& c = GetParam();
    fill_user(3);
    p().preset_current = -1;
    const double theme = rig.slider(9) = 2;
    rig.slider(2) = -77;
    open_menu();
    hover_category(c.category);
    if (c.row < 0)
        rig.click(p().pm_x + p().pm_lw / 2, p().pm_y + (c.category + 0.5) * p().pm_rh);
    else
        rig.click(row_x(), row_y(c.row));
    rig.frame();

    EXPECT_EQ(p().pm_open, 0);
    EXPECT_EQ(p().preset_current, c.preset_current);
    EXPECT_EQ(rig.text(pname_id), c.name);
    const double row =
        c.preset_current >= 100 ? p().fact + 16 * (c.preset_current - 100) : p().snaps + 16 * c.preset_current;
    for (int n = 1; n <= 10; ++n) {
        if (n != 9) {
            EXPECT_NEAR(rig.slider(n), p().memory[static_cast<size_t>(row) + n], 1e-9) << n;
        }
    }
    EXPECT_EQ(rig.slider(9), theme);  // presets never change the theme
}

INSTANTIATE_TEST_SUITE_P(Rows, ChoiceTest,
                         ::testing::Values(ChoiceCase{"default", 0, -1, 100, "Default"},
                                           ChoiceCase{"first_factory", 1, 0, 101, "Tight Kick"},
                                           ChoiceCase{"last_factory", 1, 5, 106, "Gate 120 ms"},
                                           ChoiceCase{"user", 2, 1, 3, "P1"}),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(PresetMenuTest, ClickOnAFactoryOrUserCategoryKeepsTheMenuOpen) {
    open_menu();
    for (int category : {1, 2}) {
        rig.click(p().pm_x + p().pm_lw / 2, p().pm_y + (category + 0.5) * p().pm_rh);
        EXPECT_EQ(p().pm_open, 1) << category;
    }
    rig.click(5, 300);  // anywhere else closes, and only closes
    EXPECT_EQ(p().pm_open, 0);
    EXPECT_EQ(p().drag_id, 0);
}

struct DeleteCase {
    const char* label;
    // Where the second click lands, from the confirmation box's layout.
    double (*x)(const Kaltrop_Program&);
    bool deleted;
    double menu_after;  // pm_open
};
void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.label; }

class DeleteTest : public PresetMenuTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteTest, AsksFirst) {
    const DeleteCase& c = GetParam();
    fill_user(3);
    ask_delete(1);
    ASSERT_EQ(p().pm_open, 3);
    EXPECT_EQ(p().pm_del, 1);
    EXPECT_TRUE(files().count(file_of(1, "P1")));

    rig.click(c.x(p()), p().cf_by + p().cf_bh / 2);
    EXPECT_EQ(p().pm_open, c.menu_after);
    EXPECT_EQ(files().count(file_of(1, "P1")), c.deleted ? 0u : 1u);
    EXPECT_EQ(local_used(p(), 1), !c.deleted);
    EXPECT_EQ(bank_used(p(), 1), !c.deleted);
    EXPECT_EQ(files().size(), c.deleted ? 2u : 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, DeleteTest,
    ::testing::Values(DeleteCase{"confirm", [](const Kaltrop_Program& q) { return q.cf_dx + q.cf_bw / 2; }, true, 0},
                      DeleteCase{"cancel", [](const Kaltrop_Program& q) { return q.cf_cx + q.cf_bw / 2; }, false, 0},
                      DeleteCase{"between_buttons", [](const Kaltrop_Program& q) { return q.cf_cx + q.cf_bw + 4; },
                                 false, 3},
                      DeleteCase{"outside", [](const Kaltrop_Program& q) { return q.cf_x - 20; }, false, 0}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.label); });

TEST_F(PresetMenuTest, ConfirmationNamesThePresetInTheHelpLanguage) {
    fill_user(2);
    const char* titles[] = {"Delete preset \"P1\"?", "Удалить пресет \"P1\"?"};
    for (int lang : {0, 1}) {
        p().help_lang = lang;
        ask_delete(1);
        EXPECT_EQ(rig.text(pm_label_id), titles[lang]);
        rig.click(p().cf_cx + p().cf_bw / 2, p().cf_by + p().cf_bh / 2);  // Cancel
    }
}

TEST_F(PresetMenuTest, ConfirmedDeleteSparesAPresetSavedIntoTheSlotMeanwhile) {
    fill_user(2);
    Kaltrop_Program& q = other();
    ask_delete(0);
    ASSERT_EQ(p().pm_open, 3);
    save_preset(q, 0, -50, "Theirs");
    rig.frame();  // this editor now shows the other preset in the slot
    rig.click(p().cf_dx + p().cf_bw / 2, p().cf_by + p().cf_bh / 2);

    EXPECT_EQ(p().pm_open, 0);
    EXPECT_EQ(bank_name(p(), 0), "Theirs");
    EXPECT_TRUE(files().count(file_of(0, "Theirs")));
    EXPECT_TRUE(local_used(p(), 0));
}

TEST_F(PresetMenuTest, FullBankOffersNoNewPreset) {
    fill_user(98);
    p().preset_current = 2;
    open_menu();
    rig.move(row_x(), row_y(0));
    for (int i = 0; i < 90; ++i) {
        rig.wheel(-1);
        rig.frame();
    }
    rig.move(row_x(), row_y(static_cast<int>(p().pm_vis) - 1));
    EXPECT_EQ(p().pm_hit_r, 98);
    EXPECT_EQ(rig.text(pm_label_id), "98 presets: delete one first");
    rig.click(row_x(), row_y(static_cast<int>(p().pm_vis) - 1));
    EXPECT_EQ(p().pm_open, 0);
    EXPECT_LT(p().name_edit_slot, 0);
}

struct SaveMenuCase {
    const char* label;
    int row;  // 0 Replace, 1 Save as new
    double slot;
    const char* name;  // in the dialog when it opens
};
void PrintTo(const SaveMenuCase& c, std::ostream* os) { *os << c.label; }

class SaveMenuTest : public PresetMenuTest, public ::testing::WithParamInterface<SaveMenuCase> {};

TEST_P(SaveMenuTest, OpensTheNameDialog) {
    const SaveMenuCase& c = GetParam();
    fill_user(2);
    p().preset_current = 3;  // user preset 1, "P1"
    open_save_menu();
    ASSERT_EQ(p().pm_open, 2);
    rig.click(p().sm_x + p().pm_sw / 2, p().sm_y + (c.row + 0.5) * p().pm_rh);
    EXPECT_EQ(p().pm_open, 0);
    EXPECT_EQ(p().name_edit_slot, c.slot);
    EXPECT_EQ(rig.text(name_edit_id), c.name);
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveMenuTest,
                         ::testing::Values(SaveMenuCase{"replace", 0, 1, "P1"}, SaveMenuCase{"save_as_new", 1, 2, ""}),
                         [](const ::testing::TestParamInfo<SaveMenuCase>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
}  // namespace jsfx::test
