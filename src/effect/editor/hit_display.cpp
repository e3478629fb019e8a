// The hit display: the recent drum hits drawn one over another, each from
// its own start, the input as a grey band and the output as a gold
// envelope. The newest hit is drawn in full, earlier ones as outlines that
// fade out; the time span follows the spacing of the loud hits.
//
// @sample fills the rings on the audio thread while this runs on the
// editor's: every ring cell, bc and hit_w are read as shared cells, bc and
// hit_w once per frame, and a block never read before it is complete
// (cur = bc - 1). Working tables (hpk, gaps, lst, lsp) are fixed regions of
// the memory block; nothing is allocated.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "effect/kaltrop_program.h"
#include "effect/script_ops.h"
#include "jsfx/gfx/builtins/draw.h"
#include "jsfx/shared_cell.h"

namespace jsfx {

using script::cell;
using script::flush;
using script::max;
using script::min;
using script::truth;

namespace {

constexpr int hit_ring_cells = 64;
constexpr int max_drawn = 8;
constexpr double no_peak = -200;     // dB
constexpr double silent = -150;      // dB: a hit must peak above this to count
constexpr double loud_range = 12;    // dB below the loudest: counts for the span
constexpr double drawn_range = 30;   // dB below the loudest: drawn at all
constexpr double cut_range = 10;     // dB: a newer hit this loud ends an earlier one
constexpr int peak_blocks = 12;      // a hit's peak is its first 12 blocks (about 12 ms)
constexpr double max_age_blocks = 6000;
constexpr double ring_margin = 20;   // blocks kept away from the writer
constexpr double span_default = 1000;
constexpr double span_low = 150;
constexpr double span_high = 1500;
constexpr double span_stretch = 1.1;
constexpr double span_glide = 0.15;  // per frame
constexpr double fade_start = 0.45;
constexpr double fade_seconds = 1.5;
constexpr double band_alpha = 0.45;
constexpr double full_scale = 1.6;   // of the reference peak: full deflection

double shared_cell(Program& p, double index) { return load_shared(cell(p, index)); }

// A ring value's height on the screen: the value over the reference,
// deflected from the middle by amp times the square root of its share of
// full scale, upward for positive values. place() works out a stretch of
// values in place, two at a time where the processor allows: the packed
// division, square root and minimum round and choose exactly as the
// single ones do.
struct EnvelopeScale {
    double ref, amp, middle;

    double y_of(double value) const {
        const double a = value / ref;
        const double deflection = amp * std::sqrt(min(std::fabs(a), full_scale) / full_scale);
        return a < 0 ? middle + deflection : middle - deflection;
    }

    void place(double* values, int count) const {
        int i = 0;
#if defined(__SSE2__)
        const __m128d reference = _mm_set1_pd(ref), full = _mm_set1_pd(full_scale), deflect = _mm_set1_pd(amp);
        const __m128d centre = _mm_set1_pd(middle), sign = _mm_set1_pd(-0.0), zero = _mm_setzero_pd();
        for (; i + 2 <= count; i += 2) {
            const __m128d a = _mm_div_pd(_mm_loadu_pd(values + i), reference);
            const __m128d share = _mm_div_pd(_mm_min_pd(_mm_andnot_pd(sign, a), full), full);
            const __m128d deflection = _mm_mul_pd(deflect, _mm_sqrt_pd(share));
            const __m128d below = _mm_cmplt_pd(a, zero);
            const __m128d y = _mm_or_pd(_mm_and_pd(below, _mm_add_pd(centre, deflection)),
                                        _mm_andnot_pd(below, _mm_sub_pd(centre, deflection)));
            _mm_storeu_pd(values + i, y);
        }
#endif
        for (; i < count; ++i) values[i] = y_of(values[i]);
    }
};

// Columns whose points are worked out before their lines are drawn.
constexpr int point_stretch = 64;

// The ring block shown in each column, for columns 0, 1, 2, ... in turn:
// mod(start + floor(column / width * span), ring). The column's offset
// never falls from one column to the next, so while every value is a whole
// number well inside the exact range of a double the remainder is kept
// running and wrapped instead of divided out; any other case takes the
// script's modulo as it stands.
class ColumnBlocks {
public:
    ColumnBlocks(double start, double width, double span, double ring)
        : start_(start), width_(width), span_(span), ring_(ring) {
        constexpr double exact_limit = 0x1p52;
        constexpr double ring_limit = 0x1p31;
        const double d = std::trunc(std::fabs(ring));
        running_ = width > 0 && span > 0 && width < exact_limit && span < exact_limit && start >= 0 &&
                   start < exact_limit && std::trunc(start) == start && d >= 1 && d < ring_limit;
        if (!running_) return;
        divisor_ = static_cast<int64_t>(d);
        block_ = static_cast<int64_t>(start) % divisor_;
    }

