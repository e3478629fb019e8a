// The help line and the About box on the headless editor.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/editor_rig.h"

namespace jsfx::test {
namespace {

// Theme colours are held as packed RGB in doubles; this turns one into the form pixel() returns.
uint32_t rgb(double colour) { return static_cast<uint32_t>(colour); }

// rfind from position 0 can only match at the start, so this is a prefix test.
bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Where to point at, from the frame's layout.
using Point = void (*)(const Kaltrop_Program&, double& x, double& y);

// One hover zone: where to point, the release mode it needs, the tip number expected, and how each
// language's text begins.
struct TipCase {
    const char* label;
    Point at;
    double release_mode;  // slider 1
    double tip;
    const char* english;  // how the text starts
    const char* russian;
};
// Lets gtest print a case by its label.
void PrintTo(const TipCase& c, std::ostream* os) { *os << c.label; }

// Knobs sit in slots of width slot_w from cx0, so knob k's centre is cx0 + (k + 0.5) × slot_w;
// knob 0 is Attack.
double knob_x(const Kaltrop_Program& q, int k) { return q.cx0 + (k + 0.5) * q.slot_w; }

// The same fourth knob gives tip 5, 6 or 7 depending on slider 1 being 0, 1 or 2; spots over no
// control give tip 0 and the general text starting "KALTROP - shapes".
const TipCase tip_cases[] = {
    {"help_button", [](const Kaltrop_Program& q, double& x, double& y) { x = q.hb_cx, y = q.hb_cy; }, 1, 135,
     "? - this help line", "? - включает"},
    {"mode_pills", [](const Kaltrop_Program& q, double& x, double& y) { x = q.mode_x + 5, y = q.mode_y + 5; }, 1, 1,
     "RELEASE MODE", "РЕЖИМ RELEASE"},
    {"attack", [](const Kaltrop_Program& q, double& x, double& y) { x = knob_x(q, 0), y = q.knob_y; }, 1, 2,
     "ATTACK - the front", "ATTACK - фронт"},
    {"decay", [](const Kaltrop_Program& q, double& x, double& y) { x = knob_x(q, 1), y = q.knob_y; }, 1, 3,
     "DECAY - the pace", "DECAY - темп"},
    {"sustain", [](const Kaltrop_Program& q, double& x, double& y) { x = knob_x(q, 2), y = q.knob_y; }, 1, 4,
     "SUSTAIN - the level", "SUSTAIN - уровень"},
    {"release_sustain", [](const Kaltrop_Program& q, double& x, double& y) { x = knob_x(q, 3), y = q.knob_y; }, 0, 5,
     "RELEASE (Sustain)", "RELEASE (Sustain) - хвост"},
    {"release_scale", [](const Kaltrop_Program& q, double& x, double& y) { x = knob_x(q, 3), y = q.knob_y; }, 1, 6,
     "RELEASE (Scale)", "RELEASE (Scale) - хвост"},
    {"release_time", [](const Kaltrop_Program& q, double& x, double& y) { x = knob_x(q, 3), y = q.knob_y; }, 2, 7,
     "RELEASE (Time)", "RELEASE (Time) - хвост"},
    {"out_fader", [](const Kaltrop_Program& q, double& x, double& y) { x = q.fout_x + q.fw / 2, y = 200; }, 1, 8,
     "OUT - output gain", "OUT - громкость"},
    {"in_fader", [](const Kaltrop_Program& q, double& x, double& y) { x = q.fin_x + q.fw / 2, y = 200; }, 1, 10,
     "IN - input gain", "IN - громкость"},
    {"hit_display", [](const Kaltrop_Program& q, double& x, double& y) { x = q.cx0 + 20, y = q.mid_top + 100; }, 1, 120,
     "HITS", "УДАРЫ"},
    {"title", [](const Kaltrop_Program& q, double& x, double& y) { x = q.pad + 2, y = q.head_h / 2; }, 1, 137,
     "KALTROP - click", "KALTROP - клик"},
    {"header_gap", [](const Kaltrop_Program& q, double& x, double& y) { x = q.ab_x - 9, y = q.head_h / 2; }, 1, 0,
     "KALTROP - shapes", "KALTROP - форма"},
    {"ab", [](const Kaltrop_Program& q, double& x, double& y) { x = q.ab_x + 3, y = q.head_h / 2; }, 1, 130,
     "A / B - two", "A / B - две"},
    {"copy", [](const Kaltrop_Program& q, double& x, double& y) { x = q.copy_x + 3, y = q.head_h / 2; }, 1, 131, "COPY",
     "COPY - копирует"},
    {"presets", [](const Kaltrop_Program& q, double& x, double& y) { x = q.preset_x + 30, y = q.head_h / 2; }, 1, 132,
     "PRESETS", "ПРЕСЕТЫ"},
    {"save", [](const Kaltrop_Program& q, double& x, double& y) { x = q.save_x + 3, y = q.head_h / 2; }, 1, 133,
     "SAVE - stores", "SAVE - сохраняет"},
    {"themes", [](const Kaltrop_Program& q, double& x, double& y) { x = q.td_x0, y = q.head_h / 2; }, 1, 134, "THEMES",
     "ТЕМЫ"},
    {"nothing", [](const Kaltrop_Program&, double& x, double& y) { x = 5, y = 403; }, 1, 0, "KALTROP - shapes",
     "KALTROP - форма"},
};

// A fresh rig for each zone.
class HelpTipTest : public ::testing::TestWithParam<TipCase> {
protected:
    EditorRig rig;
};

TEST_P(HelpTipTest, DescribesWhatTheMouseIsOverInBothLanguages) {
    const TipCase& c = GetParam();
    Kaltrop_Program& p = rig.program();
    rig.slider(1) = c.release_mode;
    double x = 0, y = 0;
    c.at(p, x, y);
    for (double lang : {0.0, 1.0}) {
        p.help_lang = lang;
        // Each move drives a frame, so tip and the shown text belong to the language just set.
        rig.move(x, y);
        EXPECT_EQ(p.tip, c.tip) << lang;
        const std::string shown = rig.text(p.ta_);
        EXPECT_TRUE(starts_with(shown, lang == 0 ? c.english : c.russian)) << shown;
    }
    // A zone without a Russian text falls back to English.
    p.memory[static_cast<size_t>(p.tip_r + c.tip)] = 0;
    rig.frame();
    EXPECT_TRUE(starts_with(rig.text(p.ta_), c.english)) << rig.text(p.ta_);
}

// Test names come from the labels, so each label must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Zones, HelpTipTest, ::testing::ValuesIn(tip_cases),
                         [](const ::testing::TestParamInfo<TipCase>& info) { return std::string(info.param.label); });

// While the button is held the help line stays on the pressed knob (Decay, tip 3) even with the
// pointer over OUT; after release the next frame describes the fader under it (tip 8).
TEST(HelpLine, KeepsDescribingTheDraggedKnobAwayFromIt) {
    EditorRig rig;
    Kaltrop_Program& p = rig.program();
    const double x = p.cx0 + 1.5 * p.slot_w;  // Decay
    rig.press(x, p.knob_y);
    rig.move(p.fout_x + 5, 200);  // over the OUT fader, button still held
    EXPECT_EQ(p.tip, 3);
    rig.release();
    rig.frame();
    EXPECT_EQ(p.tip, 8);
}

// At 300 pixels wide the text takes a smaller font, so th is below that of the 550 window.
TEST(HelpLine, ALongTextTakesTheSmallFontAndStaysInTheFooter) {
    EditorRig wide;
    wide.move(5, 403);
    const double wide_height = wide.program().th;

    EditorRig narrow(300, 440);
    Kaltrop_Program& p = narrow.program();
    narrow.move(5, 403);
    EXPECT_LT(p.th, wide_height);
    // Nothing of the text right of the help line's end.
    const int x1 = static_cast<int>(p.ht_x1);
    const int right = static_cast<int>(p.gfx_w - p.pad) - 1;
    const int y = static_cast<int>(p.foot_y + 6);
    // Every pixel of a 12-row band from the help line's end to the inner right edge has the strip
    // colour, so no text is drawn past ht_x1.
    EXPECT_EQ(narrow.count(rgb(p.tk_strip), x1, y, right - x1, 12), (right - x1) * 12);
}

// colour selects which theme colour the button's disc must show in this state.
struct HelpButtonCase {
    const char* label;
    double help_on;
    bool hovered;
    double Kaltrop_Program::*colour;
};
void PrintTo(const HelpButtonCase& c, std::ostream* os) { *os << c.label; }

class HelpButtonTest : public ::testing::TestWithParam<HelpButtonCase> {};

TEST_P(HelpButtonTest, FaceShowsWhetherTheLineIsOn) {
    const HelpButtonCase& c = GetParam();
    EditorRig rig;
    Kaltrop_Program& p = rig.program();
    p.help_on = c.help_on;
    // One pixel inside the top of the disc counts as hovering; 300,200 is off the button.
    if (c.hovered)
        rig.move(p.hb_cx, p.hb_cy - p.hb_r + 1);
    else
        rig.move(300, 200);
    // The left of the disc, clear of the "?".
    EXPECT_EQ(rig.pixel(static_cast<int>(p.hb_cx - p.hb_r + 2), static_cast<int>(p.hb_cy)), rgb(p.*c.colour));
    // With the line off, no help-text pixels appear anywhere in the help line's area.
    if (!c.help_on) {
        EXPECT_EQ(rig.count(rgb(p.tk_ctext), static_cast<int>(p.ht_x0), static_cast<int>(p.foot_y),
                            static_cast<int>(p.ht_x1 - p.ht_x0), static_cast<int>(p.foot_h)),
                  0);
    }
}

INSTANTIATE_TEST_SUITE_P(States, HelpButtonTest,
                         ::testing::Values(HelpButtonCase{"on", 1, false, &Kaltrop_Program::tk_acc},
                                           HelpButtonCase{"off", 0, false, &Kaltrop_Program::tk_key},
                                           HelpButtonCase{"off_hovered", 0, true, &Kaltrop_Program::tk_keyhot}),
                         [](const ::testing::TestParamInfo<HelpButtonCase>& info) {
                             return std::string(info.param.label);
                         });

// Fixture helpers: open() clicks the title; pills sit in rows with 6-pixel gaps, the language
// pills alang_w wide and the size pills asw wide, each aimed 5 pixels inside its left edge and at
// the row's middle.
class AboutBoxTest : public ::testing::Test {
protected:
    Kaltrop_Program& p() { return rig.program(); }
    void open() { rig.click(p().pad + 2, p().head_h / 2); }
    double language_x(int i) { return p().alang_x + i * (p().alang_w + 6) + 5; }
    double size_x(int i) { return p().alang_x + i * (p().asw + 6) + 5; }
    double row_y(double top) { return top + p().alang_h / 2; }

