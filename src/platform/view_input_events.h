#pragma once
// The vocabulary between a window system's event code and the editor's view:
// buttons, virtual keys, key events, cursor shapes, and the handler the
// window drives. Nothing here names a window system or the plug-in format,
// so the window layer depends on this and not on the view.
#include <cstdint>
#include <string>
#include <vector>

namespace jsfx::platform {

// A mouse button as the window reports it; `other` stands for a state that
// names no single known button (two at once, or an unknown one).
enum class MouseButton { left, right, middle, other };

// The virtual keys a key event may carry. The numbers are the VST 3 virtual
// key codes, which hosts that forward keys to the view hand to onKeyDown.
enum class VirtualKey : int16_t {
    none = 0,
    back = 1,
    tab = 2,
    clear = 3,
    return_key = 4,
    pause = 5,
    escape = 6,
    space = 7,
    next = 8,
    end = 9,
    home = 10,
    left = 11,
    up = 12,
    right = 13,
    down = 14,
    page_up = 15,
    page_down = 16,
    select = 17,
    print = 18,
    enter = 19,
    snapshot = 20,
    insert = 21,
    del = 22,
};

enum class KeyAction { down, up };

struct KeyEvent {
    KeyAction action = KeyAction::down;
    VirtualKey key = VirtualKey::none;
    // The Unicode code point the key types, 0 when it types none.
    uint32_t character = 0;
    bool shift = false;
};

struct KeyResult {
    // The code handed to the program (0: the event was ignored).
    int32_t code = 0;
    // The view keeps the event; otherwise it goes on to the host.
    bool consumed = false;
};

enum class CursorShape { arrow, resize_left_right, resize_up_down, size_all, hand };

// What the window's event code drives, in the view's units. The view
// implements it: it keeps the pointer state for the next frame, hands keys
// to the program and runs a frame after a drop.
class ViewInputHandler {
public:
    virtual ~ViewInputHandler() = default;
    virtual void mouse_down(double x, double y, MouseButton button) = 0;
    virtual void mouse_up(double x, double y, MouseButton button) = 0;
    // Also the drag-out guard, which never starts a drag in this plug-in.
    virtual void mouse_move(double x, double y) = 0;
    virtual void mouse_exit() = 0;
    virtual void mouse_cancel() = 0;
    virtual void mouse_wheel(double x, double y, double notches) = 0;
    virtual KeyResult key(const KeyEvent& event) = 0;
    // A drop opens an interaction first, so the script's reaction forms one
    // undo step; true when paths were taken (a frame then ran).
    virtual bool drop(std::vector<std::string> paths, double x, double y) = 0;
    // The cursor for the program's gfx_setcursor id (the arrow without a program).
    virtual CursorShape cursor() const = 0;
};

}  // namespace jsfx::platform
