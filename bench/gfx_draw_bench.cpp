// Cost of the exact drawing primitives on an editor-sized framebuffer
// (1000 by 600): the lines, circles, arcs, polygons, rounded rectangles and
// gradients a frame of widgets is made of, and shapes far larger than the
// bitmap, whose cost must follow the visible part only.
#include <benchmark/benchmark.h>

#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/raster/arcs.h"
#include "jsfx/gfx/raster/circles.h"
#include "jsfx/gfx/raster/gradient.h"
#include "jsfx/gfx/raster/lines.h"
#include "jsfx/gfx/raster/polygons.h"
#include "jsfx/gfx/image/pixel_ops.h"

namespace {

using namespace jsfx;

constexpr int fb_width = 1000, fb_height = 600;

MemBitmap framebuffer() {
    MemBitmap fb(fb_width, fb_height);
    clear_bitmap(fb, 0xFF202020);
    return fb;
}

// 200 sloped lines of about 300 pixels; argument: anti-aliased.
void BM_Lines(benchmark::State& state) {
    MemBitmap fb = framebuffer();
    const bool aa = state.range(0) != 0;
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            const int x = (i * 37) % 700, y = (i * 53) % 400;
            draw_line(fb, x, y, x + 280, y + 110 + i % 50, 0xFFE0E0E0, 0.8f, 0, aa);
        }
        benchmark::DoNotOptimize(fb.bits());
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_Lines)->Arg(0)->Arg(1);

// 100 circles of radius 40; arguments: filled, anti-aliased.
void BM_Circles(benchmark::State& state) {
    MemBitmap fb = framebuffer();
    const bool filled = state.range(0) != 0, aa = state.range(1) != 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            const float x = static_cast<float>(50 + (i * 97) % 900), y = static_cast<float>(50 + (i * 61) % 500);
            if (filled) {
                fill_circle(fb, x, y, 40.3f, 0xFFC08040, 0.7f, 0, aa);
            } else {
                draw_circle(fb, x, y, 40.3f, 0xFFC08040, 0.7f, 0, aa);
            }
        }
        benchmark::DoNotOptimize(fb.bits());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Circles)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1});

// 100 knob arcs of 300 degrees, radius 40; argument: anti-aliased.
void BM_Arcs(benchmark::State& state) {
    MemBitmap fb = framebuffer();
    const bool aa = state.range(0) != 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            const float x = static_cast<float>(50 + (i * 97) % 900), y = static_cast<float>(50 + (i * 61) % 500);
            draw_arc(fb, x, y, 40, -2.6f, 2.6f, 0xFFC08040, 1, 0, aa);
        }
        benchmark::DoNotOptimize(fb.bits());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Arcs)->Arg(0)->Arg(1);

// 100 filled triangles of about 60 by 60 pixels.
void BM_Triangles(benchmark::State& state) {
    MemBitmap fb = framebuffer();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            const int x = (i * 97) % 900, y = (i * 61) % 500;
            fill_triangle(fb, x, y, x + 60, y + 10, x + 20, y + 60, 0xFF4080C0, 0.6f, 0);
        }
        benchmark::DoNotOptimize(fb.bits());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Triangles);

// 100 rounded frames of 120 by 40 with radius 8; argument: anti-aliased.
void BM_RoundRects(benchmark::State& state) {
    MemBitmap fb = framebuffer();
    const bool aa = state.range(0) != 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            const float x = static_cast<float>((i * 97) % 850), y = static_cast<float>((i * 61) % 540);
            draw_round_rect(fb, x, y, 120, 40, 8, 0xFFFFFFFF, 0.5f, 0, aa);
        }
        benchmark::DoNotOptimize(fb.bits());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_RoundRects)->Arg(0)->Arg(1);

// A full-frame gradient with an alpha ramp.
void BM_GradientFrame(benchmark::State& state) {
    MemBitmap fb = framebuffer();
    for (auto _ : state) {
        grad_rect(fb, 0, 0, fb_width, fb_height, 0.1f, 0.2f, 0.3f, 0.5f, 0.0005f, 0, 0, 0.0004f, 0, 0.001f, 0, 0, 0);
        benchmark::DoNotOptimize(fb.bits());
    }
    state.SetItemsProcessed(state.iterations() * fb_width * fb_height);
}
BENCHMARK(BM_GradientFrame);

// Shapes far larger than the bitmap: a circle of radius 1e9 through the
// frame (outline and filled, both flags), an arc of it, and a line across
// the whole int32 range. Their cost stays that of the visible pixels.
void BM_HugeShapes(benchmark::State& state) {
    MemBitmap fb = framebuffer();
    for (auto _ : state) {
        for (bool aa : {false, true}) {
            draw_circle(fb, 1e9f, 300, 1e9f - 500, 0xFFFFFFFF, 0.5f, 0, aa);
            fill_circle(fb, 500, 300, 1e9f, 0xFF000000, 0.01f, 1, aa);
            draw_arc(fb, 1e9f, 300, 1e9f - 500, -2, -1, 0xFFFFFFFF, 0.5f, 0, aa);
            draw_line(fb, INT32_MIN, INT32_MIN + 7, INT32_MAX, INT32_MAX, 0xFFFFFFFF, 0.5f, 0, aa);
        }
        benchmark::DoNotOptimize(fb.bits());
    }
}
BENCHMARK(BM_HugeShapes);

}  // namespace
