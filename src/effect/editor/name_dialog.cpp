// The modal preset-name dialog and its steps in the editor's frame: a title,
// a one-line name field and the buttons Cancel and Save, in fixed colours
// of its own, English or Russian by help_lang.
//
// While the dialog is open the rest of the editor sees no mouse; typed keys
// reach it through gfx_getchar because it sets gfx_hq_keys. The press that
// opened it is ignored until the left button has been released.
//
// A committed name is saved at the end of the frame: the user slot is
// checked once more against what it held when the dialog opened, so a
// preset another instance saved there meanwhile is never overwritten (the
// new one then goes to the first free slot).
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "effect/editor/editor_calls.h"
#include "effect/editor/editor_ids.h"
#include "effect/editor/script_call.h"
#include "effect/kaltrop_presets.h"
#include "effect/kaltrop_memory.h"
#include "effect/kaltrop_program.h"
#include "effect/kaltrop_user_bank.h"
#include "effect/script_ops.h"
#include "jsfx/builtins_string.h"
#include "jsfx/builtins_time.h"
#include "jsfx/gfx/builtins/draw.h"
#include "jsfx/gfx/builtins/input.h"
#include "jsfx/gfx/builtins/text.h"
#include "jsfx/gfx/gfx_context.h"

namespace jsfx {

using namespace editor;

using script::call;
using script::cell;
using script::equal;
using script::flush;
using script::truth;

namespace {

constexpr double name_edit_id = string_ids::named_base + Kaltrop_Program::name_edit_string;
constexpr double name_show_id = string_ids::named_base + Kaltrop_Program::name_show_string;

constexpr double key_escape = 27;
constexpr double key_enter = 13;
constexpr int64_t any_button = 1 | 2 | 64;  // left, right, middle
constexpr double min_scale = 0.5;

// Layout at scale 1.
constexpr double box_w = 340;
constexpr double box_h = 128;
constexpr double window_margin = 24;  // the box keeps this much of the window free
constexpr double inset = 18;          // title, field and Save button from the box's edges
constexpr double title_top = 13;
constexpr double field_top = 38;
constexpr double field_h = 30;
constexpr double field_pad = 9;        // text from the field's left edge
constexpr double field_right_pad = 8;  // text clip from the field's right edge
constexpr double caret_inset = 7;      // caret from the field's top and bottom
constexpr double button_top = 88;
constexpr double button_w = 92;
constexpr double button_h = 26;
constexpr double button_gap = 8;

struct Rgba {
    double r, g, b, a;
};
constexpr Rgba shade_colour{0, 0, 0, 0.55};
constexpr Rgba box_colour{0.1, 0.12, 0.14, 1};
constexpr Rgba accent_colour{0.79, 0.64, 0.36, 1};  // box outline, caret, Save face
constexpr Rgba title_colour{0.92, 0.92, 0.92, 1};
constexpr Rgba field_colour{0.05, 0.06, 0.07, 1};
constexpr Rgba field_outline_colour{0.36, 0.39, 0.42, 1};
constexpr Rgba text_colour{0.95, 0.95, 0.95, 1};  // field text, Cancel label
constexpr Rgba placeholder_colour{0.5, 0.53, 0.56, 1};
constexpr Rgba cancel_colour{0.22, 0.25, 0.28, 1};
constexpr Rgba save_label_colour{0.08, 0.09, 0.1, 1};
constexpr double cancel_hover_lift = 0.06;
constexpr double save_hover_lift = 0.08;

void set(Program& p, const Rgba& c, double lift = 0) { call(gfx_set, p, c.r + lift, c.g + lift, c.b + lift, c.a); }

void rect(Program& p, double x, double y, double w, double h, double filled = 1) {
    call(gfx_rect, p, x, y, w, h, filled);
}

double length(Program& p, double text) { return jsfx::strlen(p, &text); }

void copy(Program& p, double dest, double src) { jsfx::strcpy(p, &dest, &src); }

int64_t cap_bits(double cap) { return std::fabs(cap) < 9.2e18 ? static_cast<int64_t>(cap) : 0; }

// Bytes of the well-formed UTF-8 character at the start of `s`, or 0.
size_t utf8_char_length(std::string_view s) {
    auto byte = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    auto cont = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) { return byte(i) >= lo && byte(i) <= hi; };
    const unsigned b = byte(0);
    if (b >= 0x01 && b <= 0x7F) return 1;
    if (b >= 0xC2 && b <= 0xDF) return cont(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const unsigned lo = b == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        const unsigned hi = b == 0xED ? 0x9F : 0xBF;  // no surrogates
        return cont(1, lo, hi) && cont(2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned lo = b == 0xF0 ? 0x90 : 0x80;
        const unsigned hi = b == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
        return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
    }
    return 0;
}

// Keeps the well-formed characters of the text (dropping stray bytes and
// zero bytes), and only whole characters within `limit` bytes.
void keep_valid_utf8(std::string& text, size_t limit) {
    std::string kept;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t n = utf8_char_length(rest);
        if (n == 0) {
            rest.remove_prefix(1);
            continue;
        }
        if (kept.size() + n > limit) break;
        kept.append(rest.substr(0, n));
        rest.remove_prefix(n);
    }
    text = std::move(kept);
}

// Where everything of the dialog lies, from the window size and the scale s.
struct DialogLayout {
    double s;
    double dx, dy, bw, bh;                  // the box
    double fx, fy, fw, fh;                  // the name field
    double save_x, cancel_x, by, bwd, bht;  // the buttons
};

DialogLayout dialog_layout(const Kaltrop_Program& p) {
    DialogLayout d{};
    d.s = p.name_scale;
    const double s = d.s;
    d.bw = script::min(box_w * s, p.gfx_w - window_margin * s);
    d.bh = box_h * s;
    d.dx = std::floor((p.gfx_w - d.bw) / 2);
    d.dy = std::floor((p.gfx_h - d.bh) / 2);
    d.fx = d.dx + inset * s;
    d.fy = d.dy + field_top * s;
    d.fw = d.bw - 2 * inset * s;
    d.fh = field_h * s;
    d.save_x = d.dx + d.bw - inset * s - button_w * s;
    d.cancel_x = d.save_x - button_gap * s - button_w * s;
    d.by = d.dy + button_top * s;
    d.bwd = button_w * s;
    d.bht = button_h * s;
    return d;
}

// The shade over the editor, the box, its title and the empty field.
void draw_box(Kaltrop_Program& p, const DialogLayout& d) {
    set(p, shade_colour);
    rect(p, 0, 0, p.gfx_w, p.gfx_h);
    set(p, box_colour);
    rect(p, d.dx, d.dy, d.bw, d.bh);
    set(p, accent_colour);
    rect(p, d.dx, d.dy, d.bw, d.bh, 0);

    call(gfx_setfont, p, dialog_font, arial_literal, dialog_font_size * d.s);
    set(p, title_colour);
    p.gfx_x = d.dx + inset * d.s;
    p.gfx_y = d.dy + title_top * d.s;
    call(gfx_drawstr, p, texts(preset_name_literals, p.help_lang));

    set(p, field_colour);
    rect(p, d.fx, d.fy, d.fw, d.fh);
    set(p, field_outline_colour);
    rect(p, d.fx, d.fy, d.fw, d.fh, 0);
}

// The visible part of the name (or the placeholder) and the caret.
void draw_name(Kaltrop_Program& p, const DialogLayout& d) {
    const bool empty = length(p, name_edit_id) == 0;
    copy(
        p, name_show_id,
        empty ? texts(placeholder_literals, p.help_lang) : string_ids::named_base + Kaltrop_Program::pt_visible_string);
    set(p, empty ? placeholder_colour : text_colour);
    p.gfx_x = d.fx + field_pad * d.s;
    p.gfx_y = d.fy + std::floor((d.fh - p.gfx_texth) / 2);
    call(gfx_drawstr, p, name_show_id, 0, d.fx + d.fw - field_right_pad * d.s, d.fy + d.fh);

    // The caret shows for the first half of every second.
    if (script::mod(std::floor(2 * call(time_precise, p)), 2) == 0) {
        set(p, accent_colour);
        rect(p, d.fx + field_pad * d.s + (empty ? 0 : p.pt_caret_x), d.fy + caret_inset * d.s, d.s,
             d.fh - 2 * caret_inset * d.s);
    }
}

void draw_buttons(Kaltrop_Program& p, const DialogLayout& d, bool over_save, bool over_cancel) {
    set(p, cancel_colour, over_cancel ? cancel_hover_lift : 0);
    rect(p, d.cancel_x, d.by, d.bwd, d.bht);
    set(p, accent_colour, over_save ? save_hover_lift : 0);
    rect(p, d.save_x, d.by, d.bwd, d.bht);
    struct Label {
        double text, x;
        const Rgba& colour;
    };
    const Label labels[] = {{texts(cancel_literals, p.help_lang), d.cancel_x, text_colour},
                            {texts(save_literals, p.help_lang), d.save_x, save_label_colour}};
    for (const Label& label : labels) {
        copy(p, name_show_id, label.text);
        double show = name_show_id, w = 0, h = 0;
        gfx_measurestr(p, &show, &w, &h);
        set(p, label.colour);
        p.gfx_x = label.x + (d.bwd - w) / 2;
        p.gfx_y = d.by + (d.bht - h) / 2;
        call(gfx_drawstr, p, name_show_id);
    }
}

}  // namespace

