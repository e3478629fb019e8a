#pragma once
// The editor's own X window: a child of the host's parent window, made on
// the editor's connection with the screen's default visual; or a pop-up
// window on the same screen, visual and connection. It keeps its size and
// knows when it is gone (destroyed with its parent, or the connection
// broke); every call on a gone window does nothing.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/x11/connection.h"
#include "platform/x11/pixel_convert.h"

namespace jsfx::x11 {

// Events the window selects; the input side gets all but the structural ones.
inline constexpr uint32_t window_event_mask =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_BUTTON_PRESS |
    XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
    XCB_EVENT_MASK_LEAVE_WINDOW | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
    XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE;

// A position in the protocol's signed 16-bit range.
inline int16_t x_coordinate(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

class Window {
public:
    // A mapped child of `parent`, `width` by `height` (at least 1 each);
    // null with `error` set when the parent does not exist, lies on no
    // screen of the connection, or its screen's visual cannot be shown.
    static std::unique_ptr<Window> create(Connection& connection, xcb_window_t parent, int32_t width,
                                          int32_t height, std::string& error);
    // A mapped override-redirect window at (x, y) of the root window of
    // `owner`'s screen, with `owner`'s visual, selecting `event_mask`. It has
    // no background: nothing is shown until a picture comes.
    static std::unique_ptr<Window> create_popup(const Window& owner, int32_t x, int32_t y, int32_t width,
                                                int32_t height, uint32_t event_mask);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    xcb_window_t id() const { return id_; }
    xcb_window_t parent() const { return parent_; }
    const xcb_screen_t& screen() const { return *screen_; }
    xcb_visualid_t visual() const { return visual_; }
    const PixelFormat& format() const { return format_; }
    Connection& connection() const { return connection_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    bool gone() const { return gone_ || connection_.broken(); }

    void resize(int32_t width, int32_t height);
    // Takes the structural events of this window (configure, destroy);
    // true when `event` was one of them.
    bool take_structural_event(const xcb_generic_event_t& event);

private:
    Window(Connection& connection, xcb_window_t parent, const xcb_screen_t* screen);

    Connection& connection_;
    xcb_window_t parent_;
    const xcb_screen_t* screen_;
    xcb_window_t id_ = XCB_NONE;
    xcb_visualid_t visual_ = 0;
    PixelFormat format_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool gone_ = false;
};

}  // namespace jsfx::x11
