#pragma once
// Constant tables of the compiled effect, shared by its translation units.
#include "effect/kaltrop_program.h"

namespace jsfx::kaltrop {

struct VariableRow {
    const char* name;
    double Kaltrop_Program::*member;
};

// Sorted by name in byte order (strcmp), so lookups can bisect it.
extern const VariableRow variable_table[Kaltrop_Program::named_variable_count];
// Literal n has the string id 10000 + n.
extern const Literal literal_table[Kaltrop_Program::literal_count];
// Named string n has the string id 90000 + n; names without the leading '#'.
extern const char* const named_string_names[Kaltrop_Program::named_string_count];
// The program embeds no file; lookups are kept off this row by a count of 0.
extern const EmbeddedFile embedded_placeholder;

}  // namespace jsfx::kaltrop
