// The header band: the title (its click opens the About box elsewhere) and
// version, the A/B switch, "Copy to A" / "Copy to B", the preset pill with
// its arrows, "Save" and the three theme dots. Clicks in the button row,
// and the drawing of the band.
#include <cmath>

#include "effect/editor/editor_calls.h"
#include "effect/editor/editor_ids.h"
#include "effect/kaltrop_presets.h"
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

constexpr int theme_count = 3;
constexpr double arrow_zone = 18;     // r: the pill's left and right ends step the presets
constexpr double menu_factory = 1;    // preset menu columns
constexpr double menu_user = 2;

// The dots show the themes in fixed colours, whatever the theme.
struct ThemeDot {
    double fill;
    double outline;  // 0: none
};
constexpr ThemeDot theme_dots[theme_count] = {{0xD9A441, 0}, {0xC63F35, 0}, {0xE8E8E5, 0x8A8A86}};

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
            param_set(theme_param, i);
            param_automate(theme_param, end_of_edit);
            cell(*this, touched + double{theme_param}) = 0;
            break;
        }
    }
}

namespace {

// The background, and the header band over it.
void draw_band(Kaltrop_Program& p) {
    p.set_color(p.tk_bg);
    call(gfx_rect, p, 0, 0, p.gfx_w, p.gfx_h);
    p.set_color(p.tk_head);
    call(gfx_rect, p, 0, 0, p.gfx_w, p.head_h);
}

// The title, on a plate in the themes that have one, then the version,
// hidden rather than run into the buttons in a narrow window.
void draw_title(Kaltrop_Program& p) {
    const double r = p.r;
    select_font(p, title_font);
    double text = title_literal;
    gfx_measurestr(p, &text, &p.tw, &p.th);
    const bool plate = truth(p.tk_plate);
    const double title_y = std::floor((p.head_h - p.th) / 2);
    if (plate) {
        p.set_color(p.tk_plate);
        p.fill_rrect(p.pad - 5 * r, title_y - 2 * r, p.tw + 10 * r, p.th + 4 * r, 3 * r);
    }
    p.set_color(p.tk_title);
    p.gfx_x = p.pad;
    p.gfx_y = title_y;
    call(gfx_drawstr, p, text);

    select_font(p, version_font);
    p.set_color(p.tk_cdim);
    p.gfx_x = flush(p.gfx_x + (plate ? 14 : 8) * r);
    p.gfx_y = flush(std::floor((p.head_h - p.gfx_texth) / 2) + r);
    double version = string_ids::named_base + Kaltrop_Program::kl_ver_string;
    double version_w = 0, version_h = 0;
    gfx_measurestr(p, &version, &version_w, &version_h);
    if (p.gfx_x + version_w < p.ab_x - 12 * r) call(gfx_drawstr, p, version);
}

void draw_ab_switch(Kaltrop_Program& p, double round) {
    const bool b_active = equal(p.ab_active, p.snap_b);
    p.set_color(p.tk_pill);
    p.fill_rrect(p.ab_x, p.pill_y, 2 * p.ab_w, p.pill_h, round);
    p.set_color(p.tk_pillon);
    p.fill_rrect(b_active ? p.ab_x + p.ab_w : p.ab_x, p.pill_y, p.ab_w, p.pill_h, round);
    p.set_color(b_active ? p.tk_pilltxt : p.tk_pillontxt);
    p.draw_text_centered(a_literal, p.ab_x, p.pill_y, p.ab_w, p.pill_h);
    p.set_color(b_active ? p.tk_pillontxt : p.tk_pilltxt);
    p.draw_text_centered(b_literal, p.ab_x + p.ab_w, p.pill_y, p.ab_w, p.pill_h);
}

// A button of the header's row: its pill, hot under the mouse, and its text.
void draw_button(Kaltrop_Program& p, double text, double x, double w, double round) {
    p.set_color(truth(p.pill_hit(x, w)) ? p.tk_btnhot : p.tk_btn);
    p.fill_rrect(x, p.pill_y, w, p.pill_h, round);
    p.set_color(p.tk_btntxt);
    p.draw_text_centered(text, x, p.pill_y, w, p.pill_h);
}

// The current preset's name into pname: a factory name, a user preset's
// name, or "No preset".
double current_preset_name(Kaltrop_Program& p) {
    double name = string_ids::named_base + Kaltrop_Program::pname_string;
    const double factory = flush(p.preset_current - p.preset_default);
    const double user = kaltrop::current_user_slot(p);
    if (factory >= 0 && factory < p.num_fact) {
        double source = cell(p, p.fact_nm + factory);
        jsfx::strcpy(p, &name, &source);
    } else if (user >= 0) {
        kaltrop::preset_display_name(p, user, name);
    } else {
        double source = no_preset_literal;
        jsfx::strcpy(p, &name, &source);
    }
    return name;
}

// The preset pill: the name, clipped short of the arrows, and the arrows,
// chevrons pointing left and right.
void draw_preset_pill(Kaltrop_Program& p, double round) {
    const double r = p.r;
    p.set_color(truth(p.pill_hit(p.preset_x, p.preset_w)) ? p.tk_btnhot : p.tk_btn);
    p.fill_rrect(p.preset_x, p.pill_y, p.preset_w, p.pill_h, round);
    double name = current_preset_name(p);
    gfx_measurestr(p, &name, &p.tw, &p.th);
    p.set_color(p.tk_btntxt);
    p.gfx_x = flush(p.preset_x + 21 * r);
    p.gfx_y = flush(p.pill_y + std::floor((p.pill_h - p.th) / 2));
    call(gfx_drawstr, p, name, 0, flush(p.preset_x + p.preset_w - 20 * r), flush(p.pill_y + p.pill_h));

    p.pa_y = flush(p.pill_y + p.pill_h / 2);
    for (p.pa_i = 0; p.pa_i < 2; p.pa_i = p.pa_i + 1) {
        p.pa_x = truth(p.pa_i) ? flush(p.preset_x + p.preset_w - 9 * r) : flush(p.preset_x + 9 * r);
        p.pa_d = truth(p.pa_i) ? -1 : 1;
        const double tip_x = p.pa_x - 2.5 * r * p.pa_d;
        const double tail_x = p.pa_x + 2.5 * r * p.pa_d;
        line(p, tail_x, p.pa_y - 3.5 * r, tip_x, p.pa_y);
        line(p, tip_x, p.pa_y, tail_x, p.pa_y + 3.5 * r);
    }
}

// The theme dots, the chosen one ringed.
void draw_theme_dots(Kaltrop_Program& p) {
    const double chosen = std::floor(p.slider_value(theme_param) + 0.5);
    for (int i = 0; i < theme_count; ++i) {
        const double x = flush(p.td_x0 + i * p.td_step);
        const double y = flush(p.head_h / 2);
        if (equal(chosen, i)) {
            p.set_color(p.tk_ctext);
            circle(p, x, y, p.td_r + 2.5 * p.r, 0);
        }
        p.set_color(theme_dots[i].fill);
        circle(p, x, y, p.td_r, 1);
        if (theme_dots[i].outline != 0) {
            p.set_color(theme_dots[i].outline);
            circle(p, x, y, p.td_r, 0);
        }
    }
}

}  // namespace

void Kaltrop_Program::draw_header() {
    draw_band(*this);
    draw_title(*this);
    select_font(*this, button_font);
    const double round = pill_h / 2;
    draw_ab_switch(*this, round);
    draw_button(*this, equal(ab_active, snap_a) ? copy_to_b_literal : copy_to_a_literal, copy_x, copy_w, round);
    draw_preset_pill(*this, round);
    draw_button(*this, save_literal, save_x, save_w, round);
    draw_theme_dots(*this);
}

}  // namespace jsfx
