/*
 * Turns the editor window's X events into calls on the view's input handler. handle_event offers
 * each event first to the XKB keyboard, then to the drop target, and only then dispatches pointer
 * and key events by their core type. Every pointer and key event also records its state mask in
 * state_, which modifier_bits falls back to when XKB has reported nothing. show_menu runs a pop-up
 * menu on the same connection and feeds the events the menu does not use back into handle_event,
 * so a flag keeps a second menu from opening inside the first. Keys the view does not consume are
 * re-sent to the parent window.
 */
#include "platform/x11/input_sink.h"

#include <cmath>
#include <string>

#include "platform/x11/connection.h"
#include "platform/x11/cursor.h"
#include "platform/x11/editor_window.h"
#include "platform/x11/keyboard.h"
#include "platform/x11/popup_menu.h"
#include "platform/x11/window.h"
#include "platform/x11/xdnd.h"

namespace jsfx::x11 {

namespace {

using platform::MouseButton;

constexpr xcb_button_t button_left = 1;
constexpr xcb_button_t button_middle = 2;
constexpr xcb_button_t button_right = 3;
constexpr xcb_button_t wheel_up = 4;
constexpr xcb_button_t wheel_down = 5;
constexpr xcb_button_t wheel_right = 7;  // 6 and 7 scroll sideways

// Buttons other than 1 to 3 (8 and 9, for example) come out as other; the wheel buttons never get
// here because on_press and on_release return early for them.
MouseButton mouse_button(xcb_button_t button) {
    switch (button) {
        case button_left: return MouseButton::left;
        case button_middle: return MouseButton::middle;
        case button_right: return MouseButton::right;
        default: return MouseButton::other;
    }
}

class InputSink final : public EventSink {
public:
    // Members are built in declaration order, so connection_ and id_ are ready before cursors_ and
    // xdnd_ use them, and the drop callback reaches view_ through this.
    InputSink(EditorWindow& window, std::unique_ptr<platform::ViewInputHandler> view)
        : window_(window),
          connection_(window.connection()),
          id_(window.window().id()),
          view_(std::move(view)),
          cursors_(connection_, window.window().screen()),
          xdnd_(connection_, id_, [this](std::vector<std::string> paths, int32_t x, int32_t y) {
              // A drop's paths and window-relative position go straight to the view, and the
              // view's answer is what the drop target gets back.
              return view_->drop(std::move(paths), x, y);
          }) {
        std::string error;
        keyboard_ = Keyboard::from_server(connection_, error);  // without XKB keys are ignored
        // Flushing sends the XKB setup and event selection now rather than with the next request.
        connection_.flush();
    }

    void handle_event(const xcb_generic_event_t& event) override {
        // XKB events come first because they have no core type of their own, and the keyboard
        // takes every one of them.
        if (keyboard_ && keyboard_->handle_event(event)) return;
        if (xdnd_.handle_event(event)) return;
        // The top bit marks an event sent by another client; masking it treats sent events like
        // real ones.
        switch (event.response_type & 0x7f) {
            case XCB_BUTTON_PRESS: on_press(reinterpret_cast<const xcb_button_press_event_t&>(event)); break;
            case XCB_BUTTON_RELEASE: on_release(reinterpret_cast<const xcb_button_release_event_t&>(event)); break;
            case XCB_MOTION_NOTIFY: {
                const auto& motion = reinterpret_cast<const xcb_motion_notify_event_t&>(event);
                state_ = motion.state;
                // The cursor is set from the view's current choice before the move is passed on,
                // so a cursor the view picks while handling this move shows on the next motion.
                cursors_.show(id_, view_->cursor());
                view_->mouse_move(motion.event_x, motion.event_y);
                break;
            }
            case XCB_LEAVE_NOTIFY: {
                const auto& leave = reinterpret_cast<const xcb_leave_notify_event_t&>(event);
                state_ = leave.state;
                // Leaving because a grab began or ended is not the pointer leaving.
                if (leave.mode == XCB_NOTIFY_MODE_NORMAL) view_->mouse_exit();
                break;
            }
            case XCB_KEY_PRESS: on_key(reinterpret_cast<const xcb_key_press_event_t&>(event), platform::KeyAction::down); break;
            case XCB_KEY_RELEASE:
                on_key(reinterpret_cast<const xcb_key_release_event_t&>(event), platform::KeyAction::up);
                break;
            default: break;
        }
    }

    // XKB's mask is preferred because it follows key presses in other windows; without it, the
    // mask of the last pointer or key event here is used. For example, a state of 0x5 (Shift and
    // Control) gives modifier_shift | modifier_control.
    int32_t modifier_bits() const override {
        const std::optional<uint16_t> known = keyboard_ ? keyboard_->modifier_state() : std::nullopt;
        return modifier_bits_from_state(known ? *known : state_);
    }