double Kaltrop_Program::name_edit_begin(double slot) {
    name_edit_slot = slot;
    pm_open = 0;
    kaltrop::name_load(*this, slot, name_edit_id);
    if (std::string* name = get_writable_string(name_edit_id))
        keep_valid_utf8(*name, static_cast<size_t>(script::max(0, flush(user_name_len - 1))));
    field_end(name_edit_id);
    name_edit_fresh = 1;
    gfx_hq_keys = 1;
    // Keys typed into the host before the dialog opened were queued too;
    // they must not name (or commit) the preset.
    if (gfx) gfx->typed_chars.clear();
    slot_keep(slot, kaltrop::memory::dialog_slot_copy);
    return 1;
}

double Kaltrop_Program::name_rename_begin(double slot) { return name_edit_begin(slot); }

double Kaltrop_Program::save_as_new() {
    const double slot = kaltrop::first_free_user(*this);
    if (slot >= 0) name_rename_begin(slot);
    return 0;
}

double Kaltrop_Program::name_dialog_keys() {
    for (int64_t left = script::max_loop_count; left > 0; --left) {
        const double c = call(gfx_getchar, *this);
        if (equal(c, key_escape))
            name_edit_slot = -1;
        else if (equal(c, key_enter))
            name_commit();
        else
            field_key(name_edit_id, c, user_name_len);
        if (!(c > 0 && name_edit_slot >= 0)) break;
    }
    return 0;
}