    double next(int column) {
        const double offset = std::floor(column / width_ * span_);
        if (!running_ || !(start_ + offset < 0x1p52)) return script::mod(start_ + offset, ring_);
        block_ += static_cast<int64_t>(offset) - offset_;
        offset_ = static_cast<int64_t>(offset);
        if (block_ >= divisor_) block_ = block_ < 2 * divisor_ ? block_ - divisor_ : block_ % divisor_;
        return static_cast<double>(block_);
    }

private:
    double start_, width_, span_, ring_;
    bool running_ = false;
    int64_t divisor_ = 1;
    int64_t block_ = 0;
    int64_t offset_ = 0;
};

}  // namespace

void Kaltrop_Program::draw_hit_display() {
    set_color(tk_scr);
    fill_rrect(cx0, mid_top, cx1 - cx0, scr_h, 6 * r);
    y0 = flush(std::floor(wy + wh / 2));
    set_color(tk_grid);
    double gx = wx, gy = y0, gw = ww, gh = r;
    double* grid[] = {&gx, &gy, &gw, &gh};
    gfx_rect(*this, 4, grid);

    // One reading of the writer's counters for the whole frame.
    const double written = load_shared(hit_w);
    cur = flush(load_shared(bc) - 1);
    nh = min(hit_n, written);
    double starts[hit_ring_cells];
    const int available = static_cast<int>(script::loop_count(min(nh, hit_ring_cells)));
    for (int k = 0; k < available; ++k)
        starts[k] = shared_cell(*this, hit_b + script::mod(written - 1 - k, hit_n));
    nh = available;

    top = hit_peaks(starts);
    hit_span(starts);
    hit_choose(starts);
    for (double n = nl - 1; n >= 0; n = n - 1) draw_hit(n);
}

// The input peak of each hit's first blocks into hpk; returns the loudest.
double Kaltrop_Program::hit_peaks(const double* starts) {
    double loudest = no_peak;
    for (int k = 0; k < nh; ++k) {
        const double start = starts[k];
        double peak = no_peak;
        if (start <= cur && cur - start < max_age_blocks && cur - start < ring_n - ring_margin) {
            for (int j = 0; j < peak_blocks && start + j <= cur; ++j) {
                const double w = script::mod(start + j, ring_n);
                const double high = std::fabs(shared_cell(*this, wi_mx + w));
                const double low = std::fabs(shared_cell(*this, wi_mn + w));
                const double level = max(high, low);
                peak = max(peak, flush(20 * std::log10(level + 1e-9)));
            }
        }
        cell(*this, hpk + k) = peak;
        loudest = max(loudest, peak);
    }
    return loudest;
}

// The span of the screen in blocks: 1.1 times the median gap between loud
// hits, smoothed from frame to frame.
void Kaltrop_Program::hit_span(const double* starts) {
    ng = 0;
    double previous = 0;
    bool first = true;
    for (int k = static_cast<int>(nh) - 1; k >= 0; --k) {  // oldest to newest
        const double peak = cell(*this, hpk + k);
        if (!(peak > top - loud_range && peak > silent)) continue;
        if (!first) {
            cell(*this, gaps + ng) = flush(starts[k] - previous);
            ng = ng + 1;
        }
        first = false;
        previous = starts[k];
    }
    if (ng > 0) {
        for (int a = 1; a < ng; ++a) {  // insertion sort, ascending
            const double gap = cell(*this, gaps + a);
            int b = a - 1;
            for (; b >= 0 && cell(*this, gaps + b) > gap; --b) cell(*this, gaps + b + 1) = cell(*this, gaps + b);
            cell(*this, gaps + b + 1) = gap;
        }
        const double median = cell(*this, gaps + std::floor(ng / 2));
        span_t = flush(max(span_low, min(span_high, span_stretch * median)));
    } else {
        span_t = span_default;
    }
    span_ms = truth(span_ms) ? flush(span_ms + span_glide * (span_t - span_ms)) : span_t;
}

// Up to 8 hits within 30 dB of the loudest, newest first, into lst and lsp.
void Kaltrop_Program::hit_choose(const double* starts) {
    nl = 0;
    for (int k = 0; k < nh && nl < max_drawn; ++k) {
        const double peak = cell(*this, hpk + k);
        if (!(peak > top - drawn_range && peak > silent)) continue;
        cell(*this, lst + nl) = starts[k];
        cell(*this, lsp + nl) = peak;
        nl = nl + 1;
    }
}

// Chosen hit n (0 the newest): its outline, and for the newest its bands.
void Kaltrop_Program::draw_hit(double n) {
    const double start = cell(*this, lst + n);
    const double peak = cell(*this, lsp + n);
    newest = script::equal(n, 0) ? 1 : 0;
    nextb = truth(newest) ? flush(cur + 1) : cell(*this, lst + n - 1);
    // A much quieter later hit does not cut this one short.
    endb = flush(cur + 1);
    for (double m = n - 1; m >= 0; m = m - 1) {
        if (cell(*this, lsp + m) > peak - cut_range) {
            endb = cell(*this, lst + m);
            break;
        }
    }
    len = flush(min(min(endb - start, cur + 1 - start), span_ms));
    age = truth(newest) ? 0 : flush((cur - nextb) / 1000);
    alpha = truth(newest) ? 1 : flush(fade_start * max(0, 1 - age / fade_seconds));
    if (!(alpha > 0 && len > 0 && cur - start < ring_n - ring_margin)) return;

    // Each loud hit is scaled to its own peak; quieter ones to the loudest
    // less 12 dB, so they look smaller. The square root lifts the tail.
    ref = flush(std::pow(10, max(peak, top - loud_range) / 20));
    amp = flush(wh / 2 - 2 * r);
    pe = flush(min(ww, std::floor(len / span_ms * ww)));
    const EnvelopeScale scale{ref, amp, y0};
    const int columns = static_cast<int>(script::loop_count(pe + 1));

    // A ring pair's points for a stretch of columns, all worked out before
    // the stretch's lines, which are drawn in one call: the points'
    // arithmetic then overlaps instead of waiting between two lines.
    double highs[point_stretch], lows[point_stretch];
    LineValues lines[2 * point_stretch];
    auto points = [&](ColumnBlocks& blocks, double high_ring, double low_ring, int first, int count) {
        for (int i = 0; i < count; ++i) {
            const double w = blocks.next(first + i);
            highs[i] = shared_cell(*this, high_ring + w);
            lows[i] = shared_cell(*this, low_ring + w);
        }
        scale.place(highs, count);
        scale.place(lows, count);
    };

    if (truth(newest)) {
        // Columns never overlap, so each band can be drawn in one pass.
        auto band = [&](double high_ring, double low_ring) {
            ColumnBlocks blocks(start, ww, span_ms, ring_n);
            for (int first = 0; first < columns; first += point_stretch) {
                const int count = std::min(point_stretch, columns - first);
                points(blocks, high_ring, low_ring, first, count);
                for (int i = 0; i < count; ++i) lines[i] = {wx + (first + i), highs[i], wx + (first + i), lows[i]};
                gfx_lines_values(*this, std::span<const LineValues>(lines, count), 0);
            }
        };
        set_color(tk_sin);
        band(wi_mx, wi_mn);
        set_color_alpha(tk_wave, band_alpha);
        band(wo_mx, wo_mn);
    }

    set_color_alpha(tk_wave, alpha);
    ColumnBlocks blocks(start, ww, span_ms, ring_n);
    points(blocks, wo_mx, wo_mn, 0, 1);
    double last_high = highs[0], last_low = lows[0];
    for (int first = 1; first < columns; first += point_stretch) {
        const int count = std::min(point_stretch, columns - first);
        points(blocks, wo_mx, wo_mn, first, count);
        for (int i = 0; i < count; ++i) {
            const double x = wx + (first + i);
            lines[2 * i] = {x - 1, last_high, x, highs[i]};
            lines[2 * i + 1] = {x - 1, last_low, x, lows[i]};
            last_high = highs[i];
            last_low = lows[i];
        }
        gfx_lines_values(*this, std::span<const LineValues>(lines, 2 * count), 1);
    }
    lya = last_high;
    lyb = last_low;
    if (columns > 1) {
        ya = last_high;
        yb = last_low;
    }
}

}  // namespace jsfx
