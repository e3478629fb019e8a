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

#include "effect/editor/editor_calls.h"
#include "effect/editor/editor_ids.h"
#include "effect/editor/script_call.h"
#include "effect/kaltrop_presets.h"
#include "effect/kaltrop_memory.h"
#include "effect/kaltrop_program.h"
#include "effect/kaltrop_user_bank.h"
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

constexpr double category_default = 0;
constexpr double category_factory = 1;
constexpr double category_user = 2;
constexpr double category_count = 3;
constexpr double min_rows = 3;  // a column reserves at least this many rows for its placement

constexpr double pm_label_id = string_ids::named_base + Kaltrop_Program::pm_label_string;
constexpr double pm_label2_id = string_ids::named_base + Kaltrop_Program::pm_label2_string;
constexpr double name_label_id = string_ids::named_base + Kaltrop_Program::name_label_string;

// Geometry at scale 1.
constexpr double panel_overhang = 3;  // the panels reach this far above and below their rows
constexpr double column_gap = 2;      // the preset column starts this far right of the categories
constexpr double bin_zone = 26;       // the right end of a user row that hits its delete icon
constexpr double bin_from_right = 16;
constexpr double arrow_from_right = 14;
constexpr double separator_inset = 8;
constexpr double mark_half = 3;  // half the width of a scroll mark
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
    {-4.5, -4, 9, 1.2},      // lid
    {-1.5, -5.5, 3, 1.5},    // handle
    {-3.5, -2.5, 1.2, 7},    // left side
    {2.3, -2.5, 1.2, 7},     // right side
    {-3.5, 3.5, 7, 1.2},     // bottom
    {-0.6, -1.5, 1.2, 4.5},  // middle rib
};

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

bool slot_free(Kaltrop_Program& p) { return p.pm_un < p.num_user; }

// ---- Input ------------------------------------------------------------------

void presets_input(Kaltrop_Program& p) {
    // Categories open on hover, without a click.
    if (inside(p.mx, p.my, p.pm_x, p.pm_y, p.pm_lw, category_count * p.pm_rh)) {
        p.pm_hit_l = std::floor(flush((p.my - p.pm_y) / p.pm_rh));
        if (!equal(p.pm_hit_l, p.pm_cat)) p.pm_scroll = 0;
        p.pm_cat = p.pm_hit_l;
    }
    place_column(p);
    const double column_x = flush(p.pm_x + p.pm_lw);
    if (inside(p.mx, p.my, column_x, p.pm_ry, p.pm_rw, shown_rows(p) * p.pm_rh)) {
        p.pm_hit_r = flush(std::floor(flush((p.my - p.pm_ry) / p.pm_rh)) + p.pm_scroll);
        if (equal(p.pm_cat, category_user) && p.pm_hit_r < p.pm_un)
            p.pm_hit_bin = p.mx >= column_x + p.pm_rw - bin_zone * p.r ? 1 : 0;
        p.pm_scroll = script::max(0, script::min(p.pm_scroll - sign(p.mouse_wheel), flush(p.pm_n - p.pm_vis)));
    }
    p.mouse_wheel = 0;
    if (!truth(p.press)) return;
    p.press = 0;
    if (equal(p.pm_hit_l, category_default)) {
        kaltrop::fact_apply(p, 0);
        p.pm_open = menu_closed;
    } else if (p.pm_hit_r >= 0 && equal(p.pm_cat, category_factory)) {
        kaltrop::fact_apply(p, flush(p.pm_hit_r + 1));
        p.pm_open = menu_closed;
    } else if (p.pm_hit_r >= 0 && equal(p.pm_cat, category_user)) {
        if (p.pm_hit_r >= p.pm_un) {
            p.pm_open = menu_closed;
            p.save_as_new();
        } else if (truth(p.pm_hit_bin)) {
            p.pm_del = cell(p, p.pm_ulist + p.pm_hit_r);
            p.slot_keep(p.pm_del, kaltrop::memory::delete_slot_copy);
            p.pm_open = menu_confirm;
        } else {
            p.pm_k = cell(p, p.pm_ulist + p.pm_hit_r);
            kaltrop::snap_load(p, flush(p.snap_user + p.pm_k));
            p.preset_current = flush(p.snap_user + p.pm_k);
            p.pm_open = menu_closed;
        }
    } else if (!(equal(p.pm_hit_l, category_factory) || equal(p.pm_hit_l, category_user))) {
        p.pm_open = menu_closed;
    }
}

void save_menu_input(Kaltrop_Program& p) {
    if (inside(p.mx, p.my, p.sm_x, p.sm_y, p.pm_sw, 2 * p.pm_rh))
        p.pm_hit_s = std::floor(flush((p.my - p.sm_y) / p.pm_rh));
    if (!truth(p.press)) return;
    p.press = 0;
    p.pm_open = menu_closed;  // any click closes it
    if (equal(p.pm_hit_s, 0)) {
        const double slot = kaltrop::current_user_slot(p);
        if (slot >= 0) p.name_rename_begin(slot);
    } else if (equal(p.pm_hit_s, 1)) {
        p.save_as_new();
    }
}

