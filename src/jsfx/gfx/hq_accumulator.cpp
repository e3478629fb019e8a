#include "jsfx/gfx/hq_accumulator.h"

#include <algorithm>

namespace jsfx {

void HqAccumulator::hq_clear() {
    for (int32_t r = std::max(dirty_first, 0); r <= dirty_last && r < static_cast<int32_t>(span_end.size()); ++r) {
        if (span_end[r] < 0) continue;
        float* row = cells.data() + static_cast<size_t>(r) * stride;
        std::fill(row + span_start[r], row + span_end[r] + 1, 0.0f);
        span_end[r] = -1;
    }
    dirty_first = 0;
    dirty_last = -1;
}

void HqAccumulator::hq_flush(Bitmap*, uint32_t, int32_t, float) {
    // No shape builder feeds the accumulator yet, so there is never coverage
    // to composite; keep the contract of leaving it clean.
    hq_clear();
}

}  // namespace jsfx
