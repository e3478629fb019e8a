#include "effect/kaltrop_user_bank.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "effect/kaltrop_preset_row.h"
#include "effect/kaltrop_string_ids.h"
#include "effect/script_ops.h"
#include "jsfx/builtins_memory.h"
#include "jsfx/builtins_string.h"
#include "jsfx/gmem.h"
#include "jsfx/preset_files.h"

namespace jsfx::kaltrop {

using script::cell;
using script::equal;
using script::flush;
using script::not_equal;

namespace {

// Proof of holding the process-wide bank lock; the bank helpers below take
// one so that no caller can reach the shared cells without it.
class BankLock {
public:
    BankLock() : lock_(mutex()) {}
    explicit BankLock(std::try_to_lock_t) : lock_(mutex(), std::try_to_lock) {}
    bool owns() const { return lock_.owns_lock(); }

private:
    static std::mutex& mutex() {
        static std::mutex bank_mutex;
        return bank_mutex;
    }
    std::unique_lock<std::mutex> lock_;
};

double& bank_cell(Kaltrop_Program& p, double index) { return jsfx::gmem(p, index); }
double& revision(Kaltrop_Program& p) { return bank_cell(p, p.ub_gmem + 1); }
double folder_id() { return string_ids::named_base + Kaltrop_Program::ub_folder_string; }

// @init describes the bank; before that there is nothing to work on.
bool described(const Kaltrop_Program& p) { return p.ub_n > 0; }
// A slot outside the records would reach the bank's header cells.
bool user_slot(const Kaltrop_Program& p, double s) { return s >= 0 && s < p.ub_n; }
bool set_up(Kaltrop_Program& p) { return equal(bank_cell(p, p.ub_gmem), p.ub_magic); }

bool local_used(Kaltrop_Program& p, double s) { return cell(p, local_segment_addr(p, 0, s)) > 0; }

double first_free_local(Kaltrop_Program& p) {
    double s = 0;
    for (int64_t left = script::loop_count(p.ub_n); left > 0; --left, s = s + 1)
        if (!local_used(p, s)) return s;
    return -1;
}

double first_free_record(Kaltrop_Program& p, const BankLock&) {
    double j = 0;
    for (int64_t left = script::loop_count(p.ub_n); left > 0; --left, j = j + 1)
        if (bank_record_used(p, j) <= 0) return j;
    return -1;
}

// Calls f(local cell, bank cell) for every cell of local slot s and record j,
// segment by segment; stops when f returns false.
template <class F>
bool for_each_cell(Kaltrop_Program& p, double s, double j, F&& f) {
    double k = 0;
    for (int64_t seg = script::loop_count(bank_segment_count); seg > 0; --seg, k = k + 1) {
        const double local = local_segment_addr(p, k, s);
        const double bank = flush(bank_record(p, j) + bank_segment_offset(p, k));
        double i = 0;
        for (int64_t left = script::loop_count(segment_len(p, k)); left > 0; --left, i = i + 1)
            if (!f(cell(p, local + i), bank_cell(p, bank + i))) return false;
    }
    return true;
}

bool slot_equal(Kaltrop_Program& p, double s, double j, const BankLock&) {
    return for_each_cell(p, s, j, [](double local, double bank) { return near_equal(local, bank) > 0; });
}

void copy_slot(Kaltrop_Program& p, double s, double j, bool to_bank, const BankLock&) {
    for_each_cell(p, s, j, [to_bank](double& local, double& bank) {
        if (to_bank)
            bank = local;
        else
            local = bank;
        return true;
    });
}

// Writes record s to its file, or removes the file of a free record.
void write_slot(Kaltrop_Program& p, double s, const BankLock&) {
    double slot = s, first = 0, count = 0, name_first = 0, name_length = 0, folder = folder_id();
    if (bank_record_used(p, s) > 0) {
        first = bank_record(p, s);
        count = bank_record_len(p);
        if (p.ub_name_seg >= 0) {
            name_first = flush(first + bank_segment_offset(p, p.ub_name_seg));
            name_length = segment_len(p, p.ub_name_seg);
        }
    }
    double* args[] = {&slot, &first, &count, &name_first, &name_length, &folder};
    jsfx::preset_save(p, 6, args);
}

// Values read from files or an old gmem file may be anything: slider values
// are brought into range and names end at their first invalid code, so that
// equal presets compare equal and nothing invalid reaches the sliders.
void repair_record(Kaltrop_Program& p, double s, const BankLock&) {
    const double record = bank_record(p, s);
    if (segment_len(p, 0) == row_cells)
        repair_row([&](int i) -> double& { return bank_cell(p, record + i); });
    if (p.ub_name_seg >= 0) {
        const double name = flush(record + bank_segment_offset(p, p.ub_name_seg));
        repair_name([&](int i) -> double& { return bank_cell(p, name + i); },
                    static_cast<int>(segment_len(p, p.ub_name_seg)));
    }
}

// The record's cells, for telling whether re-reading the files changed it.
std::vector<double> record_cells(Kaltrop_Program& p, double s, const BankLock&) {
    std::vector<double> cells(static_cast<size_t>(script::loop_count(bank_record_len(p))));
    const double record = bank_record(p, s);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = bank_cell(p, record + static_cast<double>(i));
    return cells;
}

bool record_unchanged(Kaltrop_Program& p, double s, const std::vector<double>& before, const BankLock& lock) {
    const std::vector<double> after = record_cells(p, s, lock);
    const bool used_before = !before.empty() && before[0] > 0;
    const bool used_after = !after.empty() && after[0] > 0;
    if (!used_before || !used_after) return used_before == used_after;
    for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i] && (before[i] == before[i] || after[i] == after[i])) return false;
    return true;
}

