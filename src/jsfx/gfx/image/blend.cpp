/*
 * Per-pixel and per-run blending of a colour or source pixel into 32-bit pixels. Each mode has one
 * per-channel formula at a weight of 0..256. fill_blend and blit_blend reduce a mode and opacity
 * to a ColorBlend or BlitBlend whose kind names a cheaper exact case, such as a plain store or a
 * halving, or else the general formula. apply_run sends runs at weights in range to SSE2 paths for
 * copy and add, or to 32-bit loops for the other modes. The HSV adjust mode round-trips through an
 * integer HSV form with 384 hue steps.
 */
#include "jsfx/gfx/image/blend.h"

#include <algorithm>
#include <cwchar>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "jsfx/convert.h"

namespace jsfx {

namespace {

// Takes 64 bits so a product can be clamped before it is narrowed.
constexpr int sat(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v); }

// Applies op(d, s) to the four channels of two pixels, computing in T.
// Runs of pixels at weights 0..256 compute in 32 bits, which the compiler
// turns into vector code; every other weight needs 64 bits.
template <class T, class Op>
uint32_t per_channel(uint32_t dst, uint32_t src, Op op) {
    uint32_t out = 0;
    // All four bytes pass through op, so alpha is blended like the colour channels.
    for (int shift = 0; shift < 32; shift += 8) {
        const T d = static_cast<T>((dst >> shift) & 255);
        const T s = static_cast<T>((src >> shift) & 255);
        out |= static_cast<uint32_t>(op(d, s)) << shift;
    }
    return out;
}

template <class T>
uint32_t blend_copy(uint32_t dst, uint32_t src, T w) {
    // The division truncates toward zero: d = 200, s = 100, w = 64 gives 100 + 100 * 192 / 256 =
    // 175, and d = 100, s = 200 gives 200 - 75 = 125.
    return per_channel<T>(dst, src, [w](T d, T s) { return sat(s + (d - s) * (256 - w) / 256); });
}

template <class T>
uint32_t blend_add(uint32_t dst, uint32_t src, T w) {
    return per_channel<T>(dst, src, [w](T d, T s) { return sat(d + s * w / 256); });
}

template <class T>
uint32_t blend_dodge(uint32_t dst, uint32_t src, T w) {
    return per_channel<T>(dst, src, [w](T d, T s) {
        // When t drops to 1 or below, the division is replaced by 256 * d: s = 255 at w = 256
        // gives t = 1, so any d above 0 saturates to 255 and d = 0 stays 0.
        const T t = 256 - s * w / 256;
        return t > 1 ? sat(256 * d / t) : sat(256 * d);
    });
}

template <class T>
uint32_t blend_multiply(uint32_t dst, uint32_t src, T w) {
    // At w = 256 this is d * s * 256 >> 16, that is d * s / 256; at w = 0 it is d * 65536 >> 16 =
    // d.
    return per_channel<T>(dst, src, [w](T d, T s) { return sat((d * ((256 - w) * 256 + s * w)) >> 16); });
}

template <class T>
uint32_t blend_overlay(uint32_t dst, uint32_t src, T w) {
    return per_channel<T>(dst, src, [w](T d, T s) {
        // A lower weight pulls shade toward 128 * 256; at w = 0, shade = 32768 and the result is d
        // * 32768 >> 15 = d.
        const T shade = s * w + 128 * (256 - w);
        return sat((d * (d * (32768 - shade) / 256 + shade)) >> 15);
    });
}

template <class Op>
void blend_each(uint32_t* pixels, int64_t n, Op op) {
    for (int64_t i = 0; i < n; ++i) pixels[i] = op(pixels[i]);
}

// A run of pixels through one mode's general formula.
template <class T>
bool blend_run(uint32_t* pixels, int64_t n, uint32_t c, T w, int mode) {
    // mode_mask strips the flag bits. Modes without a run formula return false, and the caller
    // then blends pixel by pixel.
    switch (mode & blend_mode::mode_mask) {
    case blend_mode::copy: blend_each(pixels, n, [c, w](uint32_t d) { return blend_copy<T>(d, c, w); }); break;
    case blend_mode::add: blend_each(pixels, n, [c, w](uint32_t d) { return blend_add<T>(d, c, w); }); break;
    case blend_mode::dodge: blend_each(pixels, n, [c, w](uint32_t d) { return blend_dodge<T>(d, c, w); }); break;
    case blend_mode::multiply:
        blend_each(pixels, n, [c, w](uint32_t d) { return blend_multiply<T>(d, c, w); });
        break;
    case blend_mode::overlay:
        blend_each(pixels, n, [c, w](uint32_t d) { return blend_overlay<T>(d, c, w); });
        break;
    default: return false;
    }
    return true;
}

// Writes the colour word into a run. The C library's wide-character fill
// picks the widest stores the processor has, at run time.
static_assert(sizeof(wchar_t) == sizeof(uint32_t));
constexpr int64_t wide_fill_threshold = 16;
void fill_run(uint32_t* pixels, int64_t n, uint32_t c) {
    // Runs of fewer than 16 pixels are filled in a plain loop; the static_assert above lets
    // wmemset store whole 32-bit words.
    if (n < wide_fill_threshold) {
        std::fill_n(pixels, n, c);
        return;
    }
    std::wmemset(reinterpret_cast<wchar_t*>(pixels), static_cast<wchar_t>(c), static_cast<size_t>(n));
}

// Copy at a weight w of 0..256 over a run: every byte becomes
// c + (p - c) * (256 - w) / 256, truncated toward zero. The magnitude
// |p - c| * (256 - w) stays below 65536, so it is scaled in unsigned 16-bit
// lanes and its sign put back after the shift; four pixels at a time.
void copy_run(uint32_t* pixels, int64_t n, uint32_t c, int32_t w) {
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(static_cast<int32_t>(c));
    const __m128i keep = _mm_set1_epi16(static_cast<int16_t>(256 - w));
    const __m128i zero = _mm_setzero_si128();
    auto scale = [&](__m128i u) {
        const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(u, zero), keep), 8);
        const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(u, zero), keep), 8);
        return _mm_packus_epi16(lo, hi);
    };
    for (; i + 4 <= n; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(pixels + i);
        const __m128i p = _mm_loadu_si128(at);
        // Per byte, one of above and below is 0. Each magnitude times keep is at most 255 * 256,
        // which fits an unsigned 16-bit lane, so c + scale(above) - scale(below) matches the
        // truncating scalar formula.
        const __m128i above = _mm_subs_epu8(p, colour), below = _mm_subs_epu8(colour, p);
        _mm_storeu_si128(at, _mm_subs_epu8(_mm_adds_epu8(colour, scale(above)), scale(below)));
    }
