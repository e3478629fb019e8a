#include "platform/x11/connection.h"

#include <cstdlib>

namespace jsfx::x11 {

std::unique_ptr<Connection> Connection::open(std::string& error) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        error = "no DISPLAY";
        return nullptr;
    }
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        error = std::string("cannot connect to X display ") + display;
        return nullptr;
    }
    return std::unique_ptr<Connection>(new Connection(connection));
}

Connection::~Connection() { xcb_disconnect(connection_); }

const xcb_screen_t* Connection::screen_of_root(xcb_window_t root) const {
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(&setup()); it.rem; xcb_screen_next(&it))
        if (it.data->root == root) return it.data;
    return nullptr;
}

xcb_atom_t Connection::atom(const char* name) {
    const auto found = atoms_.find(name);
    if (found != atoms_.end()) return found->second;
    const std::string key(name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(key.size()), key.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    if (atom != XCB_ATOM_NONE) atoms_.emplace(key, atom);
    return atom;
}

uint32_t Connection::max_request_bytes() const {
    // Counted in 4-byte units; BIG-REQUESTS raises it when the server has it.
    return xcb_get_maximum_request_length(connection_) * 4u;
}

void Connection::sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace jsfx::x11