double Kaltrop_Program::name_commit() {
    if (name_edit_slot < 0) return -1;
    if (length(*this, name_edit_id) == 0)
        call(jsfx::sprintf, *this, name_edit_id, user_format_literal, flush(name_edit_slot + 1));
    if (std::string* name = get_writable_string(name_edit_id))
        keep_valid_utf8(*name, static_cast<size_t>(script::max(0, flush(user_name_len - 1))));
    // The name goes into the slot's cells with the settings, at the end of
    // the frame, once the slot has been checked again.
    name_saved_slot = name_edit_slot;
    name_edit_slot = -1;
    return -1;
}

double Kaltrop_Program::name_dialog() {
    const DialogLayout d = dialog_layout(*this);
    gfx_dest = -1;
    draw_box(*this, d);

    const bool held = (cap_bits(mouse_cap) & left_button) != 0;
    const bool click = held && !truth(name_mouse_down) && !truth(name_edit_fresh);
    draw_field(d.fx, d.fy, d.fw, d.fh, name_edit_id, field_pad * d.s, click ? 1 : 0, mouse_x, mouse_y);
    draw_name(*this, d);

    const bool over_save = inside(mouse_x, mouse_y, d.save_x, d.by, d.bwd, d.bht);
    const bool over_cancel = inside(mouse_x, mouse_y, d.cancel_x, d.by, d.bwd, d.bht);
    draw_buttons(*this, d, over_save, over_cancel);

    if (!held) {
        name_edit_fresh = 0;
    } else if (!truth(name_mouse_down) && !truth(name_edit_fresh)) {
        if (over_save)
            name_commit();
        else if (over_cancel || !inside(mouse_x, mouse_y, d.dx, d.dy, d.bw, d.bh))
            name_edit_slot = -1;
    }
    return 0;
}

