// The single-line text field of the preset-name dialog. The text is UTF-8
// in one of the program's strings; the caret (pt_pos) and the first visible
// byte (pt_view) are byte offsets that always sit on the first byte of a
// character. Keys edit the text and move the caret by whole characters; the
// view scrolls so the caret stays visible; a click puts the caret on the
// character boundary nearest to it. The caller draws the box, pt_visible
// and the caret at pt_caret_x.
#include <cmath>

#include "effect/editor/script_bits.h"
#include "effect/editor/script_call.h"
#include "effect/kaltrop_program.h"
#include "effect/kaltrop_string_ids.h"
#include "effect/script_ops.h"
#include "jsfx/builtins_string.h"
#include "jsfx/gfx/builtins/text.h"

namespace jsfx {

using script::call;
using script::equal;
using script::truth;

namespace {

// Special keys, each in both byte orders of its multi-character code.
constexpr double left_keys[] = {1818584692, 1952867692};
constexpr double right_keys[] = {1919379572, 1952999282};
constexpr double home_keys[] = {1752132965, 1701670760};
constexpr double end_keys[] = {6647396, 6581861};
constexpr double delete_keys[] = {6579564, 7103844, 127};
constexpr double up_keys[] = {30064, 28789};
constexpr double backspace_key = 8;
constexpr double first_function_key = 26161;  // F1..F12
constexpr double last_function_key = 26172;

constexpr double first_printable = 32;
constexpr double delete_char = 127;
constexpr double last_code_point = 0x10FFFF;
constexpr double first_surrogate = 55296;
constexpr double last_surrogate = 57343;


template <size_t N>
bool is_key(double key, const double (&codes)[N]) {
    for (double code : codes)
        if (equal(key, code)) return true;
    return false;
}

double named(Kaltrop_Program::NamedString s) { return string_ids::named_base + s; }

double length_of(Program& p, double text) { return jsfx::strlen(p, &text); }

double byte_at(Program& p, double text, double pos) { return call(jsfx::str_getchar, p, text, pos); }

bool continues_character(double byte) { return byte >= 128 && byte <= 191; }

// dest = the text from byte `from` to its end.
void copy_tail(Program& p, double dest, double text, double from) { call(jsfx::strcpy_substr, p, dest, text, from); }

void cut(Program& p, double text, double length) { jsfx::str_setlen(p, &text, &length); }

void append(Program& p, double dest, double src) { jsfx::strcat(p, &dest, &src); }

// Appends one byte to pt_char.
void append_byte(Program& p, double byte) {
    call(jsfx::sprintf, p, named(Kaltrop_Program::pt_byte_string), kaltrop::char_format_literal, byte);
    append(p, named(Kaltrop_Program::pt_char_string), named(Kaltrop_Program::pt_byte_string));
}

}  // namespace

double Kaltrop_Program::field_key(double text, double key, double limit) {
    if (is_key(key, left_keys)) {
        pt_pos = caret_left(text, pt_pos);
    } else if (is_key(key, right_keys)) {
        pt_pos = caret_right(text, pt_pos);
    } else if (is_key(key, home_keys)) {
        pt_pos = 0;
    } else if (is_key(key, end_keys)) {
        pt_pos = length_of(*this, text);
    } else if (equal(key, backspace_key)) {
        const double b = caret_left(text, pt_pos);
        field_delete(text, b, pt_pos);
        pt_pos = b;
    } else if (is_key(key, delete_keys)) {
        field_delete(text, pt_pos, caret_right(text, pt_pos));
    } else if (is_key(key, up_keys) || (key >= first_function_key && key <= last_function_key)) {
        // not for a text field
    } else {
        field_insert(text, key, limit);
    }
    return pt_pos;
}

double Kaltrop_Program::field_insert(double text, double ch, double limit) {
    const int bytes = ch < 128 ? 1 : ch < 2048 ? 2 : ch < 65536 ? 3 : 4;
    if (!(ch >= first_printable && ch <= last_code_point) || equal(ch, delete_char) ||
        (ch >= first_surrogate && ch <= last_surrogate))
        return 0;
    if (length_of(*this, text) + bytes >= limit) return 0;  // the text holds at most limit - 1 bytes

    // UTF-8: a lead byte, then six bits per continuation byte.
    double dest = named(pt_char_string), empty = kaltrop::empty_literal;
    jsfx::strcpy(*this, &dest, &empty);
    if (bytes == 1) {
        append_byte(*this, ch);
    } else {
        static constexpr double lead_mark[] = {0, 0, 192, 224, 240};
        append_byte(*this, std::floor(ch / std::pow(64, bytes - 1)) + lead_mark[bytes]);
        if (bytes == 4) append_byte(*this, script::bit_or(script::bit_and(std::floor(ch / 4096), 63), 128));
        if (bytes >= 3) append_byte(*this, script::bit_or(script::bit_and(std::floor(ch / 64), 63), 128));
        append_byte(*this, script::bit_or(script::bit_and(ch, 63), 128));
    }

    copy_tail(*this, named(pt_tail_string), text, pt_pos);
    cut(*this, text, pt_pos);
    append(*this, text, named(pt_char_string));
    append(*this, text, named(pt_tail_string));
    pt_pos = pt_pos + bytes;
    return pt_pos;
}

double Kaltrop_Program::field_delete(double text, double start, double end) {
    copy_tail(*this, named(pt_tail_string), text, end);
    cut(*this, text, start);
    append(*this, text, named(pt_tail_string));
    return 0;
}

double Kaltrop_Program::caret_left(double text, double p) {
    p = script::max(0, p - 1);
    for (int64_t left = script::max_loop_count; left > 0 && p > 0 && continues_character(byte_at(*this, text, p));
         --left)
        p = p - 1;
    return p;
}

double Kaltrop_Program::caret_right(double text, double p) {
    const double length = length_of(*this, text);
    p = script::min(p + 1, length);
    for (int64_t left = script::max_loop_count;
         left > 0 && p < length && continues_character(byte_at(*this, text, p)); --left)
        p = p + 1;
    return p;
}

double Kaltrop_Program::field_end(double text) {
    pt_pos = length_of(*this, text);
    pt_view = 0;
    return pt_pos;
}

double Kaltrop_Program::text_width(double text, double from, double to) {
    double piece = named(pt_measure_string);
    call(jsfx::strcpy_substr, *this, piece, text, from, to - from);
    double w = 0, h = 0;
    gfx_measurestr(*this, &piece, &w, &h);
    return w;
}

double Kaltrop_Program::field_caret(double text, double avail) {
    const double length = length_of(*this, text);
    pt_pos = script::min(pt_pos, length);
    pt_view = script::min(pt_view, pt_pos);

    // The caret past the right edge: the view follows it.
    for (int64_t left = script::max_loop_count;
         left > 0 && pt_view < pt_pos && text_width(text, pt_view, pt_pos) > avail; --left)
        pt_view = caret_right(text, pt_view);
    // Room on the left: the view moves back while everything from it to the end fits.
    for (int64_t left = script::max_loop_count; left > 0 && pt_view > 0; --left) {
        const double l = caret_left(text, pt_view);
        if (text_width(text, l, length) > avail) break;
        pt_view = l;
    }
    // The visible part ends at the last character that still fits.
    double e = pt_view;
    for (int64_t left = script::max_loop_count; left > 0 && e < length; --left) {
        const double o = caret_right(text, e);
        if (text_width(text, pt_view, o) > avail) break;
        e = o;
    }
    call(jsfx::strcpy_substr, *this, named(pt_visible_string), text, pt_view, e - pt_view);
    pt_caret_x = text_width(text, pt_view, pt_pos);
    return pt_caret_x;
}

double Kaltrop_Program::draw_field(double x, double y, double w, double h, double text, double pad, double click,
                                   double click_x, double click_y) {
    const double avail = script::max(1, w - 2 * pad - 2);
    field_caret(text, avail);
    if (truth(click) && x <= click_x && click_x < x + w && y <= click_y && click_y < y + h) {
        // Step over the visible characters while the click lies past the middle of the next one.
        const double length = length_of(*this, text);
        double c = pt_view, width = 0;
        for (int64_t left = script::max_loop_count; left > 0 && c < length; --left) {
            const double o = caret_right(text, c);
            const double wo = text_width(text, pt_view, o);
            if (!(click_x - x - pad >= (width + wo) / 2)) break;
            c = o;
            width = wo;
        }
        pt_pos = c;
        field_caret(text, avail);
    }
    return pt_caret_x;
}

}  // namespace jsfx
