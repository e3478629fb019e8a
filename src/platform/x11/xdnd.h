#pragma once
// Files dropped on the editor window through the XDND protocol (version 5,
// the window as drop target only). A drag that offers text/uri-list is
// answered with the copy action; on the drop the list is fetched from the
// source, decoded, and the local file paths handed to the drop handler.
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace jsfx::x11 {

class Connection;

// Limits on what a drop may carry; anything beyond is cut off.
inline constexpr size_t max_uri_list_bytes = 1 << 20;
inline constexpr size_t max_dropped_paths = 256;
inline constexpr size_t max_path_bytes = 4096;

// The local file paths of a text/uri-list: one URI per line (CR LF or LF),
// '#' lines are comments. Only file: URIs without a host, with "localhost"
// or with `local_host` count; their path is percent-decoded and must be
// absolute. An entry with a malformed escape, a decoded control character
// (NUL included) or a path longer than max_path_bytes is skipped; at most
// max_dropped_paths are kept, in list order.
std::vector<std::string> file_paths_from_uri_list(std::string_view list, std::string_view local_host);

class XdndTarget {
public:
    // Receives the paths of a drop and the drop position in window
    // coordinates; answers whether it took the drop.
    using DropHandler = std::function<bool(std::vector<std::string> paths, int32_t x, int32_t y)>;

    // Marks `window` as a drop target on `connection`.
    XdndTarget(Connection& connection, xcb_window_t window, DropHandler handler);
    XdndTarget(const XdndTarget&) = delete;
    XdndTarget& operator=(const XdndTarget&) = delete;

    // Takes the XDND client messages and the selection's arrival; true when
    // `event` belonged to a drag.
    bool handle_event(const xcb_generic_event_t& event);

private:
    void on_enter(const xcb_client_message_event_t& message);
    void on_position(const xcb_client_message_event_t& message);
    void on_drop(const xcb_client_message_event_t& message);
    void on_selection(const xcb_selection_notify_event_t& notify);
    void send_to_source(xcb_atom_t type, uint32_t data1, uint32_t data2, uint32_t data3, uint32_t data4);
    void finish(bool accepted);
    bool offers_uri_list_in_property(xcb_window_t source);

    Connection& connection_;
    xcb_window_t window_;
    DropHandler handler_;

    struct Atoms {
        xcb_atom_t aware, enter, position, status, leave, drop, finished, selection, type_list, action_copy,
            uri_list, property;
    } atoms_{};

    // The drag in progress.
    xcb_window_t source_ = XCB_NONE;
    bool offers_uri_list_ = false;
    bool awaiting_data_ = false;
    int32_t drop_x_ = 0;
    int32_t drop_y_ = 0;
};

}  // namespace jsfx::x11
