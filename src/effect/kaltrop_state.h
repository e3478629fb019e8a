#pragma once
// The effect's own state, written and read through the @serialize stream
// (4-byte floats): the A/B choice, the current preset, the help settings,
// every snapshot row that holds settings and the names of the user presets.
// Slider values are not part of it; the processor state carries them.
//
// Current format: -7342, ab_active, preset_current, help_on, help_lang, the
// row count N, N x (row index, 16 cells), -7343, the name count M,
// M x (user slot, 64 name cells). Streams tagged 7102 and 7101, written by
// older versions, are still read.
#include "effect/kaltrop_program.h"

namespace jsfx::kaltrop {

// The @serialize section: writes while the program host saves a state,
// otherwise reads one and then merges its user presets into the shared bank.
void serialize_state(Kaltrop_Program& p);
void write_state(Kaltrop_Program& p);
void read_state(Kaltrop_Program& p);

// A preset_current read from a state: -1, 2..99 (user) or 100..106
// (factory); any other value means no preset (-1).
double valid_preset_code(const Kaltrop_Program& p, double code);

}  // namespace jsfx::kaltrop