void confirm_input(Kaltrop_Program& p) {
    if (p.cf_by <= p.my && p.my < p.cf_by + p.cf_bh) {
        if (p.cf_dx <= p.mx && p.mx < p.cf_dx + p.cf_bw)
            p.pm_hit_s = 1;
        else if (p.cf_cx <= p.mx && p.mx < p.cf_cx + p.cf_bw)
            p.pm_hit_s = 0;
    }
    p.mouse_wheel = 0;
    if (!truth(p.press)) return;
    p.press = 0;
    if (equal(p.pm_hit_s, 1)) {
        // The user confirmed deleting the preset shown; another one saved
        // into the slot since then stays.
        if (p.slot_unchanged(p.pm_del, kaltrop::memory::delete_slot_copy) > 0) kaltrop::user_delete(p, p.pm_del);
        p.pm_open = menu_closed;
    } else if (equal(p.pm_hit_s, 0) || !inside(p.mx, p.my, p.cf_x, p.cf_y, p.cf_w, p.cf_h)) {
        p.pm_open = menu_closed;
    }
}

// ---- Drawing ----------------------------------------------------------------

void draw_categories(Kaltrop_Program& p) {
    const double r = p.r;
    p.draw_key(p.pm_x, p.pm_y - panel_overhang * r, p.pm_lw, category_count * p.pm_rh + 2 * panel_overhang * r);
    const double c = flush(p.preset_current - p.preset_default);
    const bool current_in[] = {equal(c, 0), c >= 1 && c < p.num_fact, user_current(p)};
    for (int i = 0; i < 3; ++i) {
        const double y = p.pm_y + i * p.pm_rh;
        if (i != category_default && equal(i, p.pm_cat)) {
            p.set_color(p.tk_keyhot);
            call(gfx_rect, p, p.pm_x + 2 * r, y, p.pm_lw - 4 * r, p.pm_rh);
        }
        p.draw_menu_row(category_literals[i], p.pm_x, y, p.pm_lw, current_in[i] ? 1 : 0, 0,
                        equal(i, p.pm_hit_l) ? 1 : 0);
        if (i == category_default) continue;
        p.set_color(p.tk_keytxt);
        p.gfx_x = p.pm_x + p.pm_lw - arrow_from_right * r;
        p.gfx_y = y + std::floor((p.pm_rh - p.gfx_texth) / 2);
        call(gfx_drawstr, p, more_literal);
    }
}

void draw_bin(Kaltrop_Program& p, double y) {
    const double r = p.r;
    p.pm_bx = flush(p.pm_rx + p.pmr_w - bin_from_right * r);
    p.pm_by = flush(y + p.pm_rh / 2);
    if (truth(p.pm_hit_bin))
        set_rgb(p, bin_hot_colour);
    else
        p.set_color(p.tk_keytxt);
    for (const BinPart& part : bin_parts)
        call(gfx_rect, p, p.pm_bx + part.x * r, p.pm_by + part.y * r, part.w * r, part.h * r);
}

// The last User row: save the current settings as a new preset, or the
// note that the bank is full.
void draw_new_row(Kaltrop_Program& p, double y, double hot) {
    const double r = p.r;
    if (p.pm_un > 0) {
        p.set_color(p.tk_rule);
        call(gfx_rect, p, p.pm_rx + separator_inset * r, y, p.pmr_w - 2 * separator_inset * r, 1);
    }
    const bool free = slot_free(p);
    if (free)
        call(jsfx::sprintf, p, pm_label_id, save_new_literal);
    else
        call(jsfx::sprintf, p, pm_label_id, bank_full_literal, p.num_user);
    p.draw_menu_row(pm_label_id, p.pm_rx, y, p.pmr_w, 0, free ? 0 : 1, hot);
}

void draw_scroll_marks(Kaltrop_Program& p) {
    const double r = p.r;
    p.set_color(p.tk_keytxt);
    const double x0 = p.pm_rx + p.pmr_w / 2 - mark_half * r;
    const double w = 2 * mark_half * r;
    if (p.pm_scroll > 0) {
        const double y0 = p.pm_ry - 2 * r;
        call(gfx_triangle, p, x0, y0 + 4 * r, x0 + w, y0 + 4 * r, x0 + mark_half * r, y0 + r);
    }
    if (p.pm_scroll < p.pm_n - p.pm_vis) {
        const double y0 = p.pm_ry + p.pm_vis * p.pm_rh - 2 * r;
        call(gfx_triangle, p, x0, y0, x0 + w, y0, x0 + mark_half * r, y0 + 3 * r);
    }
}

