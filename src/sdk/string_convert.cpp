/*
 * Converts text between UTF-8 in std::string and UTF-16 in std::u16string and the SDK's TChar
 * buffers. Decoding never fails: a malformed, truncated or overlong UTF-8 sequence, an encoded
 * surrogate, a value above U+10FFFF and an unpaired UTF-16 surrogate each become U+FFFD. UTF-8
 * reaches UTF-16 through decode_utf8 and append_utf16, and every UTF-16 source goes through
 * from_utf16 and append_utf8. The fixed-size writers cut the result to fit and terminate what they
 * write.
 */
#include "sdk/string_convert.h"

#include <algorithm>

namespace VST3::StringConvert {

namespace {

constexpr char32_t replacement = 0xFFFD;

// Decodes one code point starting at `i`, advancing `i` past it.
char32_t decode_utf8(const std::string& s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    // i moves past the lead byte before any check, so even a rejected lead byte consumes one byte
    // and the caller's loop always advances.
    const unsigned char lead = byte(i++);
    if (lead < 0x80) return lead;
    int extra;
    char32_t cp;
    char32_t min;
    // For example, 0xC3 0xA9 gives lead bits 0x03, and the continuation adds 0x29 to make cp 0xE9.
    // The min values reject overlong forms such as 0xC0 0x80 for U+0000.
    if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; min = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; min = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; min = 0x10000; }
    else return replacement;
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return replacement;  // the stray byte is read next
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return replacement;
    return cp;
}

void append_utf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // For example, U+1F600 minus 0x10000 gives 0xF600. The high unit is 0xD800 + 0x3D = 0xD83D
        // and the low unit is 0xDC00 + 0x200 = 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string from_utf16(const char16_t* text, size_t length) {
    std::string out;
    // One byte per unit is only the minimum; the string grows further for non-ASCII text.
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        // A high surrogate combines only with an immediately following low surrogate. The i + 1 <
        // length test keeps a high surrogate in the last position from reading past the given
        // length.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            append_utf8(out, replacement);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

}  // namespace

std::u16string convert(const std::string& utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    // Each UTF-8 byte yields at most one UTF-16 unit, so reserving the byte count covers the whole
    // output.
    for (size_t i = 0; i < utf8.size();) append_utf16(out, decode_utf8(utf8, i));
    return out;
}

std::string convert(const std::u16string& utf16) { return from_utf16(utf16.data(), utf16.size()); }

std::string convert(const Steinberg::Vst::TChar* text) {
    if (!text) return {};
    size_t length = 0;
    while (text[length]) ++length;
    return from_utf16(reinterpret_cast<const char16_t*>(text), length);
}

std::string convert(const Steinberg::Vst::TChar* text, uint32_t max_characters) {
    if (!text) return {};
    size_t length = 0;
    while (length < max_characters && text[length]) ++length;
    return from_utf16(reinterpret_cast<const char16_t*>(text), length);
}

bool convert(const std::string& utf8, Steinberg::Vst::TChar* out, uint32_t max_characters) {
    if (!out || max_characters == 0) return false;
    const std::u16string wide = convert(utf8);
    // One unit is kept for the terminator: with max_characters 128, at most 127 units are copied.
    size_t length = std::min<size_t>(wide.size(), max_characters - 1);
    // Do not split a surrogate pair at the cut.
    if (length > 0 && length < wide.size() && wide[length - 1] >= 0xD800 && wide[length - 1] <= 0xDBFF) --length;
    // For example, in a 128-unit buffer where the 127th unit is a high surrogate, length drops to
    // 126 and the output ends before the pair.
    std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(length), out);
    out[length] = 0;
    return true;
}

// String128 is an array of 128 TChar, so 128 is its full capacity, terminator included.
bool convert(const std::string& utf8, Steinberg::Vst::String128 out) { return convert(utf8, out, 128); }

}  // namespace VST3::StringConvert