// Imports the preset files into the bank (a record without a file becomes
// free), or, when the folder does not exist yet, exports every used record.
// Returns whether any record changed.
bool load_files(Kaltrop_Program& p, const BankLock& lock) {
    double folder = folder_id();
    double probe_slot = -1, zero = 0;
    double* probe[] = {&probe_slot, &zero, &zero, &folder};
    const bool import = jsfx::preset_load(p, 4, probe) >= 0;

    bool changed = false;
    double s = 0;
    for (int64_t left = script::loop_count(p.ub_n); left > 0; --left, s = s + 1) {
        const std::vector<double> before = record_cells(p, s, lock);
        if (import) {
            double slot = s, dest = bank_record(p, s), max = bank_record_len(p);
            double* args[] = {&slot, &dest, &max, &folder};
            if (jsfx::preset_load(p, 4, args) <= 0) bank_cell(p, dest) = 0;
        }
        repair_record(p, s, lock);
        if (!import && bank_record_used(p, s) > 0) write_slot(p, s, lock);
        changed = !record_unchanged(p, s, before, lock) || changed;
    }
    return changed;
}

void advance_revision(Kaltrop_Program& p, const BankLock&) { revision(p) = flush(revision(p) + 1); }

void reload(Kaltrop_Program& p, const BankLock& lock) {
    // A name dialog open on a slot that was free, and that another instance
    // has filled meanwhile, moves on to a free slot so its save cannot
    // overwrite that preset (or closes when none is left).
    const double editing = p.name_edit_slot;
    const bool editing_free = user_slot(p, editing) && !local_used(p, editing);

    double s = 0;
    for (int64_t left = script::loop_count(p.ub_n); left > 0; --left, s = s + 1) copy_slot(p, s, s, false, lock);
    p.ub_seen_rev = revision(p);

    const double current = current_user_slot(p);
    if (current >= 0 && !local_used(p, current)) p.preset_current = -1;
    if (editing_free && local_used(p, editing)) p.name_edit_slot = first_free_local(p);
}

