// Keeping the accumulator's pending coverage, and compositing what was kept.
#include "jsfx/gfx/hq/kept_coverage.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/hq/accumulator.h"
#include "jsfx/gfx/hq/coverage_rows.h"
#include "jsfx/gfx/hq/touched_bits.h"

namespace jsfx {

using hq_bits::bits_per_word;

namespace {

// Whether a running sum blends anything, at any opacity and in any mode.
bool sum_draws(float sum) { return std::fabs(sum) > 0; }

}  // namespace

// The same walk as the flush's, reading only: the touched cells of each
// dirty row left of its end, summed in ascending x. A cell's sum also
// covers the pixels up to the next touched cell, or to the row's end.
void HqAccumulator::hq_keep(HqKeptCoverage& kept) const {
    kept.clear();
    kept.width = width;
    kept.height = height;
    if (!holds_coverage()) return;
    for (int32_t dw = dirty_first / bits_per_word; dw <= dirty_last / bits_per_word; ++dw) {
        for (uint64_t rows = dirty_rows[static_cast<size_t>(dw)]; rows != 0; rows &= rows - 1) {
            const int32_t r = dw * bits_per_word + std::countr_zero(rows);
            const int32_t start = span_start[static_cast<size_t>(r)], last = span_end[static_cast<size_t>(r)];
            if (last < 0) continue;
            const int32_t end = std::min(last + 1, width);
            const float* at = cells.data() + static_cast<size_t>(r) * static_cast<size_t>(stride);
            const uint64_t* bits = touched.data() + static_cast<size_t>(r) * static_cast<size_t>(words_per_row);
            float sum = 0;
            int32_t previous = -1;
            auto run_after_previous = [&](int32_t until) {
                if (previous >= 0 && until > previous + 1 && sum_draws(sum))
                    kept.runs.push_back({r, previous + 1, until - previous - 1, sum});
            };
            for (int32_t w = start / bits_per_word; w <= last / bits_per_word; ++w) {
                uint64_t m = bits[w];
                const int32_t base = w * bits_per_word;
                if (end - base < bits_per_word) {
                    m &= hq_rows::shown_bits(base, end);
                } else if (hq_rows::touched_count(m) >= hq_rows::dense_word_cells) {
                    kept.replayable = false;
                    return;
                }
                for (; m != 0; m &= m - 1) {
                    const int32_t x = base + std::countr_zero(m);
                    run_after_previous(x);
                    sum += at[x];
                    if (sum_draws(sum)) kept.cells.push_back({r, x, sum});
                    previous = x;
                }
            }
            run_after_previous(end);
        }
    }
}

namespace {

// Copy mode: the cells four at a time, each at its own weight (the cells
// are distinct pixels, so four may be read, blended and written together),
// then each run through the copy blend at its weight.
void composite_copy(const HqCoverageView& kept, uint32_t* first_row, ptrdiff_t row_span, uint32_t colour,
                    float alpha) {
    const std::span<const HqKeptCoverage::Cell> cells = kept.cells;
    auto pixel_of = [&](const HqKeptCoverage::Cell& c) -> uint32_t& { return first_row[c.row * row_span + c.x]; };
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 opacity = _mm_set1_ps(alpha);
    const __m128i full = _mm_set1_epi32(hq_rows::full_weight);
    for (; i + 4 <= cells.size(); i += 4) {
        uint32_t& p0 = pixel_of(cells[i]);
        uint32_t& p1 = pixel_of(cells[i + 1]);
        uint32_t& p2 = pixel_of(cells[i + 2]);
        uint32_t& p3 = pixel_of(cells[i + 3]);
        const __m128 sums = _mm_setr_ps(cells[i].sum, cells[i + 1].sum, cells[i + 2].sum, cells[i + 3].sum);
        const __m128i keeps = _mm_sub_epi32(full, hq_rows::copy_weights(sums, opacity));
        const __m128i pixels = _mm_setr_epi32(static_cast<int32_t>(p0), static_cast<int32_t>(p1),
                                              static_cast<int32_t>(p2), static_cast<int32_t>(p3));
        const __m128i out = hq_rows::blend_copy_four(pixels, colour, _mm_packs_epi32(keeps, keeps));
        p0 = static_cast<uint32_t>(_mm_cvtsi128_si32(out));
        p1 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 1)));
        p2 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 2)));
        p3 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(out, 3)));
    }
#endif
    for (; i < cells.size(); ++i) {
        uint32_t& pixel = pixel_of(cells[i]);
        pixel = blend_copy_pixel(pixel, colour, hq_rows::copy_weight(cells[i].sum, alpha));
    }
    for (const HqKeptCoverage::Run& run : kept.runs) {
        const int32_t v = hq_rows::copy_weight(run.sum, alpha);
        if (v > 0) hq_rows::copy_blend(colour, v).apply_run(first_row + run.row * row_span + run.x, run.length);
    }
}

// Every other mode: each cell and run through the mode's blend at its coverage.
void composite_blend(const HqCoverageView& kept, uint32_t* first_row, ptrdiff_t row_span, uint32_t colour,
                     int32_t mode, float alpha) {
    auto blend = [&](int32_t row, int32_t x, int32_t length, float sum) {
        const hq_rows::CoverageWeight w = hq_rows::CoverageWeight::of(sum, alpha);
        if (w.v > 0) hq_rows::coverage_blend(colour, mode, w.cov, w.v).apply_run(first_row + row * row_span + x, length);
    };
    for (const HqKeptCoverage::Cell& c : kept.cells) blend(c.row, c.x, 1, c.sum);
    for (const HqKeptCoverage::Run& run : kept.runs) blend(run.row, run.x, run.length, run.sum);
}

}  // namespace

void hq_composite_kept(const HqCoverageView& kept, Bitmap* bitmap, uint32_t colour, int32_t mode, float alpha) {
    if (!(bitmap && bitmap->width() == kept.width && bitmap->height() == kept.height && bitmap->bits() && alpha > 0))
        return;
    alpha = std::min(alpha, 1.0f);
    if (mode == blend_mode::copy) {
        composite_copy(kept, bitmap->bits(), bitmap->row_span(), colour, alpha);
    } else {
        composite_blend(kept, bitmap->bits(), bitmap->row_span(), colour, mode, alpha);
    }
}

}  // namespace jsfx
