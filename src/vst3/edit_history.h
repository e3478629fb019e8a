#pragma once
// Undo points behind the host's undo. Every editor interaction that changed
// anything stores a complete snapshot of the program (its serialized state
// and its slider values) under a new index and reports the index to the host
// as an edit of the "Edit state" parameter (value index / 65535). When the
// host sets that parameter back (its undo or redo), the snapshot with that
// index is restored into the program. This file is the store alone; taking
// and restoring snapshots is edit_snapshots.h, telling the host the
// controller's.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vst3/param_ids.h"

namespace jsfx::vst3 {

// One slider value of a state stream or a snapshot: slider number and plain value.
struct SliderValue {
    int32_t number = 0;
    double value = 0;
};

// One undo point: the program's serialized state and its slider values.
struct EditSnapshot {
    std::string serialized;
    std::vector<SliderValue> slider_values;
};

// Identical serialized bytes and pairwise identical slider numbers and values
// (compared with ==, so a NaN value never compares equal).
bool operator==(const EditSnapshot& a, const EditSnapshot& b);

// The "Edit state" value of index i, and the index a value names (nearest
// whole number, saturating; NaN names -1, which is no index).
double edit_state_value(int32_t index);
int32_t edit_index_of(double normalized);

// The stored snapshots by index, bounded in count and in bytes: storing
// drops the longest-unchanged entries (never the one just stored) until both
// limits hold again. A dropped index is gone as if it had never been stored.
class EditHistory {
public:
    static constexpr size_t default_max_entries = 512;
    static constexpr size_t default_max_bytes = size_t{32} << 20;

    explicit EditHistory(size_t max_entries = default_max_entries, size_t max_bytes = default_max_bytes);

    const EditSnapshot* find(int32_t index) const;
    bool contains(int32_t index) const { return find(index) != nullptr; }
    // Stores (inserts or replaces) the snapshot of `index`, then prunes.
    void store(int32_t index, EditSnapshot snapshot);
    void clear();

    size_t size() const { return entries_.size(); }
    // Bytes the stored snapshots take, as counted against the limit.
    size_t bytes() const { return bytes_; }

private:
    struct Entry {
        EditSnapshot snapshot;
        uint64_t stored_at = 0;  // store order: lower is older
        size_t bytes = 0;
    };
    static size_t bytes_of(const EditSnapshot& snapshot);
    void prune(int32_t keep);

    size_t max_entries_;
    size_t max_bytes_;
    std::map<int32_t, Entry> entries_;
    uint64_t store_count_ = 0;
    size_t bytes_ = 0;
};

}  // namespace jsfx::vst3
