// The editor's time trace: process-wide sums, printed to stderr.
#include "vst3/view_trace.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace jsfx::vst3::view_trace {

namespace {

// Every this many @gfx runs the trace prints its averages.
constexpr int32_t report_runs = 60;
// The per-second line's period.
constexpr double second_ms = 1000;

// The steady clock is monotonic, so the difference of two readings is never negative.
double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Time and count of one kind of work, since the start and in the current second.
struct Part {
    // Whole-run totals; the second_ fields hold the same figures since the current one-second line
    // began.
    double ms = 0;
    int32_t count = 0;
    double second_ms = 0;
    int32_t second_count = 0;

    // One elapsed span goes into both the whole-run sums and the per-second sums.
    void add(double t0) {
        const double elapsed = now_ms() - t0;
        ms += elapsed;
        second_ms += elapsed;
        count += 1;
        second_count += 1;
    }
    void next_second() {
        second_ms = 0;
        second_count = 0;
    }
};

struct Figures {
    // The -1 markers mean no moment has been traced yet; start() sets both on its first call.
    double start_ms = -1;         // the first traced moment
    double second_start_ms = -1;  // the current second's
    int32_t depth = 0;            // ticks and event handling open
    Part window;                  // whole ticks and event handling
    Part gfx;
    Part draws;
};

Figures& figures() {
    static Figures f;
    return f;
}

// Prints nothing until at least 1000 ms have passed since the second began; per_second scales the
// sums to one second, e.g. 40 ms of window time over 1250 ms gives 40 × 0.8 = 32 ms per second.
void print_second_when_due(Figures& f, double now) {
    const double elapsed = now - f.second_start_ms;
    if (elapsed < second_ms) return;
    const double per_second = 1000 / elapsed;
    std::fprintf(stderr,
                 "window %.2f ms per second in the last %.0f ms: @gfx %.2f (%d runs), draws %.2f (%d), "
                 "the view's own work %.2f\n",
                 f.window.second_ms * per_second, elapsed, f.gfx.second_ms * per_second, f.gfx.second_count,
                 f.draws.second_ms * per_second, f.draws.second_count,
                 (f.window.second_ms - f.gfx.second_ms - f.draws.second_ms) * per_second);
    f.second_start_ms = now;
    // A new second begins only when a line is printed, so each line covers exactly the span it
    // reports.
    for (Part* part : {&f.window, &f.gfx, &f.draws}) part->next_second();
}

}  // namespace

bool enabled() {
    static const bool on = std::getenv("JSFX_VIEW_TRACE") != nullptr;
    return on;
}

double start() {
    if (!enabled()) return 0;
    const double now = now_ms();
    Figures& f = figures();
    // The first traced moment opens both the whole run and the first second.
    if (f.start_ms < 0) f.start_ms = f.second_start_ms = now;
    return now;
}

double tick_start() {
    if (!enabled()) return 0;
    // Depth rises before the time is taken, so a tick nested in event handling or in another tick
    // raises it further.
    ++figures().depth;
    return start();
}

void tick_end(double t0) {
    if (!enabled()) return;
    Figures& f = figures();
    // Only the outermost end records: inside event handling depth goes 2→1 and returns, and the
    // outer end (1→0) adds its whole span, so nothing is counted twice.
    if (--f.depth > 0) return;
    f.window.add(t0);
    print_second_when_due(f, now_ms());
}

void gfx_end(double t0) {
    if (!enabled()) return;
    Figures& f = figures();
    f.gfx.add(t0);
    // Averages cover the whole run, printed on every 60th @gfx run; the draw average is 0 while no
    // draw has ended, which avoids dividing by zero.
    if (f.gfx.count % report_runs == 0)
        std::fprintf(stderr, "@gfx %.2f ms, draw %.2f ms (avg over %d / %d)\n", f.gfx.ms / f.gfx.count,
                     f.draws.count ? f.draws.ms / f.draws.count : 0.0, f.gfx.count, f.draws.count);
}

void draw_end(double t0) {
    // Draws are added at any depth, so they also count inside event handling.
    if (enabled()) figures().draws.add(t0);
}

void report_close() {
    const Figures& f = figures();
    // Prints nothing when the trace is off or when no moment was ever traced.
    if (!enabled() || f.start_ms < 0) return;
    const double elapsed = now_ms() - f.start_ms;
    // Guards the division below against a zero span.
    if (elapsed <= 0) return;
    const double per_second = 1000 / elapsed;
    std::fprintf(stderr, "window %.2f ms per second (@gfx runs %d, draws %d, over %.0f ms)\n",
                 f.window.ms * per_second, f.gfx.count, f.draws.count, elapsed);
    std::fprintf(stderr, "window parts per second: @gfx %.2f ms, draws %.2f ms, the view's own work %.2f ms\n",
                 f.gfx.ms * per_second, f.draws.ms * per_second, (f.window.ms - f.gfx.ms - f.draws.ms) * per_second);
}

// Ends the span opened by the constructor's tick_start, so event handling nests with ticks through
// the same depth count.
WindowEvents::~WindowEvents() { tick_end(t0_); }

}  // namespace jsfx::vst3::view_trace
