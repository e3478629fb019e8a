/*
 * Keeps the recipes and coverage of recent anti-aliased batches in one store of three arrays, and
 * finds them again by an open-addressed hash table of batch indices, or first by trying the batch
 * after the last one found. keep() appends a batch's numbers and coverage at the ends of the
 * arrays and places it in the table. find() marks each batch it returns with the order of its
 * first use in the frame. end_frame() drops the batches that went unused, recounts the live bytes,
 * and then either compacts the store into the order of use or rebuilds the table. It must run once
 * per frame, since the marks and next_ only restart there.
 */
#include "jsfx/gfx/hq/kept_batches.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace jsfx {

namespace {

// Bytes of kept recipes and coverage in all. A frame that draws more
// distinct batches than this keeps the first of them.
constexpr size_t max_kept_bytes = size_t{8} << 20;
// At most this many batches are kept at once, whatever their bytes.
constexpr size_t max_batches = size_t{1} << 14;
// The store is compacted once dropped batches take more of it than live
// ones, and more than this.
constexpr size_t min_compacted_bytes = size_t{64} << 10;

// Folds v into the running hash: xor, multiply, then shift the high bits down so that the low bits
// the table masks by depend on all of them.
uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v;
    h *= 0x9E3779B97F4A7C15u;
    return h ^ (h >> 29);
}

// The count elements from first; subspan requires first + count to lie within the vector.
template <class T>
std::span<const T> part(const std::vector<T>& all, size_t first, size_t count) {
    return std::span<const T>(all).subspan(first, count);
}

}  // namespace

// Counts only the element payloads of the three arrays, not their spare capacity.
size_t HqKeptBatches::bytes_of(size_t items, size_t cells, size_t runs) {
    return items * sizeof(double) + cells * sizeof(HqKeptCoverage::Cell) + runs * sizeof(HqKeptCoverage::Run);
}

size_t HqKeptBatches::Store::bytes() const { return bytes_of(items.size(), cells.size(), runs.size()); }

void HqKeptBatches::Store::clear() {
    items.clear();
    cells.clear();
    runs.clear();
}

// Two chains over alternate numbers, so that each waits on half the multiplications.
uint64_t HqKeptBatches::hash_of(const HqRecipe& recipe) {
    const std::span<const double> items = recipe.items();
    // The seed packs width and height into one 64-bit word and mixes in the item count, so the
    // same numbers for another bitmap size hash apart. Items of different lengths also hash apart.
    uint64_t even = mix(static_cast<uint32_t>(recipe.width()) | uint64_t{static_cast<uint32_t>(recipe.height())} << 32,
                        items.size());
    uint64_t odd = 0;
    size_t i = 0;
    for (; i + 2 <= items.size(); i += 2) {
        even = mix(even, std::bit_cast<uint64_t>(items[i]));
        odd = mix(odd, std::bit_cast<uint64_t>(items[i + 1]));
    }
    // With an odd count the last item joins the even chain. For 7 items the loop takes the pairs
    // 0–1, 2–3 and 4–5, leaving i at 6.
    if (i < items.size()) even = mix(even, std::bit_cast<uint64_t>(items[i]));
    return mix(even, odd);
}

// The comparison is by bits through memcmp, so -0.0 and 0.0 differ, and NaNs with the same bits
// match.
bool HqKeptBatches::same(const Batch& batch, const HqRecipe& recipe) const {
    const std::span<const double> items = recipe.items();
    return batch.width == recipe.width() && batch.height == recipe.height() && batch.item_count == items.size() &&
           std::memcmp(store_.items.data() + batch.first_item, items.data(), items.size_bytes()) == 0;
}

std::optional<HqCoverageView> HqKeptBatches::find(const HqRecipe& recipe) {
    // A frame mostly draws the batches of the one before in the same order:
    // the batch after the last one found comes first, without a hash.
    if (next_ < batches_.size() && same(batches_[next_], recipe)) return found(next_);
    // Nothing has been kept yet, so there is no table to probe.
    if (table_.empty()) return std::nullopt;
    const uint64_t hash = hash_of(recipe);
    const size_t mask = table_.size() - 1;
    // Linear probing stops at the first empty place. One always exists because the table has at
    // least twice as many places as there are batches.
    for (size_t at = hash & mask; table_[at] != 0; at = (at + 1) & mask) {
        const size_t index = table_[at] - 1;
        // The hash is compared first, so most probes skip the memcmp.
        if (batches_[index].hash == hash && same(batches_[index], recipe)) return found(index);
    }
    return std::nullopt;
}

HqCoverageView HqKeptBatches::found(size_t index) {
    Batch& batch = batches_[index];
    // Only the first use in a frame sets used, so used gives the order in which the frame first
    // drew each batch.
    if (batch.used == 0) batch.used = ++uses_;
    // A frame that repeats the last frame's order then hits on the first try for each batch.
    next_ = index + 1;
    return {batch.width, batch.height, batch.replayable, part(store_.cells, batch.first_cell, batch.cell_count),
            part(store_.runs, batch.first_run, batch.run_count)};
}

