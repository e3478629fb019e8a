#pragma once
// Per-pixel blending of the drawing layer.
//
// A mode word holds the blend mode in its low byte (0 copy, 1 add, 2 dodge,
// 3 multiply, 4 overlay, 5 HSV adjust; other values draw nothing), 0x100 for
// bilinear filtering of scaled blits and 0x10000 for "use source alpha".
// An opacity becomes an integer weight w = trunc(256 * opacity): 256 is full
// strength. Every channel, alpha included, is blended unless a mode says
// otherwise. Results are saturated to 0..255 (opacities above 1 never wrap a
// channel), and a weight of 0 leaves a pixel alone in every mode.
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jsfx {

namespace blend_mode {
inline constexpr int copy = 0;
inline constexpr int add = 1;
inline constexpr int dodge = 2;
inline constexpr int multiply = 3;
inline constexpr int overlay = 4;
inline constexpr int hsv_adjust = 5;
inline constexpr int mode_mask = 0xFF;
inline constexpr int bilinear = 0x100;
inline constexpr int use_source_alpha = 0x10000;
}  // namespace blend_mode

constexpr uint32_t make_pixel(int a, int r, int g, int b) {
    return (static_cast<uint32_t>(a & 255) << 24) | (static_cast<uint32_t>(r & 255) << 16) |
           (static_cast<uint32_t>(g & 255) << 8) | static_cast<uint32_t>(b & 255);
}
constexpr int pixel_a(uint32_t p) { return static_cast<int>(p >> 24); }
constexpr int pixel_r(uint32_t p) { return static_cast<int>((p >> 16) & 255); }
constexpr int pixel_g(uint32_t p) { return static_cast<int>((p >> 8) & 255); }
constexpr int pixel_b(uint32_t p) { return static_cast<int>(p & 255); }

// Weights are limited so that every product of the blend formulas fits in
// 64 bits; an opacity that large saturates every channel anyway.
inline constexpr double max_weight = 16777216.0;

// trunc(256 * opacity), saturated to +-2^24; NaN gives 0 (draws nothing).
inline int32_t alpha_weight(float opacity) {
    const double v = 256.0 * static_cast<double>(opacity);
    if (v != v) return 0;
    if (v >= max_weight) return static_cast<int32_t>(max_weight);
    if (v <= -max_weight) return -static_cast<int32_t>(max_weight);
    return static_cast<int32_t>(v);
}

// A script opacity (such as gfx_a) as the float the drawing calls take;
// magnitudes beyond the float range become infinities instead of undefined.
float to_opacity(double opacity);

// The copy shortcuts used at the exact weights 256, 128, 64 and 192. They
// halve and quarter each channel separately and so lose low bits
// (0xFF at one half over 0xFF gives 0xFE).
namespace channel_mask {
inline constexpr uint32_t low7 = 0x7F7F7F7Fu;
inline constexpr uint32_t low6 = 0x3F3F3F3Fu;
}  // namespace channel_mask

// dst/2 + src/2
inline uint32_t blend_half(uint32_t dst, uint32_t src) {
    return ((dst >> 1) & channel_mask::low7) + ((src >> 1) & channel_mask::low7);
}
// dst/2 + dst/4 + src/4
inline uint32_t blend_quarter(uint32_t dst, uint32_t src) {
    return ((dst >> 1) & channel_mask::low7) + ((dst >> 2) & channel_mask::low6) + ((src >> 2) & channel_mask::low6);
}
// dst/4 + src/2 + src/4
inline uint32_t blend_three_quarter(uint32_t dst, uint32_t src) {
    return ((dst >> 2) & channel_mask::low6) + ((src >> 1) & channel_mask::low7) + ((src >> 2) & channel_mask::low6);
}
// (dst + src) >> 1 per channel
inline uint32_t blend_average(uint32_t dst, uint32_t src) { return (dst & src) + (((dst ^ src) >> 1) & channel_mask::low7); }

// One pixel blended with the colour at weight w in the mode's low byte, by the
// general formula of each mode (copy: s + (d - s) * (256 - w) / 256).
uint32_t blend_pixel(uint32_t dst, uint32_t colour, int32_t w, int mode);

// blend_pixel in copy mode for a weight of 0..256, inline for loops that
// blend pixel by pixel at varying weights.
inline uint32_t blend_copy_pixel(uint32_t dst, uint32_t colour, int32_t w) {
#if defined(__SSE2__)
    // The four channels in 16-bit lanes: |d - s| * (256 - w) < 65536, scaled
    // unsigned, its sign put back after the shift (truncation toward zero).
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(dst)), zero);
    const __m128i s = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(colour)), zero);
    const __m128i keep = _mm_set1_epi16(static_cast<int16_t>(256 - w));
    const __m128i above = _mm_srli_epi16(_mm_mullo_epi16(_mm_subs_epu16(d, s), keep), 8);
    const __m128i below = _mm_srli_epi16(_mm_mullo_epi16(_mm_subs_epu16(s, d), keep), 8);
    const __m128i out = _mm_sub_epi16(_mm_add_epi16(s, above), below);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(out, out)));
