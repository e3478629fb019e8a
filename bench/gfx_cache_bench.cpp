// An editor frame with the draw-call cache on (argument 1) and off (0): the
// idle frame, where nothing changed since the last one and every cached
// region is restored, and a frame while one knob is dragged, where that
// knob's region draws every time and, after three misses, is suspended.
// The editor is the sample editor of the tests (550 by 440, anti-aliased
// shapes, text, lines, an image), drawn with gfx_hq on.
// The effect's own editor's idle frame with the cache on and off: it opens
// no cached region, so this is the price of the cache's hooks alone.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_program.h"
#include "effect/kaltrop_program.h"
#include "jsfx/gfx/gfx_context.h"
#include "jsfx/program_host.h"
#include "support/sample_editor.h"
#include "temp_presets.h"

namespace {

using namespace jsfx;

// Frames drawn before timing, so the cache has learnt and kept every region.
constexpr int warm_up_frames = 3;
// Cells the sample editor's waveform needs.
constexpr uint32_t editor_memory = 4096;

class EditorRig {
public:
    explicit EditorRig(benchmark::State& state)
        : gfx(state.range(0) != 0 ? CacheSetting::on : CacheSetting::off), program(editor_memory), editor(program) {
        program.gfx = &gfx;
    }

    int frame(const test::SampleEditorState& s) {
        gfx.begin_frame(program, test::sample_editor_width, test::sample_editor_height, 1);
        const int restored = editor.frame(s);
        gfx.end_frame();
        return restored;
    }

    GfxContext gfx;
    bench::BareProgram program;
    test::SampleEditor editor;
};

void BM_IdleEditorFrame(benchmark::State& state) {
    EditorRig rig(state);
    const test::SampleEditorState s;
    for (int i = 0; i < warm_up_frames; ++i) rig.frame(s);
    int restored = 0;
    for (auto _ : state) {
        restored = rig.frame(s);
        benchmark::DoNotOptimize(rig.gfx.framebuffer_bits());
    }
    state.counters["regions_restored"] = restored;
}
BENCHMARK(BM_IdleEditorFrame)->ArgName("cache")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_KnobDragFrame(benchmark::State& state) {
    EditorRig rig(state);
    test::SampleEditorState s;
    for (int i = 0; i < warm_up_frames; ++i) rig.frame(s);
    int step = 0;
    for (auto _ : state) {
        s.knobs[2] = 0.2 + 0.001 * (++step % 600);
        rig.frame(s);
        benchmark::DoNotOptimize(rig.gfx.framebuffer_bits());
    }
}
BENCHMARK(BM_KnobDragFrame)->ArgName("cache")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

constexpr int32_t effect_editor_width = 550;
constexpr int32_t effect_editor_height = 440;
constexpr double effect_sample_rate = 48000;
constexpr int32_t effect_block_size = 512;
// What time_precise returns: the idle frame's clock does not move.
constexpr double still_clock = 1000;

// The effect program after @init, its editor in a context of its own, the
// clock standing still.
class EffectEditor {
public:
    explicit EffectEditor(benchmark::State& state)
        : gfx(state.range(0) != 0 ? CacheSetting::on : CacheSetting::off) {
        std::unique_ptr<Program> owned = std::make_unique<Kaltrop_Program>();
        program = static_cast<Kaltrop_Program*>(owned.get());
        host = std::make_unique<ProgramHost>(owned, program_descriptor());
        host->set_processing(effect_block_size, effect_sample_rate);
        host->run_init(false);
        program->gfx = &gfx;
        program->clock = [] { return still_clock; };
    }
    ~EffectEditor() { program->gfx = nullptr; }
    EffectEditor(const EffectEditor&) = delete;
    EffectEditor& operator=(const EffectEditor&) = delete;

    void frame() {
        gfx.begin_frame(*program, effect_editor_width, effect_editor_height, 1);
        program->on_gfx();
        gfx.end_frame();
    }

    bench::TempPresets presets;
    std::unique_ptr<ProgramHost> host;
    Kaltrop_Program* program = nullptr;
    GfxContext gfx;
};

void BM_EffectEditorIdleFrame(benchmark::State& state) {
    EffectEditor editor(state);
    for (int i = 0; i < warm_up_frames; ++i) editor.frame();
    for (auto _ : state) {
        editor.frame();
        benchmark::DoNotOptimize(editor.gfx.framebuffer_bits());
    }
    state.counters["cache_entries"] = static_cast<double>(editor.gfx.cache.entry_count());
}
BENCHMARK(BM_EffectEditorIdleFrame)->ArgName("cache")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