void HqKeptBatches::keep(const HqRecipe& recipe, const HqKeptCoverage& coverage) {
    // Non-replayable coverage keeps only its recipe. find() still knows the batch, and its view
    // carries replayable false with no cells or runs.
    const size_t cells = coverage.replayable ? coverage.cells.size() : 0;
    const size_t runs = coverage.replayable ? coverage.runs.size() : 0;
    const size_t bytes = bytes_of(recipe.items().size(), cells, runs);
    // A refused batch stores nothing, so the next find() for it misses again.
    if (batches_.size() >= max_batches || live_bytes_ + bytes > max_kept_bytes) return;
    live_bytes_ += bytes;
    Batch& batch = batches_.emplace_back();
    batch.hash = hash_of(recipe);
    batch.width = recipe.width();
    batch.height = recipe.height();
    batch.replayable = coverage.replayable;
    // Counts as a use, so end_frame() keeps a batch kept in this frame.
    batch.used = ++uses_;
    batch.first_item = store_.items.size();
    batch.item_count = recipe.items().size();
    store_.items.insert(store_.items.end(), recipe.items().begin(), recipe.items().end());
    batch.first_cell = store_.cells.size();
    batch.cell_count = cells;
    store_.cells.insert(store_.cells.end(), coverage.cells.begin(),
                        coverage.cells.begin() + static_cast<ptrdiff_t>(cells));
    batch.first_run = store_.runs.size();
    batch.run_count = runs;
    store_.runs.insert(store_.runs.end(), coverage.runs.begin(), coverage.runs.begin() + static_cast<ptrdiff_t>(runs));
    // Past the end, so the next find() goes to the table.
    next_ = batches_.size();
    // Keeps the table at most half full. With 64 places, the 33rd batch triggers a rebuild to 128.
    if (table_.size() < 2 * batches_.size()) {
        rebuild_table();
    } else {
        place(batches_.size() - 1);
    }
}

void HqKeptBatches::end_frame() {
    const size_t before = batches_.size();
    // erase_if keeps the survivors in order but shifts their indices, which the table holds.
    std::erase_if(batches_, [](const Batch& b) { return b.used == 0; });
    live_bytes_ = 0;
    for (const Batch& b : batches_) {
        live_bytes_ += bytes_of(b.item_count, b.cell_count, b.run_count);
    }
    // The store still holds the numbers and coverage of the batches just dropped.
    const size_t dropped_bytes = store_.bytes() - live_bytes_;
    // With 1 MiB live, 1.5 MiB dropped compacts the store, while 10 KiB dropped never does.
    if (dropped_bytes > live_bytes_ && dropped_bytes > min_compacted_bytes) {
        compact();
    } else if (batches_.size() != before) {
        rebuild_table();
    }
    for (Batch& b : batches_) b.used = 0;
    uses_ = 0;
    next_ = 0;
}

void HqKeptBatches::compact() {
    // Every surviving batch has a distinct used value from ++uses_, so the unstable sort still
    // gives one order: the last frame's order of first use.
    std::sort(batches_.begin(), batches_.end(), [](const Batch& a, const Batch& b) { return a.used < b.used; });
    // clear() leaves spare_'s capacity for the copies.
    spare_.clear();
    for (Batch& b : batches_) {
        // Appends the batch's range to the new array and points first at its new place.
        const auto move = [](auto& to, const auto& from, size_t& first, size_t count) {
            const size_t at = to.size();
            to.insert(to.end(), from.begin() + static_cast<ptrdiff_t>(first),
                      from.begin() + static_cast<ptrdiff_t>(first + count));
            first = at;
        };
        move(spare_.items, store_.items, b.first_item, b.item_count);
        move(spare_.cells, store_.cells, b.first_cell, b.cell_count);
        move(spare_.runs, store_.runs, b.first_run, b.run_count);
    }
    // The old store becomes the spare, with its capacity, for the next compaction.
    std::swap(store_, spare_);
    rebuild_table();
}

void HqKeptBatches::rebuild_table() {
    // Starts at 64 places and doubles, so the size is a power of two that the mask works with. For
    // 100 batches it reaches 256.
    size_t size = 64;
    while (size < 2 * batches_.size()) size *= 2;
    // The table only grows, and every place is emptied before batches are placed again.
    if (table_.size() < size) table_.resize(size);
    std::fill(table_.begin(), table_.end(), 0u);
    for (size_t i = 0; i < batches_.size(); ++i) place(i);
}

void HqKeptBatches::place(size_t index) {
    const size_t mask = table_.size() - 1;
    size_t at = batches_[index].hash & mask;
    while (table_[at] != 0) at = (at + 1) & mask;
    // Stored as index + 1, so that 0 marks an empty place.
    table_[at] = static_cast<uint32_t>(index + 1);
}

}  // namespace jsfx
