// Cost of text and images in @gfx on an editor-sized framebuffer (1100 by
// 880, the effect at scale 2): a label in the built-in and a system font,
// measuring, redefining a font slot (as the editor does for every slot when
// its scale changes), and scaled and rotated blits of a 256 by 256 image.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <vector>

#include "jsfx/gfx/builtins/image.h"
#include "jsfx/gfx/builtins/text.h"
#include "jsfx/gfx/gfx_context.h"
#include "bench_program.h"

namespace {

using namespace jsfx;

constexpr const char* label = "Attack 12.5 ms  Sustain -6.0 dB  Release";

struct Editor {
    Editor() {
        program.gfx = &gfx;
        gfx.begin_frame(program, 1100, 880, 1);
        *program.get_writable_string(1) = label;
        *program.get_writable_string(2) = "Arial";
    }
    double call(double (*fn)(Program&, int, double* const*), std::initializer_list<double> values) {
        std::vector<double> v(values);
        std::vector<double*> p;
        for (double& x : v) p.push_back(&x);
        return fn(program, static_cast<int>(p.size()), p.data());
    }
    void draw_label() {
        program.gfx_x = 40, program.gfx_y = 100;
        call(gfx_drawstr, {1});
    }
    bench::BareProgram program;
    GfxContext gfx;
};

void BM_DrawstrBuiltinFont(benchmark::State& state) {
    Editor e;
    for (auto _ : state) e.draw_label();
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_DrawstrBuiltinFont);

void BM_DrawstrSystemFont(benchmark::State& state) {
    Editor e;
    e.call(gfx_setfont, {1, 2, static_cast<double>(state.range(0))});
    for (auto _ : state) e.draw_label();
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_DrawstrSystemFont)->Arg(14)->Arg(28);

void BM_MeasurestrSystemFont(benchmark::State& state) {
    Editor e;
    e.call(gfx_setfont, {1, 2, 14});
    double id = 1, w = 0, h = 0;
    for (auto _ : state) {
        gfx_measurestr(e.program, &id, &w, &h);
        benchmark::DoNotOptimize(w);
    }
}
BENCHMARK(BM_MeasurestrSystemFont);

void BM_SetfontRedefine(benchmark::State& state) {
    Editor e;
    double size = 14;
    for (auto _ : state) {
        size = size == 14 ? 15 : 14;
        e.call(gfx_setfont, {1, 2, size, 'b'});
    }
}
BENCHMARK(BM_SetfontRedefine);

void BM_BlitImage(benchmark::State& state) {
    Editor e;
    double slot = 1, w = 256, h = 256;
    gfx_setimgdim(e.program, &slot, &w, &h);
    const double rotation = state.range(0) ? 0.3 : 0;
    e.program.gfx_x = e.program.gfx_y = 10;
    for (auto _ : state) e.call(gfx_blit, {1, 2, rotation});
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_BlitImage)->Arg(0)->Arg(1);

}  // namespace