void draw_column(Kaltrop_Program& p) {
    const double r = p.r;
    p.pm_rx = flush(p.pm_x + p.pm_lw + column_gap * r);
    p.pmr_w = flush(p.pm_rw - column_gap * r);
    const double rows = shown_rows(p);
    p.draw_key(p.pm_rx, p.pm_ry - panel_overhang * r, p.pmr_w, rows * p.pm_rh + 2 * panel_overhang * r);
    for (int64_t left = script::loop_count(rows), k = 0; left > 0; --left, ++k) {
        const double row = p.pm_scroll + static_cast<double>(k);
        const double y = p.pm_ry + static_cast<double>(k) * p.pm_rh;
        const double hot = equal(row, p.pm_hit_r) ? 1 : 0;
        if (equal(p.pm_cat, category_factory)) {
            const double n = flush(row + 1);
            p.draw_menu_row(cell(p, p.fact_nm + n), p.pm_rx, y, p.pmr_w,
                            equal(p.preset_current, p.preset_default + n) ? 1 : 0, 0, hot);
        } else if (row < p.pm_un) {
            const double slot = cell(p, p.pm_ulist + row);
            kaltrop::preset_display_name(p, slot, pm_label_id);
            p.draw_menu_row(pm_label_id, p.pm_rx, y, p.pmr_w, equal(p.preset_current, p.snap_user + slot) ? 1 : 0, 0,
                            hot);
            if (truth(hot)) draw_bin(p, y);
        } else {
            draw_new_row(p, y, hot);
        }
    }
    if (p.pm_n > p.pm_vis) draw_scroll_marks(p);
}

void draw_save_menu(Kaltrop_Program& p) {
    p.draw_key(p.sm_x, p.sm_y - panel_overhang * p.r, p.pm_sw, 2 * p.pm_rh + 2 * panel_overhang * p.r);
    kaltrop::preset_display_name(p, kaltrop::current_user_slot(p), name_label_id);
    call(jsfx::sprintf, p, pm_label2_id, replace_literal, name_label_id);
    p.draw_menu_row(pm_label2_id, p.sm_x, p.sm_y, p.pm_sw, 0, 0, equal(p.pm_hit_s, 0) ? 1 : 0);
    // Whether a slot is free, as the bank was last seen (no file is read while drawing).
    const bool free = kaltrop::menu_user_list(p) < p.num_user;
    p.draw_menu_row(save_as_new_literal, p.sm_x, p.sm_y + p.pm_rh, p.pm_sw, 0, free ? 0 : 1,
                    equal(p.pm_hit_s, 1) ? 1 : 0);
}

void draw_confirmation(Kaltrop_Program& p) {
    const double r = p.r;
    p.set_color_alpha(0, dim_alpha);
    call(gfx_rect, p, 0, 0, p.gfx_w, p.gfx_h);
    p.draw_key(p.cf_x, p.cf_y, p.cf_w, p.cf_h);

    select_font(p, menu_font);
    p.set_color(p.tk_keytxthot);
    kaltrop::preset_display_name(p, p.pm_del, name_label_id);
    call(jsfx::sprintf, p, pm_label_id, texts(delete_title_literals, p.help_lang), name_label_id);
    p.gfx_x = p.cf_x + title_inset * r;
    p.gfx_y = p.cf_y + title_top * r;
    call(gfx_drawstr, p, pm_label_id, 0, p.cf_x + p.cf_w - title_clip_right * r, p.cf_y + title_clip_bottom * r);
    select_font(p, label_font);
    p.set_color(p.tk_keytxt);
    p.gfx_x = p.cf_x + title_inset * r;
    p.gfx_y = p.cf_y + warning_top * r;
    call(gfx_drawstr, p, texts(delete_warning_literals, p.help_lang));

    select_font(p, menu_font);
    p.set_color(equal(p.pm_hit_s, 0) ? p.tk_keyhot : p.tk_btn);
    p.fill_rrect(p.cf_cx, p.cf_by, p.cf_bw, p.cf_bh, confirm_radius * r);
    p.set_color(p.tk_keytxt);
    p.draw_text_centered(texts(cancel_literals, p.help_lang), p.cf_cx, p.cf_by, p.cf_bw, p.cf_bh);
    set_rgb(p, equal(p.pm_hit_s, 1) ? delete_hot_colour : delete_colour);
    p.fill_rrect(p.cf_dx, p.cf_by, p.cf_bw, p.cf_bh, confirm_radius * r);
    set_rgb(p, white);
    p.draw_text_centered(texts(delete_literals, p.help_lang), p.cf_dx, p.cf_by, p.cf_bw, p.cf_bh);
}

}  // namespace

double Kaltrop_Program::preset_menu_input() {
    pm_hit_r = -1;
    pm_hit_s = -1;
    pm_hit_l = -1;
    pm_hit_bin = 0;
    // The list follows user presets that other instances add or delete.
    if (equal(pm_open, menu_presets) || equal(pm_open, menu_confirm)) kaltrop::menu_user_list(*this);
    if (equal(pm_open, menu_presets))
        presets_input(*this);
    else if (equal(pm_open, menu_save))
        save_menu_input(*this);
    else if (equal(pm_open, menu_confirm))
        confirm_input(*this);
    return 0;
}

double Kaltrop_Program::preset_menu_draw() {
    if (equal(pm_open, menu_presets)) {
        draw_categories(*this);
        place_column(*this);
        if (pm_n > 0) draw_column(*this);
    } else if (equal(pm_open, menu_save)) {
        draw_save_menu(*this);
    } else if (equal(pm_open, menu_confirm)) {
        draw_confirmation(*this);
    }
    return 0;
}

}  // namespace jsfx
