/*
 * Keeps line batches with their coverage from frame to frame. find looks a batch up by hash in an
 * open-addressing table and marks it used. keep takes the next slot, reusing the storage of
 * dropped batches, and counts only its strokes' bytes. end_frame moves the used batches to the
 * front, clears their marks, recounts bytes with their coverage and rebuilds the table when any
 * were dropped.
 */
#include "jsfx/gfx/hq/stroke_batches.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace jsfx {

namespace {

// Bytes of kept strokes and sums in all. A frame that draws more distinct
// batches than this keeps the first of them.
constexpr size_t max_kept_bytes = size_t{16} << 20;
constexpr size_t max_batches = size_t{1} << 14;

// Xor then multiply by an odd constant, folding the high bits back down so each word changes every
// bit of the hash.
uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v;
    h *= 0x9E3779B97F4A7C15u;
    return h ^ (h >> 29);
}

}  // namespace

size_t HqStrokeBatches::bytes_of(const Batch& batch) {
    return batch.strokes.size() * sizeof(HqStroke) + batch.coverage.sums.size() * sizeof(HqKeptCoverage::Sum) +
           batch.coverage.rows.size() * sizeof(HqKeptCoverage::Row);
}

uint64_t HqStrokeBatches::hash_of(int32_t width, int32_t height, std::span<const HqStroke> strokes) {
    // Width and height share one word; 640 by 480 gives 640 | 480 << 32, mixed with the stroke
    // count.
    uint64_t h = mix(static_cast<uint32_t>(width) | uint64_t{static_cast<uint32_t>(height)} << 32, strokes.size());
    for (const HqStroke& s : strokes) {
        // Each stroke is hashed as six raw 64-bit words, so the hash agrees with the bitwise
        // memcmp in same().
        uint64_t words[sizeof(HqStroke) / sizeof(uint64_t)];
        std::memcpy(words, &s, sizeof words);
        for (const uint64_t w : words) h = mix(h, w);
    }
    return h;
}

bool HqStrokeBatches::same(const Batch& batch, int32_t width, int32_t height, std::span<const HqStroke> strokes) {
    return batch.width == width && batch.height == height && batch.strokes.size() == strokes.size() &&
           std::memcmp(batch.strokes.data(), strokes.data(), strokes.size_bytes()) == 0;
}

const HqKeptCoverage* HqStrokeBatches::find(int32_t width, int32_t height, std::span<const HqStroke> strokes) {
    if (table_.empty()) return nullptr;
    const uint64_t hash = hash_of(width, height, strokes);
    const size_t mask = table_.size() - 1;
    // The table is at least twice the live count, so an empty place always ends the probe.
    for (size_t at = hash & mask; table_[at] != 0; at = (at + 1) & mask) {
        Batch& batch = batches_[table_[at] - 1];
        if (batch.hash == hash && same(batch, width, height, strokes)) {
            batch.used = true;
            return &batch.coverage;
        }
    }
    return nullptr;
}

HqKeptCoverage* HqStrokeBatches::keep(int32_t width, int32_t height, std::span<const HqStroke> strokes) {
    // Null lets the caller draw the strokes without keeping them.
    if (live_ >= max_batches || kept_bytes_ >= max_kept_bytes) return nullptr;
    if (live_ == batches_.size()) batches_.emplace_back();
    const size_t index = live_++;
    Batch& batch = batches_[index];
    batch.hash = hash_of(width, height, strokes);
    batch.width = width;
    batch.height = height;
    batch.used = true;
    batch.strokes.assign(strokes.begin(), strokes.end());
    // The coverage is not known yet: counted by its strokes until the next end.
    kept_bytes_ += strokes.size_bytes();
    if (table_.size() < 2 * live_) {
        rebuild_table();
    } else {
        place(index);
    }
    return &batch.coverage;
}

void HqStrokeBatches::end_frame() {
    size_t kept = 0;
    kept_bytes_ = 0;
    // Swapping rather than overwriting leaves the dropped batches' vectors past live_ for later
    // reuse.
    for (size_t i = 0; i < live_; ++i) {
        if (!batches_[i].used) continue;
        if (kept != i) std::swap(batches_[kept], batches_[i]);
        Batch& batch = batches_[kept++];
        batch.used = false;
        kept_bytes_ += bytes_of(batch);
    }
    // With nothing dropped, every index is unchanged and the table still holds.
    if (kept == live_) return;
    live_ = kept;
    rebuild_table();
}

void HqStrokeBatches::rebuild_table() {
    // Power of two for the mask, never shrunk; a live count of 40 needs 80, so 64 doubles to 128.
    size_t size = 64;
    while (size < 2 * live_) size *= 2;
    if (table_.size() < size) table_.resize(size);
    std::fill(table_.begin(), table_.end(), 0u);
    for (size_t i = 0; i < live_; ++i) place(i);
}

void HqStrokeBatches::place(size_t index) {
    const size_t mask = table_.size() - 1;
    size_t at = batches_[index].hash & mask;
    while (table_[at] != 0) at = (at + 1) & mask;
    table_[at] = static_cast<uint32_t>(index + 1);
}

}  // namespace jsfx