#endif
    // This handles the last 0..3 pixels, or the whole run without SSE2.
    for (; i < n; ++i) pixels[i] = blend_copy_pixel(pixels[i], c, w);
}

// Add at a weight w of 0..256 over a run: every byte gains the same
// (c * w) >> 8, saturated.
void add_run(uint32_t* pixels, int64_t n, uint32_t c, int32_t w) {
    int64_t i = 0;
#if defined(__SSE2__)
    // The gain does not depend on the destination, so it is computed once; the saturating byte add
    // then clamps at 255 as sat does.
    const uint32_t gain = per_channel<int32_t>(0, c, [w](int32_t, int32_t s) { return s * w / 256; });
    const __m128i add = _mm_set1_epi32(static_cast<int32_t>(gain));
    for (; i + 4 <= n; i += 4) {
        auto* at = reinterpret_cast<__m128i*>(pixels + i);
        _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), add));
    }
#endif
    for (; i < n; ++i) pixels[i] = blend_add<int32_t>(pixels[i], c, w);
}

}  // namespace

// Copy blend with a weight per pixel, coverage[i] * weight_scale / 256; pixels with coverage 0 are
// left untouched.
void blend_copy_coverage(uint32_t* pixels, const uint8_t* coverage, int64_t n, uint32_t colour, int32_t weight_scale) {
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // The colour is set in every 32-bit lane, so unpacking the low half yields two copies of its
    // channels in 16-bit lanes.
    const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int32_t>(colour)), zero);
    // Two pixels in eight 16-bit lanes, each pixel's four channels scaled by
    // its own 256 - w, the magnitude and sign apart as in copy_run.
    auto blend_two = [&](__m128i p16, int32_t k0, int32_t k1) {
        const __m128i keep = _mm_set_epi16(static_cast<int16_t>(k1), static_cast<int16_t>(k1), static_cast<int16_t>(k1),
                                           static_cast<int16_t>(k1), static_cast<int16_t>(k0), static_cast<int16_t>(k0),
                                           static_cast<int16_t>(k0), static_cast<int16_t>(k0));
        const __m128i above = _mm_srli_epi16(_mm_mullo_epi16(_mm_subs_epu16(p16, c16), keep), 8);
        const __m128i below = _mm_srli_epi16(_mm_mullo_epi16(_mm_subs_epu16(c16, p16), keep), 8);
        return _mm_sub_epi16(_mm_add_epi16(c16, above), below);
    };
    // With coverage 128 and weight_scale 256, for example, keep is 256 - 128 = 128.
    auto keep_of = [&](int64_t k) { return 256 - coverage[k] * weight_scale / 256; };
    for (; i + 4 <= n; i += 4) {
        // A group of four with no coverage is skipped, as the scalar loop would skip each of its
        // pixels.
        if ((coverage[i] | coverage[i + 1] | coverage[i + 2] | coverage[i + 3]) == 0) continue;
        auto* at = reinterpret_cast<__m128i*>(pixels + i);
        const __m128i p = _mm_loadu_si128(at);
        const __m128i lo = blend_two(_mm_unpacklo_epi8(p, zero), keep_of(i), keep_of(i + 1));
        const __m128i hi = blend_two(_mm_unpackhi_epi8(p, zero), keep_of(i + 2), keep_of(i + 3));
        _mm_storeu_si128(at, _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        if (coverage[i] != 0) pixels[i] = blend_copy_pixel(pixels[i], colour, coverage[i] * weight_scale / 256);
    }
}

