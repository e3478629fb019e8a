/*
 * Makes at most one X cursor for each CursorShape, keeps it by shape index, and sets it on
 * windows. cursor() tries the shape's theme names through xcb-cursor, then falls back to a glyph
 * cursor from the core font. A shape is marked as tried before it is loaded, so a shape that fails
 * both ways is not tried again and yields XCB_NONE from then on. show() skips the request when the
 * same shape was set last. The destructor frees only the cursors that were actually made.
 */
#include "platform/x11/cursor.h"

#include <xcb/xcb_cursor.h>

#include <cstdlib>
#include <cstring>

#include "platform/x11/connection.h"

namespace jsfx::x11 {

namespace {

struct ShapeNames {
    const char* theme_names[3];  // tried in order; null ends the list
    uint16_t core_glyph;         // the glyph in the core "cursor" font
};

// Indexed by CursorShape.
constexpr ShapeNames shape_names[] = {
    {{"default", "left_ptr", nullptr}, 68},                      // arrow
    {{"ew-resize", "sb_h_double_arrow", "size_hor"}, 108},       // left-right resize
    {{"ns-resize", "sb_v_double_arrow", "size_ver"}, 116},       // up-down resize
    {{"all-scroll", "fleur", "size_all"}, 52},                   // size all
    {{"pointer", "hand2", "pointing_hand"}, 60},                 // hand
};

constexpr uint16_t black = 0;
constexpr uint16_t white = 0xffff;

}  // namespace

CursorSet::CursorSet(Connection& connection, const xcb_screen_t& screen)
    : connection_(connection), screen_(screen) {}

CursorSet::~CursorSet() {
    for (xcb_cursor_t cursor : cursors_) {
        if (cursor != XCB_NONE) xcb_free_cursor(connection_.get(), cursor);
    }
}

xcb_cursor_t CursorSet::cursor(platform::CursorShape shape) {
    const auto index = static_cast<size_t>(shape);
    // A shape past the table yields XCB_NONE without touching the arrays.
    if (index >= shape_count) return XCB_NONE;
    if (loaded_[index]) return cursors_[index];
    // Set before loading, so a failure below is remembered as well.
    loaded_[index] = true;
    const ShapeNames& names = shape_names[index];

    xcb_connection_t* c = connection_.get();
    xcb_cursor_context_t* context = nullptr;
    if (xcb_cursor_context_new(c, const_cast<xcb_screen_t*>(&screen_), &context) >= 0) {
        for (const char* name : names.theme_names) {
            // Stops at the end marker or as soon as one theme name has loaded.
            if (!name || cursors_[index] != XCB_NONE) break;
            cursors_[index] = xcb_cursor_load_cursor(context, name);
        }
        xcb_cursor_context_free(context);
    }
    if (cursors_[index] == XCB_NONE) {
        // The core cursor font: glyph n is the shape, glyph n + 1 its mask.
        const xcb_font_t font = xcb_generate_id(c);
        constexpr char font_name[] = "cursor";
        // A checked request and a round trip, so a missing cursor font is found before a cursor is
        // made from it.
        if (xcb_generic_error_t* error =
                xcb_request_check(c, xcb_open_font_checked(c, font, std::strlen(font_name), font_name))) {
            std::free(error);
            return XCB_NONE;
        }
        const xcb_cursor_t cursor = xcb_generate_id(c);
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_create_glyph_cursor_checked(c, cursor, font, font, names.core_glyph, names.core_glyph + 1, black,
                                               black, black, white, white, white));
        // The cursor keeps its own copy of the glyphs, so the font can be closed right after the
        // cursor is created.
        xcb_close_font(c, font);
        if (error) {
            std::free(error);
            return XCB_NONE;
        }
        cursors_[index] = cursor;
    }
    return cursors_[index];
}

void CursorSet::show(xcb_window_t window, platform::CursorShape shape) {
    // Only the shape is remembered, not the window: the same shape shown on a different window
    // sends nothing.
    if (shown_any_ && shown_ == shape) return;
    const uint32_t value = cursor(shape);
    xcb_change_window_attributes(connection_.get(), window, XCB_CW_CURSOR, &value);
    shown_any_ = true;
    shown_ = shape;
}

}  // namespace jsfx::x11
