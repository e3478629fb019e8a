#pragma once
// Mouse cursors of the editor window: each shape is loaded once from the
// user's cursor theme by its standard names, or else made from the core
// cursor font, and freed with the set.
#include <xcb/xcb.h>

#include <array>

#include "platform/view_input_events.h"

namespace jsfx::x11 {

class Connection;

class CursorSet {
public:
    CursorSet(Connection& connection, const xcb_screen_t& screen);
    ~CursorSet();
    CursorSet(const CursorSet&) = delete;
    CursorSet& operator=(const CursorSet&) = delete;

    // The cursor of a shape; XCB_NONE (the parent's cursor) only when
    // neither the theme nor the core font has it.
    xcb_cursor_t cursor(platform::CursorShape shape);
    // Shows the shape's cursor on `window` when it is not shown there already.
    void show(xcb_window_t window, platform::CursorShape shape);

private:
    static constexpr size_t shape_count = 5;

    Connection& connection_;
    const xcb_screen_t& screen_;
    std::array<xcb_cursor_t, shape_count> cursors_{};
    std::array<bool, shape_count> loaded_{};
    bool shown_any_ = false;
    platform::CursorShape shown_ = platform::CursorShape::arrow;
};

}  // namespace jsfx::x11
