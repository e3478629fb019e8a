// The preset-name dialog on the headless editor: what reaches it, what it
// stores, where the preset file goes, and what another instance sees.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "effect/editor/preset_editor_fixture.h"

namespace jsfx::test {
namespace {

// The dialog at the design size 550 x 440 and scale 1: the box is 340 x 128
// at (105, 156), the field at (123, 194), Cancel at (235, 244) and Save at
// (335, 244), both 92 x 26.
constexpr double save_x = 381, save_y = 257;
constexpr double cancel_x = 281, cancel_y = 257;
constexpr double between_buttons_x = 150, between_buttons_y = 257;  // inside the box, off the buttons
constexpr double outside_x = 20, outside_y = 400;
constexpr double name_edit_id = string_ids::named_base + Kaltrop_Program::name_edit_string;

std::string file_of(int slot, const std::string& name) { return preset_prefix(slot) + name + ".orpreset"; }

class NameDialogTest : public PresetEditorTest {
protected:
    bool open() { return p().name_edit_slot >= 0; }
    // Opens the dialog as the Save button does, in a frame of its own.
    void open_on_first_free() {
        p().save_as_new();
        rig.frame();
    }
};

TEST_F(NameDialogTest, KeysTypedBeforeItOpenedNeverReachIt) {
    rig.type("oops");
    rig.key(key_enter);
    open_on_first_free();
    rig.frames(2);
    EXPECT_TRUE(open());
    EXPECT_EQ(rig.text(name_edit_id), "");
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(p().gfx_hq_keys, 1);  // from now on the view hands keys to the dialog

    rig.type("Kick");
    rig.key(key_enter);
    rig.frame();
    EXPECT_FALSE(open());
    EXPECT_EQ(stored_name(0), "Kick");
    EXPECT_EQ(p().gfx_hq_keys, 0);
}

struct NamingCase {
    const char* label;
    std::string typed;
    std::string stored;     // the name's bytes, UTF-8
    std::string file_name;  // the name part of the preset file
};
void PrintTo(const NamingCase& c, std::ostream* os) { *os << c.label; }

class NamingTest : public NameDialogTest, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(NamingTest, StoresTheNameAndCleansItIntoTheFileName) {
    const NamingCase& c = GetParam();
    const int slot = 4;
    p().name_edit_begin(slot);
    rig.frame();
    rig.type(c.typed);
    rig.key(key_enter);
    rig.frame();

