#pragma once
// String built-ins: measure, build, cut, compare, format and match the
// program's texts, each named by a string id (see Program::get_string).
//
// Texts are byte strings that may hold zero bytes; lengths and positions are
// byte counts. A destination that names nothing writable (a literal, an id
// outside every table) makes a built-in do nothing but return its usual
// result. Built-ins that return "the destination" return the number the
// script passed, unchanged.
//
// Built-ins with optional arguments take the argument count and an array of
// argument pointers; the others take one pointer per argument.
#include <cstdint>

#include "jsfx/format_string.h"
#include "jsfx/wildcard_match.h"

namespace jsfx {

class Program;

// Longest length str_setlen sets, and the longest destination that strcat,
// strncat and str_setchar still append to.
inline constexpr int64_t max_string_length = 16384;

// Length in bytes; 0 when the id names nothing.
double strlen(Program& p, double* s);
// Cuts or pads with blanks to `length` (no bias, limited to 0..16384).
double str_setlen(Program& p, double* dest, double* length);
double strcat(Program& p, double* dest, double* src);
double strncat(Program& p, double* dest, double* src, double* max);
double strcpy(Program& p, double* dest, double* src);
double strncpy(Program& p, double* dest, double* src, double* max);
// (dest, src, offset [, max]); 0 with fewer than 3 arguments.
double strcpy_substr(Program& p, int argc, double* const* args);
// Second entry point of strcpy_substr; forwards its arguments unchanged.
double strcpy_from(Program& p, int argc, double* const* args);
// (string, position): the byte 0..255, or 0.
double str_getchar(Program& p, int argc, double* const* args);
// (dest, position, value [, ignored]); 0 unless 3 or 4 arguments.
double str_setchar(Program& p, int argc, double* const* args);
double strcmp(Program& p, double* a, double* b);
double stricmp(Program& p, double* a, double* b);
// (dest, format, values...); 0 with fewer than 2 arguments.
double sprintf(Program& p, int argc, double* const* args);
// (format, values...): writes to standard output; returns 0.
double printf(Program& p, int argc, double* const* args);
// (pattern, string): 1 for a match, else 0.
double match(Program& p, double* pattern, double* s);
double matchi(Program& p, double* pattern, double* s);

}  // namespace jsfx
