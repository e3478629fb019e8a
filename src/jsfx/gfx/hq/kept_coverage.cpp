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

// Copy mode: the cells' weights four at a time, then each cell's pixel and
// each run through the copy blend at its weight.
void composite_copy(const HqCoverageView& kept, uint32_t* first_row, ptrdiff_t row_span, uint32_t colour,
                    float alpha) {
    const std::span<const HqKeptCoverage::Cell> cells = kept.cells;
    auto blend_cell = [&](const HqKeptCoverage::Cell& c, int32_t v) {
        uint32_t& pixel = first_row[c.row * row_span + c.x];
        pixel = blend_copy_pixel(pixel, colour, v);
    };
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 opacity = _mm_set1_ps(alpha);
    for (; i + 4 <= cells.size(); i += 4) {
        alignas(16) int32_t v[4];
        const __m128 sums = _mm_setr_ps(cells[i].sum, cells[i + 1].sum, cells[i + 2].sum, cells[i + 3].sum);
        _mm_store_si128(reinterpret_cast<__m128i*>(v), hq_rows::copy_weights(sums, opacity));
        for (size_t k = 0; k < 4; ++k) blend_cell(cells[i + k], v[k]);
    }
#endif
    for (; i < cells.size(); ++i) blend_cell(cells[i], hq_rows::copy_weight(cells[i].sum, alpha));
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
