#pragma once
// The parameter changes of one audio block, gathered from the host's queues
// and ordered by sample offset without allocating on the audio thread.
#include <array>
#include <cstdint>
#include <vector>

#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "vst3/param_ids.h"

namespace jsfx::vst3 {

struct ParamEvent {
    int32_t offset = 0;
    uint32_t param_id = 0;
    double normalized = 0;
};

class ParamEventList {
public:
    // Room for `capacity` events; within it gather and sort never allocate.
    void reserve(size_t capacity);
    // Replaces the list with the block's points: per queue in order, per
    // point in order, keeping points read with kResultOk whose offset is 0
    // or more and, unless the block is empty, below `num_samples`.
    void gather(Steinberg::Vst::IParameterChanges* changes, int32_t num_samples);
    // Stable sort by offset: points at one offset keep their gathering order.
    void sort();
    void clear() { events.clear(); }

    std::vector<ParamEvent> events;

private:
    std::vector<ParamEvent> scratch_;
};

// The last value of each parameter from blocks that went out silent, applied
// at the start of the next block that runs.
class LatchedParams {
public:
    // Keeps, per parameter, the last point that a running block would have applied.
    void latch(Steinberg::Vst::IParameterChanges* changes, int32_t num_samples);
    bool empty() const { return !any_; }
    // Calls apply(ParamEvent) for each kept value (at offset 0), then forgets them.
    template <typename Apply>
    void drain(Apply&& apply) {
        if (!any_) return;
        for (size_t slot = 0; slot < slot_count; ++slot) {
            if (!held_[slot]) continue;
            held_[slot] = false;
            apply(ParamEvent{0, id_of(slot), values_[slot]});
        }
        any_ = false;
    }

private:
    // Slider ids keep their number; Bypass and Edit state follow.
    static constexpr size_t bypass_slot = last_slider_param_id + 1;
    static constexpr size_t edit_state_slot = bypass_slot + 1;
    static constexpr size_t slot_count = edit_state_slot + 1;
    static int slot_of(uint32_t id);
    static uint32_t id_of(size_t slot);

    std::array<double, slot_count> values_{};
    std::array<bool, slot_count> held_{};
    bool any_ = false;
};

}  // namespace jsfx::vst3
