/*
 * Turns the window layer's mouse, wheel, key, drop and cursor events into the PointerInput fields
 * and program state the next frame reads. Mouse functions record only positions and button bits,
 * keeping clicks apart from held buttons so a press released before the frame still reaches it.
 * Key events map to the program's key code and, when the program has a gfx context, queue it and
 * update the held-key set. Nothing here draws or runs the script.
 */
#include "vst3/view_input.h"

#include <cmath>
#include <utility>

#include "jsfx/gfx/gfx_context.h"
#include "jsfx/program.h"

namespace jsfx::vst3 {

namespace {

// The letters of a key name packed into an integer, first letter in the
// highest byte: "up" is 'u' * 256 + 'p'.
constexpr int32_t packed_key_name(const char* name) {
    uint32_t code = 0;
    // Each letter shifts the earlier ones up one byte, so names of up to four letters fit in 32
    // bits: "up" is 117 * 256 + 112 = 30064.
    for (const char* c = name; *c; ++c) code = code << 8 | static_cast<uint8_t>(*c);
    return static_cast<int32_t>(code);
}

constexpr uint32_t first_typed_character = 32;
// The highest Unicode code point; larger characters give code 0.
constexpr uint32_t last_code_point = 0x10FFFF;
constexpr double takes_keys_threshold = 0.5;
constexpr int32_t capital_offset = 'a' - 'A';

constexpr int32_t cursor_resize_left_right = 32644;
constexpr int32_t cursor_resize_up_down = 32645;
constexpr int32_t cursor_size_all = 32646;
constexpr int32_t cursor_hand = 32649;

void set_position(PointerInput& input, double x, double y) {
    input.pointer_x = x;
    input.pointer_y = y;
}

}  // namespace

int32_t button_bit(MouseButton button) {
    switch (button) {
        case MouseButton::left: return mouse_cap_left;
        case MouseButton::right: return mouse_cap_right;
        case MouseButton::middle: return mouse_cap_middle;
        case MouseButton::other: return 0;
    }
    return 0;
}

void mouse_down(PointerInput& input, double x, double y, MouseButton button) {
    set_position(input, x, y);
    input.buttons_held |= button_bit(button);
    input.buttons_clicked |= button_bit(button);
}

void mouse_up(PointerInput& input, double x, double y, MouseButton button) {
    set_position(input, x, y);
    // other has no bit of its own, so its release clears all held buttons rather than none.
    if (button == MouseButton::other) {
        input.buttons_held = 0;
    } else {
        input.buttons_held &= ~button_bit(button);
    }
}

void mouse_move(PointerInput& input, double x, double y) { set_position(input, x, y); }

void mouse_cancel(PointerInput& input) {
    input.buttons_clicked = 0;
    input.buttons_held = 0;
}

void mouse_exit(PointerInput& input) {
    if (input.buttons_held == 0) set_position(input, -1, -1);
}

void mouse_wheel(PointerInput& input, double x, double y, double delta_y, WheelDirection direction) {
    set_position(input, x, y);
    // Inverted devices flip the sign: 1.5 notches inverted give -180 units.
    const double notches = direction == WheelDirection::inverted ? -delta_y : delta_y;
    input.wheel_delta += notches * wheel_units_per_notch;
}

int32_t mouse_cap(const PointerInput& input, int32_t modifier_bits) {
    return input.buttons_held | input.buttons_clicked | modifier_bits;
}

VirtualKey virtual_key_from_code(int32_t code) {
    // Codes from back to del inclusive are cast as they are; anything outside gives none.
    if (code < static_cast<int32_t>(VirtualKey::back) || code > static_cast<int32_t>(VirtualKey::del)) {
        return VirtualKey::none;
    }
    return static_cast<VirtualKey>(code);
}

int32_t key_code(VirtualKey key, uint32_t character) {
    switch (key) {
        case VirtualKey::back: return 8;
        case VirtualKey::tab: return 9;
        case VirtualKey::return_key: return 13;
        case VirtualKey::enter: return 13;
        case VirtualKey::escape: return 27;
        case VirtualKey::space: return 32;
        case VirtualKey::end: return packed_key_name("end");
        case VirtualKey::home: return packed_key_name("home");
        case VirtualKey::left: return packed_key_name("left");
        case VirtualKey::up: return packed_key_name("up");
        case VirtualKey::right: return packed_key_name("rght");
        case VirtualKey::down: return packed_key_name("down");
        case VirtualKey::page_up: return packed_key_name("pgup");
        case VirtualKey::page_down: return packed_key_name("pgdn");
        case VirtualKey::insert: return packed_key_name("ins");
        case VirtualKey::del: return packed_key_name("del");
        default: break;
    }
    // Control characters below 32 and values past the Unicode range give 0, which key_event does
    // not queue.
    if (character < first_typed_character || character > last_code_point) return 0;
    return static_cast<int32_t>(character);
}

bool program_takes_keys(const Program& program) { return program.gfx_hq_keys > takes_keys_threshold; }

KeyResult key_event(PointerInput& input, Program* program, const KeyEvent& event) {
    input.force_frame = true;
    KeyResult result;
    result.code = key_code(event.key, event.character);
    const bool takes_keys = program && program_takes_keys(*program);
    // Shift capitalizes only plain letters, and only while the program takes keys: 'a' (97)
    // becomes 'A' (65).
    if (takes_keys && event.shift && result.code >= 'a' && result.code <= 'z') result.code -= capital_offset;
    // Code 0 returns before queueing, so unknown keys are never consumed; without a gfx context
    // nothing is consumed either.
    if (result.code == 0 || !program || !program->gfx) return result;
    if (event.action == KeyAction::down) {
        // A press both queues the code and marks it held; a release only clears the held mark.
        program->gfx->push_char(result.code);
        program->gfx->set_key_down(result.code, true);
    } else {
        program->gfx->set_key_down(result.code, false);
    }
    // consumed reflects only whether the program takes keys; the code reaches the context either
    // way.
    result.consumed = takes_keys;
    return result;
}

bool take_drag_out_request(const PointerInput& input, Program* program, DragOutSource source) {
    if (!(input.buttons_held & mouse_cap_left) || source == DragOutSource::none || !program) return false;
    double* request = program->find_variable("gfx_dragout_req");
    // The request is cleared only when the drag starts, so a refused drag leaves it set for a
    // later frame.
    if (!request || *request == 0) return false;  // a NaN compares unequal, so it counts
    *request = 0;
    return true;
}

bool drop_files(PointerInput& input, GfxContext& gfx, double x, double y, std::vector<std::string> paths) {
    // An empty drop leaves the pointer and the earlier dropped files as they were.
    if (paths.empty()) return false;
    set_position(input, x, y);
    gfx.dropped_files = std::move(paths);
    return true;
}

CursorShape cursor_shape(int32_t cursor_id) {
    switch (cursor_id) {
        case cursor_resize_left_right: return CursorShape::resize_left_right;
        case cursor_resize_up_down: return CursorShape::resize_up_down;
        case cursor_size_all: return CursorShape::size_all;
        case cursor_hand: return CursorShape::hand;
        default: return CursorShape::arrow;
    }
}

}  // namespace jsfx::vst3