    EXPECT_FALSE(open());
    EXPECT_EQ(stored_name(slot), c.stored);
    EXPECT_EQ(bank_name(p(), slot), c.stored);
    EXPECT_EQ(p().preset_current, slot + 2);
    EXPECT_EQ(files(), std::set<std::string>{file_of(slot, c.file_name)});
}

INSTANTIATE_TEST_SUITE_P(Names, NamingTest,
                         ::testing::Values(NamingCase{"plain", "Kick", "Kick", "Kick"},
                                           // Each byte outside printable ASCII becomes '_' in the file name.
                                           NamingCase{"cyrillic", "Бочка", "Бочка", "__________"},
                                           NamingCase{"accented", "Café é", "Café é", "Caf__ __"},
                                           NamingCase{"empty", "", "User 5", "User 5"},
                                           NamingCase{"path", "../../etc/x", "../../etc/x", ".._.._etc_x"},
                                           NamingCase{"dots", "..", "..", "User 5"},
                                           NamingCase{"backslash", "a\\b:c", "a\\b:c", "a_b_c"}),
                         [](const ::testing::TestParamInfo<NamingCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(NameDialogTest, LongNamesStayWholeCharactersWithinTheLimit) {
    // A stored name cut in the middle of a character (62 bytes of Ж and a
    // lone lead byte), as an older build or a foreign file can leave it.
    std::string cut;
    for (int i = 0; i < 31; ++i) cut += "Ж";
    put_local(p(), 2, 10, cut + "\xD0");
    p().name_rename_begin(2);
    rig.frame();
    EXPECT_EQ(rig.text(name_edit_id), cut);
    rig.type("ЖЖ");  // no room left for a two-byte character
    rig.key(key_enter);
    rig.frame();
    EXPECT_EQ(stored_name(2), cut);
    EXPECT_EQ(bank_name(p(), 2), cut);
}

struct CancelCase {
    const char* label;
    bool by_key;  // Escape; otherwise a click at (x, y)
    double x, y;
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.label; }

class CancelTest : public NameDialogTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, StoresNothing) {
    const CancelCase& c = GetParam();
    save_preset(p(), 0, 25, "Keep");
    rig.frame();
    const double attack = rig.slider(2);
    rig.slider(2) = attack + 30;  // settings that a save would store
    p().name_rename_begin(0);
    rig.frame();
    rig.type("Other");
    rig.frame();
    if (c.by_key)
        rig.key(key_escape);
    else
        rig.click(c.x, c.y);
    rig.frame();

    EXPECT_FALSE(open());
    EXPECT_EQ(stored_name(0), "Keep");
    EXPECT_NEAR(bank_attack(p(), 0), 25, 1e-9);
    EXPECT_EQ(files(), std::set<std::string>{file_of(0, "Keep")});
    EXPECT_EQ(p().gfx_hq_keys, 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, CancelTest,
                         ::testing::Values(CancelCase{"escape", true, 0, 0},
                                           CancelCase{"cancel", false, cancel_x, cancel_y},
                                           CancelCase{"outside", false, outside_x, outside_y}),
                         [](const ::testing::TestParamInfo<CancelCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(NameDialogTest, IgnoresTheClickThatOpenedItUntilReleased) {
    rig.press(save_x, save_y);  // the press that opens the dialog lies on its Save button
    p().save_as_new();
    rig.frames(3);
    EXPECT_TRUE(open());
    EXPECT_EQ(p().mx, -10000);  // the editor behind sees no mouse
    rig.release();
    EXPECT_TRUE(open());
    EXPECT_EQ(p().name_edit_fresh, 0);

    rig.click(between_buttons_x, between_buttons_y);
    EXPECT_TRUE(open());
    rig.press(save_x, save_y);
    EXPECT_FALSE(open());
    EXPECT_EQ(stored_name(0), "User 1");
    // The editor keeps ignoring the mouse until the button is up.
    rig.frame();
    EXPECT_EQ(p().mx, -10000);
    rig.release();
    rig.frame();
    EXPECT_EQ(p().mx, save_x);
}

TEST_F(NameDialogTest, AnotherProgramSeesTheNewPresetAfterOnePoll) {
    Kaltrop_Program& q = other();
    open_on_first_free();
    rig.type("Snare");
    rig.key(key_enter);
    rig.frame();
    EXPECT_FALSE(local_used(q, 0));
    kaltrop::bank_poll(q);
    EXPECT_TRUE(local_used(q, 0));
    EXPECT_EQ(local_name(q, 0), "Snare");
}

// Another instance saves into the slot while the dialog is open: the save
// goes to a free slot and the other preset stays, whether the dialog was
// opened on a free slot (Save as new) or on a used one (Replace).
struct ConflictCase {
    const char* label;
    bool replace;
    std::string saved_name;  // a renamed preset starts from its name
};
void PrintTo(const ConflictCase& c, std::ostream* os) { *os << c.label; }

class SaveConflictTest : public NameDialogTest, public ::testing::WithParamInterface<ConflictCase> {};

TEST_P(SaveConflictTest, NeverOverwritesAPresetSavedMeanwhile) {
    if (GetParam().replace) {
        save_preset(p(), 0, 25, "Mine");
        rig.frame();
        p().name_rename_begin(0);
    } else {
        p().save_as_new();
    }
    rig.frame();
    rig.type("New");
    rig.frame();
    Kaltrop_Program& q = other();
    save_preset(q, 0, -40, "Theirs");
    rig.key(key_enter);
    rig.frame();

    EXPECT_EQ(bank_name(p(), 0), "Theirs");
    EXPECT_NEAR(bank_attack(p(), 0), -40, 1e-9);
    EXPECT_EQ(bank_name(p(), 1), GetParam().saved_name);
    EXPECT_EQ(p().preset_current, 3);
    EXPECT_EQ(files(), (std::set<std::string>{file_of(0, "Theirs"), file_of(1, GetParam().saved_name)}));
}

INSTANTIATE_TEST_SUITE_P(Slots, SaveConflictTest,
                         ::testing::Values(ConflictCase{"free_slot", false, "New"},
                                           ConflictCase{"replace", true, "MineNew"}),
                         [](const ::testing::TestParamInfo<ConflictCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(NameDialogTest, SpeaksTheHelpLanguage) {
    const double name_show_id = string_ids::named_base + Kaltrop_Program::name_show_string;
    open_on_first_free();
    // The last text the dialog draws is its Save button's.
    const char* save_labels[] = {"Save", "Сохранить"};
    for (int lang : {0, 1}) {
        p().help_lang = lang;
        rig.frame();
        EXPECT_EQ(rig.text(name_show_id), save_labels[lang]);
    }
    rig.key(key_enter);
    rig.frame();
    EXPECT_EQ(stored_name(0), "User 1");  // the default name is never translated
}

TEST_F(NameDialogTest, BoxStaysCentredInANarrowWindow) {
    rig.resize(300, 440);
    open_on_first_free();
    // 276 pixels wide (300 - 24) from x = 12: its outline against the shade.
    const int y = 156 + 60;
    const uint32_t outline = rig.pixel(12, y);
    EXPECT_EQ(rig.pixel(287, y), outline);
    EXPECT_NE(rig.pixel(11, y), outline);
    EXPECT_NE(rig.pixel(288, y), outline);
    EXPECT_NE(rig.pixel(13, y), outline);
}

TEST_F(NameDialogTest, SaveAsNewOpensNothingWhenTheBankIsFull) {
    for (int s = 0; s < 98; ++s) put_local(p(), s, s - 49, preset_name(s));
    kaltrop::bank_sync(p());
    p().save_as_new();
    rig.frame();
    EXPECT_FALSE(open());
    EXPECT_EQ(p().gfx_hq_keys, 0);
}

}  // namespace
}  // namespace jsfx::test
