#pragma once
// The entries of a pop-up menu text: items separated by '|', each item
// optionally led by the markers '#' (disabled), '!' (checked), '>' (opens a
// submenu that runs up to and including the next item with '<') and '<'
// (last item of the current submenu). An empty title that opens nothing and
// ends nothing is a separator. Ordinary items are numbered from 1 in text
// order across all submenus; separators and submenu titles take no number.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jsfx::x11 {

// Limits on what a menu text may build; text past the limit is ignored and
// submenus nested deeper continue in the deepest level.
inline constexpr size_t max_menu_text_bytes = 64 * 1024;
inline constexpr size_t max_menu_entries = 4096;
inline constexpr int max_menu_depth = 16;

struct MenuEntry {
    enum class Kind { item, separator, submenu };
    Kind kind = Kind::item;
    // Valid UTF-8 without control characters, ready to draw.
    std::string title;
    bool disabled = false;
    bool checked = false;
    // The item's number (0 for separators and submenus).
    int32_t number = 0;
    std::vector<MenuEntry> entries;

    bool choosable() const { return kind == Kind::item && !disabled; }
    bool selectable() const { return kind != Kind::separator && !disabled; }
};

std::vector<MenuEntry> parse_menu(std::string_view text);

// The text with every malformed UTF-8 sequence and control character
// replaced by U+FFFD, so that drawing it never reads past a sequence.
std::string display_text(std::string_view text);

}  // namespace jsfx::x11
