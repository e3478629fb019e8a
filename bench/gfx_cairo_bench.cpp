// Our anti-aliased drawing set against cairo, side by side in one process on
// a 1000 by 600 target: a full-frame rounded rectangle at opacity 1 and
// 0.35, 10,000 short lines (one call each) and 1,000 labels of 20
// characters in Arial 14. Every iteration times both renderers on the same
// work; the counters report the milliseconds of each and ours / cairo.
// (cairo is used here only, as a yardstick; the plug-in never links it.)
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <vector>

#include "jsfx/gfx/builtins/draw.h"
#include "jsfx/gfx/builtins/text.h"
#include "jsfx/gfx/gfx_context.h"
#include "jsfx/gfx/builtins/hq.h"
#include "bench_program.h"

namespace {

using namespace jsfx;
using Clock = std::chrono::steady_clock;

constexpr int target_width = 1000, target_height = 600;
constexpr double corner_radius = 12;
constexpr int line_count = 10000;
// Bounds the vertical travel of a short line. Start rows lie in 40..559 and dy in ±1..40, so every
// end row stays within 0..599.
constexpr int max_line_rise = 40;
constexpr int label_count = 1000;
constexpr double label_size = 14;
constexpr const char* label_text = "Release 120.5 ms  A2";  // 20 characters

// Our side: a program with a gfx context in a running frame, drawing a grey
// colour with the hq renderer on.
struct Ours {
    // The frame begun here is never ended, so every iteration draws into the same open frame.
    Ours() {
        program.gfx = &gfx;
        program.gfx_hq = 1;
        program.gfx_clear = -1;
        gfx.begin_frame(program, target_width, target_height, 1);
        *program.get_writable_string(1) = label_text;
        *program.get_writable_string(2) = "Arial";
        set_colour(1);
    }
    void set_colour(double opacity) {
        program.gfx_r = 0.8, program.gfx_g = 0.6, program.gfx_b = 0.4, program.gfx_a = opacity;
    }
    // Each value gets its own cell and pointer, in the same shape the built-ins receive their
    // arguments.
    double call(double (*fn)(Program&, int, double* const*), std::initializer_list<double> values) {
        double v[8];
        double* p[8];
        int n = 0;
        for (const double x : values) v[n] = x, p[n] = &v[n], ++n;
        return fn(program, n, p);
    }
    bench::BareProgram program;
    GfxContext gfx;
};

struct CairoTarget {
    // cr is declared after surface, so it is destroyed first and never outlives the surface it
    // draws on.
    CairoTarget()
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, target_width, target_height),
                  cairo_surface_destroy),
          cr(cairo_create(surface.get()), cairo_destroy) {
        cairo_set_antialias(cr.get(), CAIRO_ANTIALIAS_DEFAULT);
    }
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface;
    std::unique_ptr<cairo_t, void (*)(cairo_t*)> cr;
};

// Times one run of each side per iteration and reports both.
template <class OursFn, class CairoFn>
void compare(benchmark::State& state, OursFn ours, CairoFn cairo) {
    // These runs happen outside the timing, so buffers and glyph caches are already filled when
    // measuring starts.
    ours();  // warm-up: buffers, glyph caches
    cairo();
    double ours_seconds = 0, cairo_seconds = 0;
    for (auto _ : state) {
        // Both sides run back to back in one iteration, so they share the same machine state. The
        // totals are divided by the iteration count below.
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        cairo();
        const auto t2 = Clock::now();
        ours_seconds += std::chrono::duration<double>(t1 - t0).count();
        cairo_seconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1e3 * ours_seconds / n;
    state.counters["cairo_ms"] = 1e3 * cairo_seconds / n;
    // The ratio is set to 0 when cairo took no measurable time.
    state.counters["ours/cairo"] = cairo_seconds > 0 ? ours_seconds / cairo_seconds : 0;
}

// Traces one arc of radius r per corner. It starts at the top right and goes through the bottom
// right, bottom left and top left in quarter turns (quarter is pi/2), then closes the path.
void cairo_rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    constexpr double quarter = 1.5707963267948966;
    cairo_new_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -quarter, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, quarter);
    cairo_arc(cr, x + r, y + h - r, r, quarter, 2 * quarter);
    cairo_arc(cr, x + r, y + r, r, 2 * quarter, 3 * quarter);
    cairo_close_path(cr);
}

