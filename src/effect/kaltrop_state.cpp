// @serialize: the effect's saved state.
#include "effect/kaltrop_state.h"

#include <algorithm>
#include <cmath>

#include "effect/kaltrop_presets.h"
#include "effect/kaltrop_user_bank.h"
#include "effect/script_ops.h"
#include "jsfx/builtins_file.h"
#include "jsfx/builtins_memory.h"

namespace jsfx {

// serialize_state picks the direction from the stream, so this one section both saves and loads.
void Kaltrop_Program::on_serialize() { kaltrop::serialize_state(*this); }

namespace kaltrop {

using script::cell;
using script::equal;
using script::flush;

namespace {

// Each tag opens a format: state_tag the current one, names_tag_value its names section and
// oldest_tag the oldest one, whose rows carry only oldest_row_cells cells each.
constexpr double state_tag = -7342;
constexpr double names_tag_value = -7343;
constexpr double oldest_tag = 7101;
constexpr double oldest_row_cells = 8;

// Handle 0 is the @serialize stream; file_avail on it is negative while the host is saving, which
// serialize_state relies on.
double stream_avail(Kaltrop_Program& p) {
    double handle = 0;
    return jsfx::file_avail(p, &handle);
}

// The same call writes v when saving and overwrites v when loading, so write and read paths stay
// symmetric.
void stream_var(Kaltrop_Program& p, double& v) {
    double handle = 0;
    jsfx::file_var(p, &handle, &v);
}

void stream_mem(Kaltrop_Program& p, double index, double count) {
    double handle = 0;
    jsfx::file_mem(p, &handle, &index, &count);
}

// Reads past `count` values; file_mem drops what lands beyond the memory block.
void stream_skip(Kaltrop_Program& p, double count) { stream_mem(p, p.memory_size, count); }

// Zeroes count cells from start through the script's memset.
void clear_cells(Kaltrop_Program& p, double start, double count) {
    double zero = 0;
    jsfx::memset(p, &start, &zero, &count);
}

// User names lie back to back, user_name_len cells each: slot 2 with a length of 64 starts at
// user_names + 128.
double name_addr(Kaltrop_Program& p, double s) { return flush(p.user_names + s * p.user_name_len); }
bool user_row_valid(Kaltrop_Program& p, double s) { return snap_valid(p, s + p.snap_user) > 0; }

// Any ab_active other than snap_b becomes snap_a, and help_lang becomes 0 or 1 around 0.5, so odd
// stored values still give a valid state.
void normalise(Kaltrop_Program& p) {
    p.ab_active = equal(p.ab_active, p.snap_b) ? p.snap_b : p.snap_a;
    p.help_lang = p.help_lang >= 0.5 ? 1 : 0;
}

// A state from elsewhere may carry anything in its rows and names.
void repair_snapshots_and_names(Kaltrop_Program& p) {
    double r = 0;
    // Each row and each name is repaired in place through a cell reference, whether or not the
    // stream touched it.
    for (int64_t left = script::loop_count(p.num_snap); left > 0; --left, r = r + 1) {
        const double row = snap_row(p, r);
        repair_row([&](int i) -> double& { return cell(p, row + i); });
    }
    double s = 0;
    for (int64_t left = script::loop_count(p.num_user); left > 0; --left, s = s + 1) {
        const double name = name_addr(p, s);
        repair_name([&](int i) -> double& { return cell(p, name + i); }, static_cast<int>(p.user_name_len));
    }
}

// Reads `count` entries, each an index and `cells` values for the block the
// index names; an entry whose index is outside 0..limit - 1 stores nothing
// but still consumes its values, so the entries after it stay in step.
template <class BlockAt>
void read_entries(Kaltrop_Program& p, int64_t count, double& index, double limit, double cells, BlockAt&& block_at) {
    for (int64_t left = count; left > 0; --left) {
        stream_var(p, index);
        // A fractional index such as 2.7 is taken as row 2 before the range test.
        index = std::floor(index);
        if (index >= 0 && index < limit)
            stream_mem(p, block_at(index), cells);
        else
            stream_skip(p, cells);
    }
}

void read_rows(Kaltrop_Program& p) {
    stream_var(p, p.st_n);
    // A written state holds each row at most once.
    const int64_t rows = std::min(script::loop_count(p.st_n), script::loop_count(p.num_snap));
    read_entries(p, rows, p.snap_i, p.num_snap, p.snap_size, [&](double r) { return snap_row(p, r); });
}

void read_names(Kaltrop_Program& p) {
    // Names are cleared first, so a state without a valid names section leaves every user slot
    // unnamed.
    clear_cells(p, p.user_names, flush(p.num_user * p.user_name_len));
    // -1 means no slot is being edited or waiting to be saved.
    p.name_edit_slot = p.name_saved_slot = -1;
    if (stream_avail(p) <= 0) return;
    stream_var(p, p.names_tag);
    if (!equal(p.names_tag, names_tag_value)) return;
    stream_var(p, p.names_count);
    // A count outside 1..num_user drops the whole names section.
    if (!(p.names_count >= 1 && p.names_count <= p.num_user)) return;
    read_entries(p, script::loop_count(p.names_count), p.names_slot, p.num_user, p.user_name_len,
                 [&](double s) { return name_addr(p, s); });
}

}  // namespace

double valid_preset_code(const Kaltrop_Program& p, double code) {
    // Rounds to the nearest integer and rejects values further than epsilon from it: 100.0 passes
    // the factory range test, 100.4 gives -1.
    const double c = std::floor(code + 0.5);
    if (!(std::fabs(code - c) < script::epsilon)) return -1;
    const bool user = c >= p.snap_user && c < p.snap_user + p.num_user;
    const bool factory = c >= p.preset_default && c < p.preset_default + p.num_fact;
    return user || factory ? c : -1;
}

void serialize_state(Kaltrop_Program& p) {
    // The tag is set before writing so the first value out is always the current format's tag.
    p.state_mark = state_tag;
    if (stream_avail(p) < 0)
        write_state(p);
    else
        read_state(p);
}

void write_state(Kaltrop_Program& p) {
    stream_var(p, p.state_mark);
    stream_var(p, p.ab_active);
    stream_var(p, p.preset_current);
    stream_var(p, p.help_on);
    stream_var(p, p.help_lang);

    // Valid rows are counted in a first pass because the count must precede the entries in the
    // stream.
    p.st_n = 0;
    p.st_v = 0;
    for (int64_t left = script::loop_count(p.num_snap); left > 0; --left, p.st_v = p.st_v + 1)
        if (snap_valid(p, p.st_v) > 0) p.st_n = p.st_n + 1;
    stream_var(p, p.st_n);
    p.st_v = 0;
    for (int64_t left = script::loop_count(p.num_snap); left > 0; --left, p.st_v = p.st_v + 1) {
        if (snap_valid(p, p.st_v) <= 0) continue;
        p.snap_i = p.st_v;
        stream_var(p, p.snap_i);
        stream_mem(p, snap_row(p, p.snap_i), p.snap_size);
    }
    // ab_active and help_lang were written as they stood, and are normalised only after being
    // written.
    normalise(p);

    p.names_tag = names_tag_value;
    stream_var(p, p.names_tag);
    p.names_count = 0;
    double s = 0;
    for (int64_t left = script::loop_count(p.num_user); left > 0; --left, s = s + 1)
        if (user_row_valid(p, s)) p.names_count = p.names_count + 1;
    stream_var(p, p.names_count);
    p.names_slot = 0;
    for (int64_t left = script::loop_count(p.num_user); left > 0; --left, p.names_slot = p.names_slot + 1) {
        if (!user_row_valid(p, p.names_slot)) continue;
        stream_var(p, p.names_slot);
        stream_mem(p, name_addr(p, p.names_slot), p.user_name_len);
    }
}

void read_state(Kaltrop_Program& p) {
    // An empty stream leaves ser_fmt 0, which matches no tag and so falls to the defaults.
    p.ser_fmt = 0;
    if (stream_avail(p) > 0) stream_var(p, p.ser_fmt);
    // Rows are zeroed first so any row the stream does not name ends up empty.
    clear_cells(p, p.snaps, flush(p.num_snap * p.snap_size));

    if (equal(p.ser_fmt, state_tag)) {
        stream_var(p, p.ab_active);
        stream_var(p, p.preset_current);
        stream_var(p, p.help_on);
        stream_var(p, p.help_lang);
        read_rows(p);
    } else if (equal(p.ser_fmt, p.ser_tag)) {
        stream_var(p, p.ab_active);
        stream_var(p, p.preset_current);
        stream_mem(p, p.snaps, flush((p.old_num_user + p.snap_user) * p.snap_size));
        stream_var(p, p.help_on);
        stream_var(p, p.help_lang);
    } else {
        // Unknown formats keep slot A and the default preset; the oldest format also fills the
        // first 8 cells of A and B.
        p.ab_active = p.snap_a;
        p.preset_current = p.preset_default;
        if (equal(p.ser_fmt, oldest_tag)) {
            stream_var(p, p.ab_active);
            stream_mem(p, snap_row(p, p.snap_a), oldest_row_cells);
            stream_mem(p, snap_row(p, p.snap_b), oldest_row_cells);
        }
    }
    // A loaded state always starts with the preset menu closed.
    p.pm_open = 0;
    normalise(p);
    p.preset_current = valid_preset_code(p, p.preset_current);

    read_names(p);
    // Repair follows the name reading so both rows and names from any format are checked before
    // bank_sync merges them.
    repair_snapshots_and_names(p);
    bank_sync(p);
}

}  // namespace kaltrop
}  // namespace jsfx
