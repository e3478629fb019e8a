/*
 * Drives an X server through XCB for tests. The constructor opens a connection and maps a white
 * top-level window, and the query methods read children, geometry and pixels back from the server.
 * Each reply is released with free. A failed reply gives an empty or zero result instead of an
 * error. The constructor and unmap_map end with an input-focus round trip, so the server has
 * handled the change before the test looks.
 */
#include "vst3/support/x11_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace jsfx::test {

namespace {

// The image's pixels as 0xRRGGBB, when it holds 32 bits for each.
std::vector<uint32_t> read_image(xcb_connection_t* connection, uint32_t window, int32_t x, int32_t y, int32_t width,
                                 int32_t height) {
    std::vector<uint32_t> result;
    // Requests the rectangle as a Z-pixmap with every plane and waits for the reply.
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(x), static_cast<int16_t>(y),
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
        nullptr);
    if (!image) return result;
    const uint8_t* data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    // Pixels are read only when the reply holds at least four bytes for each, so a 2×2 request
    // needs 16 bytes; with fewer, the result stays empty.
    if (length >= width * height * 4) {
        result.resize(static_cast<size_t>(width) * height);
        for (size_t i = 0; i < result.size(); ++i) {
            uint32_t word;
            std::memcpy(&word, data + i * 4, 4);
            // Keeps the low 24 bits of each 32-bit word and drops the high byte.
            result[i] = word & 0xffffff;
        }
    }
    std::free(image);
    return result;
}

}  // namespace

bool X11Host::display_available() {
    const char* display = std::getenv("DISPLAY");
    // An unset or empty DISPLAY answers false without trying to connect.
    if (!display || !*display) return false;
    // xcb_connect returns a connection object even when it fails, so the object is checked for an
    // error and disconnected either way.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool ok = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return ok;
}

X11Host::X11Host(int32_t width, int32_t height) : connection_(xcb_connect(nullptr, nullptr)) {
    // On failure parent_ stays 0, so the destructor destroys no window but still disconnects.
    if (const int error = xcb_connection_has_error(connection_)) {
        std::fprintf(stderr, "X11Host: cannot connect (%d)\n", error);
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    parent_ = xcb_generate_id(connection_);
    // White, so anything the editor fails to paint shows.
    const uint32_t values[] = {screen->white_pixel};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, parent_, screen->root, 0, 0, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL, values);
    xcb_map_window(connection_, parent_);
    // Waiting for the input-focus reply is a round trip, so the window is mapped before the
    // constructor returns.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

X11Host::~X11Host() {
    // The flush sends the destroy request before the connection closes.
    if (parent_) xcb_destroy_window(connection_, parent_);
    xcb_flush(connection_);
    xcb_disconnect(connection_);
}

std::vector<uint32_t> X11Host::children() const {
    std::vector<uint32_t> result;
    // Lists the direct children of the parent window, such as an embedded editor window; a failed
    // query gives an empty list.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent_), nullptr);
    if (!tree) return result;
    const xcb_window_t* ids = xcb_query_tree_children(tree);
    result.assign(ids, ids + xcb_query_tree_children_length(tree));
    std::free(tree);
    return result;
}

// Width and height stay 0 when the server gives no reply, for example for a window that no longer
// exists.
X11Host::Geometry X11Host::geometry(uint32_t window) const {
    Geometry g;
    if (xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr)) {
        g = {reply->width, reply->height};
        std::free(reply);
    }
    return g;
}

std::vector<uint32_t> X11Host::pixels(uint32_t window, int32_t width, int32_t height) const {
    return read_image(connection_, window, 0, 0, width, height);
}

std::optional<uint32_t> X11Host::pixel(uint32_t window, int32_t x, int32_t y) const {
    const std::vector<uint32_t> one = read_image(connection_, window, x, y, 1, 1);
    // An unreadable pixel comes back from read_image as an empty vector.
    if (one.empty()) return std::nullopt;
    return one[0];
}

void X11Host::destroy_parent() {
    xcb_destroy_window(connection_, parent_);
    // Zeroing parent_ keeps the destructor from destroying the window a second time.
    parent_ = 0;
    xcb_flush(connection_);
}

void X11Host::unmap_map(uint32_t window) {
    xcb_unmap_window(connection_, window);
    xcb_map_window(connection_, window);
    // The round trip makes the server finish both the unmap and the map before the test goes on.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace jsfx::test
