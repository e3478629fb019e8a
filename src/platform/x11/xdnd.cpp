/*
 * Takes file drops through the Xdnd protocol on one window and turns the dropped text/uri-list
 * into local paths. The constructor interns the atoms and advertises the version in XdndAware;
 * handle_event then routes the source's messages. Enter records the source and whether it offers
 * text/uri-list, Position translates the pointer into window coordinates and answers with
 * XdndStatus, Drop asks for the selection, and the SelectionNotify that follows reads the
 * property, hands the paths to the handler and sends XdndFinished. source_ ties these steps
 * together: messages from any other source are ignored, and finish clears it.
 */
#include "platform/x11/xdnd.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/x11/connection.h"
#include "platform/x11/reply.h"

namespace jsfx::x11 {

namespace {

// The version advertised in XdndAware.
constexpr uint32_t xdnd_version = 5;
// Bit 0 of the enter message's word 1: the offered types are in the source's XdndTypeList property
// rather than in the message.
constexpr uint32_t more_than_three_types = 1;
constexpr uint32_t status_accept = 1;
constexpr uint32_t finished_accepted = 1;
// Upper bound, in 32-bit units, on how much of the source's type list is read.
constexpr uint32_t max_type_list_atoms = 1024;


// ASCII-only case folding; bytes outside A to Z compare as they are.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The percent-decoded text, or nothing for a malformed escape, a control
// character or a result longer than max_path_bytes.
std::optional<std::string> decode_path(std::string_view encoded) {
    std::string path;
    for (size_t i = 0; i < encoded.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(encoded[i]);
        if (c == '%') {
            // A '%' needs two more characters: in 'ab%4' i is 2 and i + 2 equals the size 4, so
            // the text is refused.
            if (i + 2 >= encoded.size()) return std::nullopt;
            const int high = hex_value(encoded[i + 1]);
            const int low = hex_value(encoded[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            // '%41' gives 'A'; decoded bytes pass the checks below like literal ones, so '%0A' is
            // refused as a control character.
            c = static_cast<unsigned char>(high * 16 + low);
            i += 2;
        }
        if (c < 0x20 || c == 0x7f) return std::nullopt;
        // Checked before each push, so the result never exceeds max_path_bytes.
        if (path.size() >= max_path_bytes) return std::nullopt;
        path.push_back(static_cast<char>(c));
    }
    return path;
}

// The path of one file: URI, or nothing when the entry names no local file.
std::optional<std::string> local_file_path(std::string_view uri, std::string_view local_host) {
    constexpr std::string_view scheme = "file:";
    if (uri.size() < scheme.size() || !equals_ignoring_case(uri.substr(0, scheme.size()), scheme)) {
        return std::nullopt;
    }
    std::string_view rest = uri.substr(scheme.size());
    // With '//' an authority follows and must be empty, localhost or this host's name; without it,
    // 'file:/x' goes straight to the path check.
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        const bool local = host.empty() || equals_ignoring_case(host, "localhost") ||
                           (!local_host.empty() && equals_ignoring_case(host, local_host));
        if (!local) return std::nullopt;
        rest.remove_prefix(slash);
    }
    // Relative forms such as 'file:x' are refused.
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    // A query or fragment is not part of the path (a '#' in a name arrives as %23).
    rest = rest.substr(0, rest.find_first_of("?#"));
    return decode_path(rest);
}

std::string this_host_name() {
    // Zeroed, and one byte is kept back from gethostname, so the name stays null-terminated even
    // when truncated; on failure the empty result leaves only an empty host or localhost accepted.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace

std::vector<std::string> file_paths_from_uri_list(std::string_view list, std::string_view local_host) {
    std::vector<std::string> paths;
    list = list.substr(0, max_uri_list_bytes);
    // Only accepted paths count toward max_dropped_paths; skipped lines do not.
    while (!list.empty() && paths.size() < max_dropped_paths) {
        const size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        // Accepts both CRLF and bare LF line ends.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Lines starting with '#' are comments in a URI list.
        if (line.empty() || line.front() == '#') continue;
        if (auto path = local_file_path(line, local_host)) paths.push_back(std::move(*path));
    }
    return paths;
}

XdndTarget::XdndTarget(Connection& connection, xcb_window_t window, DropHandler handler)
    : connection_(connection), window_(window), handler_(std::move(handler)) {
    // names and slots run in parallel: an atom added to one must go to the other at the same
    // index. The last name is the property that receives the converted selection.
    constexpr const char* names[] = {"XdndAware", "XdndEnter",    "XdndPosition",    "XdndStatus",
                                     "XdndLeave", "XdndDrop",     "XdndFinished",    "XdndSelection",
                                     "XdndTypeList", "XdndActionCopy", "text/uri-list", "KALTROP_XDND_DATA"};
    xcb_atom_t* slots[] = {&atoms_.aware, &atoms_.enter,     &atoms_.position,    &atoms_.status,
                           &atoms_.leave, &atoms_.drop,      &atoms_.finished,    &atoms_.selection,
                           &atoms_.type_list, &atoms_.action_copy, &atoms_.uri_list, &atoms_.property};
    xcb_atom_t found[std::size(names)];
    // Fills found in the order of names.
    connection_.atoms(names, found);
    for (size_t i = 0; i < std::size(names); ++i) *slots[i] = found[i];
    const uint32_t version = xdnd_version;
    // Setting XdndAware on the window is what lets drag sources treat it as a drop target.
    xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, window_, atoms_.aware, XCB_ATOM_ATOM, 32, 1,
                        &version);
}

bool XdndTarget::handle_event(const xcb_generic_event_t& event) {
    const uint8_t type = event.response_type & 0x7f;
    if (type == XCB_SELECTION_NOTIFY) {
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        // Selection notifications for other windows or selections are left for other handlers.
        if (notify.requestor != window_ || notify.selection != atoms_.selection) return false;
        on_selection(notify);
        return true;
    }
    if (type != XCB_CLIENT_MESSAGE) return false;
    const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(event);
    // Only 32-bit client messages addressed to this window are Xdnd messages here.
    if (message.window != window_ || message.format != 32) return false;
    if (message.type == atoms_.enter) {
        on_enter(message);
    } else if (message.type == atoms_.position) {
        on_position(message);
    } else if (message.type == atoms_.leave) {
        // A leave from the current source forgets it; a leave from any other source is ignored.
        if (message.data.data32[0] == source_) source_ = XCB_NONE;
    } else if (message.type == atoms_.drop) {
        on_drop(message);
    } else {
        return false;
    }
    return true;
}

void XdndTarget::on_enter(const xcb_client_message_event_t& message) {
    // A new enter replaces any drag in progress and cancels a pending data request.
    source_ = message.data.data32[0];
    awaiting_data_ = false;
    offers_uri_list_ = false;
    if (message.data.data32[1] & more_than_three_types) {
        offers_uri_list_ = offers_uri_list_in_property(source_);
    } else {
        // Words 2 to 4 hold up to three offered types; any of them may be text/uri-list.
        for (int i = 2; i < 5; ++i) offers_uri_list_ |= message.data.data32[i] == atoms_.uri_list;
    }
}

bool XdndTarget::offers_uri_list_in_property(xcb_window_t source) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_.get(), xcb_get_property(connection_.get(), 0, source, atoms_.type_list, XCB_ATOM_ATOM, 0, max_type_list_atoms),
        nullptr));
    // A missing property or one of another format counts as not offering text/uri-list.
    if (!reply || reply->format != 32) return false;
    const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, so dividing by 4 gives the atom count.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i) {
        if (types[i] == atoms_.uri_list) return true;
    }
    return false;
}

