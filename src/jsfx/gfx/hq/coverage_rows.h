#pragma once
// The rows of the anti-aliased renderer's composite: how a run of pixels at
// one coverage is blended in each mode, fed cell by cell with the running
// sum of a row's coverage. Shared by the flush, which walks the
// accumulator's cells, and the composite of kept coverage, which replays
// the sums it kept.
#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "jsfx/gfx/image/blend.h"
#include "jsfx/gfx/hq/touched_bits.h"

namespace jsfx::hq_rows {

using hq_bits::bits_per_word;

// Weight of full coverage at full opacity.
constexpr int32_t full_weight = 256;

// Copy mode at weight v (1..256): full weight writes the colour word.
inline ColorBlend copy_blend(uint32_t colour, int32_t v) {
    if (v >= full_weight) return {ColorBlend::Kind::clobber, colour, full_weight, blend_mode::copy};
    return {ColorBlend::Kind::general, colour, v, blend_mode::copy};
}

// How a pixel of coverage cov (already scaled by the opacity; v is its
// rounded weight 1..256) is blended: copy and add by their formulas at
// weight v (full coverage in copy writes the colour word), the other modes
// as one pixel blended with the coverage as its opacity.
inline ColorBlend coverage_blend(uint32_t colour, int32_t mode, float cov, int32_t v) {
    switch (mode) {
    case blend_mode::copy: return copy_blend(colour, v);
    case blend_mode::add: return {ColorBlend::Kind::general, colour, v, blend_mode::add};
    default: return fill_blend(colour, alpha_weight(cov), mode);
    }
}

// The bits of a row's word at x = base that lie left of `end`: the two
// cells past the last column are written but never shown.
inline uint64_t shown_bits(int32_t base, int32_t end) {
    return end <= base ? 0 : ~uint64_t{0} >> (bits_per_word - (end - base));
}

// From this many touched cells in a word on, walking all 64 cells of the
// word with vector blends costs less than visiting the touched ones alone.
constexpr int dense_word_cells = 16;

// Set bits of a word (inline: the processors the build targets may lack a
// population count instruction, and the library call costs more than this).
constexpr int touched_count(uint64_t m) {
    m -= (m >> 1) & 0x5555555555555555u;
    m = (m & 0x3333333333333333u) + ((m >> 2) & 0x3333333333333333u);
    m = (m + (m >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((m * 0x0101010101010101u) >> 56);
}

#if defined(__SSE2__)
// Copy weights of four sums: round(min(|acc|, 1) * alpha * 256), 0..256,
// and 0 for a NaN sum (max gives its second operand when the first is NaN).
// No branches: the sums of neighbouring cells swing between none, part and
// full coverage.
inline __m128i copy_weights(__m128 sums, __m128 alpha) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), sums);
    const __m128 cov = _mm_min_ps(_mm_max_ps(magnitude, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    const __m128 scaled = _mm_mul_ps(_mm_mul_ps(cov, alpha), _mm_set1_ps(static_cast<float>(full_weight)));
    return _mm_cvttps_epi32(_mm_add_ps(scaled, _mm_set1_ps(0.5f)));
}

inline int32_t copy_weight(float acc, float alpha) {
    return _mm_cvtsi128_si32(copy_weights(_mm_set_ss(acc), _mm_set_ss(alpha)));
}

// Four pixels blended in copy mode, each at its own keep (256 - weight, in
// the low four 16-bit lanes of `keeps`): each channel moves from the colour
// by |p - c| * keep >> 8 with the sign put back after, as blend_copy_pixel.
inline __m128i blend_copy_four(__m128i pixels, uint32_t colour, __m128i keeps) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int32_t>(colour)), zero);
    auto blend_two = [&](__m128i p16, __m128i k) {
        const __m128i above = _mm_srli_epi16(_mm_mullo_epi16(_mm_subs_epu16(p16, c16), k), 8);
        const __m128i below = _mm_srli_epi16(_mm_mullo_epi16(_mm_subs_epu16(c16, p16), k), 8);
        return _mm_sub_epi16(_mm_add_epi16(c16, above), below);
    };
    const __m128i k_pairs = _mm_unpacklo_epi16(keeps, keeps);
    const __m128i lo = blend_two(_mm_unpacklo_epi8(pixels, zero), _mm_unpacklo_epi32(k_pairs, k_pairs));
    const __m128i hi = blend_two(_mm_unpackhi_epi8(pixels, zero), _mm_unpackhi_epi32(k_pairs, k_pairs));
    return _mm_packus_epi16(lo, hi);
}
#else
inline int32_t copy_weight(float acc, float alpha) {
    const float cov = std::min(std::max(0.0f, std::fabs(acc)), 1.0f) * alpha;
    return static_cast<int32_t>(cov * static_cast<float>(full_weight) + 0.5f);
}
#endif

// Copy mode (alpha in (0, 1]). A weight of 0 (no coverage, or a NaN sum)
// must leave the pixel alone and 256 write the colour word, and a copy at
// those weights does exactly that, so the first pixel of every run (nearly
// always the whole run: edges write neighbouring cells) is blended without
// a branch.
struct CopyRow {
    CopyRow(uint32_t* row_pixels, uint32_t colour_word, float opacity, int32_t first)
        : pixels(row_pixels), colour(colour_word), alpha(opacity), x(first) {}