    int32_t show_menu(const char* text, double x, double y) override {
        // The menu's loop reads this connection; a menu asked for while one
        // is open (from an event it passes on) gets nothing.
        if (!text || menu_open_) return 0;
        // Set before the menu runs, because the menu calls back into handle_event for the events
        // it passes on.
        menu_open_ = true;
        PopupMenuRequest request;
        // Coordinates are rounded to the nearest pixel: 10.5 becomes 11 and 10.4 becomes 10.
        request.x = static_cast<int32_t>(std::lround(x));
        request.y = static_cast<int32_t>(std::lround(y));
        // Without a keyboard the menu gets no translate_key and ignores key presses.
        if (keyboard_) {
            request.translate_key = [this](xcb_keycode_t code, uint16_t state) {
                return keyboard_->translate(code, state, platform::KeyAction::down);
            };
        }
        // Events the menu does not use reach the view as usual while it is open.
        request.other_event = [this](const xcb_generic_event_t& event) { handle_event(event); };
        const int32_t chosen = run_popup_menu(window_.window(), request, text);
        // chosen is the picked item's number, or 0 when the menu was dismissed or could not open.
        menu_open_ = false;
        return chosen;
    }

private:
    // Buttons 4 to 7 are the wheel: 4 and 5 are vertical, 6 and 7 horizontal.
    static bool is_wheel(xcb_button_t button) { return button >= wheel_up && button <= wheel_right; }

    void on_press(const xcb_button_press_event_t& event) {
        state_ = event.state;
        // One press is one notch: +1 for up and -1 for down. Wheel buttons take no focus and reach
        // no mouse_down.
        if (event.detail == wheel_up || event.detail == wheel_down) {
            view_->mouse_wheel(event.event_x, event.event_y, event.detail == wheel_up ? 1 : -1);
            return;
        }
        if (is_wheel(event.detail)) return;  // horizontal movement is ignored
        // A real click gives this window the input focus, reverting to its parent if the window
        // goes away. The request is stamped with the click's time so the server orders it against
        // other focus changes.
        xcb_set_input_focus(connection_.get(), XCB_INPUT_FOCUS_PARENT, id_, event.time);
        connection_.flush();
        view_->mouse_down(event.event_x, event.event_y, mouse_button(event.detail));
    }

    void on_release(const xcb_button_release_event_t& event) {
        state_ = event.state;
        // Wheel releases are dropped, so the view never sees an up without a down.
        if (is_wheel(event.detail)) return;
        view_->mouse_up(event.event_x, event.event_y, mouse_button(event.detail));
    }

    void on_key(const xcb_key_press_event_t& event, platform::KeyAction action) {
        state_ = event.state;
        platform::KeyResult result;
        // Without a keyboard the view is not asked, and the default-constructed result decides
        // whether the key goes on to the host.
        if (keyboard_) result = view_->key(keyboard_->translate(event.detail, event.state, action));
        if (!result.consumed) pass_to_host(event, action);
    }

    // The key goes to the host's window, and up from there to the first
    // ancestor that listens for keys.
    void pass_to_host(const xcb_key_press_event_t& event, platform::KeyAction action) {
        const xcb_window_t parent = window_.window().parent();
        // A copy is retargeted at the parent with no child, so it reads as an event on the host's
        // window itself.
        xcb_key_press_event_t passed = event;
        passed.event = parent;
        passed.child = XCB_NONE;
        // Only ancestors that select the matching press or release mask receive it.
        const uint32_t mask = action == platform::KeyAction::down ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
        xcb_send_event(connection_.get(), 1, parent, mask, reinterpret_cast<const char*>(&passed));
        // Flushing sends the passed key now, in order with the key's own handling.
        connection_.flush();
    }

    EditorWindow& window_;
    Connection& connection_;
    xcb_window_t id_;
    std::unique_ptr<platform::ViewInputHandler> view_;
    // Null when the server has no usable XKB extension.
    std::unique_ptr<Keyboard> keyboard_;
    CursorSet cursors_;
    XdndTarget xdnd_;
    // Core state mask of the most recent pointer or key event.
    uint16_t state_ = 0;
    // True while show_menu's pop-up runs.
    bool menu_open_ = false;
};

}  // namespace

// The sink can only be made here; the class itself has internal linkage.
std::unique_ptr<EventSink> make_input_sink(EditorWindow& window, std::unique_ptr<platform::ViewInputHandler> view) {
    return std::make_unique<InputSink>(window, std::move(view));
}

}  // namespace jsfx::x11
