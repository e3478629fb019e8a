// Cost of the anti-aliased renderer on an editor-sized framebuffer (1000 by
// 600): building and accumulating shapes, and compositing a batch.
#include <benchmark/benchmark.h>

#include <numbers>

#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/hq/accumulator.h"
#include "jsfx/gfx/hq/shapes.h"
#include "jsfx/gfx/image/pixel_ops.h"

namespace {

using namespace jsfx;

constexpr int fb_width = 1000, fb_height = 600;

// The effect's editor: about 60 filled rounded rectangles (panels, buttons,
// fader tracks) per frame, one batch each, composited in copy mode.
void BM_RoundedRectWidgets(benchmark::State& state) {
    MemBitmap fb(fb_width, fb_height);
    HqAccumulator acc;
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            const double x = (i * 97) % 900 + 0.3, y = (i * 61) % 520 + 0.7;
            acc.hq_add_contours(build_rounded_rect(x, y, 90, 40, 6), fb_width, fb_height);
            acc.hq_flush(&fb, 0xFF405060, 0, 1.0f);
        }
        benchmark::DoNotOptimize(fb.bits());
    }
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_RoundedRectWidgets);

// One large disc (radius 250) per blend mode: the composite dominates.
void BM_LargeDisc(benchmark::State& state) {
    MemBitmap fb(fb_width, fb_height);
    clear_bitmap(fb, 0xFF336699);
    HqAccumulator acc;
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        acc.hq_add_contours(build_disc(500.5, 300.5, 250), fb_width, fb_height);
        acc.hq_flush(&fb, 0xFFC08040, mode, 0.7f);
        benchmark::DoNotOptimize(fb.bits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LargeDisc)->DenseRange(0, 5);

// A knob: an arc band with round caps and a pointer stroke, in one batch.
void BM_KnobArcs(benchmark::State& state) {
    MemBitmap fb(fb_width, fb_height);
    HqAccumulator acc;
    constexpr double pi = std::numbers::pi;
    for (auto _ : state) {
        for (int k = 0; k < 6; ++k) {
            const double cx = 100.5 + 150 * k, cy = 300.5;
            acc.hq_add_contours(build_arc(cx, cy, 36, 42, -0.75 * pi, 0.6 * pi), fb_width, fb_height);
            acc.hq_add_contours(build_disc(cx, cy - 39, 3), fb_width, fb_height);
            acc.hq_add_contours(stroke_line(hq_cap::round, cx, cy, cx + 25, cy - 20, 3), fb_width, fb_height);
        }
        acc.hq_flush(&fb, 0xFFE0E0E0, 0, 1.0f);
        benchmark::DoNotOptimize(fb.bits());
    }
    state.SetItemsProcessed(state.iterations() * 6);
}
BENCHMARK(BM_KnobArcs);

// A waveform area of 1000 points across the whole width.
void BM_WaveformArea(benchmark::State& state) {
    MemBitmap fb(fb_width, fb_height);
    HqAccumulator acc;
    HqContour curve;
    for (int k = 0; k < 1000; ++k) curve.push_back({k + 0.5, 300.5 + 200 * ((k * 7919) % 100 - 50) / 50.0});
    curve.push_back({999.5, 580.5});
    curve.push_back({0.5, 580.5});
    const HqShape shape{curve};
    for (auto _ : state) {
        acc.hq_add_contours(shape, fb_width, fb_height);
        acc.hq_flush(&fb, 0xFF80FF80, 1, 0.5f);
        benchmark::DoNotOptimize(fb.bits());
    }
}
BENCHMARK(BM_WaveformArea);

}  // namespace
