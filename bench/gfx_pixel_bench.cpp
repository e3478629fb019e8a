// Cost of the pixel layer on an editor-sized framebuffer (1000 by 600): the
// per-frame clear and the rectangle fills a frame of widgets is made of.
#include <benchmark/benchmark.h>

#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/image/pixel_ops.h"

namespace {

using namespace jsfx;

void BM_ClearFramebuffer(benchmark::State& state) {
    MemBitmap fb(1000, 600);
    for (auto _ : state) {
        clear_bitmap(fb, 0x00202020);
        benchmark::DoNotOptimize(fb.bits());
    }
    state.SetItemsProcessed(state.iterations() * 1000 * 600);
}
BENCHMARK(BM_ClearFramebuffer);

// Full-frame fill per blend mode at a partial opacity (the general formula).
void BM_FillRectBlend(benchmark::State& state) {
    MemBitmap fb(1000, 600);
    clear_bitmap(fb, 0xFF336699);
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        fill_rect(fb, 0, 0, 1000, 600, 0xFFC08040, 0.3f, mode);
        benchmark::DoNotOptimize(fb.bits());
    }
    state.SetItemsProcessed(state.iterations() * 1000 * 600);
}
BENCHMARK(BM_FillRectBlend)->DenseRange(0, 5);

// 400 small opaque rectangles and frames, roughly a busy widget frame.
void BM_WidgetRects(benchmark::State& state) {
    MemBitmap fb(1000, 600);
    for (auto _ : state) {
        for (int i = 0; i < 400; ++i) {
            const int x = (i * 37) % 960, y = (i * 53) % 560;
            fill_rect(fb, x, y, 40, 20, 0xFF404040, 1.0f, 0);
            draw_rect(fb, x, y, 39, 19, 0xFFFFFFFF, 0.5f, 0);
        }
        benchmark::DoNotOptimize(fb.bits());
    }
}
BENCHMARK(BM_WidgetRects);

}  // namespace
