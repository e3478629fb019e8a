// Cost of the VST 3 shell's process() per stereo frame, 32- and 64-bit, at
// block sizes 32..4096, next to the program host's run_block alone and next
// to plain copies of the frames (the floor). With a program whose sections
// do nothing, the difference per block is what the shell itself adds
// (parameter gathering, locking, floating-point mode, buffer conversion and
// the bypass line's dry history). The "Virtual" variants run that program's
// @sample through a virtual call per frame, the others through the sample
// loop bound to its type, as the shell runs the effect.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_program.h"
#include "jsfx/program_host.h"
#include "run_block_harness.h"
#include "vst3/denormal_guard.h"
#include "vst3/plugin_info.h"
#include "vst3/processor.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr size_t signal_frames = 96000;

// Keeps the benchmark's gmem and preset files out of the user's folders;
// the scratch folder goes when the process ends.
void use_scratch_folders() {
    struct ScratchFolder {
        std::string path = "/tmp/kaltrop-bench-XXXXXX";
        ScratchFolder() {
            if (!mkdtemp(path.data())) return;
            setenv("JSFX_GMEM_DIR", path.c_str(), 1);
            setenv("ORLUND_PRESETS_DIR", path.c_str(), 1);
        }
        ~ScratchFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const ScratchFolder folder;
}

// Two seconds of drum-like hits (decaying noise bursts), different per channel.
std::vector<std::vector<double>> hits() {
    std::vector<std::vector<double>> channels(2, std::vector<double>(signal_frames));
    uint32_t noise = 1;
    for (size_t i = 0; i < signal_frames; ++i) {
        const double envelope = std::exp(-static_cast<double>(i % 2400) / 500.0);
        for (auto& channel : channels) {
            noise = noise * 1664525u + 1013904223u;
            channel[i] = envelope * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
        }
    }
    return channels;
}

// Which program runs: the effect, or one whose sections do nothing, with its
// @sample called through the typed sample loop or virtually per frame.
enum class Run { effect, null_typed, null_virtual };

void install(jsfx::ProgramHost& host, Run run) {
    if (run == Run::effect) return;
    host.program = std::make_unique<jsfx::bench::BareProgram>(1);
    host.use_sample_loop(run == Run::null_typed ? jsfx::sample_loop_of<jsfx::bench::BareProgram>()
                                                : jsfx::SampleLoop{});
}

template <typename Sample, Run run>
void process_bench(benchmark::State& state) {
    use_scratch_folders();
    const auto frames = static_cast<int32>(state.range(0));
    constexpr bool wide = std::is_same_v<Sample, double>;
    auto processor = owned(new jsfx::vst3::Processor());
    processor->initialize(nullptr);
    ProcessSetup setup{kRealtime, wide ? kSample64 : kSample32, frames, 48000};
    processor->setupProcessing(setup);
    processor->setActive(true);
    install(processor->shared->program_host, run);

    std::vector<std::vector<Sample>> in;
    for (const auto& channel : hits()) in.emplace_back(channel.begin(), channel.end());
    std::vector<std::vector<Sample>> out(2, std::vector<Sample>(static_cast<size_t>(frames)));
    Sample* in_ptrs[2] = {};
    Sample* out_ptrs[2] = {out[0].data(), out[1].data()};
    AudioBusBuffers in_bus{}, out_bus{};
    in_bus.numChannels = out_bus.numChannels = 2;
    if constexpr (wide) {
        in_bus.channelBuffers64 = in_ptrs;
        out_bus.channelBuffers64 = out_ptrs;
    } else {
        in_bus.channelBuffers32 = in_ptrs;
        out_bus.channelBuffers32 = out_ptrs;
    }
    ProcessData data;
    data.symbolicSampleSize = setup.symbolicSampleSize;
    data.numSamples = frames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &in_bus;
    data.outputs = &out_bus;

    size_t pos = 0;
    int64_t processed = 0;
    for (auto _ : state) {
        if (pos + static_cast<size_t>(frames) > signal_frames) pos = 0;
        in_ptrs[0] = in[0].data() + pos;
        in_ptrs[1] = in[1].data() + pos;
        processor->process(data);
        benchmark::DoNotOptimize(out[0].data());
        pos += static_cast<size_t>(frames);
        processed += frames;
    }
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(processed),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    processor->setActive(false);
    processor->terminate();
}

template <Run run>
void run_block_bench(benchmark::State& state) {
    use_scratch_folders();
    const auto& info = jsfx::vst3::plugin_info();
    std::unique_ptr<jsfx::Program> program;
    info.create_program(program);
    jsfx::ProgramHost host(program, info.program_descriptor());
    host.use_sample_loop(info.sample_loop);
    install(host, run);
    host.set_processing(static_cast<int32_t>(state.range(0)), 48000);
    host.run_init(false);
    const auto signal = hits();
    // The same floating-point mode as inside process(), so only the shell's own work differs.
    jsfx::vst3::DenormalGuard denormals;
    jsfx::bench::run_blocks(state, host, signal[0], signal[1]);
}

// The floor: widening a stereo block into double buffers and narrowing it back.
template <typename Sample>
void copy_bench(benchmark::State& state) {
    const auto frames = static_cast<size_t>(state.range(0));
    const auto signal = hits();
    std::vector<Sample> in_l(signal[0].begin(), signal[0].end()), in_r(signal[1].begin(), signal[1].end());
    std::vector<double> mid_l(frames), mid_r(frames);
    std::vector<Sample> out_l(frames), out_r(frames);
    size_t pos = 0;
    int64_t processed = 0;
    for (auto _ : state) {
        if (pos + frames > signal_frames) pos = 0;
        std::copy(in_l.begin() + pos, in_l.begin() + pos + frames, mid_l.begin());
        std::copy(in_r.begin() + pos, in_r.begin() + pos + frames, mid_r.begin());
        benchmark::DoNotOptimize(mid_l.data());
        benchmark::DoNotOptimize(mid_r.data());
        std::copy(mid_l.begin(), mid_l.end(), out_l.begin());
        std::copy(mid_r.begin(), mid_r.end(), out_r.begin());
        benchmark::DoNotOptimize(out_l.data());
        benchmark::DoNotOptimize(out_r.data());
        pos += frames;
        processed += static_cast<int64_t>(frames);
    }
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(processed),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The effect itself, through the program host alone and through the shell.
void BM_RunBlock(benchmark::State& state) { run_block_bench<Run::effect>(state); }
void BM_Process32(benchmark::State& state) { process_bench<float, Run::effect>(state); }
void BM_Process64(benchmark::State& state) { process_bench<double, Run::effect>(state); }
// Sections that do nothing: the difference per block is the shell's own cost.
void BM_RunBlockNull(benchmark::State& state) { run_block_bench<Run::null_typed>(state); }
void BM_ShellNull32(benchmark::State& state) { process_bench<float, Run::null_typed>(state); }
void BM_ShellNull64(benchmark::State& state) { process_bench<double, Run::null_typed>(state); }
void BM_RunBlockNullVirtual(benchmark::State& state) { run_block_bench<Run::null_virtual>(state); }
void BM_ShellNullVirtual32(benchmark::State& state) { process_bench<float, Run::null_virtual>(state); }
void BM_ShellNullVirtual64(benchmark::State& state) { process_bench<double, Run::null_virtual>(state); }
void BM_CopyFloor32(benchmark::State& state) { copy_bench<float>(state); }
void BM_CopyFloor64(benchmark::State& state) { copy_bench<double>(state); }

BENCHMARK(BM_RunBlock)->Apply(jsfx::bench::block_sizes);
BENCHMARK(BM_Process32)->Apply(jsfx::bench::block_sizes);
BENCHMARK(BM_Process64)->Apply(jsfx::bench::block_sizes);
BENCHMARK(BM_RunBlockNull)->Apply(jsfx::bench::block_sizes);
BENCHMARK(BM_ShellNull32)->Apply(jsfx::bench::block_sizes);
BENCHMARK(BM_ShellNull64)->Apply(jsfx::bench::block_sizes);
BENCHMARK(BM_RunBlockNullVirtual)->Apply(jsfx::bench::block_sizes);
BENCHMARK(BM_ShellNullVirtual32)->Apply(jsfx::bench::block_sizes);
BENCHMARK(BM_ShellNullVirtual64)->Apply(jsfx::bench::block_sizes);
BENCHMARK(BM_CopyFloor32)->Apply(jsfx::bench::block_sizes);
BENCHMARK(BM_CopyFloor64)->Apply(jsfx::bench::block_sizes);

}  // namespace