    EditorRig rig;
};

TEST_F(AboutBoxTest, OpensOnlyFromTheTitleWithNoMenuOpen) {
    // Just right of the title does not open the box.
    rig.click(p().title_x1 + 1, p().head_h / 2);
    EXPECT_EQ(p().show_about, 0);
    rig.click(p().preset_x + p().preset_w / 2, p().pill_y + p().pill_h / 2);  // the preset menu
    ASSERT_EQ(p().pm_open, 1);
    // With the preset menu open this title click only closes the menu, so a second click is
    // needed.
    open();
    EXPECT_EQ(p().show_about, 0);
    EXPECT_EQ(p().pm_open, 0);  // that click only closed the menu
    open();
    EXPECT_EQ(p().show_about, 1);
}

TEST_F(AboutBoxTest, SetsTheLanguageAndRequestsEveryWindowSize) {
    open();
    rig.click(language_x(1), row_y(p().alang_y));
    EXPECT_EQ(p().help_lang, 1);
    rig.click(language_x(0), row_y(p().alang_y));
    EXPECT_EQ(p().help_lang, 0);
    // The five size pills ask for zooms 0.5 to 1.5 in order, each request recorded after its
    // frame.
    for (int i = 0; i < 5; ++i) rig.click(size_x(i), row_y(p().asize_y));
    EXPECT_EQ(rig.zoom_requests, (std::vector<double>{0.5, 0.75, 1, 1.25, 1.5}));
    rig.click(p().asite_x + 2, p().asite_y + 2);
    EXPECT_EQ(rig.site_requests, 1);
    EXPECT_EQ(p().show_about, 1);  // pills and the link leave it open

    // A click at 5,5 from the box's corner closes it.
    rig.click(p().abox_x + 5, p().abox_y + 5);
    EXPECT_EQ(p().show_about, 0);
}

TEST_F(AboutBoxTest, SwallowsTheMouseOfTheEditorBehind) {
    open();
    const double attack = rig.slider(2);
    const double x = p().cx0 + 0.5 * p().slot_w;
    // The press over the knob is taken by the box and closes it, so no drag starts and Attack
    // keeps its value.
    rig.drag(x, p().knob_y, x, p().knob_y - 80);  // the Attack knob lies under the box
    EXPECT_EQ(rig.slider(2), attack);
    EXPECT_EQ(p().drag_id, 0);
    EXPECT_EQ(p().show_about, 0);  // the press closed it
}

TEST_F(AboutBoxTest, ShowsTheChosenWindowSize) {
    rig.zoom = 1.25;
    // 688 by 550 is the 550 by 440 window at 1.25, rounded up in width.
    rig.resize(688, 550);
    open();
    rig.frame();
    // Here the gap between pills is 6 × r, not the plain 6 used by size_x.
    const auto pill_pixel = [&](int i) {
        return rig.pixel(static_cast<int>(p().alang_x + i * (p().asw + 6 * p().r) + 3),
                         static_cast<int>(p().asize_y + p().alang_h / 2));
    };
    // The 1.25 pill (index 3) shows the accent colour, its neighbour the plain key colour.
    EXPECT_EQ(pill_pixel(3), rgb(p().tk_acc));
    EXPECT_EQ(pill_pixel(2), rgb(p().tk_key));
}

// The lambda sets the inputs itself and calls on_gfx directly, so gfx_host_resize stays 0 for the
// frame; cap 1 then 0 is a press then a release.
TEST_F(AboutBoxTest, WithoutHostResizingTheSizesAndTheLinkDoNotReact) {
    // A press and a release as a host that cannot resize the window runs them.
    const auto click_without_resizing = [&](double x, double y) {
        for (double cap : {1.0, 0.0}) {
            rig.paint([&](Kaltrop_Program& q) {
                q.gfx_host_resize = 0;
                q.mouse_x = x;
                q.mouse_y = y;
                q.mouse_cap = cap;
                q.on_gfx();
            });
        }
    };
    open();
    click_without_resizing(size_x(3), row_y(p().asize_y));
    // Without host resizing, the size pill makes no zoom request, yet the click still closes the
    // box.
    EXPECT_EQ(p().gfx_zoom_req, 0);
    EXPECT_EQ(p().show_about, 0);  // a click anywhere closes the box

    open();
    click_without_resizing(p().asite_x + 2, p().asite_y + 2);
    EXPECT_EQ(p().gfx_site_req, 0);
    EXPECT_EQ(p().show_about, 0);
}

}  // namespace
}  // namespace jsfx::test
