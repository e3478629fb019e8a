#pragma once
// Settings snapshots, the A/B comparison slots, the factory presets and the
// coding of the current preset: the script functions the editor's header,
// preset menu and name dialog call.
//
// Snapshot row r (0..99) is 16 memory cells at snaps + 16 r: cell 0 the valid
// flag, cells 1..10 sliders 1..10, cells 11..15 spare. Row 0 is slot A, row 1
// slot B, row 2 + s the local copy of user preset s. `preset_current` is
// 100 + n for factory preset n, 2 + s for user preset s, -1 for none.
// Presets never change the colour theme (theme_param): rows store it, loads skip it.
#include "effect/kaltrop_preset_row.h"
#include "effect/kaltrop_program.h"

namespace jsfx::kaltrop {

double snap_row(Kaltrop_Program& p, double r);
double snap_valid(Kaltrop_Program& p, double r);
// Stores sliders 1..10 (the theme too) into row r and marks it valid.
double snap_store(Kaltrop_Program& p, double r);
// Loads a valid row into the sliders (not the theme) and asks for an undo
// point; an empty row changes nothing.
double snap_load(Kaltrop_Program& p, double r);
double param_in_preset(Kaltrop_Program& p, double i);

// Switches to comparison slot t, keeping the sound when t was never stored.
double ab_switch(Kaltrop_Program& p, double t);
// Stores the current settings into the slot that is not active.
double ab_copy(Kaltrop_Program& p);

double fact_apply(Kaltrop_Program& p, double n);
// The next (d > 0) or previous factory preset, wrapping around; from a user
// preset or none, +1 gives the first and -1 the last.
double fact_step(Kaltrop_Program& p, double d);

// The smallest free user slot, or -1. Reads the preset files first (so a slot
// another process has filled is not offered), which reloads the local copies:
// call it when the user asks to save, not for drawing.
double first_free_user(Kaltrop_Program& p);
// Writes the used user slots, ascending, into pm_ulist; sets and returns pm_un.
double menu_user_list(Kaltrop_Program& p);
double menu_count(Kaltrop_Program& p, double category);
// The slot's name, or "User <s + 1>" when it has none, into string dest.
double preset_display_name(Kaltrop_Program& p, double s, double dest);
double local_slot_used(Kaltrop_Program& p, double s);

}  // namespace jsfx::kaltrop
