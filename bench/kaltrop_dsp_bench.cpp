// Cost of the envelope shaper's signal path: nanoseconds per stereo frame
// through ProgramHost::run_block at 48 kHz, on a synthetic drum loop, for
// block sizes 32..4096 and four settings (second argument):
//   0 neutral, 1 Release Scale x2 + Attack 50 % + Sustain +3 dB,
//   2 Release mode Sustain at 50 %, 3 Release mode Time at 120 ms.
// BM_KaltropDenormalFade runs the heaviest setting on the same loop faded
// down to 1e-310.
#include <cmath>
#include <cstdint>

#include "effect/kaltrop_program.h"
#include "run_block_harness.h"

namespace {

constexpr double rate = 48000;

struct Setting {
    const char* name;
    double slider[10];  // sliders 1..10
};

constexpr Setting settings[] = {
    {"neutral", {1, 0, 1, 0, 0, 1, 300, 0, 0, 0}},
    {"scale2_attack50_sustain3", {1, 50, 1, 3, 0, 2, 300, 0, 0, 0}},
    {"sustain50", {0, 0, 1, 0, 50, 1, 300, 0, 0, 0}},
    {"time120", {2, 0, 1, 0, 0, 1, 120, 0, 0, 0}},
};

// Two seconds of decaying noise bursts every 250 ms at 0, -10, -20, -30 and
// -40 dB, silent between them; `fade_to` > 0 fades the whole loop
// exponentially from 1 down to that factor.
void drum_loop(std::vector<double>& left, std::vector<double>& right, double fade_to = 0) {
    const size_t n = static_cast<size_t>(rate * 2);
    const size_t period = static_cast<size_t>(rate / 4);
    left.assign(n, 0.0);
    right.assign(n, 0.0);
    uint32_t state = 12345;
    auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    };
    for (size_t i = 0; i < n; ++i) {
        const size_t t = i % period;
        if (t >= period / 3) continue;
        const double peak = std::pow(10.0, -0.5 * static_cast<double>((i / period) % 5));
        double level = peak * std::exp(-static_cast<double>(t) / (0.025 * rate));
        if (fade_to > 0) level *= std::pow(fade_to, static_cast<double>(i) / static_cast<double>(n - 1));
        left[i] = level * noise();
        right[i] = level * noise();
    }
}

void run(benchmark::State& state, const Setting& setting, double fade_to) {
    std::unique_ptr<jsfx::Program> program = std::make_unique<jsfx::Kaltrop_Program>();
    jsfx::ProgramHost host(program, jsfx::program_descriptor());
    host.use_sample_loop(jsfx::sample_loop_of<jsfx::Kaltrop_Program>());  // as the plug-in runs it
    host.set_processing(static_cast<int32_t>(state.range(0)), rate);
    host.run_init(false);
    for (int n = 1; n <= 10; ++n) host.set_slider(n, true, setting.slider[n - 1]);
    std::vector<double> left, right;
    drum_loop(left, right, fade_to);
    state.SetLabel(setting.name);
    jsfx::bench::run_blocks(state, host, left, right);
}

void BM_KaltropDsp(benchmark::State& state) { run(state, settings[state.range(1)], 0); }
BENCHMARK(BM_KaltropDsp)->ArgsProduct({benchmark::CreateRange(32, 4096, 2), {0, 1, 2, 3}});

void BM_KaltropDenormalFade(benchmark::State& state) { run(state, settings[1], 1e-310); }
BENCHMARK(BM_KaltropDenormalFade)->Apply(jsfx::bench::block_sizes);

}  // namespace