void sync(Kaltrop_Program& p, const BankLock& lock) {
    if (!set_up(p)) {
        double j = 0;
        for (int64_t left = script::loop_count(p.ub_n); left > 0; --left, j = j + 1) bank_cell(p, bank_record(p, j)) = 0;
        revision(p) = 0;
        bank_cell(p, p.ub_gmem) = p.ub_magic;
    }
    load_files(p, lock);

    const double current = current_user_slot(p);
    double next = current;
    double s = 0;
    for (int64_t left = script::loop_count(p.ub_n); left > 0; --left, s = s + 1) {
        if (!local_used(p, s)) continue;
        double target = -1;
        double j = 0;
        for (int64_t records = script::loop_count(p.ub_n); records > 0; --records, j = j + 1) {
            if (bank_record_used(p, j) > 0 && slot_equal(p, s, j, lock)) {
                target = j;
                break;
            }
        }
        if (target < 0) {
            target = bank_record_used(p, s) > 0 ? first_free_record(p, lock) : s;
            if (target >= 0) {
                copy_slot(p, s, target, true, lock);
                write_slot(p, target, lock);
            }
        }
        if (equal(s, current)) next = target;
    }
    advance_revision(p, lock);
    if (not_equal(next, current)) select_user_preset(p, next);
    reload(p, lock);
}

// What re-reading the preset files before a save or delete found.
struct Reread {
    bool moved;          // another instance advanced the revision since this one last looked
    bool files_changed;  // the files changed some record
    bool slot_changed;   // ... record s among them
};

// Sets the bank up when needed, then re-reads the files: another process may
// have written a slot's file, or another instance a record, since this
// instance last looked.
Reread reread(Kaltrop_Program& p, double s, const BankLock& lock) {
    if (!set_up(p)) sync(p, lock);
    Reread r{};
    r.moved = not_equal(revision(p), p.ub_seen_rev);
    const std::vector<double> before = record_cells(p, s, lock);
    r.files_changed = load_files(p, lock);
    r.slot_changed = !record_unchanged(p, s, before, lock);
    return r;
}

// After a change made under the lock: other instances reload on the new
// revision; this one reloads too when the bank moved under it.
void finish_change(Kaltrop_Program& p, bool bank_moved, const BankLock& lock) {
    advance_revision(p, lock);
    if (bank_moved)
        reload(p, lock);
    else
        p.ub_seen_rev = revision(p);
}

}  // namespace

double bank_record(Kaltrop_Program& p, double s) { return flush(p.ub_gmem + 16 + s * bank_record_len(p)); }

double bank_record_len(Kaltrop_Program& p) { return flush(p.ub_len0 + p.ub_len1 + p.ub_len2 + p.ub_len3); }

double bank_segment_offset(Kaltrop_Program& p, double k) {
    double offset = 0;
    if (k > 0) offset = flush(offset + p.ub_len0);
    if (k > 1) offset = flush(offset + p.ub_len1);
    if (k > 2) offset = flush(offset + p.ub_len2);
    return offset;
}

double local_segment_addr(Kaltrop_Program& p, double k, double s) {
    if (equal(k, 0)) return flush(p.ub_base0 + s * p.ub_step0);
    if (equal(k, 1)) return flush(p.ub_base1 + s * p.ub_step1);
    if (equal(k, 2)) return flush(p.ub_base2 + s * p.ub_step2);
    return flush(p.ub_base3 + s * p.ub_step3);
}

double segment_len(Kaltrop_Program& p, double k) {
    if (equal(k, 0)) return p.ub_len0;
    if (equal(k, 1)) return p.ub_len1;
    if (equal(k, 2)) return p.ub_len2;
    return p.ub_len3;
}

double near_equal(double a, double b) {
    return std::fabs(a - b) <= 1e-6 * script::max(1, std::fabs(b)) ? 1 : 0;
}

double bank_record_used(Kaltrop_Program& p, double s) { return bank_cell(p, bank_record(p, s)) > 0 ? 1 : 0; }

double bank_sync(Kaltrop_Program& p) {
    if (!described(p)) return 0;
    BankLock lock;
    sync(p, lock);
    return 0;
}

