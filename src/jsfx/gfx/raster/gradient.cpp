#include "jsfx/gfx/raster/gradient.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "jsfx/gfx/image/blend.h"

namespace jsfx {

namespace {

// Limits of the 16.16 values and of the per-pixel channels and weights.
// Three fixed-point terms of a pixel (start, column and row step times a
// bitmap side of at most 2^28) stay below 2^62, and a channel times a
// weight stays far inside 64 bits; anything that large saturates anyway.
constexpr double max_fixed = 4294967296.0;  // 2^32
constexpr int64_t max_channel = 1 << 20;

int64_t fixed(float v) {
    const double f = static_cast<double>(v) * 65536.0;
    if (f != f) return 0;
    return static_cast<int64_t>(std::clamp(f, -max_fixed, max_fixed));
}

int64_t channel(int64_t fixed_value) { return std::clamp<int64_t>(fixed_value / 65536, -max_channel, max_channel); }

int64_t sat(int64_t v) { return std::clamp<int64_t>(v, 0, 255); }

// One channel of the destination blended toward the source value s (which
// may lie outside 0..255) at weight w.
int64_t blend_channel(int64_t d, int64_t s, int64_t w, int m) {
    switch (m) {
    case blend_mode::copy: return sat(s + (d - s) * (256 - w) / 256);
    case blend_mode::add: return sat(d + s * w / 256);
    case blend_mode::dodge: {
        const int64_t t = 256 - s * w / 256;
        return t > 1 ? sat(256 * d / t) : sat(256 * d);
    }
    case blend_mode::multiply: return sat((d * ((256 - w) * 256 + s * w)) >> 16);
    case blend_mode::overlay: {
        const int64_t shade = s * w + 128 * (256 - w);
        return sat((d * (d * (32768 - shade) / 256 + shade)) >> 15);
    }
    default: return d;
    }
}

// Source channels in the order A, R, G, B.
uint32_t blend_gradient_pixel(uint32_t dst, const std::array<int64_t, 4>& src, int64_t w, int m) {
    if (m == blend_mode::hsv_adjust) {
        const uint32_t colour = make_pixel(static_cast<int>(sat(src[0])), static_cast<int>(sat(src[1])),
                                           static_cast<int>(sat(src[2])), static_cast<int>(sat(src[3])));
        return blend_hsv(dst, colour, static_cast<int32_t>(w));
    }
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const int shift = 24 - 8 * c;
        const int64_t d = (dst >> shift) & 255;
        out |= static_cast<uint32_t>(blend_channel(d, src[c], w, m)) << shift;
    }
    return out;
}

}  // namespace

void grad_rect(Bitmap& bitmap, int32_t x, int32_t y, int32_t w, int32_t h, float r, float g, float b, float a,
               float drdx, float dgdx, float dbdx, float dadx, float drdy, float dgdy, float dbdy, float dady,
               int mode) {
    const int m = mode & blend_mode::mode_mask;
    if (m > blend_mode::hsv_adjust) return;
    // Start values and steps in A, R, G, B order, in channel units.
    std::array<float, 4> start{a * 256.0f, r * 255.0f, g * 255.0f, b * 255.0f};
    const std::array<float, 4> per_col{dadx * 256.0f, drdx * 255.0f, dgdx * 255.0f, dbdx * 255.0f};
    const std::array<float, 4> per_row{dady * 256.0f, drdy * 255.0f, dgdy * 255.0f, dbdy * 255.0f};
    int64_t left = x, top = y, width = w, height = h;
    if (left < 0) {
        for (int c = 0; c < 4; ++c) start[c] -= static_cast<float>(left) * per_col[c];
        width += left, left = 0;
    }
    if (top < 0) {
        for (int c = 0; c < 4; ++c) start[c] -= static_cast<float>(top) * per_row[c];
        height += top, top = 0;
    }
    if (width < 1 || height < 1 || left >= bitmap.width() || top >= bitmap.height()) return;
    width = std::min<int64_t>(width, bitmap.width() - left);
    height = std::min<int64_t>(height, bitmap.height() - top);

    std::array<int64_t, 4> row_value{}, col_step{}, row_step{};
    for (int c = 0; c < 4; ++c) {
        row_value[c] = fixed(start[c]);
        col_step[c] = fixed(per_col[c]);
        row_step[c] = fixed(per_row[c]);
    }
    for (int64_t j = 0; j < height; ++j) {
        uint32_t* pixels = bitmap.row(static_cast<int32_t>(top + j)) + left;
        std::array<int64_t, 4> value = row_value;
        for (int64_t i = 0; i < width; ++i) {
            std::array<int64_t, 4> src;
            for (int c = 0; c < 4; ++c) src[c] = channel(value[c]);
            // The pixel's alpha is its weight; at 0 the pixel is left alone.
            if (src[0] != 0) pixels[i] = blend_gradient_pixel(pixels[i], src, src[0], m);
            for (int c = 0; c < 4; ++c) value[c] += col_step[c];
        }
        for (int c = 0; c < 4; ++c) row_value[c] += row_step[c];
    }
}

}  // namespace jsfx
