#include "vst3/edit_history.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vst3/controller.h"
#include "vst3/param_events.h"
#include "vst3/shared.h"

namespace jsfx::vst3 {

namespace {

// Holds the program's "ser_quick" variable (when it has one) at 1, so that
// its @serialize may write or read a lighter state for undo points.
class QuickSerialize {
public:
    explicit QuickSerialize(Program& program) : flag_(program.find_variable("ser_quick")) {
        if (flag_) *flag_ = 1;
    }
    ~QuickSerialize() {
        if (flag_) *flag_ = 0;
    }
    QuickSerialize(const QuickSerialize&) = delete;
    QuickSerialize& operator=(const QuickSerialize&) = delete;

private:
    double* flag_;
};

}  // namespace

bool operator==(const EditSnapshot& a, const EditSnapshot& b) {
    if (a.serialized != b.serialized || a.slider_values.size() != b.slider_values.size()) return false;
    for (size_t i = 0; i < a.slider_values.size(); ++i) {
        const SliderValue& x = a.slider_values[i];
        const SliderValue& y = b.slider_values[i];
        if (x.number != y.number || !(x.value == y.value)) return false;
    }
    return true;
}

double edit_state_value(int32_t index) { return index / static_cast<double>(max_edit_index); }

int32_t edit_index_of(double normalized) {
    if (std::isnan(normalized)) return -1;
    const double index = std::round(normalized * max_edit_index);
    if (index >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (index <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(index);
}

// --- EditHistory ---------------------------------------------------------

EditHistory::EditHistory(size_t max_entries, size_t max_bytes) : max_entries_(max_entries), max_bytes_(max_bytes) {}

size_t EditHistory::bytes_of(const EditSnapshot& snapshot) {
    return sizeof(Entry) + snapshot.serialized.size() + snapshot.slider_values.size() * sizeof(SliderValue);
}

const EditSnapshot* EditHistory::find(int32_t index) const {
    const auto it = entries_.find(index);
    return it == entries_.end() ? nullptr : &it->second.snapshot;
}

void EditHistory::store(int32_t index, EditSnapshot snapshot) {
    const size_t size = bytes_of(snapshot);
    Entry& entry = entries_[index];
    bytes_ -= entry.bytes;
    entry.snapshot = std::move(snapshot);
    entry.stored_at = ++store_count_;
    entry.bytes = size;
    bytes_ += size;
    prune(index);
}

void EditHistory::prune(int32_t keep) {
    while (entries_.size() > 1 && (entries_.size() > max_entries_ || bytes_ > max_bytes_)) {
        auto oldest = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first != keep && (oldest == entries_.end() || it->second.stored_at < oldest->second.stored_at))
                oldest = it;
        bytes_ -= oldest->second.bytes;
        entries_.erase(oldest);
    }
}

void EditHistory::clear() {
    entries_.clear();
    bytes_ = 0;
}

// --- Snapshots -------------------------------------------------------------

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
        snapshot.slider_values.push_back({number, program.slider_var(number)});
    }
    return snapshot;
}

bool restore_snapshot(Shared& shared, int32_t index) {
    const EditSnapshot* snapshot = shared.edit_history.find(index);
    if (!snapshot) return false;
    Program& program = shared.program();
    for (const SliderValue& value : snapshot->slider_values)
        if (value.number >= 1 && value.number <= slider_count) program.slider_var(value.number) = value.value;
    {
        QuickSerialize quick(program);
        shared.program_host.load_state(snapshot->serialized);
    }
    settle_restored_program(shared);
    shared.current_edit = index;
    return true;
}

// --- The controller's operations ---------------------------------------------

void begin_edit_snapshot(Controller& controller) {
    if (!controller.shared) return;
    Shared& shared = *controller.shared;
    SharedLock lock(shared, true);
    // Refreshed, so that it includes what changed since it was stored
    // (automation, the processor's own changes).
    shared.edit_history.store(shared.current_edit, take_snapshot(shared));
}

void commit_edit_snapshot(Controller& controller) {
    if (!controller.shared) return;
    Shared& shared = *controller.shared;
    int32_t index = 0;
    {
        SharedLock lock(shared, true);
        EditSnapshot snapshot = take_snapshot(shared);
        const EditSnapshot* current = shared.edit_history.find(shared.current_edit);
        if (current && *current == snapshot) return;  // the interaction changed nothing
        index = shared.next_edit;
        if (index > max_edit_index) return;  // no index left until the next state load
        shared.edit_history.store(index, std::move(snapshot));
        shared.next_edit = index + 1;
        shared.current_edit = index;
    }
    controller.report_edit_state(index);
}

void apply_requested_snapshot(Controller& controller) {
    if (!controller.shared) return;
    Shared& shared = *controller.shared;
    const int32_t index = shared.requested_edit.exchange(-1);
    if (index < 0 || index == shared.current_edit) return;
    bool restored = false;
    {
        SharedLock lock(shared, true);
        restored = restore_snapshot(shared, index);
    }
    // An index without a snapshot (never stored, pruned, or from before the
    // last state load) is consumed without effect.
    if (restored) controller.mirror_restored_state(index);
}

}  // namespace jsfx::vst3
