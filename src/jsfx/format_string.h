#pragma once
// The formatter behind sprintf and printf: a small printf dialect over
// script numbers and string ids, independent of the process locale.
#include <cstdint>
#include <string>

namespace jsfx {

class Program;

// A number as one byte (str_setchar, %c): NaN 0, at or above 2^31 - 1 gives
// 255, at or below -2^31 gives 0, else the low 8 bits of the truncation.
inline unsigned char to_byte(double v) {
    if (v != v || v <= -2147483648.0) return 0;
    if (v >= 2147483647.0) return 255;
    return static_cast<unsigned char>(static_cast<int32_t>(v) & 0xFF);
}

// Once the output holds more than this many bytes the rest of the format is
// dropped.
inline constexpr int format_output_limit = 16255;
// Size of the fixed buffer `format_into` writes.
inline constexpr int format_buffer_size = 16384;

// Formats the bytes [format_begin, format_end) (zero bytes are ordinary
// bytes) with the values *args[0..argc); conversions past the last argument
// take 0. Returns the output length and makes `dest` the output, or returns
// -1 for a malformed format and leaves `dest` as it was. `dest` may be one of
// the texts being read (the format itself, or a %s argument).
int format_string(Program& p, const char* format_begin, const char* format_end, std::string& dest,
                  int argc, double* const* args);

// The same into `out` (format_buffer_size bytes); no allocation.
int format_into(Program& p, const char* format_begin, const char* format_end, char* out, int argc,
                double* const* args);

}  // namespace jsfx
