// The editor's layout at the design size, on a high-density display (every
// figure doubles) and at a window scale of 1.5 (figures times 1.5, floors
// where the layout floors); the scale, the fonts and the cursor of a frame.
#include <gtest/gtest.h>

#include <cmath>

#include "jsfx/gfx/builtins/text.h"
#include "support/editor_rig.h"

namespace jsfx::test {
namespace {

using Member = double Kaltrop_Program::*;

// Holds one layout member and the value it must take under each of the three setups, so a single
// table drives all three scale tests through p.*row.member.
struct LayoutRow {
    // Streamed after each failed comparison so the report names the row that differs.
    const char* name;
    Member member;
    double design;  // 550 x 440, r = 1
    double retina;  // 1100 x 880 framebuffer, r = 2
    double zoomed;  // 825 x 660, r = 1.5
};

// Every figure that does not depend on a measured text.
const LayoutRow layout_rows[] = {
    {"pad", &Kaltrop_Program::pad, 10, 20, 15},
    {"head_h", &Kaltrop_Program::head_h, 36, 72, 54},
    {"foot_h", &Kaltrop_Program::foot_h, 24, 48, 36},
    {"strip_h", &Kaltrop_Program::strip_h, 88, 176, 132},
    {"knob_r", &Kaltrop_Program::knob_r, 20, 40, 30},
    {"hb_r", &Kaltrop_Program::hb_r, 8, 16, 12},
    {"fw", &Kaltrop_Program::fw, 44, 88, 66},
    {"cx0", &Kaltrop_Program::cx0, 62, 124, 93},
    {"cx1", &Kaltrop_Program::cx1, 488, 976, 732},
    {"slot_w", &Kaltrop_Program::slot_w, 106.5, 213, 159.75},
    {"foot_y", &Kaltrop_Program::foot_y, 406, 812, 609},
    {"hb_cx", &Kaltrop_Program::hb_cx, 26, 52, 39},
    {"hb_cy", &Kaltrop_Program::hb_cy, 418, 836, 627},
    {"ht_x0", &Kaltrop_Program::ht_x0, 44, 88, 66},
    {"ht_x1", &Kaltrop_Program::ht_x1, 530, 1060, 795},
    {"mid_top", &Kaltrop_Program::mid_top, 44, 88, 66},
    {"strip_y", &Kaltrop_Program::strip_y, 312, 624, 468},
    {"scr_h", &Kaltrop_Program::scr_h, 262, 524, 393},
    {"wx", &Kaltrop_Program::wx, 74, 148, 111},
    {"ww", &Kaltrop_Program::ww, 402, 804, 603},
    {"wy", &Kaltrop_Program::wy, 76, 152, 114},
    {"wh", &Kaltrop_Program::wh, 220, 440, 330},
    {"knob_y", &Kaltrop_Program::knob_y, 360, 720, 540},
    {"fin_x", &Kaltrop_Program::fin_x, 10, 20, 15},
    {"fout_x", &Kaltrop_Program::fout_x, 496, 992, 744},
    {"fad_ft", &Kaltrop_Program::fad_ft, 74, 148, 111},
    {"fad_fb", &Kaltrop_Program::fad_fb, 370, 740, 555},
    {"fad_bot", &Kaltrop_Program::fad_bot, 400, 800, 600},
    {"pill_h", &Kaltrop_Program::pill_h, 20, 40, 30},
    {"pill_y", &Kaltrop_Program::pill_y, 8, 16, 12},
    {"mode_w", &Kaltrop_Program::mode_w, 56, 112, 84},
    {"mode_h", &Kaltrop_Program::mode_h, 18, 36, 27},
    {"mode_x", &Kaltrop_Program::mode_x, 312, 624, 468},
    {"mode_y", &Kaltrop_Program::mode_y, 52, 104, 78},
    {"td_r", &Kaltrop_Program::td_r, 5, 10, 7.5},
    {"td_step", &Kaltrop_Program::td_step, 16, 32, 24},
    {"td_x0", &Kaltrop_Program::td_x0, 503, 1006, 754.5},
    {"preset_w", &Kaltrop_Program::preset_w, 96, 192, 144},
    {"ab_w", &Kaltrop_Program::ab_w, 20, 40, 30},
    {"abox_wd", &Kaltrop_Program::abox_wd, 530, 1060, 795},
    {"abox_ht", &Kaltrop_Program::abox_ht, 320, 640, 480},
    {"abox_x", &Kaltrop_Program::abox_x, 10, 20, 15},
    {"abox_y", &Kaltrop_Program::abox_y, 60, 120, 90},
    {"alang_x", &Kaltrop_Program::alang_x, 160, 320, 240},
    {"alang_y", &Kaltrop_Program::alang_y, 284, 568, 426},
    {"alang_w", &Kaltrop_Program::alang_w, 80, 160, 120},
    {"alang_h", &Kaltrop_Program::alang_h, 22, 44, 33},
    {"asize_y", &Kaltrop_Program::asize_y, 314, 628, 471},
    {"asw", &Kaltrop_Program::asw, 52, 104, 78},
    {"pm_lw", &Kaltrop_Program::pm_lw, 96, 192, 144},
    {"pm_rw", &Kaltrop_Program::pm_rw, 150, 300, 225},
    {"pm_rh", &Kaltrop_Program::pm_rh, 21, 42, 31.5},
    {"pm_sw", &Kaltrop_Program::pm_sw, 170, 340, 255},
    {"pm_y", &Kaltrop_Program::pm_y, 32, 64, 48},
    {"sm_y", &Kaltrop_Program::sm_y, 32, 64, 48},
    {"cf_w", &Kaltrop_Program::cf_w, 280, 560, 420},
    {"cf_h", &Kaltrop_Program::cf_h, 92, 184, 138},
    {"cf_x", &Kaltrop_Program::cf_x, 135, 270, 202},  // floor(202.5)
    {"cf_y", &Kaltrop_Program::cf_y, 174, 348, 261},
    {"cf_bw", &Kaltrop_Program::cf_bw, 74, 148, 111},
    {"cf_bh", &Kaltrop_Program::cf_bh, 24, 48, 36},
    {"cf_dx", &Kaltrop_Program::cf_dx, 329, 658, 493},
    {"cf_cx", &Kaltrop_Program::cf_cx, 247, 494, 370},
    {"cf_by", &Kaltrop_Program::cf_by, 230, 460, 345},
};

// Width of a text in a font slot, as the layout measures it.
double text_width(EditorRig& rig, double slot, double text) {
    // Both start at zero, so if the paint callback never measures, a width of 0 comes back and the
    // ASSERT_GT checks in expect_measured_layout stop the test.
    double width = 0, height = 0;
    rig.paint([&](Kaltrop_Program& p) {
        // gfx_setfont receives its arguments as an array of pointers to doubles; the count of 1
        // passes only the font slot.
        double* args[] = {&slot};
        gfx_setfont(p, 1, args);
        // The text is a numeric string id, passed by address as the script passes strings; the
        // call writes the measured width and height back through the pointers.
        gfx_measurestr(p, &text, &width, &height);
    });
    return width;
}

// The figures that follow measured texts, by their formulas.
void expect_measured_layout(EditorRig& rig, double r) {
    // Reads the layout the previous frame computed; the measurements below only set fonts and
    // measure, so they compare against that same layout.
    const Kaltrop_Program& p = rig.program();
    const double w = p.gfx_w;
    const double title = text_width(rig, 1, 10072);
    const double save = text_width(rig, 3, 10060);
    const double copy = text_width(rig, 3, 10073);
    // ASSERT stops here on a failed measurement, so the formulas below are never compared against
    // zero widths; copy wider than save shows that the two ids measured different texts.
    ASSERT_GT(title, 0);
    ASSERT_GT(save, 0);
    ASSERT_GT(copy, save);
    // The header is laid out right to left from the theme dots: at the design size the save
    // button's right edge is 503 - 5 - 12 = 486, and each box to its left sits a further 6r away,
    // ending with two ab_w buttons side by side.
    EXPECT_DOUBLE_EQ(p.title_x1, p.pad + title + 6 * r);
    EXPECT_DOUBLE_EQ(p.save_w, save + 16 * r);
    EXPECT_DOUBLE_EQ(p.save_x, p.td_x0 - p.td_r - 12 * r - p.save_w);
    EXPECT_DOUBLE_EQ(p.preset_x, p.save_x - 6 * r - p.preset_w);
    EXPECT_DOUBLE_EQ(p.copy_w, copy + 16 * r);
    EXPECT_DOUBLE_EQ(p.copy_x, p.preset_x - 6 * r - p.copy_w);
    EXPECT_DOUBLE_EQ(p.ab_x, p.copy_x - 6 * r - 2 * p.ab_w);
    // The menus open under their buttons unless that would run past the right padding: at 550 wide
    // the preset menu can start no further right than 550 - 10 - 96 - 150 = 294, and the save menu
    // no further right than 550 - 10 - 170 = 370.
    EXPECT_DOUBLE_EQ(p.pm_x, std::min(p.preset_x, w - p.pad - p.pm_lw - p.pm_rw));
    EXPECT_DOUBLE_EQ(p.sm_x, std::min(p.save_x, w - p.pad - p.pm_sw));
    // The bar fits between the title and the theme dots.
    EXPECT_GT(p.ab_x, p.title_x1);
}

// The rig's default size is the design size, so r is 1; exact EXPECT_EQ on doubles holds because
// every design figure is a whole or half pixel.
TEST(EditorLayout, DesignSizeAtScaleOne) {
    EditorRig rig;
    rig.frame();
    const Kaltrop_Program& p = rig.program();
    EXPECT_EQ(p.r, 1);
    for (const LayoutRow& row : layout_rows) EXPECT_EQ(p.*row.member, row.design) << row.name;
    expect_measured_layout(rig, 1);
}

// A backing scale of 2 doubles the framebuffer to 1100 wide and r to 2, while the window keeps its
// design size.
TEST(EditorLayout, HighDensityDisplayDoublesEveryFigure) {
    EditorRig rig;
    rig.backing_scale = 2;
    rig.frame();
    const Kaltrop_Program& p = rig.program();
    ASSERT_EQ(rig.fb_width(), 1100);
    EXPECT_EQ(p.r, 2);
    for (const LayoutRow& row : layout_rows) {
        EXPECT_EQ(p.*row.member, row.retina) << row.name;
        // Checks the table itself as well, so a mistyped retina column fails here rather than
        // passing against a wrong expectation.
        EXPECT_EQ(row.retina, 2 * row.design) << row.name;
    }
    expect_measured_layout(rig, 2);
}

// The window is built at 1.5 times the design size and the zoom is set before the first frame, so
// the first layout already uses r = 1.5.
TEST(EditorLayout, WindowScaleMultipliesAndFloors) {
    EditorRig rig(825, 660);
    rig.zoom = 1.5;
    rig.frame();
    const Kaltrop_Program& p = rig.program();
    EXPECT_EQ(p.r, 1.5);
    for (const LayoutRow& row : layout_rows) {
        EXPECT_EQ(p.*row.member, row.zoomed) << row.name;
        // A floored figure can differ from the exact product by up to half a pixel: cf_x is 202
        // where 1.5 × 135 is 202.5.
        EXPECT_LE(std::fabs(row.zoomed - 1.5 * row.design), 0.5) << row.name;
    }
    expect_measured_layout(rig, 1.5);
}

// In these cases r is zoom times backing when host_resize is 1 and zoom is above zero, and just
// the backing scale otherwise: {1, 1.5, 2} gives 3, while a zoom of 0 or -2 leaves r at 1 or 2.
TEST(EditorLayout, ScaleComesFromZoomOnlyWhenTheHostResizes) {
    struct Case {
        double host_resize, zoom, backing, r;
    };
    const Case cases[] = {
        {1, 1.25, 1, 1.25}, {0, 1.25, 1, 1}, {0, 1.25, 2, 2}, {1, 1.5, 2, 3}, {1, 0, 1, 1}, {1, -2, 2, 2},
    };
    for (const Case& c : cases) {
        EditorRig rig;
        rig.backing_scale = c.backing;
        rig.zoom = c.zoom;
        // on_gfx is called directly after setting gfx_host_resize so that the flag holds for the
        // very call that computes r.
        rig.paint([&](Kaltrop_Program& p) {
            p.gfx_host_resize = c.host_resize;
            p.on_gfx();
        });
        EXPECT_EQ(rig.program().r, c.r) << c.host_resize << " " << c.zoom << " " << c.backing;
    }
}

// Two frames settle the fonts first; the five frames in total at an unchanged scale must leave the
// generation counter where it was.
TEST(EditorLayout, FontsAreDefinedOnlyWhenTheScaleChanges) {
    EditorRig rig;
    rig.frames(2);
    const uint64_t settled = rig.gfx().cache.font_generation;
    rig.frames(3);
    EXPECT_EQ(rig.gfx().cache.font_generation, settled);
    EXPECT_EQ(rig.gfx().fonts[0].size, 18);  // slot 1

    rig.zoom = 1.25;
    rig.frame();
    // A scale change advances the generation by exactly 10 in one frame, and sizes are floored to
    // whole pixels: 18 × 1.25 = 22.5 gives 22 and 11 × 1.25 = 13.75 gives 13; fonts[] is indexed
    // from slot 1.
    EXPECT_EQ(rig.gfx().cache.font_generation, settled + 10);
    EXPECT_EQ(rig.gfx().fonts[0].size, 22);  // 18 x 1.25, whole pixels
    EXPECT_EQ(rig.gfx().fonts[10].size, 13);  // slot 11: 11 x 1.25
    EXPECT_FALSE(rig.gfx().fonts[8].font);    // slot 9 is never defined
    rig.frames(3);
    EXPECT_EQ(rig.gfx().cache.font_generation, settled + 10);
}

// The cursor values are compared as plain numbers; each case checks both the value for that spot
// and that a one-pixel move over the same element leaves the zeroed field untouched.
TEST(EditorLayout, CursorIsSentOnlyWhenItChanges) {
    EditorRig rig;
    Kaltrop_Program& p = rig.program();
    struct Case {
        const char* over;
        double x, y;
        int32_t cursor;
    };
    const Case cases[] = {
        {"hit display", 250, 200, 32512}, {"knob slot", 115, 390, 32645}, {"OUT fader", 518, 200, 32645},
        {"release-mode pill", 400, 60, 32649}, {"help button", 26, 418, 32649}, {"theme dot", 503, 18, 32512},
    };
    for (const Case& c : cases) {
        rig.move(c.x, c.y);
        EXPECT_EQ(p.cursor, c.cursor) << c.over;
        p.cursor = 0;  // forget it: an unchanged cursor is not sent again
        rig.move(c.x + 1, c.y);
        EXPECT_EQ(p.cursor, 0) << c.over;
        // Puts back the value really in effect, so the next case's move starts from what was last
        // sent.
        p.cursor = c.cursor;
    }

    // A drag keeps the vertical arrow wherever the pointer goes; an open
    // overlay shows the arrow over anything.
    rig.press(115, 390);
    // The press on the knob slot starts a drag; moving over the hit display, which alone would
    // give 32512, must keep the drag's cursor.
    rig.move(250, 200);
    EXPECT_EQ(p.cursor, 32645);
    rig.release();
    // On release the cursor reverts to the one for the spot under the pointer, here the hit
    // display's.
    EXPECT_EQ(p.cursor, 32512);
    // Setting pm_open directly opens the overlay; the OUT fader underneath would otherwise give
    // 32645.
    p.pm_open = 1;
    rig.move(518, 200);
    EXPECT_EQ(p.cursor, 32512);
}

}  // namespace
}  // namespace jsfx::test
