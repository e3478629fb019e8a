#pragma once
// What the caches hold when a measured frame starts (a benchmark argument):
//   0 warm: the frame before was the last thing to run;
//   1 evicted: 64 MB of other memory was written since, as the audio thread,
//     the other plug-ins and the X server do in a host;
//   2 slept: the thread slept one tick of the view's timer since, as the
//     editor does between two frames. On a shared machine the caches are
//     as cold after that as after the eviction.
// Both happen outside the timing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "effect/kaltrop_program.h"
#include "vst3/view.h"

namespace jsfx::bench {

class CacheState {
public:
    explicit CacheState(int64_t argument)
        : mode_(static_cast<Mode>(argument)),
          other_memory_(mode_ == Mode::evicted ? eviction_bytes : 0),
          tick_(vst3::frame_timing(program_descriptor()->gfx_rate).period_ms) {}

    // Call first in every iteration.
    void before_frame(benchmark::State& state) {
        if (mode_ == Mode::warm) return;
        state.PauseTiming();
        if (mode_ == Mode::evicted) {
            for (size_t i = 0; i < other_memory_.size(); i += cache_line_bytes) other_memory_[i] += 1;
            benchmark::DoNotOptimize(other_memory_.data());
        } else {
            std::this_thread::sleep_for(tick_);
        }
        state.ResumeTiming();
    }

private:
    enum class Mode : int64_t { warm, evicted, slept };
    // More than the processor's caches hold.
    static constexpr size_t eviction_bytes = size_t{64} << 20;
    static constexpr size_t cache_line_bytes = 64;

    Mode mode_;
    std::vector<uint8_t> other_memory_;
    std::chrono::milliseconds tick_;
};

}  // namespace jsfx::bench
