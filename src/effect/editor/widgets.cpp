// The editor's drawing functions: the filled rounded rectangle, centred
// text, the raised panel, a menu row, the header buttons' hit test, and the
// two compound controls, the gain fader and the knob. Positions come from
// the frame's layout, colours from the theme, sizes scale with r.
#include <cmath>

#include "effect/editor/editor_calls.h"
#include "effect/editor/editor_ids.h"
#include "effect/editor/script_call.h"
#include "effect/kaltrop_program.h"
#include "effect/script_ops.h"
#include "jsfx/builtins_string.h"
#include "jsfx/gfx/builtins/draw.h"
#include "jsfx/gfx/builtins/text.h"
#include "jsfx/gfx/builtins/hq.h"

namespace jsfx {

using namespace editor;

using script::call;
using script::cell;
using script::equal;
using script::flush;
using script::truth;

namespace {

// Used only to build the knob's angles.
constexpr double pi = 3.141592653589793;
constexpr double knob_start = 5 * pi / 4;  // lower left; 0 points up, angles grow clockwise
// 270 degrees clockwise from the lower left at 225 degrees, so the arc ends at the lower right,
// 5π/4 + 3π/2 = 11π/4.
constexpr double knob_sweep = 3 * pi / 2;
constexpr double arc_visible = 0.02;  // radians between value and default before an arc shows

constexpr double fader_db_range = 24;  // the travel is -24..+24 dB
// A tick every 6 dB from -24 to +24 gives 9 ticks; those at multiples of 12 dB (-24, -12, 0, 12,
// 24) are drawn longer.
constexpr double fader_tick_db = 6;
constexpr double fader_long_tick_db = 12;
constexpr double fader_bar_min_db = 0.05;  // a smaller gain shows no level bar and the text "0.0"

// The opacity of the black shadow drawn under a key.
constexpr double shade_alpha = 0.35;

}  // namespace

// The radius is capped at half the shorter side: w = 40, h = 10 and radius 8 give 5. Without
// gfx_hq the shape is built from three rectangles (a full-height centre band and two side bands)
// plus four filled corner circles; the radius is floored so those pieces meet on whole pixels.
double Kaltrop_Program::fill_rrect(double x, double y, double w, double h, double radius) {
    const double limit = script::min(radius, script::min(w, h) * 0.5);
    if (truth(gfx_hq)) return call(gfx_hq_rrect, *this, x, y, w, h, limit);
    const double rad = std::floor(limit);
    call(gfx_rect, *this, x + rad, y, w - 2 * rad, h);
    call(gfx_rect, *this, x, y + rad, rad, h - 2 * rad);
    call(gfx_rect, *this, x + w - rad, y + rad, rad, h - 2 * rad);
    call(gfx_circle, *this, x + rad, y + rad, rad, 1, 1);
    // The right and bottom circle centres sit one pixel further in, so the circles end at the last
    // pixel column or row rather than one past it.
    call(gfx_circle, *this, x + w - rad - 1, y + rad, rad, 1, 1);
    call(gfx_circle, *this, x + rad, y + h - rad - 1, rad, 1, 1);
    call(gfx_circle, *this, x + w - rad - 1, y + h - rad - 1, rad, 1, 1);
    return 0;
}

double Kaltrop_Program::draw_text_centered(double text, double x, double y, double w, double h) {
    // The size is measured into the program's tw and th fields, which any other caller of those
    // fields also sees.
    gfx_measurestr(*this, &text, &tw, &th);
    // The offset is floored to a whole pixel: w = 100 and tw = 37 give x + 31.
    gfx_x = std::floor(x + (w - tw) / 2);
    gfx_y = std::floor(y + (h - th) / 2);
    return call(gfx_drawstr, *this, text);
}

double Kaltrop_Program::pill_hit(double x, double w) {
    // The box is half-open, so a pointer exactly on the right or bottom edge misses.
    const bool inside = x <= mx && mx < x + w && pill_y <= my && my < pill_y + pill_h;
    // While a drag is in progress or the pop-up menu is open, every header button reports no hit.
    return inside && !truth(drag_id) && !truth(pm_open) ? 1 : 0;
}

double Kaltrop_Program::draw_key(double x, double y, double w, double h) {
    // The shadow is the same shape shifted 2r right and 3r down, drawn first so the key covers all
    // of it but that offset.
    set_color_alpha(0, shade_alpha);
    fill_rrect(x + 2 * r, y + 3 * r, w, h, 5 * r);
    set_color(tk_key);
    fill_rrect(x, y, w, h, 5 * r);
    set_color(tk_rule);
    // The outline is one pixel smaller so it stays inside the filled area.
    return call(gfx_roundrect, *this, x, y, w - 1, h - 1, 5 * r, 1);
}

double Kaltrop_Program::draw_menu_row(double text, double x, double y, double w, double current, double disabled,
                                      double hot) {
    // A disabled row never shows the hover highlight, which is inset 2r on each side.
    if (truth(hot) && !truth(disabled)) {
        set_color(tk_keyhot);
        call(gfx_rect, *this, x + 2 * r, y, w - 4 * r, pm_rh);
    }
    if (truth(current)) {
        set_color(tk_acc);
        // A dot marks the current entry, centred vertically in the row of height pm_rh.
        call(gfx_circle, *this, x + 10 * r, y + pm_rh / 2, 2.5 * r, 1, 1);
    }
    select_font(*this, menu_font);
    // Disabled wins over hot, and hot over the plain text colour.
    set_color(truth(disabled) ? tk_cdis : truth(hot) ? tk_keytxthot : tk_keytxt);
    gfx_x = x + 18 * r;
    gfx_y = y + std::floor((pm_rh - gfx_texth) / 2);
    return call(gfx_drawstr, *this, text);
}

// -24 dB at fad_fb, +24 dB at fad_ft, linear in dB; NaN counts as +24.
double Kaltrop_Program::fader_y(double gain) {
    const double c = script::max(script::min(gain, fader_db_range), -fader_db_range);
    // Linear in dB between the two ends: 0 dB lands midway between fad_fb and fad_ft, and +12 dB
    // three quarters of the way up.
    return flush(fad_fb - (fad_fb - fad_ft) * (c + fader_db_range) / (2 * fader_db_range));
}

double Kaltrop_Program::draw_fader(double x, double label, double n, double id) {
    const double value = param_value(n);
    // The fader is hot while it is being dragged, or while it is hovered with no drag in progress.
    const bool hot = equal(drag_id, id) || (!truth(drag_id) && equal(hover_fad, id));

    set_color(tk_fadbg);
    fill_rrect(x, mid_top, fw, fad_bot - mid_top, 6 * r);
    select_font(*this, label_font);
    set_color(tk_ctext);
    draw_text_centered(label, x, mid_top + 6 * r, fw, 12 * r);

    // Ticks, rail, bar and cap all centre on this floored x, so they line up on the same pixel
    // column.
    const double cx = std::floor(x + fw / 2);
    for (double g = -fader_db_range; g <= fader_db_range; g += fader_tick_db) {
        set_color(g == 0 ? tk_ftick0 : tk_ftick);
        // fmod(-24, 12) is -0, which compares equal to 0, so both end ticks are long.
        const double width = std::fmod(g, fader_long_tick_db) == 0 ? 14 * r : 8 * r;
        call(gfx_rect, *this, cx - width / 2, std::floor(fader_y(g)), width, 1);
    }
    set_color(tk_rail);
    call(gfx_rect, *this, cx - r, fad_ft, 2 * r, fad_fb - fad_ft);

    const double yv = fader_y(value);
    const double y0 = fader_y(0);
    // The bar runs between 0 dB and the value in either direction. At exactly 0.05 dB there is no
    // bar, yet the formatted text is still drawn, because the test at 240 uses >=.
    if (std::fabs(value) > fader_bar_min_db) {
        set_color(tk_out);
        call(gfx_rect, *this, cx - r, script::min(yv, y0), 2 * r, std::fabs(yv - y0));
    }

    // The cap, 20r by 9r centred on the value, in a one-pixel frame.
    set_color(tk_capedge);
    // A frame one pixel larger on each side, drawn before the cap.
    fill_rrect(cx - 10 * r - 1, yv - 4.5 * r - 1, 20 * r + 2, 9 * r + 2, 2 * r);
    set_color(hot ? tk_caphot : tk_cap);
    fill_rrect(cx - 10 * r, yv - 4.5 * r, 20 * r, 9 * r, 2 * r);
    set_color(tk_capline);
    call(gfx_rect, *this, cx - 7 * r, std::floor(yv), 14 * r, 1);

    select_font(*this, fader_value_font);
    // fv is a string slot index; it receives either the formatted gain or a copy of the zero text.
    double fv = string_ids::named_base + fv_string;
    if (std::fabs(value) >= fader_bar_min_db) {
        call(jsfx::sprintf, *this, fv, fader_value_format, value);
    } else {
        double text = fader_zero_text;
        jsfx::strcpy(*this, &fv, &text);
    }
    set_color(hot ? tk_cvalhot : tk_cval);
    return draw_text_centered(fv, x, fad_bot - 21 * r, fw, 14 * r);
}

double Kaltrop_Program::draw_knob(double k, double cx, double cy, double rad) {
    const double n = knob_param(k);
    const double value = param_value(n);
    // t is the value's position along the travel, clamped to 0..1.
    const double t = script::min(script::max(param_to_norm(n, value), 0), 1);
    // The release time knob gets d = -1: it has no default mark, so its arc runs from the start in
    // the accent colour.
    const double d = equal(n, release_time_param) ? -1 : param_to_norm(n, cell(*this, pdef + n));
    // At t = 0.5 the angle is 5π/4 + 3π/4 = 2π, pointing straight up.
    const double av = knob_start + t * knob_sweep;
    // drag_id holds k + 1 for a knob, so knob 0 stays distinct from 0, which means no drag.
    const bool hot = equal(drag_id, k + 1) || (!truth(drag_id) && equal(hover_knob, k));

    select_font(*this, label_font);
    set_color(hot ? tk_chot : tk_cdim);
    draw_text_centered(cell(*this, kn_lb + k), cx - slot_w / 2, cy - rad - 22 * r, slot_w, 12 * r);

    // Track and value arcs: passes half a pixel apart, one per unit of r.
    const double rt = rad + 4 * r;
    set_color(tk_ktrack);
    for (int64_t i = 0, m = script::loop_count(r); i < m; ++i)
        call(gfx_arc, *this, cx, cy, rt + 0.5 * i, knob_start, knob_start + knob_sweep, 1);
    const double ad = d >= 0 ? knob_start + knob_sweep * d : knob_start;
    if (std::fabs(av - ad) > arc_visible) {
        // The value arc is green-toned when the value is at or above the default and red-toned
        // when below it.
        set_color(d < 0 ? tk_acc : av >= ad ? tk_more : tk_less);
        // One more pass than the track, so the value arc is drawn a little wider.
        for (int64_t i = 0, m = script::loop_count(r + 1); i < m; ++i)
            call(gfx_arc, *this, cx, cy, rt + 0.5 * i, script::min(av, ad), script::max(av, ad), 1);
    }

    set_color(tk_kbody);
    call(gfx_circle, *this, cx, cy, rad, 1, 1);
    set_color(hot ? tk_kringhot : tk_kring);
    // The ring is the body's outline only, since the fill flag is 0.
    call(gfx_circle, *this, cx, cy, rad, 0, 1);

    // The pointer: parallel lines 0.5 px apart, about r pixels thick, from a
    // quarter of the radius to 2r inside the rim.
    const double s = std::sin(av);
    // Angle 0 points up and y grows downward, so the pointer runs along (sin, -cos) and each pass
    // is shifted along the perpendicular (cos, sin).
    const double c = std::cos(av);
    set_color(tk_kptr);
    for (int64_t i = 0, m = script::loop_count(2 * r); i < m; ++i) {
        // Offsets are centred on the pointer's axis: with i = 0 and 1 at r = 1, o is -0.25 and
        // +0.25.
        const double o = (static_cast<double>(i) - (2 * r - 1) / 2) / 2;
        call(gfx_line, *this, cx + s * rad / 4 + c * o, cy - c * rad / 4 + s * o, cx + s * (rad - 2 * r) + c * o,
             cy - c * (rad - 2 * r) + s * o, 1);
    }

    knob_value_text(n, value);
    select_font(*this, knob_text_font);
    set_color(hot ? tk_cvalhot : tk_cval);
    return draw_text_centered(string_ids::named_base + kv_string, cx - slot_w / 2, cy + rad + 8 * r, slot_w,
                              12 * r);
}

}  // namespace jsfx
