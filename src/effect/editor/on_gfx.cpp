// @gfx: the effect's editor, drawn from scratch every frame. on_gfx only
// orders the frame's steps; each step lives with its concern. The frame's
// own steps (scale and fonts, the mouse, the cursor) follow it here.
#include <cstdint>

#include "effect/editor/editor_ids.h"
#include "effect/editor/script_bits.h"
#include "effect/kaltrop_presets.h"
#include "effect/kaltrop_program.h"
#include "effect/kaltrop_user_bank.h"
#include "effect/script_ops.h"
#include "jsfx/gfx/builtins/input.h"
#include "jsfx/gfx/builtins/text.h"

namespace jsfx {

using namespace editor;

using script::flush;
using script::truth;

namespace {

// Cursor ids of gfx_setcursor.
constexpr double arrow_cursor = 32512;
constexpr double vertical_cursor = 32645;
constexpr double hand_cursor = 32649;
constexpr double hand_class = 51;  // the "?" button and the release-mode pills

}  // namespace

void Kaltrop_Program::on_gfx() {
    name_frame_begin();          // the name dialog first: it may own the mouse
    kaltrop::bank_poll(*this);   // user presets changed by other instances
    frame_scale();
    apply_theme(slider_value(theme_param));
    layout();
    frame_mouse();
    about_input();
    if (pm_open >= 1 && pm_open <= 3) preset_menu_input();
    set_fine();
    hover_detect();
    click_controls();
    header_click();
    drag_wheel_release();

    draw_header();
    draw_hit_display();
    draw_controls();
    footer_draw();
    preset_menu_draw();
    about_draw();

    frame_cursor();
    name_frame_end();            // the dialog over everything, a committed save, key routing
}

void Kaltrop_Program::frame_scale() {
    const double zoom = truth(gfx_host_resize) && gfx_zoom > 0 ? gfx_zoom : 1;
    const double backing = gfx_ext_retina > 1 ? 2 : 1;
    r = flush(zoom * backing);
    if (!script::not_equal(r, last_r)) return;
    last_r = r;
    for (const FontRow& row : font_rows) {
        double slot = row.slot, face = arial_literal, size = flush(row.size * r), flags = row.flags;
        double* args[] = {&slot, &face, &size, &flags};
        gfx_setfont(*this, 4, args);
    }
}

void Kaltrop_Program::frame_mouse() {
    mx = mouse_x;
    my = mouse_y;
    mb = (script::to_int64(mouse_cap) & left_button) != 0 ? 1 : 0;
    press = truth(mb) && !truth(mouse_was_down) ? 1 : 0;
}

void Kaltrop_Program::frame_cursor() {
    if (truth(show_about) || truth(pm_open))
        cur_t = 0;
    else if (truth(drag_id))
        cur_t = drag_id;
    else if (truth(hover_help) || hover_mode >= 0)
        cur_t = hand_class;
    else if (truth(hover_fad))
        cur_t = hover_fad;
    else
        cur_t = hover_knob >= 0 ? 1 : 0;
    if (cur_t >= 1 && cur_t <= 50)
        cur_id = vertical_cursor;
    else
        cur_id = script::equal(cur_t, hand_class) ? hand_cursor : arrow_cursor;
    if (!script::not_equal(cur_id, last_cur)) return;
    last_cur = cur_id;
    double id = cur_id;
    double* args[] = {&id};
    gfx_setcursor(*this, 1, args);
}

}  // namespace jsfx
