// The preset menu, the save menu and the delete confirmation: overlays drawn
// inside the editor and opened from its header bar (pm_open 1, 2, 3). The
// preset menu is a column of categories (Default, Factory, User) with the
// open category's presets beside it; categories open on hover. While any
// overlay is open it takes every click, and the controls behind it get no
// wheel.
//
// A deletion the user confirms is checked against the slot as it was when
// the bin was clicked: a preset another instance saved there meanwhile stays.
#include <cmath>
#include <cstdint>

#include "effect/editor/script_call.h"
#include "effect/kaltrop_presets.h"
#include "effect/kaltrop_program.h"
#include "effect/kaltrop_user_bank.h"
#include "effect/script_ops.h"
#include "jsfx/builtins_string.h"
#include "jsfx/gfx/builtins_draw.h"
#include "jsfx/gfx/builtins_text.h"

namespace jsfx {

using script::call;
using script::cell;
using script::equal;
using script::flush;
using script::truth;

namespace {

constexpr double menu_closed = 0;
constexpr double menu_presets = 1;
constexpr double menu_save = 2;
constexpr double menu_confirm = 3;
constexpr double category_default = 0;
constexpr double category_factory = 1;
constexpr double category_user = 2;
constexpr double category_count = 3;
constexpr double min_rows = 3;  // a column reserves at least this many rows for its placement

constexpr double pm_label_id = string_ids::named_base + Kaltrop_Program::pm_label_string;
constexpr double pm_label2_id = string_ids::named_base + Kaltrop_Program::pm_label2_string;
constexpr double name_label_id = string_ids::named_base + Kaltrop_Program::name_label_string;

constexpr double category_literals[] = {10000, 10083, 10084};  // "Default", "Factory", "User"
constexpr double more_literal = 10085;                          // ">"
constexpr double save_new_literal = 10086;                      // "+  Save current as new..."
constexpr double bank_full_literal = 10087;                     // "%d presets: delete one first"
constexpr double replace_literal = 10088;                       // Replace "%s"
constexpr double save_as_new_literal = 10089;                   // "+  Save as new..."
// {English, Russian}
constexpr double delete_title_literals[] = {10091, 10090};
constexpr double delete_warning_literals[] = {10093, 10092};
constexpr double cancel_literals[] = {10058, 10057};
constexpr double delete_literals[] = {10095, 10094};

constexpr double row_font = 11;
constexpr double warning_font = 8;

// Geometry at scale 1.
constexpr double panel_overhang = 3;  // the panels reach this far above and below their rows
constexpr double column_gap = 2;      // the preset column starts this far right of the categories
constexpr double bin_zone = 26;       // the right end of a user row that hits its delete icon
constexpr double bin_from_right = 16;
constexpr double arrow_from_right = 14;
constexpr double separator_inset = 8;
constexpr double mark_half = 3;       // half the width of a scroll mark
constexpr double confirm_radius = 5;
constexpr double title_inset = 14;
constexpr double title_top = 12;
constexpr double title_clip_right = 10;
constexpr double title_clip_bottom = 40;
constexpr double warning_top = 32;

constexpr double dim_alpha = 0.45;
struct Rgb {
    double r, g, b;
};
constexpr Rgb bin_hot_colour{0.85, 0.27, 0.22};
constexpr Rgb delete_colour{0.68, 0.18, 0.15};
constexpr Rgb delete_hot_colour{0.8, 0.22, 0.18};
constexpr Rgb white{1, 1, 1};

// The delete icon, a waste bin: x, y, width, height from its centre, times r.
struct BinPart {
    double x, y, w, h;
};
constexpr BinPart bin_parts[] = {
    {-4.5, -4, 9, 1.2},    // lid
    {-1.5, -5.5, 3, 1.5},  // handle
    {-3.5, -2.5, 1.2, 7},  // left side
    {2.3, -2.5, 1.2, 7},   // right side
    {-3.5, 3.5, 7, 1.2},   // bottom
    {-0.6, -1.5, 1.2, 4.5},  // middle rib
};

// The copy of the slot whose deletion is being confirmed (see slot_keep).
constexpr double delete_slot_copy = 41900;

double sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

double texts(const double (&pair)[2], double lang) { return truth(lang) ? pair[1] : pair[0]; }

bool inside(double px, double py, double x, double y, double w, double h) {
    return x <= px && px < x + w && y <= py && py < y + h;
}

void select_font(Program& p, double slot) { call(gfx_setfont, p, slot); }

void set_rgb(Program& p, const Rgb& c) { call(gfx_set, p, c.r, c.g, c.b, 1); }

// The open category's rows and where its column stands (the input and the
// drawing place it alike).
void place_column(Kaltrop_Program& p) {
    p.pm_n = kaltrop::menu_count(p, p.pm_cat);
    p.pm_vis = script::max(min_rows, script::min(p.pm_n, std::floor(flush((p.gfx_h - p.pad - p.pm_y) / p.pm_rh))));
    p.pm_scroll = script::max(0, script::min(p.pm_scroll, flush(p.pm_n - p.pm_vis)));
    p.pm_ry = script::min(flush(p.pm_y + p.pm_cat * p.pm_rh), flush(p.gfx_h - p.pad - p.pm_rh * p.pm_vis));
}

double shown_rows(const Kaltrop_Program& p) { return script::min(p.pm_vis, p.pm_n); }

bool user_current(Kaltrop_Program& p) { return kaltrop::current_user_slot(p) >= 0; }

bool slot_free(Kaltrop_Program& p) {
    return p.pm_un < p.num_user;
}

}  // namespace

double Kaltrop_Program::preset_menu_input() {
    pm_hit_r = -1;
    pm_hit_s = -1;
    pm_hit_l = -1;
    pm_hit_bin = 0;
    if (equal(pm_open, menu_presets) || equal(pm_open, menu_confirm)) kaltrop::menu_user_list(*this);

    if (equal(pm_open, menu_presets)) {
        if (inside(mx, my, pm_x, pm_y, pm_lw, category_count * pm_rh)) {
            pm_hit_l = std::floor(flush((my - pm_y) / pm_rh));
            if (!equal(pm_hit_l, pm_cat)) pm_scroll = 0;
            pm_cat = pm_hit_l;
        }
        place_column(*this);
        const double column_x = flush(pm_x + pm_lw);
        if (inside(mx, my, column_x, pm_ry, pm_rw, shown_rows(*this) * pm_rh)) {
            pm_hit_r = flush(std::floor(flush((my - pm_ry) / pm_rh)) + pm_scroll);
            if (equal(pm_cat, category_user) && pm_hit_r < pm_un)
                pm_hit_bin = mx >= column_x + pm_rw - bin_zone * r ? 1 : 0;
            pm_scroll = script::max(0, script::min(pm_scroll - sign(mouse_wheel), flush(pm_n - pm_vis)));
        }
        mouse_wheel = 0;
        if (!truth(press)) return 0;
        press = 0;
        if (equal(pm_hit_l, category_default)) {
            kaltrop::fact_apply(*this, 0);
            pm_open = menu_closed;
        } else if (pm_hit_r >= 0 && equal(pm_cat, category_factory)) {
            kaltrop::fact_apply(*this, flush(pm_hit_r + 1));
            pm_open = menu_closed;
        } else if (pm_hit_r >= 0 && equal(pm_cat, category_user)) {
            if (pm_hit_r >= pm_un) {
                pm_open = menu_closed;
                save_as_new();
            } else if (truth(pm_hit_bin)) {
                pm_del = cell(*this, pm_ulist + pm_hit_r);
                slot_keep(pm_del, delete_slot_copy);
                pm_open = menu_confirm;
            } else {
                pm_k = cell(*this, pm_ulist + pm_hit_r);
                kaltrop::snap_load(*this, flush(snap_user + pm_k));
                preset_current = flush(snap_user + pm_k);
                pm_open = menu_closed;
            }
        } else if (!(equal(pm_hit_l, category_factory) || equal(pm_hit_l, category_user))) {
            pm_open = menu_closed;
        }
    } else if (equal(pm_open, menu_save)) {
        if (inside(mx, my, sm_x, sm_y, pm_sw, 2 * pm_rh)) pm_hit_s = std::floor(flush((my - sm_y) / pm_rh));
        if (!truth(press)) return 0;
        press = 0;
        pm_open = menu_closed;
        if (equal(pm_hit_s, 0)) {
            const double slot = kaltrop::current_user_slot(*this);
            if (slot >= 0) name_rename_begin(slot);
        } else if (equal(pm_hit_s, 1)) {
            save_as_new();
        }
    } else if (equal(pm_open, menu_confirm)) {
        if (cf_by <= my && my < cf_by + cf_bh) {
            if (cf_dx <= mx && mx < cf_dx + cf_bw)
                pm_hit_s = 1;
            else if (cf_cx <= mx && mx < cf_cx + cf_bw)
                pm_hit_s = 0;
        }
        mouse_wheel = 0;
        if (!truth(press)) return 0;
        press = 0;
        if (equal(pm_hit_s, 1)) {
            // The user confirmed deleting the preset shown; another one
            // saved into the slot since then stays.
            if (slot_unchanged(pm_del, delete_slot_copy) > 0) kaltrop::user_delete(*this, pm_del);
            pm_open = menu_closed;
        } else if (equal(pm_hit_s, 0) || !inside(mx, my, cf_x, cf_y, cf_w, cf_h)) {
            pm_open = menu_closed;
        }
    }
    return 0;
}

double Kaltrop_Program::preset_menu_draw() {
    if (equal(pm_open, menu_presets)) {
        draw_key(pm_x, pm_y - panel_overhang * r, pm_lw, category_count * pm_rh + 2 * panel_overhang * r);
        const double c = flush(preset_current - preset_default);
        const bool current_in[] = {equal(c, 0), c >= 1 && c < num_fact, user_current(*this)};
        for (int i = 0; i < 3; ++i) {
            const double y = pm_y + i * pm_rh;
            if (i != category_default && equal(i, pm_cat)) {
                set_color(tk_keyhot);
                call(gfx_rect, *this, pm_x + 2 * r, y, pm_lw - 4 * r, pm_rh);
            }
            draw_menu_row(category_literals[i], pm_x, y, pm_lw, current_in[i] ? 1 : 0, 0, equal(i, pm_hit_l) ? 1 : 0);
            if (i == category_default) continue;
            set_color(tk_keytxt);
            gfx_x = pm_x + pm_lw - arrow_from_right * r;
            gfx_y = y + std::floor((pm_rh - gfx_texth) / 2);
            call(gfx_drawstr, *this, more_literal);
        }

        place_column(*this);
        if (pm_n > 0) {
            pm_rx = flush(pm_x + pm_lw + column_gap * r);
            pmr_w = flush(pm_rw - column_gap * r);
            const double rows = shown_rows(*this);
            draw_key(pm_rx, pm_ry - panel_overhang * r, pmr_w, rows * pm_rh + 2 * panel_overhang * r);
            for (int64_t left = script::loop_count(rows), k = 0; left > 0; --left, ++k) {
                const double row = pm_scroll + static_cast<double>(k);
                const double y = pm_ry + static_cast<double>(k) * pm_rh;
                const double hot = equal(row, pm_hit_r) ? 1 : 0;
                if (equal(pm_cat, category_factory)) {
                    const double n = flush(row + 1);
                    draw_menu_row(cell(*this, fact_nm + n), pm_rx, y, pmr_w,
                                  equal(preset_current, preset_default + n) ? 1 : 0, 0, hot);
                } else if (row < pm_un) {
                    const double slot = cell(*this, pm_ulist + row);
                    kaltrop::preset_display_name(*this, slot, pm_label_id);
                    draw_menu_row(pm_label_id, pm_rx, y, pmr_w, equal(preset_current, snap_user + slot) ? 1 : 0, 0,
                                  hot);
                    if (truth(hot)) {
                        pm_bx = flush(pm_rx + pmr_w - bin_from_right * r);
                        pm_by = flush(y + pm_rh / 2);
                        if (truth(pm_hit_bin))
                            set_rgb(*this, bin_hot_colour);
                        else
                            set_color(tk_keytxt);
                        for (const BinPart& part : bin_parts)
                            call(gfx_rect, *this, pm_bx + part.x * r, pm_by + part.y * r, part.w * r, part.h * r);
                    }
                } else {
                    if (pm_un > 0) {
                        set_color(tk_rule);
                        call(gfx_rect, *this, pm_rx + separator_inset * r, y, pmr_w - 2 * separator_inset * r, 1);
                    }
                    const bool free = slot_free(*this);
                    if (free)
                        call(jsfx::sprintf, *this, pm_label_id, save_new_literal);
                    else
                        call(jsfx::sprintf, *this, pm_label_id, bank_full_literal, num_user);
                    draw_menu_row(pm_label_id, pm_rx, y, pmr_w, 0, free ? 0 : 1, hot);
                }
            }
            if (pm_n > pm_vis) {
                set_color(tk_keytxt);
                const double x0 = pm_rx + pmr_w / 2 - mark_half * r;
                const double w = 2 * mark_half * r;
                if (pm_scroll > 0) {
                    const double y0 = pm_ry - 2 * r;
                    call(gfx_triangle, *this, x0, y0 + 4 * r, x0 + w, y0 + 4 * r, x0 + mark_half * r, y0 + r);
                }
                if (pm_scroll < pm_n - pm_vis) {
                    const double y0 = pm_ry + pm_vis * pm_rh - 2 * r;
                    call(gfx_triangle, *this, x0, y0, x0 + w, y0, x0 + mark_half * r, y0 + 3 * r);
                }
            }
        }
    } else if (equal(pm_open, menu_save)) {
        draw_key(sm_x, sm_y - panel_overhang * r, pm_sw, 2 * pm_rh + 2 * panel_overhang * r);
        kaltrop::preset_display_name(*this, kaltrop::current_user_slot(*this), name_label_id);
        call(jsfx::sprintf, *this, pm_label2_id, replace_literal, name_label_id);
        draw_menu_row(pm_label2_id, sm_x, sm_y, pm_sw, 0, 0, equal(pm_hit_s, 0) ? 1 : 0);
        // Whether a slot is free, as the bank was last seen (no file is read while drawing).
        const bool free = kaltrop::menu_user_list(*this) < num_user;
        draw_menu_row(save_as_new_literal, sm_x, sm_y + pm_rh, pm_sw, 0, free ? 0 : 1, equal(pm_hit_s, 1) ? 1 : 0);
    } else if (equal(pm_open, menu_confirm)) {
        set_color_alpha(0, dim_alpha);
        call(gfx_rect, *this, 0, 0, gfx_w, gfx_h);
        draw_key(cf_x, cf_y, cf_w, cf_h);
        select_font(*this, row_font);
        set_color(tk_keytxthot);
        kaltrop::preset_display_name(*this, pm_del, name_label_id);
        call(jsfx::sprintf, *this, pm_label_id, texts(delete_title_literals, help_lang), name_label_id);
        gfx_x = cf_x + title_inset * r;
        gfx_y = cf_y + title_top * r;
        call(gfx_drawstr, *this, pm_label_id, 0, cf_x + cf_w - title_clip_right * r, cf_y + title_clip_bottom * r);
        select_font(*this, warning_font);
        set_color(tk_keytxt);
        gfx_x = cf_x + title_inset * r;
        gfx_y = cf_y + warning_top * r;
        call(gfx_drawstr, *this, texts(delete_warning_literals, help_lang));

        select_font(*this, row_font);
        set_color(equal(pm_hit_s, 0) ? tk_keyhot : tk_btn);
        fill_rrect(cf_cx, cf_by, cf_bw, cf_bh, confirm_radius * r);
        set_color(tk_keytxt);
        draw_text_centered(texts(cancel_literals, help_lang), cf_cx, cf_by, cf_bw, cf_bh);
        set_rgb(*this, equal(pm_hit_s, 1) ? delete_hot_colour : delete_colour);
        fill_rrect(cf_dx, cf_by, cf_bw, cf_bh, confirm_radius * r);
        set_rgb(*this, white);
        draw_text_centered(texts(delete_literals, help_lang), cf_dx, cf_by, cf_bw, cf_bh);
    }
    return 0;
}

}  // namespace jsfx