void XdndTarget::on_position(const xcb_client_message_event_t& message) {
    if (message.data.data32[0] != source_) return;
    // Word 2 packs root x in the high 16 bits and root y in the low 16: 0x00640032 gives (100,
    // 50).
    const uint32_t root_xy = message.data.data32[2];
    const auto root_x = static_cast<int16_t>(root_xy >> 16);
    const auto root_y = static_cast<int16_t>(root_xy & 0xffff);
    // The tree query only finds the root of window_; if either lookup fails, the previous drop
    // position stays.
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_.get(), xcb_query_tree(connection_.get(), window_), nullptr));
    if (tree) {
        Reply<xcb_translate_coordinates_reply_t> translated(xcb_translate_coordinates_reply(
            connection_.get(), xcb_translate_coordinates(connection_.get(), tree->root, window_, root_x, root_y), nullptr));
        if (translated) {
            drop_x_ = translated->dst_x;
            drop_y_ = translated->dst_y;
        }
    }
    // Every position is answered: accept with the copy action only when text/uri-list was offered,
    // otherwise refuse with no action; words 2 and 3 are sent as 0.
    send_to_source(atoms_.status, offers_uri_list_ ? status_accept : 0, 0, 0,
                   offers_uri_list_ ? atoms_.action_copy : xcb_atom_t{XCB_ATOM_NONE});
}

