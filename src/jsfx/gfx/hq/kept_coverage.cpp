// Keeping the accumulator's pending coverage, and compositing what was kept.
#include "jsfx/gfx/hq/kept_coverage.h"

#include <algorithm>
#include <bit>

#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/hq/accumulator.h"
#include "jsfx/gfx/hq/coverage_rows.h"
#include "jsfx/gfx/hq/touched_bits.h"

namespace jsfx {

using hq_bits::bits_per_word;

// The same walk as the flush's, reading only: the touched cells of each
// dirty row left of its end, summed in ascending x.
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
            HqKeptCoverage::Row& row = kept.rows.emplace_back();
            row.row = r;
            row.first = std::min(start, end - 1);
            row.end = end;
            row.first_sum = static_cast<uint32_t>(kept.sums.size());
            const float* at = cells.data() + static_cast<size_t>(r) * static_cast<size_t>(stride);
            const uint64_t* bits = touched.data() + static_cast<size_t>(r) * static_cast<size_t>(words_per_row);
            float sum = 0;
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
                    sum += at[x];
                    kept.sums.push_back({x, sum});
                }
            }
            row.sum_count = static_cast<uint32_t>(kept.sums.size()) - row.first_sum;
        }
    }
}

namespace {

template <class Row>
void replay_row(const HqCoverageView& kept, const HqKeptCoverage::Row& kept_row, Row& row) {
    const HqKeptCoverage::Sum* sum = kept.sums.data() + kept_row.first_sum;
    for (const HqKeptCoverage::Sum* end = sum + kept_row.sum_count; sum != end; ++sum) row.cell(sum->x, sum->sum);
    row.finish(kept_row.end);
}

}  // namespace

void hq_composite_kept(const HqCoverageView& kept, Bitmap* bitmap, uint32_t colour, int32_t mode, float alpha) {
    if (!(bitmap && bitmap->width() == kept.width && bitmap->height() == kept.height && bitmap->bits() && alpha > 0))
        return;
    alpha = std::min(alpha, 1.0f);
    uint32_t* const first_row = bitmap->bits();
    const ptrdiff_t row_span = bitmap->row_span();
    for (const HqKeptCoverage::Row& kept_row : kept.rows) {
        uint32_t* pixels = first_row + kept_row.row * row_span;
        if (mode == blend_mode::copy) {
            hq_rows::CopyRow row{pixels, colour, alpha, kept_row.first};
            replay_row(kept, kept_row, row);
        } else {
            hq_rows::BlendRow row{pixels, colour, mode, alpha};
            replay_row(kept, kept_row, row);
        }
    }
}

}  // namespace jsfx