namespace {

// 65536 / i - 1, the reciprocal table of the integer HSV conversion.
constexpr int64_t inverse(int i) { return i == 0 ? 0 : 65536 / i - 1; }

}  // namespace

float to_opacity(double opacity) { return to_float(opacity); }

// The hue has 384 steps, 64 per sector; red-max colours with g < b start from 383 and count down.
// Grey (r = g = b) falls to the last branch: h = 256, s = 0.
Hsv rgb_to_hsv(int r, int g, int b) {
    int v, offset, spread, diff;
    if (g > r) {
        if (g > b) {
            v = g, offset = 128, spread = g - (b < r ? b : r), diff = b - r;
        } else {
            v = b, offset = 256, spread = b - (g < r ? g : r), diff = r - g;
        }
    } else if (r > b) {
        v = r, spread = r - (g < b ? g : b), diff = g - b;
        offset = g < b ? 383 : 0;
    } else {
        v = b, offset = 256, spread = b - (g < r ? g : r), diff = r - g;
    }
    // inverse(spread) + 1 is about 65536 / spread, so this is about diff * 64 / spread. For
    // example, r = 255, g = 0, b = 100 gives -100 * 257 / 1024 = -25 and h = 358; spread 0 gives
    // diff 0, so h is just the offset.
    const int h = static_cast<int>(diff * (inverse(spread) + 1) / 1024) + offset;
    // With v = 255, inverse is 256, so s = spread; v = 0 gives s = 0.
    const int s = static_cast<int>(spread * inverse(v) / 256);
    return {h, s, v};
}

void hsv_to_rgb(Hsv hsv, int& r, int& g, int& b) {
    const int64_t s = hsv.s, v = hsv.v;
    // p is the lowest channel; rising and falling interpolate the middle channel across a 64-step
    // sector. For example, h = 0, s = 255, v = 255 gives r = 255, g = 255 * 64 / 16384 = 0 and b =
    // 0.
    const int p = static_cast<int>(v * (256 - s) / 256);
    auto falling = [&](int64_t x) { return static_cast<int>(v * (16384 - x * s) / 16384); };
    auto rising = [&](int64_t x) { return static_cast<int>(v * (16384 - (64 - x) * s) / 16384); };
    const int h = hsv.h, vi = hsv.v;
    if (h < 64) {
        r = vi, g = rising(h), b = p;
    } else if (h < 128) {
        r = falling(h - 64), g = vi, b = p;
    } else if (h < 192) {
        r = p, g = vi, b = rising(h - 128);
    } else if (h < 256) {
        r = p, g = falling(h - 192), b = vi;
    } else if (h < 320) {
        r = rising(h - 256), g = p, b = vi;
    } else {
        r = vi, g = p, b = falling(h - 320);
    }
}

