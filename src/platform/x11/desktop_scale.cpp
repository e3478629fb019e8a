/*
 * Reads the desktop scale from the X resource database. desktop_scale() opens a short-lived
 * connection of its own, reads the RESOURCE_MANAGER string from the first screen's root window,
 * and hands the text to xft_dpi(), which scans it line by line for Xft.dpi. The result is that
 * value over unscaled_dpi. Any missing step gives nothing rather than a default.
 */
#include "platform/x11/desktop_scale.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/x11/connection.h"
#include "platform/x11/reply.h"

namespace jsfx::x11 {

namespace {

constexpr std::string_view dpi_resource = "Xft.dpi";
// The property is read whole up to this size, in 32-bit units.
constexpr uint32_t max_resource_words = 1u << 20;

// Leading spaces and tabs are removed, and trailing spaces, tabs and carriage returns; all-blank
// text becomes empty.
std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::optional<double> positive_number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be one number: "96" and "96.5" pass, but "96dpi" is rejected.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (!std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> xft_dpi(std::string_view resources) {
    std::optional<double> dpi;
    while (!resources.empty()) {
        const size_t end = resources.find('\n');
        const std::string_view line = resources.substr(0, end);
        // A last line with no newline still gets read, and then the loop ends.
        resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || trimmed(line.substr(0, colon)) != dpi_resource) continue;
        // A later malformed entry also clears an earlier valid one, since its nullopt is assigned
        // too.
        dpi = positive_number(trimmed(line.substr(colon + 1)));  // a later entry wins, as in the database
    }
    return dpi;
}

std::optional<double> desktop_scale() {
    std::string error;
    const std::unique_ptr<Connection> connection = Connection::open(error);
    if (!connection) return std::nullopt;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(&connection->setup());
    if (!screens.rem) return std::nullopt;
    xcb_connection_t* c = connection->get();
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, screens.data->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, max_resource_words),
        nullptr));
    // Only a byte-format (8-bit) string is read; the request's length limit is counted in 32-bit
    // words, so it covers up to 4 MiB of text.
    if (!reply || reply->format != 8) return std::nullopt;
    const std::string_view resources(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                     static_cast<size_t>(xcb_get_property_value_length(reply.get())));
    const std::optional<double> dpi = xft_dpi(resources);
    if (!dpi) return std::nullopt;
    // For example, Xft.dpi 144 gives 144 / 96 = 1.5.
    return *dpi / unscaled_dpi;
}

}  // namespace jsfx::x11
