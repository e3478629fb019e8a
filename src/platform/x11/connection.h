#pragma once
// One client connection to the X server, owned by one editor window: the
// window's requests and events never mix with the host's own connection.
#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

namespace jsfx::x11 {

class Connection {
public:
    // Connects to $DISPLAY; null with `error` set when there is no usable server.
    static std::unique_ptr<Connection> open(std::string& error);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    // The socket the host's run loop watches.
    int fd() const { return xcb_get_file_descriptor(connection_); }
    // The server closed the connection or a protocol error broke it.
    bool broken() const { return xcb_connection_has_error(connection_) != 0; }
    const xcb_setup_t& setup() const { return *xcb_get_setup(connection_); }
    // The screen whose root window is `root`, or null.
    const xcb_screen_t* screen_of_root(xcb_window_t root) const;
    // The interned atom of `name` (cached); XCB_ATOM_NONE on failure.
    xcb_atom_t atom(const char* name);
    // The atoms of `names` into `out` (same length), as atom() gives them;
    // the names not cached yet are asked for in one batch.
    void atoms(std::span<const char* const> names, std::span<xcb_atom_t> out);
    // Largest request in bytes (BIG-REQUESTS counted).
    uint32_t max_request_bytes() const;
    void flush() { xcb_flush(connection_); }
    // Waits until the server has handled every request sent so far.
    void sync();

private:
    explicit Connection(xcb_connection_t* connection) : connection_(connection) {}

    xcb_connection_t* connection_;
    std::map<std::string, xcb_atom_t> atoms_;
};

}  // namespace jsfx::x11