uint32_t blend_hsv(uint32_t dst, uint32_t colour, int32_t w) {
    Hsv hsv = rgb_to_hsv(pixel_r(dst), pixel_g(dst), pixel_b(dst));
    const int64_t sr = pixel_r(colour);
    // The colour's red channel sets the hue shift, and 128 shifts by 0: sr = 0 gives -192 (half a
    // turn) and sr = 255 gives +190, scaled by w / 256.
    const int64_t hue = hsv.h + (sr + sr / 2 - 192) * w / 256;
    // The double modulo keeps negative hues in 0..383.
    hsv.h = static_cast<int>(((hue % 384) + 384) % 384);
    hsv.s = sat(hsv.s + (pixel_g(colour) - 128) * static_cast<int64_t>(w) / 128);
    hsv.v = sat(hsv.v + (pixel_b(colour) - 128) * static_cast<int64_t>(w) / 128);
    int r, g, b;
    hsv_to_rgb(hsv, r, g, b);
    // Alpha comes from the colour, not the destination.
    return make_pixel(pixel_a(colour), r, g, b);
}

uint32_t blend_pixel(uint32_t dst, uint32_t colour, int32_t w, int mode) {
    // Weight 0 returns the destination for every mode, so HSV adjust does not round-trip it.
    if (w == 0) return dst;
    switch (mode & blend_mode::mode_mask) {
    // Computed in 64 bits because callers may pass weights outside 0..256.
    case blend_mode::copy: return blend_copy<int64_t>(dst, colour, w);
    case blend_mode::add: return blend_add<int64_t>(dst, colour, w);
    case blend_mode::dodge: return blend_dodge<int64_t>(dst, colour, w);
    case blend_mode::multiply: return blend_multiply<int64_t>(dst, colour, w);
    case blend_mode::overlay: return blend_overlay<int64_t>(dst, colour, w);
    case blend_mode::hsv_adjust: return blend_hsv(dst, colour, w);
    default: return dst;
    }
}

uint32_t blend_source_alpha(uint32_t dst, uint32_t src, int32_t w, int mode) {
    const int64_t src_alpha = pixel_a(src);
    if (src_alpha == 0 || w == 0) return dst;
    if ((mode & blend_mode::mode_mask) != blend_mode::copy) {
        // The source alpha scales the weight: w = 256 with alpha 255 stays 256, and with alpha 127
        // it becomes 128.
        return blend_pixel(dst, src, static_cast<int32_t>(w * (src_alpha + 1) / 256), mode);
    }
    // Copy: the colour moves toward the source by its alpha, and the
    // destination's alpha accumulates the source's.
    int64_t keep, alpha_add;
    // At full weight, alpha 255 returns the source itself; alpha 128 gives keep 127 and alpha_add
    // 128.
    if (w == 256) {
        if (src_alpha == 255) return src;
        keep = 255 - src_alpha;
        alpha_add = src_alpha;
    } else {
        alpha_add = w * (src_alpha + 1) / 256;
        keep = 256 - alpha_add;
    }
    // Alpha is masked off both pixels, so the alpha byte here is 0. The destination's alpha plus
    // alpha_add, saturated, is then ORed in.
    const uint32_t rgb = per_channel<int64_t>(dst & 0xFFFFFFu, src & 0xFFFFFFu,
                                     [keep](int64_t d, int64_t s) { return sat(s + (d - s) * keep / 256); });
    return make_pixel(sat(alpha_add + pixel_a(dst)), 0, 0, 0) | rgb;
}

