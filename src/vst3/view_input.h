#pragma once
// What the editor's mouse, wheel, keyboard and drop events change before the
// next frame hands them to the program. The window layer translates its
// platform events into the plain values here (a button, a virtual key and a
// character, the mouse_cap modifier bits) and calls these functions; nothing
// here runs the script or touches a window, so all of it is testable without
// a display.
//
// Positions are in view units relative to the view's top-left corner; the
// frame multiplies them by its scale when it writes mouse_x and mouse_y.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/view_input_events.h"

namespace jsfx {
class GfxContext;
class Program;
}  // namespace jsfx

namespace jsfx::vst3 {

using platform::CursorShape;
using platform::KeyAction;
using platform::KeyEvent;
using platform::KeyResult;
using platform::MouseButton;
using platform::ViewInputHandler;
using platform::VirtualKey;

// mouse_cap bits of the buttons.
inline constexpr int32_t mouse_cap_left = 1;
inline constexpr int32_t mouse_cap_right = 2;
inline constexpr int32_t mouse_cap_middle = 64;
inline constexpr int32_t mouse_cap_buttons = mouse_cap_left | mouse_cap_right | mouse_cap_middle;

// Wheel units per notch, as the program's mouse_wheel counts them.
inline constexpr double wheel_units_per_notch = 120;

// The pointer and button state a view collects between frames.
struct PointerInput {
    double pointer_x = -1;
    double pointer_y = -1;
    // Wheel movement times 120 gathered since the last frame.
    double wheel_delta = 0;
    int32_t buttons_held = 0;
    // Buttons pressed since the last frame; a click released before the
    // frame still shows in it.
    int32_t buttons_clicked = 0;
    // A key event arrived since the last frame.
    bool force_frame = false;
};

// The mouse_cap bit of a button, 0 for `other`.
int32_t button_bit(MouseButton button);

void mouse_down(PointerInput& input, double x, double y, MouseButton button);
// A release of `other` clears every held button.
void mouse_up(PointerInput& input, double x, double y, MouseButton button);
void mouse_move(PointerInput& input, double x, double y);
void mouse_cancel(PointerInput& input);
// Leaving the view: the program sees the pointer outside (-1, -1) unless a
// button is held, in which case the drag keeps its last position.
void mouse_exit(PointerInput& input);

// Which way the device reports its movement relative to the content.
enum class WheelDirection { normal, inverted };

// Vertical wheel movement of delta_y notches (positive away from the user).
void mouse_wheel(PointerInput& input, double x, double y, double delta_y, WheelDirection direction);

// mouse_cap for a frame: held and clicked buttons and the modifier bits
// (Control 4, Shift 8, Alt 16, Super 32) the window reports.
int32_t mouse_cap(const PointerInput& input, int32_t modifier_bits);

// --- Keyboard ------------------------------------------------------------

// A VST 3 virtual key code (onKeyDown's keyCode) as a VirtualKey; codes
// outside the known range give `none`.
VirtualKey virtual_key_from_code(int32_t code);

// The code the program sees for a key: the named keys' codes ('left',
// 'pgup' as big-endian packed letters), else the character from 32 to
// 0x10FFFF, else 0.
int32_t key_code(VirtualKey key, uint32_t character);

// A key event: marks a frame as due, queues the code on a press and keeps
// the held-key set. The event is consumed only while the program takes keys
// (gfx_hq_keys above 0.5). Without a program (or without its gfx context)
// nothing is queued and nothing consumed.
KeyResult key_event(PointerInput& input, Program* program, const KeyEvent& event);

// The program takes keys: its text field or dialog is open.
bool program_takes_keys(const Program& program);

// --- Drag out and drop ---------------------------------------------------

// The guard of a drag out of the editor: true (and the request reset) only
// while the left button is held, a path source exists, and the program has a
// non-zero gfx_dragout_req (a NaN counts). This plug-in has no path source,
// so it never starts a drag.
enum class DragOutSource { none, available };
bool take_drag_out_request(const PointerInput& input, Program* program, DragOutSource source);

// A drop of the given paths at (x, y): with at least one path the pointer
// moves there and the context's dropped files are replaced; returns whether
// anything was taken (the view then runs a frame at once).
bool drop_files(PointerInput& input, GfxContext& gfx, double x, double y, std::vector<std::string> paths);

// --- Cursor --------------------------------------------------------------

// The shape for a gfx_setcursor id; unknown ids give the arrow.
CursorShape cursor_shape(int32_t cursor_id);

// --- The view's side of the window's input ---------------------------------

class View;

std::unique_ptr<ViewInputHandler> make_view_input(View& view);

// VST 3 modifier bits of a forwarded key (IPlugView::onKeyDown).
inline constexpr int16_t forwarded_shift = 1 << 0;

// A key a host forwards to the plug-in view (onKeyDown, onKeyUp): its
// character, VST 3 virtual key code and modifiers.
KeyResult forwarded_key(View& view, KeyAction action, char16_t character, int16_t virtual_key, int16_t modifiers);

}  // namespace jsfx::vst3
