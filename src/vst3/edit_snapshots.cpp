/*
 * Takes and restores undo snapshots of a Shared's program, and moves its current_edit, next_edit
 * and requested_edit through an editor interaction and a host undo step. A snapshot holds the
 * program's saved state, taken while ser_quick is held at 1, plus the value of each descriptor
 * slider. A restore writes the sliders first, then loads the state, then settles the program. The
 * public steps that lock take the shared lock themselves and make the audio thread wait.
 * take_snapshot, restore_snapshot and start_fresh_edit_history instead expect their caller to
 * already hold it.
 */
#include "vst3/edit_snapshots.h"

#include <algorithm>

namespace jsfx::vst3 {

namespace {

// Holds the program's "ser_quick" variable (when it has one) at 1, so that
// its @serialize may write or read a lighter state for undo points.
class QuickSerialize {
public:
    // find_variable may give null when the program has no such variable, and both uses of the flag
    // check for that first.
    explicit QuickSerialize(Program& program) : flag_(program.find_variable("ser_quick")) {
        if (flag_) *flag_ = 1;
    }
    // The flag is reset to 0 here, so it also goes back when save_state or load_state throws, and
    // later full serializations are not made quick.
    ~QuickSerialize() {
        if (flag_) *flag_ = 0;
    }
    QuickSerialize(const QuickSerialize&) = delete;
    QuickSerialize& operator=(const QuickSerialize&) = delete;

private:
    double* flag_;
};

}  // namespace

EditSnapshot take_snapshot(Shared& shared) {
    Program& program = shared.program();
    EditSnapshot snapshot;
    {
        QuickSerialize quick(program);
        snapshot.serialized = shared.program_host.save_state();
    }
    const ProgramDescriptor& descriptor = *shared.program_host.descriptor;
    snapshot.slider_values.reserve(static_cast<size_t>(std::max(descriptor.slider_count, 0)));
    for (int32_t i = 0; i < descriptor.slider_count; ++i) {
        const int32_t number = descriptor.sliders[i].number;
        snapshot.slider_values.push_back({number, read_slider(program, number)});
    }
    return snapshot;
}

bool restore_snapshot(Shared& shared, int32_t index) {
    const EditSnapshot* snapshot = shared.edit_history.find(index);
    if (!snapshot) return false;
    Program& program = shared.program();
    // Slider numbers outside 1..slider_count are skipped, and all the slider values are written
    // before the state is loaded.
    for (const SliderValue& value : snapshot->slider_values)
        if (value.number >= 1 && value.number <= slider_count) write_slider(program, value.number, value.value);
    {
        QuickSerialize quick(program);
        shared.program_host.load_state(snapshot->serialized);
    }
    settle_restored_program(shared);
    // current_edit moves only after a successful restore, so a missing index leaves the program
    // and the current index as they were.
    shared.current_edit = index;
    return true;
}

void refresh_current_snapshot(Shared& shared) {
    SharedLock lock(shared, AudioWhileLocked::wait);
    shared.edit_history.store(shared.current_edit, take_snapshot(shared));
}

std::optional<int32_t> store_new_snapshot(Shared& shared) {
    SharedLock lock(shared, AudioWhileLocked::wait);
    EditSnapshot snapshot = take_snapshot(shared);
    const EditSnapshot* current = shared.edit_history.find(shared.current_edit);
    // operator== compares slider values with ==, so a NaN slider value makes two otherwise equal
    // snapshots differ, and a new index is stored.
    if (current && *current == snapshot) return std::nullopt;  // the interaction changed nothing
    const int32_t index = shared.next_edit;
    // Nothing shown lowers next_edit, so once it passes max_edit_index every later interaction
    // stores nothing and reports no edit.
    if (index > max_edit_index) return std::nullopt;  // no index left until the next state load
    shared.edit_history.store(index, std::move(snapshot));
    shared.next_edit = index + 1;
    shared.current_edit = index;
    return index;
}

bool names_known_edit(Shared& shared, int32_t index) {
    SharedLock lock(shared, AudioWhileLocked::wait);
    return index == shared.current_edit || shared.edit_history.contains(index);
}

std::optional<int32_t> apply_requested_edit(Shared& shared) {
    // exchange(-1) consumes the request even when it is then ignored, so a single request is never
    // applied twice.
    const int32_t index = shared.requested_edit.exchange(-1);
    // This check runs before the lock is taken: a request for the current index needs no restore.
    if (index < 0 || index == shared.current_edit) return std::nullopt;
    SharedLock lock(shared, AudioWhileLocked::wait);
    // An index without a snapshot (never stored, pruned, or from before the
    // last state load) is consumed without effect.
    if (!restore_snapshot(shared, index)) return std::nullopt;
    return index;
}

void start_fresh_edit_history(Shared& shared) {
    shared.edit_history.clear();
    // The loaded state takes a new index above every index handed out so far, so a host undo to an
    // older index finds no snapshot and is ignored. When no index is left, current_edit keeps its
    // old value.
    if (shared.next_edit <= max_edit_index) shared.current_edit = shared.next_edit++;
    shared.requested_edit = -1;
}

}  // namespace jsfx::vst3
