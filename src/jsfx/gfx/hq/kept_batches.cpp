#include "jsfx/gfx/hq/kept_batches.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace jsfx {

namespace {

// Bytes of kept recipes and coverage in all. A frame that draws more distinct
// batches than this keeps the first of them.
constexpr size_t max_kept_bytes = size_t{16} << 20;
constexpr size_t max_batches = size_t{1} << 14;

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v;
    h *= 0x9E3779B97F4A7C15u;
    return h ^ (h >> 29);
}

}  // namespace

size_t HqKeptBatches::bytes_of(const Batch& batch) {
    return batch.items.size() * sizeof(double) + batch.coverage.sums.size() * sizeof(HqKeptCoverage::Sum) +
           batch.coverage.rows.size() * sizeof(HqKeptCoverage::Row);
}

// Two chains over alternate numbers, so that each waits on half the multiplications.
uint64_t HqKeptBatches::hash_of(const HqRecipe& recipe) {
    const std::span<const double> items = recipe.items();
    uint64_t even = mix(static_cast<uint32_t>(recipe.width()) | uint64_t{static_cast<uint32_t>(recipe.height())} << 32,
                        items.size());
    uint64_t odd = 0;
    size_t i = 0;
    for (; i + 2 <= items.size(); i += 2) {
        even = mix(even, std::bit_cast<uint64_t>(items[i]));
        odd = mix(odd, std::bit_cast<uint64_t>(items[i + 1]));
    }
    if (i < items.size()) even = mix(even, std::bit_cast<uint64_t>(items[i]));
    return mix(even, odd);
}

bool HqKeptBatches::same(const Batch& batch, const HqRecipe& recipe) {
    const std::span<const double> items = recipe.items();
    return batch.width == recipe.width() && batch.height == recipe.height() && batch.items.size() == items.size() &&
           std::memcmp(batch.items.data(), items.data(), items.size_bytes()) == 0;
}

const HqKeptCoverage* HqKeptBatches::find(const HqRecipe& recipe) {
    if (table_.empty()) return nullptr;
    const uint64_t hash = hash_of(recipe);
    const size_t mask = table_.size() - 1;
    for (size_t at = hash & mask; table_[at] != 0; at = (at + 1) & mask) {
        Batch& batch = batches_[table_[at] - 1];
        if (batch.hash == hash && same(batch, recipe)) {
            batch.used = true;
            return &batch.coverage;
        }
    }
    return nullptr;
}

HqKeptCoverage* HqKeptBatches::keep(const HqRecipe& recipe) {
    if (live_ >= max_batches || kept_bytes_ >= max_kept_bytes) return nullptr;
    if (live_ == batches_.size()) batches_.emplace_back();
    const size_t index = live_++;
    Batch& batch = batches_[index];
    batch.hash = hash_of(recipe);
    batch.width = recipe.width();
    batch.height = recipe.height();
    batch.used = true;
    batch.items.assign(recipe.items().begin(), recipe.items().end());
    // The coverage is not known yet: counted by its recipe until the next end.
    kept_bytes_ += recipe.items().size_bytes();
    if (table_.size() < 2 * live_) {
        rebuild_table();
    } else {
        place(index);
    }
    return &batch.coverage;
}

void HqKeptBatches::end_frame() {
    size_t kept = 0;
    kept_bytes_ = 0;
    for (size_t i = 0; i < live_; ++i) {
        if (!batches_[i].used) continue;
        if (kept != i) std::swap(batches_[kept], batches_[i]);
        Batch& batch = batches_[kept++];
        batch.used = false;
        kept_bytes_ += bytes_of(batch);
    }
    if (kept == live_) return;
    live_ = kept;
    rebuild_table();
}

void HqKeptBatches::rebuild_table() {
    size_t size = 64;
    while (size < 2 * live_) size *= 2;
    if (table_.size() < size) table_.resize(size);
    std::fill(table_.begin(), table_.end(), 0u);
    for (size_t i = 0; i < live_; ++i) place(i);
}

void HqKeptBatches::place(size_t index) {
    const size_t mask = table_.size() - 1;
    size_t at = batches_[index].hash & mask;
    while (table_[at] != 0) at = (at + 1) & mask;
    table_[at] = static_cast<uint32_t>(index + 1);
}

}  // namespace jsfx
