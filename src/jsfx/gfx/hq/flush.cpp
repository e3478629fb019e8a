// The flush of the anti-aliased renderer: the pending coverage composited
// into its bitmap, and the clearing of the touched cells.
#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/image/blend.h"
#include "jsfx/gfx/hq/accumulator.h"
#include "jsfx/gfx/hq/coverage_rows.h"
#include "jsfx/gfx/hq/touched_bits.h"

namespace jsfx {

namespace {

using hq_bits::bits_per_word;
using namespace hq_rows;

// Walks the touched cells of one row left to right with the running sum acc
// of the cells, a float sum in ascending x: row.cell(x, acc) for each
// touched cell left of end, then row.finish(end). Cells no edge wrote hold
// 0, so the sum stays the same from one touched cell up to the next, and a
// row blends the run a cell starts once it reaches the next cell. A row
// type that takes dense words gets a word of many touched cells whole, all
// left of end: row.dense_word(its cells, its first x, acc). Every touched
// cell and word is cleared as it is read.
template <class Row>
void walk_row(float* cells, uint64_t* bits, int32_t first_word, int32_t last_word, int32_t end, Row& row) {
    float acc = 0;
    for (int32_t w = first_word; w <= last_word; ++w) {
        uint64_t m = bits[w];
        if (m == 0) continue;
        bits[w] = 0;
        const int32_t base = w * bits_per_word;
        float* at = cells + base;
        if (end - base < bits_per_word) {
            const uint64_t shown = shown_bits(base, end);
            for (uint64_t past = m & ~shown; past != 0; past &= past - 1) at[std::countr_zero(past)] = 0.0f;
            m &= shown;
        } else if constexpr (Row::takes_dense_words) {
            if (touched_count(m) >= dense_word_cells) {
                row.dense_word(at, base, acc);
                continue;
            }
        }
        for (; m != 0; m &= m - 1) {
            const int32_t i = std::countr_zero(m);
            acc += at[i];
            at[i] = 0.0f;
            row.cell(base + i, acc);
        }
    }
    row.finish(end);
}

}  // namespace

void HqAccumulator::hq_flush(Bitmap* bitmap, uint32_t colour, int32_t mode, float alpha) {
    if (!holds_coverage()) return;
    if (bitmap && bitmap->width() == width && bitmap->height() == height && bitmap->bits() && alpha > 0) {
        composite(*bitmap, colour, mode, std::min(alpha, 1.0f));
    } else {
        hq_clear();
    }
}

void HqAccumulator::composite(Bitmap& bitmap, uint32_t colour, int32_t mode, float alpha) {
    uint32_t* const first_row = bitmap.bits();
    const ptrdiff_t row_span = bitmap.row_span();
    for_dirty_rows([&](int32_t r) {
        if (span_end[r] < 0) return;
        float* row = cells.data() + static_cast<size_t>(r) * static_cast<size_t>(stride);
        uint64_t* bits = touched.data() + static_cast<size_t>(r) * static_cast<size_t>(words_per_row);
        const int32_t first_word = span_start[r] / bits_per_word, last_word = span_end[r] / bits_per_word;
        uint32_t* pixels = first_row + r * row_span;
        const int32_t end = std::min(span_end[r] + 1, width);
        if (mode == blend_mode::copy) {
            CopyRow copy{pixels, colour, alpha, std::min(span_start[r], end - 1)};
            walk_row(row, bits, first_word, last_word, end, copy);
        } else {
            BlendRow blend{pixels, colour, mode, alpha};
            walk_row(row, bits, first_word, last_word, end, blend);
        }
        span_end[r] = -1;
    });
    dirty_first = 0;
    dirty_last = -1;
}

template <class Visit>
void HqAccumulator::for_dirty_rows(Visit&& visit) {
    uint64_t* const words = dirty_rows.data();
    for (int32_t w = dirty_first / bits_per_word, last = dirty_last / bits_per_word; w <= last; ++w) {
        uint64_t m = words[w];
        words[w] = 0;
        for (; m != 0; m &= m - 1) visit(w * bits_per_word + std::countr_zero(m));
    }
}

void HqAccumulator::hq_clear() {
    if (!holds_coverage()) return;
    for_dirty_rows([&](int32_t r) {
        if (span_end[r] < 0) return;
        float* row = cells.data() + static_cast<size_t>(r) * static_cast<size_t>(stride);
        uint64_t* bits = touched.data() + static_cast<size_t>(r) * static_cast<size_t>(words_per_row);
        for (int32_t w = span_start[r] / bits_per_word; w <= span_end[r] / bits_per_word; ++w) {
            for (uint64_t m = bits[w]; m != 0; m &= m - 1) row[w * bits_per_word + std::countr_zero(m)] = 0.0f;
            bits[w] = 0;
        }
        span_end[r] = -1;
    });
    dirty_first = 0;
    dirty_last = -1;
}

}  // namespace jsfx