uint32_t ColorBlend::apply(uint32_t dst) const {
    switch (kind) {
    case Kind::none: return dst;
    case Kind::clobber: return colour;
    case Kind::average: return blend_average(dst, colour);
    case Kind::half: return blend_half(dst, colour);
    case Kind::quarter: return blend_quarter(dst, colour);
    case Kind::three_quarter: return blend_three_quarter(dst, colour);
    case Kind::general: return blend_pixel(dst, colour, weight, mode);
    }
    return dst;
}

void ColorBlend::apply_run(uint32_t* pixels, int64_t n) const {
    const uint32_t c = colour;
    const int64_t w = weight;
    switch (kind) {
    case Kind::none: return;
    case Kind::clobber: return fill_run(pixels, n, c);
    case Kind::average: return blend_each(pixels, n, [c](uint32_t d) { return blend_average(d, c); });
    case Kind::half: return blend_each(pixels, n, [c](uint32_t d) { return blend_half(d, c); });
    case Kind::quarter: return blend_each(pixels, n, [c](uint32_t d) { return blend_quarter(d, c); });
    case Kind::three_quarter:
        return blend_each(pixels, n, [c](uint32_t d) { return blend_three_quarter(d, c); });
    case Kind::general: break;
    }
    // In-range weights take the copy and add run paths or the 32-bit loops; other weights use
    // 64-bit formulas. A mode that blend_run lacks, such as HSV adjust, falls back to apply per
    // pixel.
    const bool in_range = weight >= 0 && weight <= 256;
    if (in_range && (mode & blend_mode::mode_mask) == blend_mode::copy) return copy_run(pixels, n, c, weight);
    if (in_range && (mode & blend_mode::mode_mask) == blend_mode::add) return add_run(pixels, n, c, weight);
    const bool done = in_range ? blend_run<int32_t>(pixels, n, c, weight, mode)
                               : blend_run<int64_t>(pixels, n, c, w, mode);
    if (!done) blend_each(pixels, n, [this](uint32_t d) { return apply(d); });
}

ColorBlend fill_blend(uint32_t colour, int32_t w, int mode) {
    using namespace blend_detail;
    // An unknown mode yields a default-constructed ColorBlend.
    if (!known_mode(mode)) return {};
    if (is_copy(mode)) {
        // In copy mode, weights of 256, 128, 64 and 192 map to a store and the fixed-fraction
        // blends.
        switch (w) {
        case 256: return {ColorBlend::Kind::clobber, colour, w, 0};
        case 128: return {ColorBlend::Kind::half, colour, w, 0};
        case 64: return {ColorBlend::Kind::quarter, colour, w, 0};
        case 192: return {ColorBlend::Kind::three_quarter, colour, w, 0};
        default: break;
        }
    }
    return gated_general(colour, w, mode);
}

uint32_t BlitBlend::apply(uint32_t dst, uint32_t src) const {
    switch (kind) {
    case Kind::none: return dst;
    case Kind::copy: return src;
    case Kind::half: return blend_half(dst, src);
    case Kind::general: return blend_pixel(dst, src, weight, mode);
    case Kind::source_alpha: return blend_source_alpha(dst, src, weight, mode);
    }
    return dst;
}

BlitBlend blit_blend(float opacity, int mode) {
    using namespace blend_detail;
    if (!known_mode(mode)) return {};
    const bool source_alpha = (mode & blend_mode::use_source_alpha) != 0;
    const int m = mode & blend_mode::mode_mask;
    // Only an opacity of exactly 1.0 or 0.5 takes the store or half kinds.
    if (is_copy(mode) && !source_alpha) {
        if (opacity == 1.0f) return {BlitBlend::Kind::copy, 256, 0};
        if (opacity == 0.5f) return {BlitBlend::Kind::half, 128, 0};
    }
    const int32_t w = alpha_weight(opacity);
    // A weight of 0 yields a default BlitBlend; a negative weight draws nothing in copy mode but
    // reaches the general formula in other modes.
    if (w == 0) return {};
    if (source_alpha) return {BlitBlend::Kind::source_alpha, w, m};
    if (is_copy(mode) && w < 0) return {};
    return {BlitBlend::Kind::general, w, m};
}

}  // namespace jsfx
