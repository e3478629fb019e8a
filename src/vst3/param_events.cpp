/*
 * Reads the host's parameter queues through one shared visitor with one offset filter.
 * ParamEventList gathers every kept point and sorts the points by offset, and LatchedParams keeps
 * only the last value of each parameter for a later drain. gather and sort stay within existing
 * storage only when reserve was given enough room beforehand.
 */
#include "vst3/param_events.h"

#include <algorithm>

namespace jsfx::vst3 {

namespace {

using Steinberg::Vst::IParameterChanges;
using Steinberg::Vst::IParamValueQueue;

// Calls visit(id, offset, value) for every point a block of `num_samples` keeps.
template <typename Visit>
void for_each_point(IParameterChanges* changes, int32_t num_samples, Visit&& visit) {
    if (!changes) return;
    for (Steinberg::int32 q = 0; q < changes->getParameterCount(); ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue) continue;
        const uint32_t id = queue->getParameterId();
        for (Steinberg::int32 p = 0; p < queue->getPointCount(); ++p) {
            Steinberg::int32 offset = 0;
            Steinberg::Vst::ParamValue value = 0;
            if (queue->getPoint(p, offset, value) != Steinberg::kResultOk) continue;
            // A num_samples of 0 keeps every non-negative offset; otherwise an offset of
            // num_samples or more is dropped.
            if (offset < 0 || (num_samples != 0 && offset >= num_samples)) continue;
            visit(id, offset, value);
        }
    }
}

}  // namespace

void ParamEventList::reserve(size_t capacity) {
    // Only grows; a smaller request keeps the room already there.
    if (events.capacity() < capacity) events.reserve(capacity);
    if (scratch_.capacity() < capacity) scratch_.reserve(capacity);
}

void ParamEventList::gather(IParameterChanges* changes, int32_t num_samples) {
    // clear keeps the capacity, so the push_backs below do not allocate within it.
    events.clear();
    for_each_point(changes, num_samples,
                   [&](uint32_t id, int32_t offset, double value) { events.push_back({offset, id, value}); });
}

void ParamEventList::sort() {
    const auto by_offset = [](const ParamEvent& a, const ParamEvent& b) { return a.offset < b.offset; };
    // Already sorted input returns without touching the scratch buffer.
    if (std::is_sorted(events.begin(), events.end(), by_offset)) return;
    if (scratch_.capacity() < events.size()) {
        // Only a block with more points than were reserved gets here; it has already allocated.
        std::stable_sort(events.begin(), events.end(), by_offset);
        return;
    }
    // Bottom-up merge sort through the reserved scratch buffer (stable, no allocation).
    const size_t n = events.size();
    // Stays within the reserved capacity, so it does not allocate.
    scratch_.resize(n);
    ParamEvent* from = events.data();
    ParamEvent* to = scratch_.data();
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n);
            const size_t hi = std::min(lo + 2 * width, n);
            // std::merge takes from the left run on ties, which keeps the sort stable.
            std::merge(from + lo, from + mid, from + mid, from + hi, to + lo, by_offset);
        }
        std::swap(from, to);
    }
    // Each pass swaps the buffers: n = 5 runs widths 1, 2 and 4, three passes, ends in scratch and
    // is copied back; n = 1 makes no pass.
    if (from != events.data()) std::copy(from, from + n, events.data());
}

int LatchedParams::slot_of(uint32_t id) {
    // Slider ids are their own slot, so slot 0 is never used; unknown ids give -1 and latch skips
    // them.
    if (is_slider_param_id(id)) return static_cast<int>(id);
    if (id == bypass_param_id) return static_cast<int>(bypass_slot);
    if (id == edit_state_param_id) return static_cast<int>(edit_state_slot);
    return -1;
}

uint32_t LatchedParams::id_of(size_t slot) {
    if (slot == bypass_slot) return bypass_param_id;
    if (slot == edit_state_slot) return edit_state_param_id;
    return static_cast<uint32_t>(slot);
}

void LatchedParams::latch(IParameterChanges* changes, int32_t num_samples) {
    for_each_point(changes, num_samples, [&](uint32_t id, int32_t, double value) {
        const int slot = slot_of(id);
        if (slot < 0) return;
        // A later point, in queue order and then point order, overwrites an earlier one of the
        // same parameter.
        values_[static_cast<size_t>(slot)] = value;
        held_[static_cast<size_t>(slot)] = true;
        any_ = true;
    });
}

}  // namespace jsfx::vst3
