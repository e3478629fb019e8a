/*
 * Builds the program from the shared literal and named-string tables and the descriptor's memory
 * size, then zeroes every script variable. Variables are looked up by name in a sorted member
 * table, and names not found there are left to the base Program.
 */
#include "effect/kaltrop_program.h"

#include <cstring>

#include "effect/kaltrop_tables.h"

namespace jsfx {

Kaltrop_Program::Kaltrop_Program()
    : Program(kaltrop::literal_table, literal_count, kaltrop::named_string_names, named_string_count, 0,
              program_descriptor()->memory_size) {
    zero_variables();
    init_embedded_files();
}

Kaltrop_Program::~Kaltrop_Program() = default;

void Kaltrop_Program::zero_variables() {
    // A pointer-to-member table lets the same rows zero, name and look up each variable.
    for (const kaltrop::VariableRow& row : kaltrop::variable_table) this->*row.member = 0;
    for (double& v : unnamed) v = 0;
}

void Kaltrop_Program::init_embedded_files() {
    embedded_files = &kaltrop::embedded_placeholder;
    embedded_count = 0;
}

void Kaltrop_Program::clear_variables() { zero_variables(); }

double* Kaltrop_Program::find_variable(const char* name) {
    int lo = 0;
    int hi = named_variable_count;
    // This binary search needs variable_table sorted in strcmp order of its names. If the table is
    // out of order, a lookup misses and falls through to the base class.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int order = std::strcmp(name, kaltrop::variable_table[mid].name);
        if (order == 0) return &(this->*kaltrop::variable_table[mid].member);
        if (order < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return Program::find_variable(name);
}

void Kaltrop_Program::enum_variables(VariableCallback callback, void* user) {
    for (const kaltrop::VariableRow& row : kaltrop::variable_table) callback(row.name, &(this->*row.member), user);
}

}  // namespace jsfx