#else
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t d = static_cast<int32_t>((dst >> shift) & 255), s = static_cast<int32_t>((colour >> shift) & 255);
        out |= static_cast<uint32_t>(s + (d - s) * (256 - w) / 256) << shift;
    }
    return out;
#endif
}

// blend_copy_pixel of two neighbouring pixels, p[0] at weight w_left and
// p[1] at w_right (each 0..256), in one pass of 16-bit lanes.
inline void blend_copy_two(uint32_t* p, uint32_t colour, int32_t w_left, int32_t w_right) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    const __m128i s = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int32_t>(colour)), zero);
    const auto keep_left = static_cast<int16_t>(256 - w_left), keep_right = static_cast<int16_t>(256 - w_right);
    const __m128i keep = _mm_setr_epi16(keep_left, keep_left, keep_left, keep_left, keep_right, keep_right,
                                        keep_right, keep_right);
    const __m128i above = _mm_srli_epi16(_mm_mullo_epi16(_mm_subs_epu16(d, s), keep), 8);
    const __m128i below = _mm_srli_epi16(_mm_mullo_epi16(_mm_subs_epu16(s, d), keep), 8);
    const __m128i out = _mm_sub_epi16(_mm_add_epi16(s, above), below);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(out, out));
#else
    p[0] = blend_copy_pixel(p[0], colour, w_left);
    p[1] = blend_copy_pixel(p[1], colour, w_right);
#endif
}

// The copy blend at one weight of 0..256 as a pixel operation, op(dst),
// that can also blend two neighbouring pixels at once.
struct CopyAtWeight {
    uint32_t colour;
    int32_t weight;

    uint32_t operator()(uint32_t dst) const { return blend_copy_pixel(dst, colour, weight); }
    void blend_two(uint32_t* p) const { blend_copy_two(p, colour, weight, weight); }
};

// One pixel blended with a blit's source pixel under "use source alpha": the
// source's alpha scales the weight; a fully transparent source pixel leaves
// the destination alone in every mode.
uint32_t blend_source_alpha(uint32_t dst, uint32_t src, int32_t w, int mode);

// Copy over a run at a weight per pixel, weight_scale * coverage[i] / 256
// for pixel i (weight_scale 0..256): blend_copy_pixel on each, four at a time.
void blend_copy_coverage(uint32_t* pixels, const uint8_t* coverage, int64_t n, uint32_t colour, int32_t weight_scale);

// HSV adjustment of dst: the colour's R, G, B shift hue, saturation and value
// (128 is neutral); the result takes the colour's alpha.
uint32_t blend_hsv(uint32_t dst, uint32_t colour, int32_t w);

// Integer HSV of the drawing layer: h 0..383, s and v 0..255.
struct Hsv {
    int h, s, v;
};
Hsv rgb_to_hsv(int r, int g, int b);
void hsv_to_rgb(Hsv hsv, int& r, int& g, int& b);

// How one drawing call blends each of its pixels with its colour. The choice
// between shortcuts and the general formula is made once per call by one of
// the dispatch functions below; apply() then handles every pixel alike.
struct ColorBlend {
    enum class Kind : uint8_t { none, clobber, average, half, quarter, three_quarter, general };
    Kind kind = Kind::none;
    uint32_t colour = 0;
    int32_t weight = 0;
    int mode = 0;

    bool draws() const { return kind != Kind::none; }
    uint32_t apply(uint32_t dst) const;
    // Blends n consecutive pixels (the same as apply() on each, chosen once).
    void apply_run(uint32_t* pixels, int64_t n) const;
};

