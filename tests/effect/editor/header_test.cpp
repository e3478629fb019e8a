// The header bar through the headless editor: A/B, Copy, the preset pill and
// its arrows, Save, the theme dots, and what the band shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "effect/script_ops.h"
#include "jsfx/gfx/builtins/text.h"
#include "support/editor_rig.h"

namespace jsfx::test {
namespace {

// Automation is reported as a bit mask with slider n at bit n - 1.
constexpr uint64_t theme_bit = uint64_t{1} << 8;  // slider 9

// Vertical centre of the pill row that holds A/B, Copy, the preset pill and Save.
double middle_of_row(const Kaltrop_Program& p) { return p.pill_y + p.pill_h / 2; }

// Each snapshot row takes 16 cells starting at snaps, row 0 for A and row 1 for B, and a row
// counts as stored when its first cell is positive.
bool row_valid(const Kaltrop_Program& p, int row) { return p.memory[static_cast<int>(p.snaps) + 16 * row] > 0; }

TEST(EditorHeader, EitherHalfOfTheSwitchGoesToTheOtherSlot) {
    EditorRig rig;
    Kaltrop_Program& p = rig.program();
    // Slider 2 is set before the first click, so any later value other than 30 would mean a slot
    // was loaded with other settings.
    rig.slider(2) = 30;
    rig.frame();
    const double y = middle_of_row(p);
    struct Step {
        const char* click;
        double x;
        double active_after;
    };
    const Step steps[] = {
        {"A while A is active", p.ab_x + 5, 1},
        {"B while B is active", p.ab_x + p.ab_w + 5, 0},
        {"B while A is active", p.ab_x + p.ab_w + 5, 1},
        {"A while B is active", p.ab_x + 5, 0},
    };
    // Each case depends on the slot left active by the one before, so the steps run in order;
    // advance(1) puts a second between the clicks.
    for (const Step& s : steps) {
        rig.click(s.x, y);
        rig.advance(1);
        EXPECT_EQ(p.ab_active, s.active_after) << s.click;
        EXPECT_EQ(rig.slider(2), 30) << s.click << ": B was seeded with the settings of A";
    }
    // By the end both slot rows hold settings.
    EXPECT_TRUE(row_valid(p, 0));
    EXPECT_TRUE(row_valid(p, 1));
}

TEST(EditorHeader, CopyStoresTheSettingsInTheOtherSlot) {
    EditorRig rig;
    Kaltrop_Program& p = rig.program();
    // Slider n is stored at offset n in its row, so this value is expected at snaps + 16 + 4 once
    // Copy has filled row 1.
    rig.slider(4) = 5;
    rig.frame();
    ASSERT_FALSE(row_valid(p, 1));
    rig.click(p.copy_x + p.copy_w / 2, middle_of_row(p));
    EXPECT_TRUE(row_valid(p, 1));
    EXPECT_EQ(script::cell(p, p.snaps + 16 + 4), 5);
    // Copy fills B but leaves A active.
    EXPECT_EQ(p.ab_active, 0);
}

TEST(EditorHeader, PresetPillStepsOrOpensTheMenu) {
    struct Case {
        const char* name;
        double current;
        double where;  // 0 left end, 0.5 middle, 1 right end
        double current_after, menu, column;
    };
    // User presets are numbered 2 + slot and factory presets from 100, 100 being Default; 106
    // steps left to 105, and the right arrow wraps from it to 100. The middle opens the menu
    // (pm_open 1), in column 2 for a user preset and in column 1 otherwise.
    const Case cases[] = {
        {"left arrow from the last factory preset", 106, 0, 105, 0, 0},
        {"right arrow wraps to Default", 106, 1, 100, 0, 0},
        {"middle with a user preset", 2 + 3, 0.5, 5, 1, 2},
        {"middle with no preset", -1, 0.5, -1, 1, 1},
        {"middle with a factory preset", 101, 0.5, 101, 1, 1},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        Kaltrop_Program& p = rig.program();
        p.preset_current = c.current;
        rig.frame();
        // 3 pixels inside either end hits an arrow, and the centre hits the name.
        const double x = c.where == 0 ? p.preset_x + 3 : c.where == 1 ? p.preset_x + p.preset_w - 3
                                                                    : p.preset_x + p.preset_w / 2;
        // Only a press: the results are checked while the button is held, then released before the
        // next case's fresh rig.
        rig.press(x, middle_of_row(p));
        EXPECT_EQ(p.preset_current, c.current_after) << c.name;
        EXPECT_EQ(p.pm_open, c.menu) << c.name;
        if (c.menu != 0) {
            EXPECT_EQ(p.pm_cat, c.column) << c.name;
        }
        rig.release();
    }
}

TEST(EditorHeader, SaveOpensTheSaveMenuForAUserPresetElseTheNameDialog) {
    EditorRig rig;
    Kaltrop_Program& p = rig.program();
    // User slot 7; Save on a user preset opens the save menu (pm_open 2) and leaves the name
    // dialog closed, with a negative slot.
    p.preset_current = 2 + 7;
    rig.frame();
    rig.click(p.save_x + p.save_w / 2, middle_of_row(p));
    EXPECT_EQ(p.pm_open, 2);
    EXPECT_LT(p.name_edit_slot, 0);

    EditorRig factory;
    Kaltrop_Program& q = factory.program();
    factory.frame();
    factory.click(q.save_x + q.save_w / 2, middle_of_row(q));
    EXPECT_EQ(q.pm_open, 0);
    // With the start-up preset, Save opens the name dialog on slot 0 instead of a menu.
    EXPECT_EQ(q.name_edit_slot, 0) << "the first free user slot";
}

TEST(EditorHeader, ThemeDotsAreCompleteEditsOfTheTheme) {
    EditorRig rig;
    Kaltrop_Program& p = rig.program();
    rig.frame();
    // The dots sit across the header's vertical middle, at td_x0 + k × td_step for theme k.
    const double y = p.head_h / 2;
    struct Case {
        const char* name;
        double x;
        double theme;
        uint64_t automated;
    };
    // The cases run in order: the click between dots leaves theme 1 from the case before and
    // reports no automation, and 7 pixels right of the third dot still picks theme 2.
    const Case cases[] = {
        {"Console", p.td_x0 + p.td_step, 1, theme_bit},
        {"between the dots", p.td_x0 + p.td_step / 2, 1, 0},
        {"Instrument, at the edge of its reach", p.td_x0 + 2 * p.td_step + 7, 2, theme_bit},
        {"Graphite", p.td_x0, 0, theme_bit},
    };
    for (const Case& c : cases) {
        // Empties the automation mask so each case sees only its own click.
        rig.take_automated();
        rig.click(c.x, y);
        rig.advance(1);
        EXPECT_EQ(rig.slider(9), c.theme) << c.name;
        EXPECT_EQ(rig.take_automated(), c.automated) << c.name;
        // The touched cell for slider 9 stays 0 after the click.
        EXPECT_EQ(p.memory[static_cast<int>(p.touched) + 9], 0) << c.name;
    }
}

// The header band left of the A/B switch: anything besides the band's colour?
bool drawn_between(EditorRig& rig, double from, double to) {
    const Kaltrop_Program& p = rig.program();
    const int x = static_cast<int>(from);
    const int w = static_cast<int>(to) - x;
    // An empty or reversed range counts as nothing drawn.
    if (w <= 0) return false;
    const int h = static_cast<int>(p.head_h);
    // Fewer pixels of the band colour than the strip's area means something else was painted
    // there.
    return rig.count(static_cast<uint32_t>(p.tk_head), x, 0, w, h) < w * h;
}

TEST(EditorHeader, VersionIsHiddenWhereItWouldReachTheSwitch) {
    EditorRig wide;
    wide.frame();
    const Kaltrop_Program& p = wide.program();
    EXPECT_TRUE(drawn_between(wide, p.title_x1, p.ab_x - 1)) << "the version";

    // A width that leaves the switch 12 pixels after half of the version.
    double version_w = 0, version_h = 0;
    // Measured in font slot 4 inside a painted frame, where the gfx state exists.
    wide.paint([&](Kaltrop_Program& q) {
        double slot = 4, text = string_ids::named_base + Kaltrop_Program::kl_ver_string;
        double* args[] = {&slot};
        gfx_setfont(q, 1, args);
        gfx_measurestr(q, &text, &version_w, &version_h);
    });
    ASSERT_GT(version_w, 0);
    const double version_x = p.title_x1 - 6 + 8;
    // The version text starts at title_x1 - 6 + 8; the window is narrowed by the distance from its
    // half-width point plus 12 to the switch, so the switch lands about 12 pixels after half of
    // the version.
    const double narrower = std::floor(p.ab_x - (version_x + version_w / 2 + 12));
    EditorRig narrow(550 - static_cast<int32_t>(narrower), 440);
    narrow.frame();
    const Kaltrop_Program& q = narrow.program();
    ASSERT_GT(q.ab_x, q.title_x1);
    EXPECT_FALSE(drawn_between(narrow, q.title_x1, q.ab_x - 1));
}

TEST(EditorHeader, TitlePlateOnlyInThemesThatHaveOne) {
    struct Case {
        double theme;
        bool plate;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
        EditorRig rig;
        rig.slider(9) = c.theme;
        // Theme 0 has no plate; themes 1 and 2 draw one. The check follows two frames.
        rig.frames(2);
        const Kaltrop_Program& p = rig.program();
        // The plate reaches 5 pixels left of the title.
        EXPECT_EQ(rig.any(static_cast<uint32_t>(p.tk_plate), static_cast<int>(p.pad) - 4, 10, 3, 16), c.plate)
            << "theme " << c.theme;
    }
}

}  // namespace
}  // namespace jsfx::test
