#include "jsfx/format_string.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include <algorithm>

#include "jsfx/convert.h"
#include "jsfx/program.h"

namespace jsfx {
namespace {

// Plain %s copies stop here, and so do formatted strings.
constexpr int string_output_limit = 16382;
// The C formatter's output for one numeric conversion is cut to this.
constexpr int number_output_limit = 63;
constexpr int max_modifiers = 125;
// Widths and precisions up to this go to the C formatter as written; larger
// ones would make it pad or compute far more than can be kept, and make
// glibc allocate a work buffer, so they are laid out here instead.
constexpr int64_t direct_limit = 256;
// Precisions the laid-out path hands to the C formatter: an integer's first
// 63 bytes no longer change past 80 digits, and a double's decimal expansion
// is exact (so rounding can no longer reach the kept bytes) well before 900.
constexpr int64_t integer_precision_cap = 80;
constexpr int64_t float_precision_cap = 900;
constexpr int64_t number_cap = 1000000000;

// Numbers are formatted under the "C" locale whatever the host set, so a
// German host still gets "3.14".
class CLocaleScope {
public:
    CLocaleScope() : previous_(c_locale() ? uselocale(c_locale()) : nullptr) {}
    ~CLocaleScope() {
        if (previous_) uselocale(previous_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t c_locale() {
        static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return locale;
    }
    locale_t previous_;
};

// One conversion: [flag][digits][.digits] and a letter.
struct Conversion {
    const char* modifiers = nullptr;
    int modifier_count = 0;
    char flag = 0;  // ' ', '-', '+' or 0
    bool zero = false;
    int64_t width = 0;
    bool has_precision = false;
    int64_t precision = 0;
    char conversion = 0;
};

bool is_conversion(char c) { return c != 0 && std::strchr("diuxXcCsSeEfgG", c) != nullptr; }

void add_digit(int64_t& v, char c) { v = std::min<int64_t>(v * 10 + (c - '0'), number_cap); }

// Parses the modifiers and letter after a '%' starting at `p`; returns the
// byte after the letter, or null for a malformed conversion.
const char* parse_conversion(const char* p, const char* end, Conversion& conv) {
    conv.modifiers = p;
    bool seen_digit = false;
    for (;; ++p) {
        if (p == end) return nullptr;
        const char c = *p;
        if (is_conversion(c)) break;
        if (++conv.modifier_count > max_modifiers) return nullptr;
        if (c == ' ' || c == '-' || c == '+') {
            if (conv.modifier_count != 1) return nullptr;
            conv.flag = c;
        } else if (c == '.') {
            if (conv.has_precision) return nullptr;
            conv.has_precision = true;
        } else if (c >= '0' && c <= '9') {
            if (conv.has_precision) {
                add_digit(conv.precision, c);
            } else {
                if (c == '0' && !seen_digit) conv.zero = true;
                seen_digit = true;
                add_digit(conv.width, c);
            }
        } else {
            return nullptr;
        }
    }
    conv.conversion = *p;
    return p + 1;
}

class Output {
public:
    explicit Output(char* buffer) : buffer_(buffer) {}
    int length() const { return length_; }
    void put(char c) { buffer_[length_++] = c; }
    void put(const char* bytes, int64_t count) {
        if (count <= 0) return;
        std::memcpy(buffer_ + length_, bytes, static_cast<size_t>(count));
        length_ += static_cast<int>(count);
    }
    void fill(char c, int64_t count) {
        if (count <= 0) return;
        std::memset(buffer_ + length_, c, static_cast<size_t>(count));
        length_ += static_cast<int>(count);
    }
    char* end() { return buffer_ + length_; }
    void grow(int count) { length_ += count; }

private:
    char* buffer_;
    int length_ = 0;
};

// A printf conversion with the width left out and the precision given,
// for the C formatter.
void build_format(const Conversion& conv, bool with_width, int64_t precision, char* out) {
    char* p = out;
    *p++ = '%';
    if (with_width) {
        std::memcpy(p, conv.modifiers, static_cast<size_t>(conv.modifier_count));
        p += conv.modifier_count;
    } else {
        if (conv.flag) *p++ = conv.flag;
        if (conv.has_precision) p += std::snprintf(p, 24, ".%lld", static_cast<long long>(precision));
    }
    *p++ = conv.conversion == 'S' ? 's' : conv.conversion;
    *p = 0;
}

// Lays `core` (of full length `core_length`, of which `core` holds at least
// the first `limit` bytes or all) out in the field width, keeping at most
// `limit` bytes. `zero_pad` pads with zeros after a leading sign.
void lay_out(Output& out, const Conversion& conv, const char* core, int64_t core_held, int64_t core_length,
             bool zero_pad, int64_t limit) {
    const int64_t pad = std::max<int64_t>(0, conv.width - core_length);
    const int64_t held = std::min(core_held, limit);
    if (conv.flag == '-') {
        out.put(core, held);
        out.fill(' ', std::min(pad, limit - held));
    } else if (zero_pad) {
        const bool sign = core_held > 0 && (core[0] == '-' || core[0] == '+' || core[0] == ' ');
        int64_t room = limit;
        if (sign && room > 0) {
            out.put(core[0]);
            --room;
        }
        const int64_t zeros = std::min(pad, room);
        out.fill('0', zeros);
        room -= zeros;
        out.put(core + (sign ? 1 : 0), std::min(core_held - (sign ? 1 : 0), room));
    } else {
        const int64_t blanks = std::min(pad, limit);
        out.fill(' ', blanks);
        out.put(core, std::min(core_held, limit - blanks));
    }
}

bool is_integer_conversion(char c) { return c != 0 && std::strchr("diuxX", c) != nullptr; }

void put_number(Output& out, const Conversion& conv, double value) {
    const bool integer = is_integer_conversion(conv.conversion);
    const int32_t i = integer ? to_int(value) : 0;
    const bool direct = conv.width <= direct_limit && conv.precision <= direct_limit;
    int64_t precision = conv.precision;
    int64_t extra = 0;  // digits the capped precision leaves out of the core
    if (!direct) {
        const int64_t cap = integer ? integer_precision_cap : float_precision_cap;
        const bool padded_by_precision = integer || ((conv.conversion != 'g' && conv.conversion != 'G') &&
                                                     std::isfinite(value));
        if (conv.has_precision && precision > cap) {
            if (padded_by_precision) extra = precision - cap;
            precision = cap;
        }
    }
    char format[160];
    build_format(conv, direct, precision, format);
    char core[number_output_limit + 1];
    int length;
    if (integer && (conv.conversion == 'd' || conv.conversion == 'i'))
        length = std::snprintf(core, sizeof core, format, i);
    else if (integer)
        length = std::snprintf(core, sizeof core, format, static_cast<unsigned>(i));
    else
        length = std::snprintf(core, sizeof core, format, value);
    if (length < 0) return;
    const int64_t held = std::min<int64_t>(length, number_output_limit);
    if (direct) {
        out.put(core, held);
        return;
    }
    const bool zero_pad = conv.zero && (integer ? !conv.has_precision : std::isfinite(value));
    lay_out(out, conv, core, held, length + extra, zero_pad, number_output_limit);
}

void put_string(Output& out, const Conversion& conv, const std::string* text) {
    const int64_t room = string_output_limit - out.length();
    if (room <= 0) return;
    if (conv.modifier_count == 0) {
        if (text) out.put(text->data(), std::min<int64_t>(static_cast<int64_t>(text->size()), room));
        return;
    }
    const char* bytes = text ? text->c_str() : "";
    if (conv.width <= direct_limit && conv.precision <= direct_limit) {
        char format[160];
        build_format(conv, true, conv.precision, format);
        const int length = std::snprintf(out.end(), static_cast<size_t>(room) + 1, format, bytes);
        if (length > 0) out.grow(static_cast<int>(std::min<int64_t>(length, room)));
        return;
    }
    const size_t limit = conv.has_precision ? static_cast<size_t>(conv.precision) : SIZE_MAX;
    const int64_t core_length = static_cast<int64_t>(strnlen(bytes, limit));
    lay_out(out, conv, bytes, core_length, core_length, false, room);
}

// %C: a character code packed into up to four bytes, most significant first.
void put_packed(Output& out, double v) {
    if (!(v > 0)) {
        out.put(' ');
        return;
    }
    if (v >= 4294967295.0) {
        out.fill('\xFF', 4);
        return;
    }
    const auto u = static_cast<uint32_t>(v);
    const int count = u >= (1u << 24) ? 4 : u >= (1u << 16) ? 3 : u >= 256 ? 2 : 1;
    for (int k = count - 1; k >= 0; --k) {
        const auto byte = static_cast<char>((u >> (8 * k)) & 0xFF);
        out.put(byte ? byte : ' ');
    }
}

}  // namespace

int format_into(Program& p, const char* format_begin, const char* format_end, char* buffer, int argc,
                double* const* args) {
    const CLocaleScope c_locale;
    Output out(buffer);
    int next_arg = 0;
    const char* f = format_begin;
    while (f < format_end) {
        if (out.length() > format_output_limit) break;
        if (*f != '%') {
            out.put(*f++);
            continue;
        }
        ++f;
        if (f < format_end && *f == '%') {
            out.put('%');
            ++f;
            continue;
        }
        Conversion conv;
        f = parse_conversion(f, format_end, conv);
        if (!f) return -1;
        const double value = next_arg < argc ? *args[next_arg] : 0.0;
        ++next_arg;
        switch (conv.conversion) {
            case 'c': out.put(static_cast<char>(to_byte(value))); break;
            case 'C': put_packed(out, value); break;
            case 's':
            case 'S': put_string(out, conv, p.get_string(value)); break;
            default: put_number(out, conv, value); break;
        }
    }
    return out.length();
}

int format_string(Program& p, const char* format_begin, const char* format_end, std::string& dest,
                  int argc, double* const* args) {
    char buffer[format_buffer_size];
    const int length = format_into(p, format_begin, format_end, buffer, argc, args);
    if (length >= 0) dest.assign(buffer, static_cast<size_t>(length));
    return length;
}

}  // namespace jsfx
