#pragma once
// The sample counts the processor reports to the host, saturating for
// out-of-range program values (NaN, infinity, huge numbers) instead of
// converting them with undefined behaviour.
#include <cmath>
#include <cstdint>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "vst3/rounding.h"

namespace jsfx::vst3 {

// Latency published for a program's pdc_delay: the value when above 0, else 0.
inline double published_latency(double pdc_delay) { return pdc_delay > 0 ? pdc_delay : 0.0; }

// The nearest whole number of samples, halves away from zero; NaN and
// values below 0.5 give 0, values at or above 2^32 - 1 give 4294967295.
inline uint32_t latency_samples(double latency) {
    if (!(latency >= 0.5)) return 0;
    const double rounded = nearest(latency);
    return rounded >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(rounded);
}

// Negative tails are infinite, below one sample (and NaN) none; others are
// rounded and capped one below the infinite tail.
inline uint32_t tail_samples(double tail) {
    if (tail < 0) return Steinberg::Vst::kInfiniteTail;
    if (!(tail >= 1)) return Steinberg::Vst::kNoTail;
    const double rounded = tail + 0.5;
    return rounded >= 4294967294.0 ? 4294967294u : static_cast<uint32_t>(rounded);
}

}  // namespace jsfx::vst3
