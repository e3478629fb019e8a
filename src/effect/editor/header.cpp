// The header band: the title (its click opens the About box elsewhere) and
// version, the A/B switch, "Copy to A" / "Copy to B", the preset pill with
// its arrows, "Save" and the three theme dots. Clicks in the button row,
// and the drawing of the band.
#include <cmath>

#include "effect/editor/editor_ids.h"
#include "effect/kaltrop_presets.h"
#include "effect/kaltrop_program.h"
#include "effect/script_ops.h"
#include "jsfx/builtins_string.h"
#include "jsfx/gfx/builtins_draw.h"
#include "jsfx/gfx/builtins_text.h"

namespace jsfx {

using namespace editor;

using script::cell;
using script::equal;
using script::flush;
using script::truth;

namespace {

constexpr int theme_count = 3;
constexpr double arrow_zone = 18;     // r: the pill's left and right ends step the presets
constexpr double menu_factory = 1;    // preset menu columns
constexpr double menu_user = 2;


constexpr double a_literal = 10074;          // "A"
constexpr double b_literal = 10075;          // "B"
constexpr double copy_to_a_literal = 10076;  // "Copy to A"
constexpr double no_preset_literal = 10077;  // "No preset"

// The dots show the themes in fixed colours, whatever the theme.
struct ThemeDot {
    double fill;
    double outline;  // 0: none
};
constexpr ThemeDot theme_dots[theme_count] = {{0xD9A441, 0}, {0xC63F35, 0}, {0xE8E8E5, 0x8A8A86}};

void select_font(Program& p, double slot) {
    double* args[] = {&slot};
    gfx_setfont(p, 1, args);
}

void line(Program& p, double x1, double y1, double x2, double y2) {
    double aa = 1;
    double* args[] = {&x1, &y1, &x2, &y2, &aa};
    gfx_line(p, 5, args);
}

void circle(Program& p, double x, double y, double radius, double fill) {
    double aa = 1;
    double* args[] = {&x, &y, &radius, &fill, &aa};
    gfx_circle(p, 5, args);
}

}  // namespace

void Kaltrop_Program::header_click() {
    if (!truth(press) || !(pill_y <= my && my < pill_y + pill_h)) return;
    press = 0;
    const bool a_active = equal(ab_active, snap_a);
    const bool b_active = equal(ab_active, snap_b);
    if (ab_x <= mx && mx < ab_x + ab_w) {
        kaltrop::ab_switch(*this, a_active ? snap_b : snap_a);
    } else if (ab_x + ab_w <= mx && mx < ab_x + 2 * ab_w) {
        kaltrop::ab_switch(*this, b_active ? snap_a : snap_b);
    } else if (copy_x <= mx && mx < copy_x + copy_w) {
        kaltrop::ab_copy(*this);
    } else if (preset_x <= mx && mx < preset_x + preset_w) {
        if (mx < preset_x + arrow_zone * r) {
            kaltrop::fact_step(*this, -1);
        } else if (mx >= preset_x + preset_w - arrow_zone * r) {
            kaltrop::fact_step(*this, 1);
        } else {
            pm_open = menu_presets;
            pm_cat = kaltrop::current_user_slot(*this) >= 0 ? menu_user : menu_factory;
        }
    } else if (save_x <= mx && mx < save_x + save_w) {
        if (kaltrop::current_user_slot(*this) >= 0)
            pm_open = menu_save;
        else
            save_as_new();
    } else {
        const double reach = td_r + 3 * r;
        for (int i = 0; i < theme_count; ++i) {
            const double dx = mx - (td_x0 + i * td_step);
            const double dy = my - head_h / 2;
            if (!(dx * dx + dy * dy < reach * reach)) continue;
            param_set(kaltrop::theme_parameter, i);
            param_automate(kaltrop::theme_parameter, end_of_edit);
            cell(*this, touched + kaltrop::theme_parameter) = 0;
            break;
        }
    }
}

void Kaltrop_Program::draw_header() {
    set_color(tk_bg);
    double bx = 0, by = 0, bw = gfx_w, bh = gfx_h;
    double* band[] = {&bx, &by, &bw, &bh};
    gfx_rect(*this, 4, band);
    set_color(tk_head);
    bh = head_h;
    gfx_rect(*this, 4, band);

    // Title, on a plate in the themes that have one.
    select_font(*this, title_font);
    double text = title_literal;
    gfx_measurestr(*this, &text, &tw, &th);
    const bool plate = truth(tk_plate);
    const double title_y = std::floor((head_h - th) / 2);
    if (plate) {
        set_color(tk_plate);
        fill_rrect(pad - 5 * r, title_y - 2 * r, tw + 10 * r, th + 4 * r, 3 * r);
    }
    set_color(tk_title);
    gfx_x = pad;
    gfx_y = title_y;
    double* title_args[] = {&text};
    gfx_drawstr(*this, 1, title_args);

    // Version, hidden rather than run into the buttons in a narrow window.
    select_font(*this, version_font);
    set_color(tk_cdim);
    gfx_x = flush(gfx_x + (plate ? 14 : 8) * r);
    gfx_y = flush(std::floor((head_h - gfx_texth) / 2) + r);
    double version = string_ids::named_base + kl_ver_string;
    double version_w = 0, version_h = 0;
    gfx_measurestr(*this, &version, &version_w, &version_h);
    if (gfx_x + version_w < ab_x - 12 * r) {
        double* version_args[] = {&version};
        gfx_drawstr(*this, 1, version_args);
    }

    // A/B switch.
    select_font(*this, button_font);
    const double round = pill_h / 2;
    const bool b_active = equal(ab_active, snap_b);
    set_color(tk_pill);
    fill_rrect(ab_x, pill_y, 2 * ab_w, pill_h, round);
    set_color(tk_pillon);
    fill_rrect(b_active ? ab_x + ab_w : ab_x, pill_y, ab_w, pill_h, round);
    set_color(b_active ? tk_pilltxt : tk_pillontxt);
    draw_text_centered(a_literal, ab_x, pill_y, ab_w, pill_h);
    set_color(b_active ? tk_pillontxt : tk_pilltxt);
    draw_text_centered(b_literal, ab_x + ab_w, pill_y, ab_w, pill_h);

    // Copy.
    set_color(truth(pill_hit(copy_x, copy_w)) ? tk_btnhot : tk_btn);
    fill_rrect(copy_x, pill_y, copy_w, pill_h, round);
    set_color(tk_btntxt);
    const bool a_active = equal(ab_active, snap_a);
    draw_text_centered(a_active ? copy_to_b_literal : copy_to_a_literal, copy_x, pill_y, copy_w, pill_h);

    // Preset pill: the name, clipped short of the arrows.
    set_color(truth(pill_hit(preset_x, preset_w)) ? tk_btnhot : tk_btn);
    fill_rrect(preset_x, pill_y, preset_w, pill_h, round);
    double name = string_ids::named_base + pname_string;
    const double factory = flush(preset_current - preset_default);
    const double user = kaltrop::current_user_slot(*this);
    if (factory >= 0 && factory < num_fact) {
        double source = cell(*this, fact_nm + factory);
        jsfx::strcpy(*this, &name, &source);
    } else if (user >= 0) {
        kaltrop::preset_display_name(*this, user, name);
    } else {
        double source = no_preset_literal;
        jsfx::strcpy(*this, &name, &source);
    }
    gfx_measurestr(*this, &name, &tw, &th);
    set_color(tk_btntxt);
    gfx_x = flush(preset_x + 21 * r);
    gfx_y = flush(pill_y + std::floor((pill_h - th) / 2));
    double flags = 0, right = flush(preset_x + preset_w - 20 * r), bottom = flush(pill_y + pill_h);
    double* name_args[] = {&name, &flags, &right, &bottom};
    gfx_drawstr(*this, 4, name_args);

    // Arrows: chevrons pointing left and right.
    pa_y = flush(pill_y + pill_h / 2);
    for (pa_i = 0; pa_i < 2; pa_i = pa_i + 1) {
        pa_x = truth(pa_i) ? flush(preset_x + preset_w - 9 * r) : flush(preset_x + 9 * r);
        pa_d = truth(pa_i) ? -1 : 1;
        const double tip_x = pa_x - 2.5 * r * pa_d;
        const double tail_x = pa_x + 2.5 * r * pa_d;
        line(*this, tail_x, pa_y - 3.5 * r, tip_x, pa_y);
        line(*this, tip_x, pa_y, tail_x, pa_y + 3.5 * r);
    }

    // Save.
    set_color(truth(pill_hit(save_x, save_w)) ? tk_btnhot : tk_btn);
    fill_rrect(save_x, pill_y, save_w, pill_h, round);
    set_color(tk_btntxt);
    draw_text_centered(save_literal, save_x, pill_y, save_w, pill_h);

    // Theme dots, the chosen one ringed.
    const double chosen = std::floor(slider_value(kaltrop::theme_parameter) + 0.5);
    for (int i = 0; i < theme_count; ++i) {
        const double x = flush(td_x0 + i * td_step);
        const double y = flush(head_h / 2);
        if (equal(chosen, i)) {
            set_color(tk_ctext);
            circle(*this, x, y, td_r + 2.5 * r, 0);
        }
        set_color(theme_dots[i].fill);
        circle(*this, x, y, td_r, 1);
        if (theme_dots[i].outline != 0) {
            set_color(theme_dots[i].outline);
            circle(*this, x, y, td_r, 0);
        }
    }
}

}  // namespace jsfx
