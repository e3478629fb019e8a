/*
 * Implements the string built-ins on top of Program's string table. Each call resolves its ids
 * with get_string or get_writable_string and changes the std::string in place. It then returns
 * either the destination number unchanged, or a count, byte, comparison or match flag. Helpers in
 * the anonymous namespace hold the copy, append, compare and match logic, so paired entry points
 * such as strcat and strncat differ only in the limit they pass. Lengths and positions go through
 * to_int, which truncates without the index bias.
 */
#include "jsfx/builtins_string.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "jsfx/convert.h"
#include "jsfx/program.h"

namespace jsfx {
namespace {

int64_t length_of(const std::string& s) { return static_cast<int64_t>(s.size()); }

// A position argument: negative numbers count from the end of the text.
int64_t position_in(const std::string& text, double pos) {
    const int64_t p = to_int(pos);
    // The sign test uses the raw number, not the truncated one: on a 5-byte text, -1 gives 4, and
    // -0.5 truncates to 0 but still counts as negative, giving 5.
    return pos < 0 ? p + length_of(text) : p;
}

// strcat and strncat: append the first `max` bytes of src, or all of it when
// `max` is 0 or at least its length.
double append(Program& p, double* dest, double* src, int64_t max) {
    const double result = *dest;
    std::string* d = p.get_writable_string(*dest);
    if (!d) return result;
    const std::string* s = p.get_string(*src);
    // The check is on the length before appending, so a destination exactly at max_string_length
    // still grows once; the cap limits where appending may start, not the final size.
    if (!s || length_of(*d) > max_string_length) return result;
    const int64_t length = length_of(*s);
    // On "hello", a max of 3 appends "hel"; a max of 0 or 9 appends all five bytes.
    const int64_t count = max > 0 && max < length ? max : length;
    d->append(*s, 0, static_cast<size_t>(count));  // s may be d itself: the text then doubles
    return result;
}

// strcpy and strncpy: `max` < 0 copies everything.
double copy(Program& p, double* dest, double* src, int64_t max) {
    const double result = *dest;
    std::string* d = p.get_writable_string(*dest);
    const std::string* s = p.get_string(*src);
    if (!d || !s) return result;
    const int64_t length = length_of(*s);
    // When a text is copied onto itself, the only possible change is shortening it, so a resize
    // takes the place of the assign.
    if (d == s) {
        if (max >= 0 && max < length) d->resize(static_cast<size_t>(max));
    } else if (max > 0 && max < length) {
        d->assign(*s, 0, static_cast<size_t>(max));
    } else {
        d->assign(*s);
    }
    return result;
}

// The C locale's lower-case mapping: only ASCII letters fold.
int fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Compares up to the first zero byte, as the C library does.
int compare_texts(const std::string* a, const std::string* b, bool fold_case) {
    const auto* x = reinterpret_cast<const unsigned char*>(a ? a->c_str() : "");
    const auto* y = reinterpret_cast<const unsigned char*>(b ? b->c_str() : "");
    if (!fold_case) return std::strcmp(reinterpret_cast<const char*>(x), reinterpret_cast<const char*>(y));
    for (;; ++x, ++y) {
        const int cx = fold(*x), cy = fold(*y);
        // Returns at the first differing byte, or when both reach a zero byte together (cx == cy
        // == 0).
        if (cx != cy || cx == 0) return cx - cy;
    }
}

double match_with(Program& p, double* pattern, double* s, bool fold_case) {
    const std::string* pat = p.get_string(*pattern);
    const std::string* text = p.get_string(*s);
    if (!pat || !text) return 0;
    // An id that names no text makes the result 0, the same as a failed match.
    return wildcard_match(*pat, *text, fold_case) ? 1 : 0;
}

}  // namespace

double strlen(Program& p, double* s) {
    const std::string* text = p.get_string(*s);
    return text ? static_cast<double>(text->size()) : 0.0;
}

double str_setlen(Program& p, double* dest, double* length) {
    const double result = *dest;
    if (std::string* d = p.get_writable_string(*dest)) {
        // Negative lengths clear the text, and 3.9 truncates to 3; growth pads with blanks.
        const int64_t n = std::clamp<int64_t>(to_int(*length), 0, max_string_length);
        d->resize(static_cast<size_t>(n), ' ');
    }
    return result;
}

double strcat(Program& p, double* dest, double* src) { return append(p, dest, src, 0); }

double strncat(Program& p, double* dest, double* src, double* max) {
    // A negative max becomes 0, which append reads as no limit, so a max of -5 appends everything.
    return append(p, dest, src, std::max(0, to_int(*max)));
}

double strcpy(Program& p, double* dest, double* src) { return copy(p, dest, src, -1); }

double strncpy(Program& p, double* dest, double* src, double* max) {
    const double m = *max;
    // m != m catches NaN; negative values and NaN both copy everything. For distinct texts, a max
    // of 0 also copies everything, because copy only limits when max > 0.
    return copy(p, dest, src, m < 0 || m != m ? -1 : to_int(m));
}

double strcpy_substr(Program& p, int argc, double* const* args) {
    if (argc < 3) return 0;
    const double result = *args[0];
    std::string* d = p.get_writable_string(*args[0]);
    if (!d) return result;
    const std::string* s = p.get_string(*args[1]);
    if (!s) return result;
    const int64_t length = length_of(*s);
    int64_t offset = to_int(*args[2]);
    // Offset -2 on 10 bytes gives 8, and -20 clamps to 0.
    if (offset < 0) offset = std::max<int64_t>(0, offset + length);
    int64_t count = length - offset;
    if (argc >= 4) {
        const double max = *args[3];
        const int64_t m = to_int(max);
        // A max at or below the int32 minimum empties the result. Other negatives drop that many
        // bytes from the end: length 10, offset 2, max -3 gives a count of 5.
        if (max <= -2147483648.0)
            count = 0;
        else if (m < 0)
            count += m;
        else
            count = std::min(count, m);
    }
    if (count <= 0 || offset >= length) {
        d->clear();
    } else if (d == s) {
        d->erase(0, static_cast<size_t>(offset));
        d->resize(static_cast<size_t>(count));
    } else {
        d->assign(*s, static_cast<size_t>(offset), static_cast<size_t>(count));
    }
    return result;
}

double strcpy_from(Program& p, int argc, double* const* args) { return strcpy_substr(p, argc, args); }

double str_getchar(Program& p, int argc, double* const* args) {
    if (argc != 2) return 0;
    const std::string* s = p.get_string(*args[0]);
    if (!s) return 0;
    const int64_t pos = position_in(*s, *args[1]);
    // An out-of-range position returns 0, which cannot be told apart from a stored zero byte.
    if (pos < 0 || pos >= length_of(*s)) return 0;
    return static_cast<unsigned char>((*s)[static_cast<size_t>(pos)]);
}

double str_setchar(Program& p, int argc, double* const* args) {
    if (argc != 3 && argc != 4) return 0;
    const double result = *args[0];
    std::string* d = p.get_writable_string(*args[0]);
    if (!d) return result;
    const int64_t length = length_of(*d);
    const int64_t pos = position_in(*d, *args[1]);
    // A position equal to the length appends one byte, and only while the text is at most
    // max_string_length long. Further out, nothing changes: on "abc", 3 appends, -1 replaces 'c',
    // and 4 does nothing.
    if (pos < 0 || pos > length) return result;
    const char byte = static_cast<char>(to_byte(*args[2]));
    if (pos < length)
        (*d)[static_cast<size_t>(pos)] = byte;
    else if (length <= max_string_length)
        d->push_back(byte);
    return result;
}

double strcmp(Program& p, double* a, double* b) {
    // Ids that name no text compare as empty texts; the result is the byte difference, not just
    // its sign.
    return compare_texts(p.get_string(*a), p.get_string(*b), false);
}

double stricmp(Program& p, double* a, double* b) {
    return compare_texts(p.get_string(*a), p.get_string(*b), true);
}

double sprintf(Program& p, int argc, double* const* args) {
    if (argc < 2) return 0;
    const double result = *args[0];
    std::string* d = p.get_writable_string(*args[0]);
    if (!d) return result;
    const std::string* format = p.get_string(*args[1]);
    if (!format) return result;
    // format_string reads everything before it assigns d, so d may be the
    // format itself or one of the %s arguments.
    format_string(p, format->data(), format->data() + format->size(), *d, argc - 2, args + 2);
    return result;
}

double printf(Program& p, int argc, double* const* args) {
    if (argc < 1) return 0;
    const std::string* format = p.get_string(*args[0]);
    if (!format) return 0;
    // A malformed format makes format_into return -1, so nothing is written and the result stays
    // 0.
    char buffer[format_buffer_size];
    const int length =
        format_into(p, format->data(), format->data() + format->size(), buffer, argc - 1, args + 1);
    if (length > 0) std::fwrite(buffer, 1, static_cast<size_t>(length), stdout);
    return 0;
}

double match(Program& p, double* pattern, double* s) { return match_with(p, pattern, s, false); }

double matchi(Program& p, double* pattern, double* s) { return match_with(p, pattern, s, true); }

}  // namespace jsfx