double Kaltrop_Program::name_frame_begin() {
    name_mouse_x = mouse_x;
    name_mouse_y = mouse_y;
    name_mouse_cap = mouse_cap;
    if (name_edit_slot >= 0) {
        name_modal = 1;
        name_dialog_keys();
    } else {
        name_modal = truth(name_release_wait) ? 1 : 0;
    }
    if (truth(name_modal)) {
        mouse_x = hidden_mouse;
        mouse_y = hidden_mouse;
        mouse_cap = 0;
        mouse_wheel = 0;
    }
    return 0;
}

double Kaltrop_Program::name_frame_end() {
    name_scale = script::max(min_scale, r);
    mouse_x = name_mouse_x;
    mouse_y = name_mouse_y;
    mouse_cap = name_mouse_cap;
    if (truth(name_modal) || name_edit_slot >= 0) mouse_wheel = 0;
    if (name_edit_slot >= 0) name_dialog();

    if (name_saved_slot >= 0) {
        double slot = name_saved_slot;
        name_saved_slot = -1;
        if (slot_unchanged(slot, kaltrop::memory::dialog_slot_copy) <= 0) slot = kaltrop::first_free_user(*this);
        if (slot >= 0 && slot < num_user) {
            kaltrop::name_store(*this, slot, name_edit_id);
            kaltrop::snap_store(*this, flush(snap_user + slot));
            preset_current = flush(snap_user + slot);
            kaltrop::bank_save_current(*this, slot);
        }
    }

    const bool open = name_edit_slot >= 0;
    gfx_hq_keys = open ? 1 : 0;
    const int64_t cap = cap_bits(name_mouse_cap);
    name_release_wait = (truth(name_modal) || open) && (cap & any_button) != 0 ? 1 : 0;
    name_mouse_down = (cap & left_button) != 0 ? 1 : 0;
    return 0;
}

// Area layout: cell 0 the slot, cell 1 whether it was used, then the
// slot's cells segment by segment, as the shared bank compares them.
double Kaltrop_Program::slot_keep(double s, double area) {
    cell(*this, area) = s;
    if (!(s >= 0 && s < num_user)) return 0;
    cell(*this, area + 1) = kaltrop::snap_valid(*this, flush(snap_user + s));
    double at = flush(area + 2);
    for (double k = 0; k < kaltrop::bank_segment_count; k = k + 1) {
        const double from = kaltrop::local_segment_addr(*this, k, s);
        double i = 0;
        for (int64_t left = script::loop_count(kaltrop::segment_len(*this, k)); left > 0; --left, i = i + 1)
            cell(*this, at + i) = cell(*this, from + i);
        at = flush(at + i);
    }
    return 0;
}

double Kaltrop_Program::slot_unchanged(double s, double area) {
    // Another process may have written the slot's file, another instance
    // its record: look at the bank as it is now.
    if (!(s >= 0 && s < num_user)) return 1;
    kaltrop::bank_refresh(*this);
    const bool used_now = kaltrop::snap_valid(*this, flush(snap_user + s)) > 0;
    // The bank moves an open dialog off a slot that was filled meanwhile,
    // always to a free one: that slot was free when the user last saw it.
    const bool same_slot = equal(cell(*this, area), s);
    const bool used_then = same_slot && cell(*this, area + 1) > 0;
    if (!used_then || !used_now) return used_now && !used_then ? 0 : 1;
    double at = flush(area + 2);
    for (double k = 0; k < kaltrop::bank_segment_count; k = k + 1) {
        const double from = kaltrop::local_segment_addr(*this, k, s);
        double i = 0;
        for (int64_t left = script::loop_count(kaltrop::segment_len(*this, k)); left > 0; --left, i = i + 1)
            if (kaltrop::near_equal(cell(*this, from + i), cell(*this, at + i)) <= 0) return 0;
        at = flush(at + i);
    }
    return 1;
}

}  // namespace jsfx
