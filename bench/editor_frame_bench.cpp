// Cost of one full editor frame (begin_frame, @gfx, end_frame) with eight
// hits on the hit display and the pointer over it, at the design size
// (550 x 440) and on a high-density display (1100 x 880, scale 2), with
// exact drawing (second argument 0) and with gfx_hq on as the plug-in's
// processor sets it (1): there the sloped lines of the hit display's
// outlines are anti-aliased strokes. The third argument says what the caches
// hold when a frame starts (cold_caches.h): 0 warm, 1 evicted, 2 slept, as
// between two frames in a host. Goals: at most 0.35 ms and 1.0 ms per
// frame, and no heap allocation in a frame after the first (the counter
// allocs_per_frame).
//
// BM_EditorFrameRepeated is the frame an idle editor runs (gfx_hq on, no
// audio between frames): recorded first, and left as it is because it
// repeats the last one (frames_reused, the share of such frames, is 1).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "cold_caches.h"
#include "effect/kaltrop_program.h"
#include "jsfx/gfx/gfx_context.h"
#include "jsfx/program_host.h"
#include "temp_presets.h"

// Every heap allocation of the process is counted.
namespace {
std::atomic<uint64_t> allocations{0};

void* counted(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr double rate = 48000;
constexpr int32_t block = 512;

// Two seconds of equally loud decaying noise bursts every 150 ms: more than
// eight recent hits within the display's range.
void feed_hits(jsfx::ProgramHost& host) {
    const auto n = static_cast<size_t>(2 * rate);
    const auto period = static_cast<size_t>(0.15 * rate);
    std::vector<double> left(n), right(n), out_l(block), out_r(block);
    uint32_t state = 99;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
        left[i] = right[i] = 0.8 * std::exp(-static_cast<double>(i % period) / (0.02 * rate)) * noise;
    }
    for (size_t pos = 0; pos + block <= n; pos += block) {
        const double* inputs[2] = {left.data() + pos, right.data() + pos};
        double* outputs[2] = {out_l.data(), out_r.data()};
        host.run_block(inputs, 2, outputs, 2, block, nullptr, nullptr);
    }
}

// Frames until the hit display's time span has settled on its target.
constexpr int settling_frames = 400;

// Measures frames of the editor with eight hits, at scale range(0), gfx_hq
// range(1), caches as range(2) says.
void measure_frames(benchmark::State& state, jsfx::FrameReuse reuse) {
    const auto scale = static_cast<double>(state.range(0));
    jsfx::bench::TempPresets presets;
    std::unique_ptr<jsfx::Program> owned = std::make_unique<jsfx::Kaltrop_Program>();
    auto& program = static_cast<jsfx::Kaltrop_Program&>(*owned);
    jsfx::ProgramHost host(owned, jsfx::program_descriptor());
    host.set_processing(block, rate);
    host.run_init(false);
    program.gfx_hq = static_cast<double>(state.range(1));
    feed_hits(host);
    jsfx::GfxContext gfx;
    program.gfx = &gfx;
    const auto width = static_cast<int32_t>(550 * scale);
    const auto height = static_cast<int32_t>(440 * scale);
    int64_t reused = 0;
    auto frame = [&] {
        program.mouse_x = 250 * scale;  // over the hit display
        program.mouse_y = 200 * scale;
        gfx.begin_frame(program, width, height, scale, reuse);
        program.on_gfx();
        gfx.end_frame();
        reused += gfx.frame_reused() ? 1 : 0;
    };
    frame();  // fonts, strings and buffers are made here
    frame();
    if (program.nl < 8) state.SkipWithError("fewer than eight hits on the display");
    if (reuse == jsfx::FrameReuse::when_repeated) {
        for (int i = 0; i < settling_frames; ++i) frame();
    }
    reused = 0;

    jsfx::bench::CacheState caches(state.range(2));
    const uint64_t before = allocations.load();
    int64_t frames = 0;
    for (auto _ : state) {
        caches.before_frame(state);
        frame();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(std::max<int64_t>(frames, 1));
    state.counters["hits_drawn"] = program.nl;
    if (reuse == jsfx::FrameReuse::when_repeated) {
        state.counters["frames_reused"] = static_cast<double>(reused) / static_cast<double>(std::max<int64_t>(frames, 1));
    }
    program.gfx = nullptr;
}

void BM_EditorFrame(benchmark::State& state) { measure_frames(state, jsfx::FrameReuse::no); }
void BM_EditorFrameRepeated(benchmark::State& state) { measure_frames(state, jsfx::FrameReuse::when_repeated); }

}  // namespace

BENCHMARK(BM_EditorFrame)->ArgsProduct({{1, 2}, {0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFrameRepeated)->ArgsProduct({{1, 2}, {1}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
