// An editor frame with the draw-call cache on (argument 1) and off (0): the
// idle frame, where nothing changed since the last one and every cached
// region is restored, and a frame while one knob is dragged, where that
// knob's region draws every time and, after three misses, is suspended.
// The editor is the sample editor of the tests (550 by 440, anti-aliased
// shapes, text, lines, an image), drawn with gfx_hq on.
#include <benchmark/benchmark.h>

#include "bench_program.h"
#include "jsfx/gfx/gfx_context.h"
#include "support/sample_editor.h"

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

}  // namespace
