/*
 * Creates and tracks X windows through xcb. create looks up the parent's geometry to find its
 * screen, takes that screen's root visual, builds the pixel layout from the visual and the setup's
 * pixmap formats, refuses any layout convertible rejects, then creates and maps a child window.
 * create_popup copies an existing window's format and visual for an override-redirect window on
 * the root. take_structural_event keeps width_, height_ and gone_ current from server
 * notifications, and gone() guards the destructor and resize.
 */
#include "platform/x11/window.h"

#include <algorithm>
#include <cstdlib>

#include "platform/x11/reply.h"

namespace jsfx::x11 {

namespace {

// Searches every allowed depth of the screen for the visual id and reports the depth it is listed
// under; returns null and leaves depth untouched when it is absent.
const xcb_visualtype_t* find_visual(const xcb_screen_t& screen, xcb_visualid_t id, uint8_t& depth) {
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(&screen); d.rem; xcb_depth_next(&d)) {
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == id) {
                depth = d.data->depth;
                return v.data;
            }
        }
    }
    return nullptr;
}

// Takes bits per pixel and scanline pad from the first pixmap format of that depth, which fix the
// row layout of images at that depth.
bool find_image_layout(const xcb_setup_t& setup, uint8_t depth, PixelFormat& format) {
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(&setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == depth) {
            format.bits_per_pixel = f.data->bits_per_pixel;
            format.scanline_pad = f.data->scanline_pad;
            return true;
        }
    }
    return false;
}

}  // namespace

Window::Window(Connection& connection, xcb_window_t parent, const xcb_screen_t* screen)
    : connection_(connection), parent_(parent), screen_(screen) {}

std::unique_ptr<Window> Window::create(Connection& connection, xcb_window_t parent, int32_t width, int32_t height,
                                       std::string& error) {
    xcb_connection_t* c = connection.get();
    // A round trip to the server: a null reply means the id names no window, and the reply's root
    // tells which screen the parent is on.
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, parent), nullptr));
    if (!geometry) {
        error = "the parent window does not exist";
        return nullptr;
    }
    const xcb_screen_t* screen = connection.screen_of_root(geometry->root);
    if (!screen) {
        error = "the parent window lies on no screen of this display";
        return nullptr;
    }
    std::unique_ptr<Window> window(new Window(connection, parent, screen));
    PixelFormat& format = window->format_;
    // format.depth is filled in as a side effect of finding the visual.
    const xcb_visualtype_t* visual = find_visual(*screen, screen->root_visual, format.depth);
    // Direct colour is accepted as well as true colour, since both carry red, green and blue
    // masks.
    if (!visual || (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR) ||
        !find_image_layout(connection.setup(), format.depth, format)) {
        error = "the screen's visual is not a true-colour visual";
        return nullptr;
    }
    // Byte order comes from the server setup and the masks from the visual; convertible then
    // decides whether this combination can be shown.
    format.msb_first = connection.setup().image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    format.red_mask = visual->red_mask;
    format.green_mask = visual->green_mask;
    format.blue_mask = visual->blue_mask;
    if (!convertible(format)) {
        error = "the screen's pixel layout cannot be shown";
        return nullptr;
    }
    window->visual_ = screen->root_visual;
    // Sizes below 1 become 1, as the server refuses a zero-sized window.
    window->width_ = std::max(width, 1);
    window->height_ = std::max(height, 1);

    // No background: the window is never cleared before the picture comes.
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, screen->black_pixel, window_event_mask, screen->default_colormap};
    const xcb_window_t id = xcb_generate_id(c);
    // The checked request with xcb_request_check waits for the server, so a refusal is seen here
    // instead of arriving later as an error event; the error is malloc'd and freed at once.
    xcb_generic_error_t* failure = xcb_request_check(
        c, xcb_create_window_checked(c, format.depth, id, parent, 0, 0, static_cast<uint16_t>(window->width_),
                                     static_cast<uint16_t>(window->height_), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                     window->visual_,
                                     XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
                                     values));
    if (failure) {
        std::free(failure);
        error = "the server refused the window";
        return nullptr;
    }
    // id_ is set only on success, so destroying a window that failed gives the destructor nothing
    // to destroy.
    window->id_ = id;
    xcb_map_window(c, id);
    connection.flush();
    return window;
}

std::unique_ptr<Window> Window::create_popup(const Window& owner, int32_t x, int32_t y, int32_t width,
                                             int32_t height, uint32_t event_mask) {
    const xcb_screen_t& screen = owner.screen();
    // The parent is the root of owner's screen, and the new window keeps a reference to owner's
    // connection, which must outlive it.
    std::unique_ptr<Window> window(new Window(owner.connection_, screen.root, &screen));
    window->format_ = owner.format_;
    window->visual_ = owner.visual_;
    // Clamped to 1..32767 so the uint16_t casts below stay in range.
    window->width_ = std::clamp(width, 1, 32767);
    window->height_ = std::clamp(height, 1, 32767);
    xcb_connection_t* c = owner.connection_.get();
    window->id_ = xcb_generate_id(c);
    // In mask-bit order: back pixmap, border pixel, override-redirect set to 1 so the window
    // manager leaves the window alone, event mask, colormap.
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, screen.black_pixel, 1, event_mask, screen.default_colormap};
    xcb_create_window(c, window->format_.depth, window->id_, screen.root, x_coordinate(x), x_coordinate(y),
                      static_cast<uint16_t>(window->width_), static_cast<uint16_t>(window->height_), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, window->visual_,
                      XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK |
                          XCB_CW_COLORMAP,
                      values);
    xcb_map_window(c, window->id_);
    return window;
}

Window::~Window() {
    // A window that never got an id, was destroyed with its parent, or whose connection broke
    // sends no request.
    if (id_ == XCB_NONE || gone()) return;
    xcb_destroy_window(connection_.get(), id_);
    connection_.flush();
}

void Window::resize(int32_t width, int32_t height) {
    width = std::clamp(width, 1, 32767);
    height = std::clamp(height, 1, 32767);
    // The comparison uses the clamped size, so asking for 0 on a 1-pixel window sends nothing.
    if (gone() || (width == width_ && height == height_)) return;
    const uint32_t values[] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    xcb_configure_window(connection_.get(), id_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    connection_.flush();
    // The stored size changes before the server's ConfigureNotify arrives; that event later sets
    // it again in take_structural_event.
    width_ = width;
    height_ = height;
}

bool Window::take_structural_event(const xcb_generic_event_t& event) {
    // The high bit marks events another client sent with SendEvent; masking it treats those like
    // the server's own.
    switch (event.response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
        if (e.window == id_) {
            width_ = e.width;
            height_ = e.height;
        }
        // Returns true for a configure event of any window, though only this window's changes the
        // stored size.
        return true;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (e.window == id_) gone_ = true;  // destroyed with the host's window
        return true;
    }
    // These come with StructureNotify and are consumed with nothing to record.
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_REPARENT_NOTIFY:
    case XCB_GRAVITY_NOTIFY:
        return true;
    default:
        return false;
    }
}

}  // namespace jsfx::x11
