// Cost of the program host itself: a program whose @sample is one multiply.
#include <cmath>

#include "run_block_harness.h"

namespace {

constexpr jsfx::SliderDescriptor gain_slider[] = {{1, "", 0.5, 0, 1, 0.01, "", nullptr, "Gain", 1}};
constexpr jsfx::ProgramDescriptor trivial_descriptor = {"Trivial", 2, 2, 0, 0, 30, gain_slider, 1, 1, "", 1024, 0, 0};

class TrivialProgram final : public jsfx::Program {
public:
    TrivialProgram() : Program(nullptr, 0, nullptr, 0, 0, 1024) {}
    void on_init() override {}
    void on_slider() override { gain = slider[0]; }
    void on_block() override {}
    void on_sample() override {
        spl[0] *= gain;
        spl[1] *= gain;
    }
    void on_gfx() override {}
    void on_serialize() override {}
    void clear_variables() override { gain = 0; }
    void enum_variables(VariableCallback, void*) override {}
    double gain = 0;
};

// `loop`: how the host runs @sample (the virtual call per frame without one).
void run_trivial(benchmark::State& state, jsfx::SampleLoop loop) {
    std::unique_ptr<jsfx::Program> program = std::make_unique<TrivialProgram>();
    jsfx::ProgramHost host(program, &trivial_descriptor);
    host.use_sample_loop(loop);
    host.set_processing(static_cast<int32_t>(state.range(0)), 48000);
    std::vector<double> left(48000), right(48000);
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = std::sin(i * 0.01);
        right[i] = std::cos(i * 0.01);
    }
    jsfx::bench::run_blocks(state, host, left, right);
}

void BM_RunBlockTrivial(benchmark::State& state) { run_trivial(state, {}); }
BENCHMARK(BM_RunBlockTrivial)->Apply(jsfx::bench::block_sizes);

// The same through the typed sample loop, as the plug-in runs its program.
void BM_RunBlockTrivialTyped(benchmark::State& state) { run_trivial(state, jsfx::sample_loop_of<TrivialProgram>()); }
BENCHMARK(BM_RunBlockTrivialTyped)->Apply(jsfx::bench::block_sizes);

}  // namespace
