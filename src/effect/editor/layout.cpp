// The editor's layout, recomputed every frame from the framebuffer size
// (gfx_w, gfx_h) and the scale r. It is anchored: the header buttons and
// theme dots to the right edge, the faders to both edges, the knob strip
// and footer to the bottom; the hit display takes the height in between.
// A window larger or smaller than 550 x 440 changes the gaps, never the
// scale. Values are the ones at 550 x 440 and r = 1.
#include <cmath>

#include "effect/editor/editor_calls.h"
#include "effect/editor/editor_ids.h"
#include "effect/kaltrop_program.h"
#include "effect/script_ops.h"
#include "jsfx/gfx/builtins/text.h"

namespace jsfx {

using namespace editor;

using script::flush;
using script::max;
using script::min;

namespace {

// Measures a text in a font slot into tw, th.
void measure(Kaltrop_Program& p, double font, double text) {
    select_font(p, font);
    gfx_measurestr(p, &text, &p.tw, &p.th);
}

}  // namespace

void Kaltrop_Program::layout() {
    layout_bands();
    layout_panels();
    layout_header();
    layout_about();
    layout_menus();
}

// Bands and sizes.
void Kaltrop_Program::layout_bands() {
    const double w = gfx_w;
    const double h = gfx_h;
    pad = flush(10 * r);
    head_h = flush(36 * r);
    foot_h = flush(24 * r);
    strip_h = flush(88 * r);
    knob_r = flush(20 * r);
    hb_r = flush(8 * r);
    fw = flush(44 * r);
    cx0 = flush(62 * r);                 // 62
    cx1 = flush(w - 62 * r);             // 488
    slot_w = flush((cx1 - cx0) / knob_slots);  // 106.5
    foot_y = flush(h - pad - foot_h);    // 406
    hb_cx = flush(26 * r);
    hb_cy = flush(foot_y + std::floor(12 * r));  // 418
    ht_x0 = flush(44 * r);
    ht_x1 = flush(w - 20 * r);           // 530
}

// The hit display, the knob strip and the faders.
void Kaltrop_Program::layout_panels() {
    const double w = gfx_w;
    const double h = gfx_h;
    mid_top = flush(44 * r);
    strip_y = flush(h - 40 * r - strip_h);                  // 312
    scr_h = flush(max(60 * r, strip_y - 6 * r - mid_top));  // 262
    wx = flush(74 * r);
    ww = flush(max(40 * r, w - 148 * r));                   // 402
    wy = flush(mid_top + 32 * r);                           // 76
    wh = flush(max(40 * r, scr_h - 42 * r));                // 220
    knob_y = flush(strip_y + 48 * r);                       // 360
    fin_x = pad;
    fout_x = flush(w - pad - fw);                           // 496
    fad_ft = flush(74 * r);
    fad_fb = flush(h - 70 * r);                             // 370
    fad_bot = flush(h - 40 * r);                            // 400
    mode_w = flush(56 * r);
    mode_h = flush(18 * r);
    mode_x = flush(cx1 - 8 * r - 3 * mode_w);               // 312
    mode_y = flush(mid_top + 8 * r);                        // 52
}

// The header bar, from the right edge leftwards.
void Kaltrop_Program::layout_header() {
    const double w = gfx_w;
    pill_h = flush(20 * r);
    pill_y = flush(std::floor((head_h - pill_h) / 2));      // 8
    measure(*this, title_font, title_literal);
    title_x1 = flush(pad + tw + 6 * r);
    td_r = flush(5 * r);
    td_step = flush(16 * r);
    td_x0 = flush(w - pad - 2 * td_step - td_r);            // 503
    measure(*this, button_font, save_literal);
    save_w = flush(tw + 16 * r);
    save_x = flush(td_x0 - td_r - 12 * r - save_w);
    preset_w = flush(96 * r);
    preset_x = flush(save_x - 6 * r - preset_w);
    measure(*this, button_font, copy_to_b_literal);
    copy_w = flush(tw + 16 * r);
    copy_x = flush(preset_x - 6 * r - copy_w);
    ab_w = flush(20 * r);
    ab_x = flush(copy_x - 6 * r - 2 * ab_w);
}

// The About box.
void Kaltrop_Program::layout_about() {
    const double w = gfx_w;
    const double h = gfx_h;
    abox_wd = flush(min(620 * r, w - 20 * r));                        // 530
    abox_ht = flush(min(320 * r, h - 20 * r));                        // 320
    abox_x = flush(std::floor(max(pad, (w - abox_wd) / 2)));         // 10
    abox_y = flush(std::floor(max(pad, (h - abox_ht) / 2)));         // 60
    alang_x = flush(abox_x + 150 * r);                               // 160
    alang_y = flush(abox_y + abox_ht - 96 * r);                      // 284
    alang_w = flush(80 * r);
    alang_h = flush(22 * r);
    asize_y = flush(alang_y + 30 * r);                               // 314
    asw = flush(52 * r);
}

// The preset menu, the save menu and the delete confirmation.
void Kaltrop_Program::layout_menus() {
    const double w = gfx_w;
    const double h = gfx_h;
    pm_lw = flush(96 * r);
    pm_rw = flush(150 * r);
    pm_rh = flush(21 * r);
    pm_sw = flush(170 * r);
    pm_x = flush(min(preset_x, w - pad - pm_lw - pm_rw));
    pm_y = flush(pill_y + pill_h + 4 * r);                           // 32
    sm_y = pm_y;
    sm_x = flush(min(save_x, w - pad - pm_sw));
    cf_w = flush(280 * r);
    cf_h = flush(92 * r);
    cf_x = flush(std::floor((w - cf_w) / 2));                        // 135
    cf_y = flush(std::floor((h - cf_h) / 2));                        // 174
    cf_bw = flush(74 * r);
    cf_bh = flush(24 * r);
    cf_dx = flush(cf_x + cf_w - cf_bw - 12 * r);                     // 329
    cf_cx = flush(cf_dx - cf_bw - 8 * r);                            // 247
    cf_by = flush(cf_y + cf_h - cf_bh - 12 * r);                     // 230
}

}  // namespace jsfx
