/*
 * Turns a menu text into a tree of MenuEntry values and cleans titles for drawing. parse_menu cuts
 * the text to max_menu_text_bytes and hands it to a Builder, whose build consumes the text one
 * item at a time and recurses for each submenu, so one text cursor and one item counter are shared
 * by all levels. display_text walks a title with utf8_sequence_length, keeping each well-formed
 * sequence and replacing each rejected byte.
 */
#include "platform/x11/popup_menu_items.h"

namespace jsfx::x11 {

namespace {

// The UTF-8 encoding of U+FFFD, written once for each rejected byte.
constexpr std::string_view replacement = "\xEF\xBF\xBD";

struct Builder {
    std::string_view text;
    // Shared by every level, so numbers keep rising in text order across submenus: 'a|>s|b|<c|d'
    // numbers a=1, b=2, c=3, d=4, and the submenu s gets none.
    int32_t next_number = 1;
    // Counts entries of every kind, separators and submenu titles included; the loop at every
    // level stops once max_menu_entries is reached.
    size_t entry_count = 0;

    // Appends items until the text ends or an item with '<' closes the level.
    void build(std::vector<MenuEntry>& entries, int depth) {
        while (!text.empty() && entry_count < max_menu_entries) {
            const size_t bar = text.find('|');
            std::string_view item = text.substr(0, bar);
            // With no '|' left, the item is the rest of the text and the cursor becomes empty,
            // which ends the loop at every level.
            text = bar == std::string_view::npos ? std::string_view() : text.substr(bar + 1);

            bool disabled = false, checked = false, opens = false, closes = false;
            // Markers may come in any order and may repeat; the first other character starts the
            // title, so '#!x' is a disabled, checked item titled x.
            for (; !item.empty(); item.remove_prefix(1)) {
                const char c = item.front();
                if (c == '#') disabled = true;
                else if (c == '!') checked = true;
                else if (c == '>') opens = true;
                else if (c == '<') closes = true;
                else break;
            }
            ++entry_count;
            if (opens) {
                MenuEntry submenu;
                submenu.kind = MenuEntry::Kind::submenu;
                submenu.title = display_text(item);
                submenu.disabled = disabled;
                // Deeper levels stay in this one (the recursion is bounded).
                if (depth + 1 < max_menu_depth) build(submenu.entries, depth + 1);
                entries.push_back(std::move(submenu));
            } else if (!item.empty()) {
                MenuEntry entry;
                entry.title = display_text(item);
                entry.disabled = disabled;
                entry.checked = checked;
                entry.number = next_number++;
                entries.push_back(std::move(entry));
            } else if (!closes && !opens) {
                MenuEntry separator;
                separator.kind = MenuEntry::Kind::separator;
                entries.push_back(std::move(separator));
            }
            // Returns after the item is added, so an item marked '<' belongs to the level it
            // closes.
            if (closes) return;
        }
    }
};

// Length of the valid UTF-8 sequence at the start of `s`, 0 when invalid.
size_t utf8_sequence_length(std::string_view s) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = byte(0);
    size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80) return 1;
    // Leads 0xC0, 0xC1 and 0xF5 to 0xFF, and continuation bytes 0x80 to 0xBF, fall to the final
    // else and are rejected.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
    else return 0;
    // A sequence cut off by the end of the text is rejected.
    if (s.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i) & 0x3F);
    }
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, values past U+10FFFF and surrogates: bytes E0 80 80 decode to 0,
    // below 0x800, so the result is 0.
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::vector<MenuEntry> parse_menu(std::string_view text) {
    // The cut may split a UTF-8 sequence; display_text then turns its leftover bytes into U+FFFD.
    Builder builder{text.substr(0, max_menu_text_bytes)};
    std::vector<MenuEntry> entries;
    // A '<' at the top level ends the menu; the rest of the text is ignored.
    builder.build(entries, 0);
    return entries;
}

std::string display_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const size_t length = utf8_sequence_length(text);
        const auto first = static_cast<uint8_t>(text.front());
        // A rejected sequence costs one byte and one replacement, so a two-byte lead at the end of
        // a title becomes U+FFFD; C0 control bytes and DEL are replaced the same way.
        if (length == 0 || (length == 1 && (first < 0x20 || first == 0x7F))) {
            out += replacement;
            text.remove_prefix(1);
            continue;
        }
        out += text.substr(0, length);
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace jsfx::x11
