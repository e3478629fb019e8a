// The sound controls: four knobs in the strip above the footer, the IN and
// OUT faders at the edges and the three release-mode pills over the hit
// display. What the mouse is over, clicks, drags, double clicks, the wheel
// and the end of an edit towards the host, and where the controls are drawn.
//
// Widget ids: 1..4 the knob slots, 41 the IN fader, 42 the OUT fader. A
// drag ends wherever the button is released; every parameter changed since
// the press is closed then, together.
#include <cmath>
#include <cstdint>

#include "effect/editor/editor_calls.h"
#include "effect/editor/editor_ids.h"
#include "effect/editor/script_bits.h"
#include "effect/kaltrop_program.h"
#include "effect/script_ops.h"
#include "jsfx/builtins_time.h"
#include "jsfx/convert.h"
#include "jsfx/gfx/builtins/text.h"
#include "jsfx/shared_cell.h"

namespace jsfx {

using namespace editor;

using script::cell;
using script::equal;
using script::flush;
using script::truth;

namespace {

constexpr double double_click_window = 0.35;  // seconds from press to press
constexpr double fine_factor = 0.2;           // Control or Shift held
constexpr int64_t fine_keys = 4 | 8;          // Control and Shift in mouse_cap
constexpr double fader_travel_db = 48;
constexpr double knob_travel = 200;           // pixels at r = 1 for the whole range
constexpr double wheel_notch = 120;
constexpr double fader_notch_db = 0.5;
constexpr double fader_fine_notch_db = 0.1;
constexpr double knob_notch = 0.02;           // of the normalised range

double clamp(double v, double lo, double hi) { return script::max(lo, script::min(v, hi)); }

}  // namespace

double Kaltrop_Program::slider_value(double n) {
    const int32_t i = to_index(n);
    return i >= 1 && i <= slider_count ? load_shared(slider[i - 1]) : scratch;
}

void Kaltrop_Program::set_fine() { fine = (script::to_int64(mouse_cap) & fine_keys) != 0 ? fine_factor : 1; }

void Kaltrop_Program::hover_detect() {
    hover_knob = -1;
    hover_fad = 0;
    hover_mode = -1;
    hover_help = 0;
    in_wave = 0;
    if (truth(drag_id) || truth(pm_open)) return;

    const double dx = mx - hb_cx;
    const double dy = my - hb_cy;
    const double reach = hb_r + 3 * r;
    hover_help = dx * dx + dy * dy < reach * reach ? 1 : 0;
    if (fad_ft - 12 * r <= my && my < fad_bot) {
        if (fout_x <= mx && mx < fout_x + fw) hover_fad = output_fader;
        if (fin_x <= mx && mx < fin_x + fw) hover_fad = input_fader;
    }
    if (strip_y <= my && my < strip_y + strip_h && cx0 <= mx && mx < cx1)
        hover_knob = clamp(std::floor((mx - cx0) / slot_w), 0, knob_slots - 1);
    if (mode_y <= my && my < mode_y + mode_h && mode_x <= mx && mx < mode_x + 3 * mode_w)
        hover_mode = flush(std::floor((mx - mode_x) / mode_w));
    in_wave = cx0 <= mx && mx < cx1 && mid_top <= my && my < mid_top + scr_h ? 1 : 0;
}

void Kaltrop_Program::click_controls() {
    if (!truth(press)) return;
    if (truth(hover_help)) {
        help_on = truth(help_on) ? 0 : 1;
        press = 0;
        return;
    }
    if (hover_mode >= 0) {
        param_set(release_mode_param, hover_mode);
        param_automate(release_mode_param, end_of_edit);
        cell(*this, touched + double{release_mode_param}) = 0;
        press = 0;
        return;
    }
    if (my < head_h) return;  // the header's row
    press = 0;
    double target = 0;
    if (truth(hover_fad))
        target = hover_fad;
    else if (hover_knob >= 0)
        target = flush(hover_knob + 1);
    if (!truth(target)) return;  // the hit display or empty space

    const double now = time_precise(*this, 0, nullptr);
    // A clock that steps back never makes a double click.
    const double since = now - dblk_time;
    if (since >= 0 && since < double_click_window && equal(dblk_id, target)) {
        param_reset(target);
        drag_id = 0;
        dblk_id = -1;  // a third click starts a fresh drag
        return;
    }
    drag_begin(target);
    dblk_id = target;
    dblk_time = now;
}

void Kaltrop_Program::drag_wheel_release() {
    // Drag.
    if (truth(mb) && truth(drag_id)) {
        ddy = flush((my - last_my) * fine);
        last_my = my;
        if (truth(ddy)) {
            if (equal(drag_id, input_fader) || equal(drag_id, output_fader)) {
                // At least one pixel of travel, so a zoom that squeezes the
                // fader never divides by zero or turns the drag around.
                const double travel = script::max(1, fad_fb - fad_ft);
                drag_v = flush(drag_v + ddy * (-fader_travel_db / travel));
                drag_v = clamp(drag_v, cell(*this, pmin + drag_n), cell(*this, pmax + drag_n));
                param_set(drag_n, drag_v);
            } else if (drag_id >= 1 && drag_id <= knob_slots) {
                drag_t = clamp(flush(drag_t + ddy / (-knob_travel * r)), 0, 1);
                param_set(drag_n, param_from_norm(drag_n, drag_t));
            }
        }
    }

    // Wheel: each notch is a complete edit. The wheel is taken every frame,
    // wherever the pointer is, so notches over empty space never pile up and
    // later jump a control.
    if (truth(mouse_wheel) && !truth(drag_id) && !truth(pm_open) && (truth(hover_fad) || hover_knob >= 0)) {
        const double notches = mouse_wheel / wheel_notch;
        if (truth(hover_fad)) {
            wn = equal(hover_fad, input_fader) ? input_gain_param : output_gain_param;
            wv = flush(param_value(wn) + notches * (fine < 1 ? fader_fine_notch_db : fader_notch_db));
        } else {
            wn = knob_param(hover_knob);
            const double t = param_to_norm(wn, param_value(wn));
            wv = param_quantize(wn, param_from_norm(wn, t + notches * knob_notch * fine));
            // Every notch moves at least one step.
            if (equal(wv, param_value(wn))) wv = flush(param_value(wn) + sign(mouse_wheel) * cell(*this, pq + wn));
        }
        param_set(wn, wv);
        param_automate(wn, end_of_edit);
        cell(*this, touched + wn) = 0;
    }
    mouse_wheel = 0;

    // Release: close every edit of the gesture.
    if (!truth(mb) && truth(mouse_was_down)) {
        for (double n = 1; n <= nparams; n = n + 1) {
            double& mark = cell(*this, touched + n);
            if (!truth(mark)) continue;
            param_automate(n, end_of_edit);
            mark = 0;
        }
        drag_id = 0;
    }
    mouse_was_down = mb;
}

void Kaltrop_Program::draw_controls() {
    // Release-mode pills.
    double font = label_font;
    double* font_args[] = {&font};
    gfx_setfont(*this, 1, font_args);
    mode_ui = flush(std::floor(param_value(release_mode_param) + 0.5));  // as the Release knob reads it
    const double radius = mode_h / 2;
    set_color(tk_pill);
    fill_rrect(mode_x, mode_y, 3 * mode_w, mode_h, radius);
    set_color(tk_pillon);
    fill_rrect(mode_x + mode_ui * mode_w, mode_y, mode_w, mode_h, radius);
    for (int i = 0; i < 3; ++i) {
        const double colour = equal(mode_ui, i) ? tk_pillontxt : equal(hover_mode, i) ? tk_chot : tk_pilltxt;
        set_color(colour);
        draw_text_centered(mode_literals[i], mode_x + i * mode_w, mode_y, mode_w, mode_h);
    }

    // Knob strip and knobs.
    set_color(tk_strip);
    fill_rrect(cx0, strip_y, cx1 - cx0, strip_h, 6 * r);
    for (int i = 0; i < knob_slots; ++i) draw_knob(i, std::floor(cx0 + (i + 0.5) * slot_w), knob_y, knob_r);

    // Faders.
    draw_fader(fin_x, in_literal, input_gain_param, input_fader);
    draw_fader(fout_x, out_literal, output_gain_param, output_fader);
}

}  // namespace jsfx
