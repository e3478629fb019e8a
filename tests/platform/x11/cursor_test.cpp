#include "platform/x11/cursor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "platform/x11/private_display.h"

namespace jsfx::x11 {
namespace {

using platform::CursorShape;

constexpr CursorShape all_shapes[] = {CursorShape::arrow, CursorShape::resize_left_right,
                                      CursorShape::resize_up_down, CursorShape::size_all, CursorShape::hand};

// Every shape gets a cursor of its own, from the theme or, where the theme
// has none (no theme at all here), from the core cursor font; the window
// takes it without an X error.
TEST(CursorSet, EveryShapeHasItsOwnCursor) {
    PrivateDisplay display;
    if (!display.ok()) GTEST_SKIP() << display.error();
    setenv("XCURSOR_PATH", "/nonexistent", 1);
    const xcb_window_t window = display.focused_window();
    std::set<xcb_cursor_t> seen;
    {
        CursorSet cursors(display.client(), *display.screen());
        for (CursorShape shape : all_shapes) {
            const xcb_cursor_t cursor = cursors.cursor(shape);
            EXPECT_NE(cursor, xcb_cursor_t{XCB_NONE}) << static_cast<int>(shape);
            EXPECT_EQ(cursors.cursor(shape), cursor) << "a shape is loaded once";
            seen.insert(cursor);
            const uint32_t value = cursor;
            xcb_generic_error_t* error = xcb_request_check(
                display.connection(),
                xcb_change_window_attributes_checked(display.connection(), window, XCB_CW_CURSOR, &value));
            EXPECT_EQ(error, nullptr);
            std::free(error);
        }
        cursors.show(window, CursorShape::hand);
    }
    EXPECT_EQ(seen.size(), std::size(all_shapes));
    display.sync();
    EXPECT_FALSE(xcb_connection_has_error(display.connection()));
}

}  // namespace
}  // namespace jsfx::x11
