// The flush of the anti-aliased renderer: the pending coverage composited
// into its bitmap, and the clearing of the touched cells.
#include <algorithm>
#include <cmath>

#include "jsfx/gfx/bitmap.h"
#include "jsfx/gfx/blend.h"
#include "jsfx/gfx/hq_accumulator.h"
#include "jsfx/gfx/hq_touched_bits.h"

namespace jsfx {

namespace {

using hq_bits::bits_per_word;
using hq_bits::next_bit;

// How a pixel of coverage cov (already scaled by the opacity; v is its
// rounded weight 1..256) is blended: copy and add by their formulas at
// weight v (full coverage in copy writes the colour word), the other modes
// as one pixel blended with the coverage as its opacity.
ColorBlend coverage_blend(uint32_t colour, int32_t mode, float cov, int32_t v) {
    switch (mode) {
    case blend_mode::copy:
        if (v >= 256) return {ColorBlend::Kind::clobber, colour, 256, blend_mode::copy};
        return {ColorBlend::Kind::general, colour, v, blend_mode::copy};
    case blend_mode::add: return {ColorBlend::Kind::general, colour, v, blend_mode::add};
    default: return fill_blend(colour, alpha_weight(cov), mode);
    }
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
    for (int32_t r = dirty_first; r <= dirty_last; ++r) {
        if (span_end[r] < 0) continue;
        float* row = cells.data() + static_cast<size_t>(r) * static_cast<size_t>(stride);
        uint64_t* bits = touched.data() + static_cast<size_t>(r) * static_cast<size_t>(words_per_row);
        const int32_t first_word = span_start[r] / bits_per_word, last_word = span_end[r] / bits_per_word;
        uint32_t* pixels = first_row + r * row_span;
        const int32_t end = std::min(span_end[r] + 1, width);
        float acc = 0;
        // Cells no edge wrote are 0: the sum, and so the blend, stays the
        // same up to the next written cell, and that run is blended at once.
        // Each written cell is cleared once read.
        int32_t x = next_bit(bits, span_start[r], last_word);
        while (x < end) {
            acc += row[x];
            row[x] = 0.0f;
            const int32_t next = next_bit(bits, x + 1, last_word);
            const int32_t run_end = std::min(next, end);
            float cov = std::fabs(acc);
            if (cov > 0) {
                cov = std::min(cov, 1.0f) * alpha;
                const int32_t v = static_cast<int32_t>(cov * 256.0f + 0.5f);
                if (v > 0 && run_end - x == 1 && mode == blend_mode::copy) {
                    // Edge pixels come one at a time: blended inline.
                    pixels[x] = v >= 256 ? colour : blend_copy_pixel(pixels[x], colour, v);
                } else if (v > 0) {
                    coverage_blend(colour, mode, cov, v).apply_run(pixels + x, run_end - x);
                }
            }
            x = next;
        }
        // The two cells past the last column are written but never shown.
        for (; x < INT32_MAX; x = next_bit(bits, x + 1, last_word)) row[x] = 0.0f;
        std::fill(bits + first_word, bits + last_word + 1, uint64_t{0});
        span_end[r] = -1;
    }
    dirty_first = 0;
    dirty_last = -1;
}

void HqAccumulator::hq_clear() {
    const int32_t last = std::min(dirty_last, static_cast<int32_t>(span_end.size()) - 1);
    for (int32_t r = std::max(dirty_first, 0); r <= last; ++r) {
        if (span_end[r] < 0) continue;
        float* row = cells.data() + static_cast<size_t>(r) * static_cast<size_t>(stride);
        uint64_t* bits = touched.data() + static_cast<size_t>(r) * static_cast<size_t>(words_per_row);
        for (int32_t w = span_start[r] / bits_per_word; w <= span_end[r] / bits_per_word; ++w) {
            for (uint64_t m = bits[w]; m != 0; m &= m - 1) row[w * bits_per_word + std::countr_zero(m)] = 0.0f;
            bits[w] = 0;
        }
        span_end[r] = -1;
    }
    dirty_first = 0;
    dirty_last = -1;
}

}  // namespace jsfx