void BM_FullFrameRoundedRect(benchmark::State& state) {
    // The arguments 100 and 35 give opacities 1.0 and 0.35.
    const double opacity = state.range(0) / 100.0;
    Ours ours;
    ours.set_colour(opacity);
    CairoTarget c;
    compare(
        state,
        [&] {
            ours.call(gfx_hq_rrect, {0, 0, target_width, target_height, corner_radius});
            // The flush is inside the timed call, so any work the hq renderer holds back until a
            // flush is counted too.
            ours.gfx.flush_hq();
        },
        [&] {
            cairo_set_source_rgba(c.cr.get(), 0.8, 0.6, 0.4, opacity);
            cairo_rounded_rect(c.cr.get(), 0, 0, target_width, target_height, corner_radius);
            cairo_fill(c.cr.get());
            cairo_surface_flush(c.surface.get());
        });
}
// Uses wall-clock time, so the counters and the reported time measure the same thing.
BENCHMARK(BM_FullFrameRoundedRect)->Arg(100)->Arg(35)->Unit(benchmark::kMillisecond)->UseRealTime();

// Lines one pixel across and up to 40 down or up, spread over the target.
struct ShortLine {
    double x, y, dy;
};

std::vector<ShortLine> short_lines() {
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> x(0, target_width - 2), y(max_line_rise, target_height - max_line_rise - 1);
    std::uniform_int_distribution<int> rise(1, max_line_rise), sign(0, 1);
    std::vector<ShortLine> lines(line_count);
    // dy is a rise of 1..40 with a random sign, so half the lines go down and half go up.
    for (ShortLine& l : lines) l = {x(random) + 0.0, y(random) + 0.0, (sign(random) ? 1 : -1) * rise(random) + 0.0};
    return lines;
}

void BM_ShortLines(benchmark::State& state) {
    Ours ours;
    CairoTarget c;
    const std::vector<ShortLine> lines = short_lines();
    compare(
        state,
        [&] {
            // Each line moves one pixel right. The cairo side adds 0.5 to both ends so its 1-pixel
            // stroke lies on pixel centres.
            for (const ShortLine& l : lines) ours.call(gfx_line, {l.x, l.y, l.x + 1, l.y + l.dy});
            ours.gfx.flush_hq();
        },
        [&] {
            cairo_t* cr = c.cr.get();
            cairo_set_source_rgba(cr, 0.8, 0.6, 0.4, 1);
            cairo_set_line_width(cr, 1);
            for (const ShortLine& l : lines) {
                cairo_move_to(cr, l.x + 0.5, l.y + 0.5);
                cairo_line_to(cr, l.x + 1.5, l.y + l.dy + 0.5);
                // One stroke per line, matching one gfx_line call each on our side.
                cairo_stroke(cr);
            }
            cairo_surface_flush(c.surface.get());
        });
}
BENCHMARK(BM_ShortLines)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Labels(benchmark::State& state) {
    Ours ours;
    // Font slot 1 gets the face named by string 2, at 14 pixels.
    ours.call(gfx_setfont, {1, 2, label_size});
    CairoTarget c;
    cairo_select_font_face(c.cr.get(), "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(c.cr.get(), label_size);
    compare(
        state,
        [&] {
            for (int i = 0; i < label_count; ++i) {
                // Both coordinates are set before every call, so where one label ended has no
                // effect on the next. For i = 25 the label goes at x 925 mod 800 = 125 and y 325.
                ours.program.gfx_x = (i * 37) % 800, ours.program.gfx_y = (i * 13) % 580;
                ours.call(gfx_drawstr, {1});
            }
        },
        [&] {
            cairo_t* cr = c.cr.get();
            cairo_set_source_rgba(cr, 0.8, 0.6, 0.4, 1);
            for (int i = 0; i < label_count; ++i) {
                // cairo positions text by its baseline. Adding the label size moves each label
                // down to about where ours, placed at gfx_y, appears.
                cairo_move_to(cr, (i * 37) % 800, (i * 13) % 580 + label_size);
                cairo_show_text(cr, label_text);
            }
            cairo_surface_flush(c.surface.get());
        });
}
BENCHMARK(BM_Labels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