// Runs `body(op)` with the blend's per-pixel operation, op(dst) -> pixel,
// picked once: loops over many pixels then inline the shortcut or formula
// instead of dispatching pixel by pixel. Nothing for a blend that draws
// nothing.
template <class Body>
void with_pixel_op(const ColorBlend& blend, Body&& body) {
    const uint32_t c = blend.colour;
    switch (blend.kind) {
    case ColorBlend::Kind::none: return;
    case ColorBlend::Kind::clobber: return body([c](uint32_t) { return c; });
    case ColorBlend::Kind::average: return body([c](uint32_t d) { return blend_average(d, c); });
    case ColorBlend::Kind::half: return body([c](uint32_t d) { return blend_half(d, c); });
    case ColorBlend::Kind::quarter: return body([c](uint32_t d) { return blend_quarter(d, c); });
    case ColorBlend::Kind::three_quarter: return body([c](uint32_t d) { return blend_three_quarter(d, c); });
    case ColorBlend::Kind::general: break;
    }
    const int32_t w = blend.weight;
    if ((blend.mode & blend_mode::mode_mask) == blend_mode::copy && w >= 0 && w <= 256) {
        return body(CopyAtWeight{c, w});
    }
    const int mode = blend.mode;
    body([c, w, mode](uint32_t d) { return blend_pixel(d, c, w, mode); });
}

// Runs `body(op)` with op(dst, w) -> pixel blending the colour at a weight
// that varies from pixel to pixel, none above `max_weight`, picked once.
template <class Body>
void with_weighted_op(uint32_t colour, int mode, int32_t max_weight, Body&& body) {
    if ((mode & blend_mode::mode_mask) == blend_mode::copy && max_weight <= 256) {
        return body([colour](uint32_t d, int32_t w) { return blend_copy_pixel(d, colour, w); });
    }
    body([colour, mode](uint32_t d, int32_t w) { return blend_pixel(d, colour, w, mode); });
}

namespace blend_detail {

inline bool known_mode(int mode) { return (mode & blend_mode::mode_mask) <= blend_mode::hsv_adjust; }
inline bool is_copy(int mode) { return (mode & blend_mode::mode_mask) == blend_mode::copy; }

// The gates every dispatch applies to its single weight.
inline ColorBlend gated_general(uint32_t colour, int32_t w, int mode) {
    if (w == 0 || (is_copy(mode) && w < 0)) return {};
    return {ColorBlend::Kind::general, colour, w, mode & blend_mode::mode_mask};
}

}  // namespace blend_detail

// Rectangle fills and single pixels: copy at weight 256, 128, 64 or 192 takes
// the exact shortcut; otherwise nothing at weight 0 (or at a weight below 0 in
// copy mode), else the general formula.
ColorBlend fill_blend(uint32_t colour, int32_t w, int mode);

// Calls that apply one weight to every pixel through the plain dispatch
// (polygons, circles and lines without anti-aliasing): copy at 256 writes the
// colour, at 128 averages, otherwise the general formula; same gates as above.
inline ColorBlend constant_blend(uint32_t colour, int32_t w, int mode) {
    using namespace blend_detail;
    if (!known_mode(mode)) return {};
    if (is_copy(mode) && w == 256) return {ColorBlend::Kind::clobber, colour, w, 0};
    if (is_copy(mode) && w == 128) return {ColorBlend::Kind::average, colour, w, 0};
    return gated_general(colour, w, mode);
}

// Horizontal and vertical lines (and so rectangle frames): in copy mode an
// opacity of exactly 1, 0.5, 0.25 or 0.75 takes the matching shortcut,
// everything else goes through constant_blend.
inline ColorBlend line_blend(uint32_t colour, float opacity, int mode) {
    using namespace blend_detail;
    if (!known_mode(mode)) return {};
    if (is_copy(mode)) {
        if (opacity == 1.0f) return {ColorBlend::Kind::clobber, colour, 256, 0};
        if (opacity == 0.5f) return {ColorBlend::Kind::half, colour, 128, 0};
        if (opacity == 0.25f) return {ColorBlend::Kind::quarter, colour, 64, 0};
        if (opacity == 0.75f) return {ColorBlend::Kind::three_quarter, colour, 192, 0};
    }
    return constant_blend(colour, alpha_weight(opacity), mode);
}

// How a blit combines each destination pixel with its source pixel.
struct BlitBlend {
    enum class Kind : uint8_t { none, copy, half, general, source_alpha };
    Kind kind = Kind::none;
    int32_t weight = 0;
    int mode = 0;

    bool draws() const { return kind != Kind::none; }
    uint32_t apply(uint32_t dst, uint32_t src) const;
};

// Copy without source alpha at an opacity of exactly 1 copies words and at
// exactly 0.5 takes the half shortcut; otherwise nothing at weight 0 (or below
// 0 for copy without source alpha), else the mode's formula at that weight,
// with source alpha when the mode word asks for it.
BlitBlend blit_blend(float opacity, int mode);

}  // namespace jsfx