double bank_reload(Kaltrop_Program& p) {
    if (!described(p)) return 0;
    BankLock lock;
    reload(p, lock);
    return 0;
}

double bank_poll(Kaltrop_Program& p) {
    if (!described(p)) return 0;
    if (!script::truth(p.ub_gfx_seen)) {
        p.ub_gfx_seen = 1;
        return bank_sync(p);
    }
    BankLock lock(std::try_to_lock);
    if (lock.owns() && set_up(p) && not_equal(revision(p), p.ub_seen_rev)) reload(p, lock);
    return 0;
}

double bank_refresh(Kaltrop_Program& p) {
    if (!described(p)) return 0;
    BankLock lock;
    if (!set_up(p)) {
        sync(p, lock);
        return 0;
    }
    const bool moved = not_equal(revision(p), p.ub_seen_rev);
    if (load_files(p, lock))
        finish_change(p, true, lock);
    else if (moved)
        reload(p, lock);
    return 0;
}

double bank_save_current(Kaltrop_Program& p, double s) {
    if (!described(p) || !user_slot(p, s)) return 0;
    BankLock lock;
    const Reread r = reread(p, s, lock);

    double target = s;
    // A preset this instance did not know of stays where it is.
    if (bank_record_used(p, s) > 0 && (r.moved || r.slot_changed) && !slot_equal(p, s, s, lock))
        target = local_used(p, s) ? first_free_record(p, lock) : -1;
    if (target >= 0) {
        copy_slot(p, s, target, true, lock);
        write_slot(p, target, lock);
    }
    if (not_equal(target, s) && equal(p.preset_current, s + p.snap_user)) select_user_preset(p, target);
    finish_change(p, r.moved || r.files_changed || not_equal(target, s), lock);
    return 0;
}

double user_delete(Kaltrop_Program& p, double s) {
    if (!described(p) || !user_slot(p, s)) return 0;
    BankLock lock;
    const Reread r = reread(p, s, lock);
    // Delete only the preset the user was shown: when the slot now holds a
    // different one, that one stays.
    const bool replaced = bank_record_used(p, s) > 0 && !slot_equal(p, s, s, lock);

    name_store(p, s, empty_literal);
    cell(p, local_segment_addr(p, 0, s)) = 0;
    if (equal(p.preset_current, s + p.snap_user)) p.preset_current = -1;
    if (!replaced) {
        copy_slot(p, s, s, true, lock);
        write_slot(p, s, lock);
    }
    finish_change(p, r.moved || r.files_changed || replaced, lock);
    return 0;
}

double name_store(Kaltrop_Program& p, double s, double string_id) {
    if (!(s >= 0 && s < p.num_user)) return 0;
    const double base = flush(p.user_names + s * p.user_name_len);
    double count = p.user_name_len, zero = 0, start = base;
    jsfx::memset(p, &start, &zero, &count);
    const double length = script::min(jsfx::strlen(p, &string_id), flush(p.user_name_len - 1));
    double i = 0;
    for (int64_t left = script::loop_count(length); left > 0; --left, i = i + 1) {
        double* args[] = {&string_id, &i};
        cell(p, base + i) = jsfx::str_getchar(p, 2, args);
    }
    return 0;
}

double name_load(Kaltrop_Program& p, double s, double dest) {
    double empty = empty_literal;
    jsfx::strcpy(p, &dest, &empty);
    if (!(s >= 0 && s < p.num_user)) return dest;
    const double base = flush(p.user_names + s * p.user_name_len);
    double byte_id = string_ids::named_base + Kaltrop_Program::name_byte_string;
    double format = char_format_literal;
    double i = 0;
    for (int64_t left = script::loop_count(flush(p.user_name_len - 1)); left > 0; --left, i = i + 1) {
        double c = cell(p, base + i);
        if (!(c >= 1 && c <= 255)) break;
        double* args[] = {&byte_id, &format, &c};
        jsfx::sprintf(p, 3, args);
        jsfx::strcat(p, &dest, &byte_id);
    }
    return dest;
}

}  // namespace jsfx::kaltrop
