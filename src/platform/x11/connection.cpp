/*
 * Opens and owns one xcb connection, closing it in the destructor, and answers lookups on it: the
 * screen with a given root window, interned atoms, the request size limit and a blocking round
 * trip. atom() is atoms() called with one name. Atoms are cached per connection by name, and only
 * successful interns enter the cache, so a name that failed is asked for again on the next call.
 */
#include "platform/x11/connection.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/x11/reply.h"

namespace jsfx::x11 {

std::unique_ptr<Connection> Connection::open(std::string& error) {
    const char* display = std::getenv("DISPLAY");
    // An unset or empty DISPLAY fails here, before any connect attempt, so the error names that
    // cause.
    if (!display || !*display) {
        error = "no DISPLAY";
        return nullptr;
    }
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    // xcb_connect returns a connection object even when it fails, so that object still has to be
    // disconnected before returning.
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
    xcb_atom_t atom = XCB_ATOM_NONE;
    atoms({&name, 1}, {&atom, 1});
    return atom;
}

void Connection::atoms(std::span<const char* const> names, std::span<xcb_atom_t> out) {
    std::vector<xcb_intern_atom_cookie_t> cookies(names.size());
    std::vector<bool> asked(names.size(), false);
    // First pass: cached names are answered at once, and an intern request is sent for each other
    // name without waiting, so all replies arrive in about one round trip rather than one per
    // name.
    for (size_t i = 0; i < names.size(); ++i) {
        const auto found = atoms_.find(names[i]);
        if (found != atoms_.end()) {
            out[i] = found->second;
            continue;
        }
        const std::string_view name(names[i]);
        cookies[i] = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.data());
        asked[i] = true;
    }
    for (size_t i = 0; i < names.size(); ++i) {
        if (!asked[i]) continue;
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookies[i], nullptr));
        // A failed or refused request leaves XCB_ATOM_NONE in out[i], and that value is never
        // cached.
        out[i] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        if (out[i] != XCB_ATOM_NONE) atoms_.emplace(names[i], out[i]);
    }
}

uint32_t Connection::max_request_bytes() const {
    // Counted in 4-byte units; BIG-REQUESTS raises it when the server has it.
    return xcb_get_maximum_request_length(connection_) * 4u;
}

void Connection::sync() {
    // GetInputFocus is a cheap request that has a reply; once its reply arrives, the server has
    // handled every earlier request. The reply itself is freed unread.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

}  // namespace jsfx::x11
