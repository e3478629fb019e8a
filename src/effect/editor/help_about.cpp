// The footer with its "?" button and the help line, which describes
// whatever the mouse is over in English or Russian, and the About box: the
// version, the maker's notices and link, the help language and the window
// size. The About box hands two requests to the view: gfx_zoom_req (a new
// window scale) and gfx_site_req (open the maker's web site).
#include <cmath>

#include "effect/editor/editor_calls.h"
#include "effect/editor/editor_ids.h"
#include "effect/editor/script_call.h"
#include "effect/kaltrop_program.h"
#include "effect/script_ops.h"
#include "jsfx/builtins_string.h"
#include "jsfx/gfx/builtins/draw.h"
#include "jsfx/gfx/builtins/text.h"

namespace jsfx {

using namespace editor;

using script::call;
using script::cell;
using script::equal;
using script::flush;
using script::truth;

namespace {

// zk_l receives each size pill's label just before that pill is drawn; kl_ver holds the version
// shown after the title.
constexpr double zk_l_id = string_ids::named_base + Kaltrop_Program::zk_l_string;
constexpr double kl_ver_id = string_ids::named_base + Kaltrop_Program::kl_ver_string;
// Indexed by size pill, so asize_hot picks the scale to request; size_pills must not exceed this
// array's length.
constexpr double window_scales[] = {0.5, 0.75, 1, 1.25, 1.5};
constexpr int size_pills = 5;
constexpr int language_pills = 2;
// A scale within this of a pill's value marks that pill chosen, e.g. 1.26 lights the 1.25 pill.
constexpr double chosen_scale_tolerance = 0.015;

// Geometry at scale 1.
constexpr double title_hit_left = 5;  // the title's click zone starts this far left of pad
constexpr double strip_radius = 6;
constexpr double box_radius = 8;
constexpr double pill_radius = 3;
constexpr double pill_gap = 6;
constexpr double label_gap = 12;
constexpr double text_left = 24;
constexpr double text_top = 20;
constexpr double version_gap = 8;
constexpr double version_drop = 4;
constexpr double tagline_y = 34;
// Offsets below ay_, multiplied by r like every value here.
constexpr double notice_y[] = {60, 78};
constexpr double site_y = 100;
constexpr double contact_y[] = {122, 140};
constexpr double close_hint_from_bottom = 24;

// Alpha of the veil over the whole window behind the About box.
constexpr double about_dim_alpha = 0.62;

void measure(Program& p, double text, double& w, double& h) { gfx_measurestr(p, &text, &w, &h); }

// gfx_drawstr leaves gfx_x past the text, which is how the version lands right after the title.
void draw_at(Program& p, double text, double x, double y) {
    p.gfx_x = x;
    p.gfx_y = y;
    call(gfx_drawstr, p, text);
}

// The title and version, the tagline, the maker's notices, the link (its
// box measured for the next frame's input) and the contacts.
void draw_about_texts(Kaltrop_Program& p) {
    const double r = p.r;
    // ax_ and ay_ are the box's text origin; about_draw reuses ax_ for the close hint.
    p.ax_ = flush(p.abox_x + text_left * r);
    p.ay_ = flush(p.abox_y + text_top * r);
    select_font(p, title_font);
    p.set_color(truth(p.th_style) ? p.tk_ctext : p.tk_title);
    draw_at(p, title_literal, p.ax_, p.ay_);
    select_font(p, version_font);
    p.set_color(p.tk_acc);
    draw_at(p, kl_ver_id, p.gfx_x + version_gap * r, p.ay_ + version_drop * r);

    select_font(p, tagline_font);
    p.set_color(p.tk_ctext);
    draw_at(p, texts(tagline_literals, p.help_lang), p.ax_, p.ay_ + tagline_y * r);
    for (int i = 0; i < 2; ++i) draw_at(p, notice_literals[i], p.ax_, p.ay_ + notice_y[i] * r);

    // The link's box is kept in asite_* so the next frame's about_input can hit-test it.
    double w = 0, h = 0;
    measure(p, site_literal, w, h);
    p.asite_w = w;
    p.asite_h = h;
    p.asite_x = p.ax_;
    p.asite_y = flush(p.ay_ + site_y * r);
    p.set_color(p.tk_acc);
    draw_at(p, site_literal, p.asite_x, p.asite_y);
    // The underline sits on the text's bottom edge and stops one pixel short of its measured
    // width.
    if (truth(p.asite_hot))
        call(gfx_line, p, p.asite_x, p.asite_y + p.asite_h, p.asite_x + p.asite_w - 1, p.asite_y + p.asite_h);
    p.set_color(p.tk_ctext);
    for (int i = 0; i < 2; ++i) draw_at(p, contact_literals[i], p.ax_, p.ay_ + contact_y[i] * p.r);
}

// A row label, ending label_gap left of the pills and centred on the row.
void draw_row_label(Kaltrop_Program& p, double text, double row_y) {
    select_font(p, menu_font);
    p.set_color(p.tk_cdim);
    double w = 0, h = 0;
    measure(p, text, w, h);
    // Right-aligned: the label's right edge lands label_gap*r left of the pills, and it is centred
    // in the pill height.
    draw_at(p, text, p.alang_x - label_gap * p.r - w, row_y + std::floor((p.alang_h - h) / 2));
}

// A pill: the chosen one in the accent colour, else hot or at rest.
void draw_pill(Kaltrop_Program& p, double text, double x, double y, double w, bool chosen, bool hot) {
    p.set_color(chosen ? p.tk_acc : hot ? p.tk_keyhot : p.tk_key);
    p.fill_rrect(x, y, w, p.alang_h, pill_radius * p.r);
    p.set_color(chosen ? p.tk_litink : hot ? p.tk_keytxthot : p.tk_keytxt);
    p.draw_text_centered(text, x, y, w, p.alang_h);
}

// The help language and window size rows.
void draw_about_choices(Kaltrop_Program& p) {
    const double r = p.r;
    draw_row_label(p, texts(language_label_literals, p.help_lang), p.alang_y);
    // Pill 0 is chosen when help_lang is false, pill 1 otherwise.
    for (int i = 0; i < language_pills; ++i)
        draw_pill(p, language_literals[i], p.alang_x + i * (p.alang_w + pill_gap * r), p.alang_y, p.alang_w,
                  (i == 1) == truth(p.help_lang), equal(p.alang_hot, i));

    draw_row_label(p, texts(size_label_literals, p.help_lang), p.asize_y);
    if (truth(p.gfx_host_resize)) {
        // The divisor is at least 1, so a gfx_zoom_os of 0 never divides by zero; zoom 3 over 2
        // gives 1.5, the fifth pill.
        const double scale = p.gfx_zoom / script::max(1, p.gfx_zoom_os);
        for (int i = 0; i < size_pills; ++i) {
            p.zk_ = window_scales[i];
            // Each pill overwrites the one zk_l string, e.g. 0.75 formats 75, so it must be drawn
            // before the next pill formats.
            call(jsfx::sprintf, p, zk_l_id, size_format_literal, flush(p.zk_ * 100));
            draw_pill(p, zk_l_id, p.alang_x + i * (p.asw + pill_gap * r), p.asize_y, p.asw,
                      std::fabs(scale - p.zk_) < chosen_scale_tolerance, equal(p.asize_hot, i));
        }
    } else {
        select_font(p, small_font);
        p.set_color(p.tk_cdim);
        double w = 0, h = 0;
        // Only the measured height is used, to centre the note on the row.
        measure(p, wg_literal, w, h);
        draw_at(p, texts(size_note_literals, p.help_lang), p.alang_x, p.asize_y + std::floor((p.alang_h - h) / 2));
    }
}

}  // namespace

// While closed, a press on the title's zone in the header row with no menu open opens the box.
// While open, it takes all input for the frame: after it returns, press and wheel are cleared and
// the pointer is at hidden_mouse, so any handler run later that frame sees nothing to act on.
double Kaltrop_Program::about_input() {
    if (!truth(show_about)) {
        if (truth(press) && my < head_h && pad - title_hit_left * r <= mx && mx < title_x1 && !truth(pm_open)) {
            show_about = 1;
            press = 0;
        }
        return 0;
    }
    alang_hot = -1;
    // Both language pills share the row, so only the row is tested first.
    if (alang_y <= my && my < alang_y + alang_h) {
        for (int i = 0; i < language_pills; ++i)
            if (inside(mx, my, alang_x + i * (alang_w + pill_gap * r), alang_y, alang_w, alang_h)) alang_hot = i;
    }
    asize_hot = -1;
    asite_hot = 0;
    // Without host resizing, the size pills and the link stay cold, so a press on them closes the
    // box.
    if (truth(gfx_host_resize)) {
        for (int i = 0; i < size_pills; ++i)
            if (inside(mx, my, alang_x + i * (asw + pill_gap * r), asize_y, asw, alang_h)) asize_hot = i;
        asite_hot = inside(mx, my, asite_x, asite_y, asite_w, asite_h) ? 1 : 0;
    }
    // A press anywhere that is not a language pill, a size pill or the link closes the box, even
    // inside it.
    if (truth(press)) {
        if (alang_hot >= 0)
            help_lang = alang_hot;
        else if (asize_hot >= 0)
            gfx_zoom_req = window_scales[static_cast<int>(asize_hot)];
        else if (truth(asite_hot))
            gfx_site_req = 1;
        else
            show_about = 0;
    }
    press = 0;
    mx = hidden_mouse;
    my = hidden_mouse;
    mouse_wheel = 0;
    return 0;
}

// Picks a tip id in priority order: the help button, then an active drag, a release-mode pill, the
// header row, a hovered knob or fader, the hit display, else the general tip. The result is stored
// in tip as well as returned.
double Kaltrop_Program::help_tip() {
    if (truth(hover_help)) return tip = tip_help;
    // Drag ids 1..4 are knob slots 0..3, so the tip follows the knob's parameter.
    if (drag_id >= 1 && drag_id <= knob_slots) return tip = knob_param(flush(drag_id - 1));
    if (equal(drag_id, output_fader)) return tip = tip_output;
    if (equal(drag_id, input_fader)) return tip = tip_input;
    if (hover_mode >= 0) return tip = tip_release_mode;
    // The header bands are tested left to right by their right edges only, so each test assumes
    // the ones before it failed; the gap of 8r before the A/B switch falls to the general tip.
    if (0 <= my && my < head_h) {
        if (mx < title_x1) return tip = tip_title;
        if (mx < ab_x - 8 * r) return tip = tip_general;
        if (mx < ab_x + 2 * ab_w) return tip = tip_ab;
        if (mx < copy_x + copy_w) return tip = tip_copy;
        if (mx < preset_x + preset_w) return tip = tip_presets;
        if (mx < save_x + save_w) return tip = tip_save;
        return tip = tip_themes;
    }
    if (hover_knob >= 0) return tip = knob_param(hover_knob);
    if (equal(hover_fad, input_fader)) return tip = tip_input;
    if (equal(hover_fad, output_fader)) return tip = tip_output;
    if (truth(in_wave)) return tip = tip_hits;
    return tip = tip_general;
}

double Kaltrop_Program::footer_draw() {
    set_color(tk_strip);
    // The strip spans the window less pad on each side.
    fill_rrect(pad, foot_y, flush(gfx_w - 2 * pad), foot_h, strip_radius * r);

    const bool on = truth(help_on);
    const bool hot = truth(hover_help);
    set_color(on ? tk_acc : hot ? tk_keyhot : tk_key);
    call(gfx_circle, *this, hb_cx, hb_cy, hb_r, 1, 1);
    select_font(*this, button_font);
    set_color(on ? tk_litink : hot ? tk_keytxthot : tk_keytxt);
    // The square is 2*hb_r+1 wide so the "?" centres on the pixel at hb_cx, hb_cy.
    draw_text_centered(question_literal, hb_cx - hb_r, hb_cy - hb_r, 2 * hb_r + 1, 2 * hb_r + 1);

    // The help line is drawn only with help on and no menu or About box open.
    if (!on || truth(pm_open) || truth(show_about)) return 0;
    help_tip();
    // A tip with a zero Russian entry falls back to English even with Russian chosen.
    const double russian = cell(*this, tip_r + tip);
    ta_ = truth(help_lang) && truth(russian) ? russian : cell(*this, tip_e + tip);
    select_font(*this, help_font);
    measure(*this, ta_, tw, th);
    // Text too wide for help_font drops to small_font; the right bound passed to gfx_drawstr below
    // clips whatever still overflows.
    if (tw > ht_x1 - ht_x0) {
        select_font(*this, small_font);
        measure(*this, ta_, tw, th);
    }
    set_color(tk_ctext);
    gfx_x = ht_x0;
    gfx_y = flush(foot_y + std::floor((foot_h - th) / 2));
    call(gfx_drawstr, *this, ta_, 0, ht_x1, foot_y + foot_h);
    return 0;
}

double Kaltrop_Program::about_draw() {
    if (!truth(show_about)) return 0;
    // Colour 0 at about_dim_alpha veils everything drawn before.
    set_color_alpha(0, about_dim_alpha);
    call(gfx_rect, *this, 0, 0, gfx_w, gfx_h);
    set_color(tk_head);
    fill_rrect(abox_x, abox_y, abox_wd, abox_ht, box_radius * r);
    set_color(tk_acc);
    // One pixel less in each size keeps the outline on the filled box's edge.
    call(gfx_roundrect, *this, abox_x, abox_y, abox_wd - 1, abox_ht - 1, box_radius * r, 1);
    draw_about_texts(*this);
    draw_about_choices(*this);
    select_font(*this, small_font);
    set_color(tk_cdim);
    // The hint wording depends on whether the size pills are shown.
    draw_at(*this,
            truth(gfx_host_resize) ? texts(close_hint_literals, help_lang) : texts(close_anywhere_literals, help_lang),
            ax_, abox_y + abox_ht - close_hint_from_bottom * r);
    return 0;
}

}  // namespace jsfx
