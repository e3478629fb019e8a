#pragma once
// The input side of the editor window on X11: pointer, wheel, keyboard,
// focus, cursors, file drops and pop-up menus, turned into calls on the
// view's input handler.
//
// - Buttons 1, 2 and 3 are left, middle and right; while one is held the
//   server's implicit grab keeps reporting the pointer outside the window.
//   Buttons 4 and 5 are one wheel notch up and down; 6 and 7 (horizontal)
//   are ignored.
// - A click takes the X input focus. A key the program does not take goes
//   on to the host's window (the editor's parent) as a sent key event.
// - The cursor follows the program's gfx_setcursor id on every motion.
#include <memory>

#include "platform/x11/event_sink.h"
#include "platform/view_input_events.h"

namespace jsfx::x11 {

class EditorWindow;

std::unique_ptr<EventSink> make_input_sink(EditorWindow& window, std::unique_ptr<platform::ViewInputHandler> view);

}  // namespace jsfx::x11