void XdndTarget::on_drop(const xcb_client_message_event_t& message) {
    if (message.data.data32[0] != source_) return;
    // With nothing usable offered, the drop is refused at once.
    if (!offers_uri_list_) {
        finish(false);
        return;
    }
    awaiting_data_ = true;
    // Word 2 of the drop is its timestamp, passed on to the conversion; the data arrives later as
    // a SelectionNotify handled by on_selection.
    xcb_convert_selection(connection_.get(), window_, atoms_.selection, atoms_.uri_list, atoms_.property,
                          message.data.data32[2]);
    connection_.flush();
}

void XdndTarget::on_selection(const xcb_selection_notify_event_t& notify) {
    // Notifications when no drop is pending are consumed and ignored.
    if (!awaiting_data_) return;
    awaiting_data_ = false;
    // None means the owner could not convert the selection.
    if (notify.property == XCB_ATOM_NONE) {
        finish(false);
        return;
    }
    // delete=1 removes the property once read; the length is given in 32-bit units, so at most
    // max_uri_list_bytes bytes come back.
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_.get(),
        xcb_get_property(connection_.get(), 1, window_, notify.property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         max_uri_list_bytes / 4),
        nullptr));
    // A list too long for one property (an incremental transfer) is refused.
    if (!reply || reply->format != 8 || reply->type != atoms_.uri_list) {
        finish(false);
        return;
    }
    std::string_view list(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          static_cast<size_t>(xcb_get_property_value_length(reply.get())));
    // A list cut off at the limit loses its last, partial line.
    if (reply->bytes_after > 0) list = list.substr(0, list.rfind('\n') + 1);
    std::vector<std::string> paths = file_paths_from_uri_list(list, this_host_name());
    // Accepted only when at least one local path was found, a handler is set and it returns true;
    // the handler gets the position from the last XdndPosition.
    const bool accepted = !paths.empty() && handler_ && handler_(std::move(paths), drop_x_, drop_y_);
    finish(accepted);
}

void XdndTarget::finish(bool accepted) {
    send_to_source(atoms_.finished, accepted ? finished_accepted : 0, accepted ? atoms_.action_copy : xcb_atom_t{XCB_ATOM_NONE},
                   0, 0);
    // With source_ cleared, later messages of that drag are ignored and further sends do nothing.
    source_ = XCB_NONE;
}

void XdndTarget::send_to_source(xcb_atom_t type, uint32_t data1, uint32_t data2, uint32_t data3, uint32_t data4) {
    // Without a current source there is no one to answer.
    if (source_ == XCB_NONE) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = source_;
    message.type = type;
    message.data.data32[0] = window_;
    message.data.data32[1] = data1;
    message.data.data32[2] = data2;
    message.data.data32[3] = data3;
    message.data.data32[4] = data4;
    // With propagate 0 and an empty event mask, the event goes to the client that created the
    // source window.
    xcb_send_event(connection_.get(), 0, source_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    connection_.flush();
}

}  // namespace jsfx::x11
