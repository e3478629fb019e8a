/*
 * Moves settings between the host's sliders and snapshot rows in memory. snap_store copies sliders
 * 1..10 into a row, and load_parameters writes a row back through preset_value, skipping the
 * theme, then asks for an undo point. A/B switching, factory stepping and the user preset menu are
 * built on these rows, with user slot s at row snap_user + s. first_free_user refreshes those rows
 * from the shared bank before it scans them.
 */
#include "effect/kaltrop_presets.h"

#include <algorithm>

#include "effect/kaltrop_string_ids.h"
#include "effect/kaltrop_user_bank.h"
#include "effect/script_ops.h"
#include "jsfx/builtins_slider.h"
#include "jsfx/builtins_string.h"
#include "jsfx/shared_cell.h"

namespace jsfx::kaltrop {

using script::cell;
using script::equal;
using script::flush;

namespace {

// The editor runs these on its own thread while the audio thread reads the sliders.
double& slider_at(Kaltrop_Program& p, double i) { return *jsfx::slider(p, &i); }

// A sliderchange with -1 asks the host for an undo point instead of reporting a single slider.
void ask_for_undo_point(Kaltrop_Program& p) {
    double undo = -1;
    jsfx::sliderchange(p, &undo);
}

// Loads every preset parameter of the row starting at memory cell `row`.
void load_parameters(Kaltrop_Program& p, double row) {
    for (int i = 1; i <= parameter_count; ++i)
        if (i != theme_param) store_shared(slider_at(p, i), preset_value(cell(p, row + i), i));
    ask_for_undo_point(p);
}

}  // namespace

double snap_row(Kaltrop_Program& p, double r) { return flush(p.snaps + r * p.snap_size); }

double snap_valid(Kaltrop_Program& p, double r) { return cell(p, snap_row(p, r)) > 0 ? 1 : 0; }

double snap_store(Kaltrop_Program& p, double r) {
    const double row = snap_row(p, r);
    cell(p, row) = 1;
    for (int i = 1; i <= parameter_count; ++i) cell(p, row + i) = load_shared(slider_at(p, i));
    return 0;
}

double snap_load(Kaltrop_Program& p, double r) {
    if (snap_valid(p, r) > 0) load_parameters(p, snap_row(p, r));
    return 0;
}

double param_in_preset(Kaltrop_Program&, double i) {
    return i >= 1 && i <= parameter_count && !equal(i, theme_param) ? 1 : 0;
}

double ab_switch(Kaltrop_Program& p, double t) {
    if (equal(t, p.ab_active)) return 0;
    // The outgoing slot is stored first, so switching back restores its edits. Example: with A
    // active and B empty, A is stored and B takes the same values, so nothing audible changes.
    snap_store(p, p.ab_active);
    if (snap_valid(p, t) > 0)
        snap_load(p, t);
    else
        snap_store(p, t);
    p.ab_active = t;
    return 0;
}

double ab_copy(Kaltrop_Program& p) {
    return snap_store(p, equal(p.ab_active, p.snap_a) ? p.snap_b : p.snap_a);
}

double fact_apply(Kaltrop_Program& p, double n) {
    load_parameters(p, flush(p.fact + n * p.snap_size));
    p.preset_current = flush(p.preset_default + n);
    return 0;
}

double fact_step(Kaltrop_Program& p, double d) {
    const double c = flush(p.preset_current - p.preset_default);
    double target;
    // Example with num_fact 7: c = 6, d = +1 gives mod(14, 7) = 0, which wraps to Default; c = 0,
    // d = -1 gives mod(6, 7) = 6.
    if (c >= 0 && c < p.num_fact)
        target = script::mod(c + d + p.num_fact, p.num_fact);
    else
        target = d > 0 ? 0 : flush(p.num_fact - 1);
    return fact_apply(p, target);
}

double first_free_user(Kaltrop_Program& p) {
    bank_refresh(p);
    double s = 0;
    for (int64_t left = script::loop_count(p.num_user); left > 0; --left, s = s + 1)
        if (snap_valid(p, s + p.snap_user) <= 0) return s;
    return -1;
}

double menu_user_list(Kaltrop_Program& p) {
    double k = 0;
    double s = 0;
    for (int64_t left = script::loop_count(p.num_user); left > 0; --left, s = s + 1) {
        if (snap_valid(p, s + p.snap_user) <= 0) continue;
        cell(p, p.pm_ulist + k) = s;
        k = k + 1;
    }
    p.pm_un = k;
    return k;
}

double menu_count(Kaltrop_Program& p, double category) {
    if (equal(category, 1)) return flush(p.num_fact - 1);
    // Factory gives num_fact - 1 (6), leaving out one factory row; User gives one entry more than
    // the number of used slots.
    if (equal(category, 2)) return menu_user_list(p) + 1;
    return 0;
}

double preset_display_name(Kaltrop_Program& p, double s, double dest) {
    name_load(p, s, dest);
    // Example: unnamed slot 0 is printed through user_format_literal with number 1.
    if (jsfx::strlen(p, &dest) == 0) {
        double format = user_format_literal;
        double number = flush(s + 1);
        double* args[] = {&dest, &format, &number};
        jsfx::sprintf(p, 3, args);
    }
    return dest;
}

double local_slot_used(Kaltrop_Program& p, double s) { return snap_valid(p, s + p.snap_user); }

}  // namespace jsfx::kaltrop
