#pragma once
// A modal pop-up menu on the editor's X connection: override-redirect
// windows on the editor window's screen (one per open submenu level), drawn
// with the run time's text code and put on the screen by an ImagePresenter
// as the editor's picture is, the pointer and keyboard grabbed while it is
// open, and a nested event loop that runs until an item is chosen (its number) or the
// menu is dismissed (0): Escape, a click outside, a lost connection, or a
// grab that another client holds.
//
// Mouse: hovering a submenu opens it; releasing (or clicking) on an enabled
// item chooses it. Keys: Up and Down move, Right or Return opens a submenu,
// Left closes one, Return chooses, Escape dismisses.
#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/view_input_events.h"

namespace jsfx::x11 {

// Pixel sizes of the menu's layout, for the code that computes where items are.
struct MenuMetrics {
    int32_t padding = 4;        // above the first and below the last entry
    int32_t item_height = 0;    // the font's line height plus 6
    int32_t separator_height = 7;
};

class Window;

struct PopupMenuRequest {
    // Where the menu opens, in the editor window's coordinates.
    int32_t x = 0;
    int32_t y = 0;
    // Turns key events into virtual keys (the window's keyboard); without
    // it only the mouse works.
    std::function<platform::KeyEvent(xcb_keycode_t, uint16_t)> translate_key;
    // Receives the events read during the menu that were not the menu's.
    std::function<void(const xcb_generic_event_t&)> other_event;
};

// Shows the menu of `text` over `parent` (the editor window) and waits for
// the choice. The caller keeps a second menu from opening while one runs.
int32_t run_popup_menu(const Window& parent, const PopupMenuRequest& request, std::string_view text);

// The layout sizes run_popup_menu uses.
MenuMetrics popup_menu_metrics();

}  // namespace jsfx::x11
