/*
 * Keeps the undo snapshots in a map by edit index, with a running byte total and a store counter
 * that together let pruning find the oldest entry and check both limits. store inserts or replaces
 * an entry, corrects the byte total by the old size and the new one, stamps the entry with the
 * next counter value, and then prunes while sparing the index it just stored. Free functions
 * convert between an edit index and the normalized "Edit state" value, and compare snapshots by
 * content.
 */
#include "vst3/edit_history.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace jsfx::vst3 {

bool operator==(const EditSnapshot& a, const EditSnapshot& b) {
    if (a.serialized != b.serialized || a.slider_values.size() != b.slider_values.size()) return false;
    for (size_t i = 0; i < a.slider_values.size(); ++i) {
        const SliderValue& x = a.slider_values[i];
        const SliderValue& y = b.slider_values[i];
        if (x.number != y.number || !(x.value == y.value)) return false;
    }
    return true;
}

// Index 0 maps to 0.0 and index max_edit_index maps to exactly 1.0, with the values between spaced
// evenly.
double edit_state_value(int32_t index) { return index / static_cast<double>(max_edit_index); }

int32_t edit_index_of(double normalized) {
    if (std::isnan(normalized)) return -1;
    // Rounding comes before the range checks, so a value within half a step of an index names that
    // index. The saturating bounds keep the cast to int32_t defined for inputs far outside 0..1.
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
    // entries_[index] default-constructs an entry with zero bytes for a new index, so this
    // subtraction only removes a size when an existing index is replaced.
    bytes_ -= entry.bytes;
    entry.snapshot = std::move(snapshot);
    entry.stored_at = ++store_count_;
    entry.bytes = size;
    bytes_ += size;
    prune(index);
}

void EditHistory::prune(int32_t keep) {
    // Because keep is never chosen, the size() > 1 condition ends the loop once only the kept
    // entry is left. A single snapshot larger than max_bytes_ therefore stays.
    while (entries_.size() > 1 && (entries_.size() > max_entries_ || bytes_ > max_bytes_)) {
        auto oldest = entries_.end();
        // The search is a linear scan for the smallest stored_at value among every entry except
        // keep.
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

}  // namespace jsfx::vst3