    uint32_t* pixels;
    uint32_t colour;
    float alpha;
    // The pending run starts at x and has weight v; before the first cell it
    // is an empty run at weight 0 on a pixel the row will reach anyway.
    int32_t x;
    int32_t v = 0;

    void cell(int32_t at, float acc) {
        blend_up_to(at);
        x = at;
        v = copy_weight(acc, alpha);
    }
    void finish(int32_t end) {
        blend_up_to(end);
#if defined(__SSE2__)
        blend_waiting();
#endif
    }
    void blend_up_to(int32_t end) {
        pixels[x] = blend_copy_pixel(pixels[x], colour, v);
        if (std::min(end - x - 1, v) > 0) copy_blend(colour, v).apply_run(pixels + x + 1, end - x - 1);
    }

#if defined(__SSE2__)
    static constexpr bool takes_dense_words = true;

    // The running sums of all 64 cells, in order (the untouched ones add 0,
    // which leaves the sum as it is), the cells cleared, and each pixel's
    // keep (256 - weight) worked out four at a time. The pixels themselves
    // are blended when the next dense word of the row sums its cells, or
    // when the row finishes: a sum is a chain of dependent additions, and
    // the previous word's blends, which need none of it, fill the wait.
    // (Pixels of different words never overlap, and anything drawn between
    // reads and writes other pixels.) The last pixel stays pending at its
    // weight, as the run it starts may go on past the word.
    void dense_word(float* cells, int32_t base, float& acc) {
        blend_up_to(base);
        alignas(16) float sums[bits_per_word];
        if (waiting_base >= 0) {
            for (int32_t i = 0; i < bits_per_word; i += 4) {
                for (int32_t j = i; j < i + 4; ++j) {
                    acc += cells[j];
                    sums[j] = acc;
                }
                blend_four(waiting_base + i, waiting_keep + i);
            }
        } else {
            for (int32_t i = 0; i < bits_per_word; ++i) {
                acc += cells[i];
                sums[i] = acc;
            }
        }
        std::fill_n(cells, bits_per_word, 0.0f);

        const __m128 opacity = _mm_set1_ps(alpha);
        const __m128i full = _mm_set1_epi16(full_weight);
        for (int32_t i = 0; i < bits_per_word; i += 8) {
            const __m128i weights = _mm_packs_epi32(copy_weights(_mm_load_ps(sums + i), opacity),
                                                    copy_weights(_mm_load_ps(sums + i + 4), opacity));
            _mm_store_si128(reinterpret_cast<__m128i*>(waiting_keep + i), _mm_sub_epi16(full, weights));
        }
        x = base + bits_per_word - 1;
        v = full_weight - waiting_keep[bits_per_word - 1];
        waiting_keep[bits_per_word - 1] = full_weight;
        waiting_base = base;
    }

    // The waiting dense word's pixels.
    void blend_waiting() {
        if (waiting_base < 0) return;
        for (int32_t i = 0; i < bits_per_word; i += 4) blend_four(waiting_base + i, waiting_keep + i);
        waiting_base = -1;
    }

    // Pixels at..at + 3, each at its keep.
    void blend_four(int32_t at, const int16_t* keep) const {
        auto* p4 = reinterpret_cast<__m128i*>(pixels + at);
        _mm_storeu_si128(p4, blend_copy_four(_mm_loadu_si128(p4), colour,
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(keep))));
    }

    // The dense word whose pixels wait to be blended (-1: none), and their keeps.
    int32_t waiting_base = -1;
    alignas(16) int16_t waiting_keep[bits_per_word];
#else
    static constexpr bool takes_dense_words = false;
#endif
};

// A running sum's coverage in every mode but copy: its magnitude up to full,
// scaled by the opacity, and the rounded weight (0 for none or a NaN sum).
struct CoverageWeight {
    float cov = 0;
    int32_t v = 0;

    static CoverageWeight of(float acc, float alpha) {
        CoverageWeight w{std::fabs(acc), 0};
        if (w.cov > 0) {
            w.cov = std::min(w.cov, 1.0f) * alpha;
            w.v = static_cast<int32_t>(w.cov * static_cast<float>(full_weight) + 0.5f);
        }
        return w;
    }
};

// Every other mode: each pending run through its mode's blend at once.
struct BlendRow {
    BlendRow(uint32_t* row_pixels, uint32_t colour_word, int32_t mode_bits, float opacity)
        : pixels(row_pixels), colour(colour_word), mode(mode_bits), alpha(opacity) {}

    static constexpr bool takes_dense_words = false;
    uint32_t* pixels;
    uint32_t colour;
    int32_t mode;
    float alpha;
    int32_t x = 0;
    CoverageWeight weight;

    void cell(int32_t at, float acc) {
        blend_up_to(at);
        x = at;
        weight = CoverageWeight::of(acc, alpha);
    }
    void finish(int32_t end) { blend_up_to(end); }
    void blend_up_to(int32_t end) {
        if (weight.v > 0) coverage_blend(colour, mode, weight.cov, weight.v).apply_run(pixels + x, end - x);
    }
};

}  // namespace jsfx::hq_rows
