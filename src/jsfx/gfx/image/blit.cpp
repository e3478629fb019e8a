#include "jsfx/gfx/image/blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "jsfx/gfx/image/blend.h"
#include "jsfx/gfx/image/pixel_ops.h"

namespace jsfx {

namespace {

// Source rectangles beyond this many pixels (or not finite) draw nothing;
// below it every 16.16 position of the blits fits 64-bit arithmetic.
constexpr double max_source_coord = 1073741824.0;  // 2^30
// Rotated blits refuse source steps above 2^14 pixels per destination pixel
// and positions beyond 2^40 pixels, for the same reason.
constexpr int64_t max_rotated_step = int64_t{1} << 30;
constexpr double max_rotated_position = 1099511627776.0;  // 2^40

constexpr int64_t one = 65536;  // 1.0 in 16.16

bool usable(double v) { return std::isfinite(v) && std::fabs(v) <= max_source_coord; }

// Four channels of a weighted sum of pixels, each weight in 16.16, the
// weights summing to 1.0 (so every sum fits 32 bits).
uint32_t mix(uint32_t c0, uint32_t w0, uint32_t c1, uint32_t w1, uint32_t c2 = 0, uint32_t w2 = 0, uint32_t c3 = 0,
             uint32_t w3 = 0) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t v = ((c0 >> shift) & 255) * w0 + ((c1 >> shift) & 255) * w1 + ((c2 >> shift) & 255) * w2 +
                           ((c3 >> shift) & 255) * w3;
        out |= ((v >> 16) & 255) << shift;
    }
    return out;
}

// The blend of a scaled or rotated blit. Nearest-neighbour copies without
// source alpha take the exact shortcuts at weights 256 and 128.
BlitBlend sampled_blend(float opacity, int mode, bool nearest_shortcuts) {
    const int m = mode & blend_mode::mode_mask;
    const bool source_alpha = (mode & blend_mode::use_source_alpha) != 0;
    const int32_t w = alpha_weight(opacity);
    if (m > blend_mode::hsv_adjust) return {};
    if (nearest_shortcuts && !source_alpha && m == blend_mode::copy) {
        if (w == 256) return {BlitBlend::Kind::copy, w, m};
        if (w == 128) return {BlitBlend::Kind::half, w, m};
    }
    if (w == 0 || (!source_alpha && m == blend_mode::copy && w < 0)) return {};
    return {source_alpha ? BlitBlend::Kind::source_alpha : BlitBlend::Kind::general, w, m};
}

// Reads the source around a 16.16 sample position, the way the blits filter.
struct Sampler {
    Sampler(const Bitmap& src, int64_t origin_x, int64_t origin_y, int64_t low_x, int64_t low_y, int64_t end_x,
            int64_t end_y)
        : origin(src.bits() ? src.bits() + origin_y * src.row_span() + origin_x : nullptr),
          span(src.row_span()),
          low_x(low_x),
          low_y(low_y),
          end_x(end_x),
          end_y(end_y) {}

    const uint32_t* origin;  // source pixel of sample (0, 0)
    int64_t span;
    int64_t low_x, low_y;  // first column and row the box filter may read
    int64_t end_x, end_y;  // columns and rows at or beyond these are outside

    uint32_t at(int64_t x, int64_t y) const { return origin[y * span + x]; }

    bool nearest(int64_t u, int64_t v, uint32_t& out) const {
        const int64_t x = u >> 16, y = v >> 16;
        if (x < 0 || y < 0 || x >= end_x || y >= end_y) return false;
        out = at(x, y);
        return true;
    }

    // Bilinear within the bounds; the last column and row blend only
    // towards the inside.
    bool bilinear(int64_t u, int64_t v, uint32_t& out) const {
        const int64_t x = u >> 16, y = v >> 16;
        const auto fu = static_cast<uint32_t>(u & (one - 1)), fv = static_cast<uint32_t>(v & (one - 1));
        if (x < 0 || y < 0 || x >= end_x || y >= end_y) return false;
        const bool inner_x = x < end_x - 1, inner_y = y < end_y - 1;
        if (inner_x && inner_y) {
            const uint32_t f4 = static_cast<uint32_t>((uint64_t{fu} * fv) >> 16);
            out = mix(at(x, y), one - fu - fv + f4, at(x + 1, y), fu - f4, at(x, y + 1), fv - f4, at(x + 1, y + 1), f4);
        } else if (inner_y) {
            out = mix(at(x, y), one - fv, at(x, y + 1), fv);
        } else if (inner_x) {
            out = mix(at(x, y), one - fu, at(x + 1, y), fu);
        } else {
            out = at(x, y);
        }
        return true;
    }

    // Plain average of the (2 * radius + 1)^2 pixels around the sample that
    // lie within the bounds.
    bool box(int64_t u, int64_t v, int radius, uint32_t& out) const {
        const int64_t x = u >> 16, y = v >> 16;
        if (x < 0 || y < 0 || x >= end_x || y >= end_y) return false;
        int64_t sum[4] = {}, count = 0;
        for (int64_t yy = std::max(y - radius, low_y); yy <= std::min(y + radius, end_y - 1); ++yy) {
            for (int64_t xx = std::max(x - radius, low_x); xx <= std::min(x + radius, end_x - 1); ++xx) {
                const uint32_t p = at(xx, yy);
                for (int c = 0; c < 4; ++c) sum[c] += (p >> (8 * c)) & 255;
                ++count;
            }
        }
        out = 0;
        for (int c = 0; c < 4; ++c) out |= static_cast<uint32_t>(sum[c] / count) << (8 * c);
        return true;
    }
};

// The destination pixels of one axis of a scaled blit and where they sample
// the source: pixel t (0..count-1) lies at first + t * direction and
// samples 16.16 position sample + t * delta.
struct ScaledAxis {
    int64_t first = 0, direction = 1, count = 0;
    int64_t sample = 0, delta = 0;
    int64_t end = 0;  // source pixels at or beyond this are outside the rectangle
    float step = 0;   // source pixels per destination pixel
};

// d, n: destination start and length (n >= 1); s, len: source start and
// length (len >= 0). A flipped axis shows its pixels in reverse order.
bool scaled_axis(int64_t d, int64_t n, float s, float len, bool flipped, int64_t dest_size, int64_t src_size,
                 ScaledAxis& a) {
    a.step = len / static_cast<float>(n);
    a.end = std::min<int64_t>(static_cast<int64_t>(std::trunc(static_cast<double>(s) + len + 0.999999)), src_size);
    a.delta = static_cast<int64_t>(std::floor(static_cast<double>(a.step) * one));
    if (!flipped) {
        // Pixels left of the destination are cut off and the source start
        // moved on by as many steps, in single precision.
        if (d < 0) {
            s = s - static_cast<float>(d) * a.step;
            n += d;
            d = 0;
        }
        if (n < 1 || d >= dest_size) return false;
        a.first = d, a.direction = 1, a.count = std::min(n, dest_size - d);
        a.sample = static_cast<int64_t>(std::floor(static_cast<double>(s) * one));
    } else {
        // Pixel k of the unflipped blit shows at d + n - 1 - k.
        const int64_t k_lo = std::max<int64_t>(0, d + n - dest_size), k_hi = std::min(n - 1, d + n - 1);
        if (k_lo > k_hi) return false;
        a.first = d + n - 1 - k_lo, a.direction = -1, a.count = k_hi - k_lo + 1;
        a.sample = static_cast<int64_t>(std::floor(static_cast<double>(s) * one)) + k_lo * a.delta;
    }
    // Skip the pixels that sample before the source's first pixel or past
    // the rectangle's end.
    if (a.sample < 0) {
        if (a.delta <= 0) return false;
        const int64_t skip = (-a.sample + a.delta - 1) / a.delta;
        if (skip >= a.count) return false;
        a.first += skip * a.direction, a.count -= skip, a.sample += skip * a.delta;
    }
    const int64_t end = a.end * one;
    if (a.sample >= end) return false;
    if (a.delta > 0) a.count = std::min(a.count, (end - 1 - a.sample) / a.delta + 1);
    return a.count >= 1;
}

// A scaled blit's rectangles after mirroring: destination x, y, w, h
// (w, h >= 1) and source sx, sy, sw, sh (sw, sh >= 0), and which axes show
// their pixels in reverse order.
struct ScaledBlit {
    int64_t x, y, w, h;
    float sx, sy, sw, sh;
    bool flip_x = false, flip_y = false;
};

// The scaled blits that are no scaling at all: the same size at whole
// pixels where filtering would blend (a straight copy), or one source pixel
// stretched (a rectangle of its colour). False when the blit is neither.
bool scaled_shortcut(Bitmap& dest, const Bitmap& src, const ScaledBlit& b, float opacity, int mode) {
    const bool filtered = (mode & blend_mode::bilinear) != 0;
    const float sx = b.sx, sy = b.sy, sw = b.sw, sh = b.sh;
    if (!b.flip_x && !b.flip_y && std::fabs(sw - static_cast<double>(b.w)) < 0.001 &&
        std::fabs(sh - static_cast<double>(b.h)) < 0.001 &&
        (!filtered || (std::fabs(sx - std::floor(sx + 0.5)) < 0.03 && std::fabs(sy - std::floor(sy + 0.5)) < 0.03))) {
        blit(dest, src, static_cast<int32_t>(b.x), static_cast<int32_t>(b.y), static_cast<int32_t>(sx + 0.5),
             static_cast<int32_t>(sy + 0.5), static_cast<int32_t>(sw + 0.5), static_cast<int32_t>(sh + 0.5), opacity,
             mode);
        return true;
    }
    if (!(sw == 1.0f && sh == 1.0f && (b.w > 2 || b.h > 2) && sx >= 0 && sx < src.width() && sy >= 0 &&
          sy < src.height())) {
        return false;
    }
    const int64_t left = std::max<int64_t>(b.x, 0), top = std::max<int64_t>(b.y, 0);
    const int64_t right = std::min<int64_t>(b.x + b.w, dest.width()), bottom = std::min<int64_t>(b.y + b.h, dest.height());
    if (right > left && bottom > top) {
        fill_rect(dest, static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
                  static_cast<int32_t>(bottom - top), get_pixel(src, static_cast<int32_t>(sx), static_cast<int32_t>(sy)),
                  opacity, mode);
    }
    return true;
}

// Every destination pixel of a scaled blit from its source sample: nearest,
// bilinear, or the box average when filtering shrinks both axes by 1.7 or more.
void sample_scaled(Bitmap& dest, const Bitmap& src, const ScaledBlit& b, float opacity, int mode) {
    ScaledAxis ax, ay;
    if (!scaled_axis(b.x, b.w, b.sx, b.sw, b.flip_x, dest.width(), src.width(), ax) ||
        !scaled_axis(b.y, b.h, b.sy, b.sh, b.flip_y, dest.height(), src.height(), ay)) {
        return;
    }
    const bool filtered = (mode & blend_mode::bilinear) != 0;
    const BlitBlend blend = sampled_blend(opacity, mode, !filtered);
    if (!blend.draws()) return;
    const Sampler sampler{src, 0, 0, ax.sample >> 16, ay.sample >> 16, ax.end, ay.end};
    const bool boxed = filtered && ax.step >= 1.7f && ay.step >= 1.7f;
    const int radius = std::max(ax.delta, ay.delta) > 3 * one ? 2 : 1;

    for (int64_t ty = 0; ty < ay.count; ++ty) {
        uint32_t* row = dest.row(static_cast<int32_t>(ay.first + ty * ay.direction));
        const int64_t v = ay.sample + ty * ay.delta;
        for (int64_t tx = 0; tx < ax.count; ++tx) {
            const int64_t u = ax.sample + tx * ax.delta;
            uint32_t s;
            const bool found = boxed      ? sampler.box(u, v, radius, s)
                               : filtered ? sampler.bilinear(u, v, s)
                                          : sampler.nearest(u, v, s);
            if (!found) continue;
            uint32_t& p = row[ax.first + tx * ax.direction];
            p = blend.apply(p, s);
        }
    }
}

// What a rotated blit shows: the source rectangle, the angle, whether the
// samples stay inside the rectangle, and the offsets of the rotation centre.
struct RotatedSource {
    float sx, sy, sw, sh, angle;
    bool clip_to_source;
    float rot_x, rot_y;
};

// Where the destination pixels of a rotated blit sample the source: the
// destination rectangle (x, y, w, h after mirroring), the window of the
// source it may read, and the 16.16 position of the first pixel with its
// steps per column and per row, relative to the window.
struct RotatedMapping {
    int64_t x = 0, y = 0, w = 0, h = 0;
    int64_t window_x = 0, window_y = 0, window_w = 0, window_h = 0;
    int64_t u0 = 0, v0 = 0;
    int64_t step_ux = 0, step_uy = 0, step_vx = 0, step_vy = 0;
    bool filtered = false;
};

// False when the blit reads nothing or its positions leave the range the
// 16.16 walk can hold.
bool rotated_mapping(const Bitmap& src, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const RotatedSource& source,
                     bool filtered, RotatedMapping& map) {
    double left = 0, top = 0, right = src.width(), bottom = src.height();
    if (source.clip_to_source) {
        left = std::max<double>(left, source.sx), top = std::max<double>(top, source.sy);
        right = std::min(right, double{source.sx} + source.sw), bottom = std::min(bottom, double{source.sy} + source.sh);
    }
    int64_t x = dx, y = dy, w = dw, h = dh;
    double s_x = source.sx, s_y = source.sy, s_w = source.sw, s_h = source.sh;
    if (w < 0) w = -w, x -= w, s_x += s_w, s_w = -s_w;
    if (h < 0) h = -h, y -= h, s_y += s_h, s_h = -s_h;

    const double c = std::cos(source.angle), s = std::sin(source.angle);
    const double kx = static_cast<float>(s_w) / static_cast<float>(w), ky = static_cast<float>(s_h) / static_cast<float>(h);
    const double du_dx = kx * c, dv_dy = ky * c, du_dy = kx * s, dv_dx = -ky * s;
    // The destination rectangle's centre shows the source rectangle's
    // centre (moved by the rotation offsets); each destination pixel samples
    // the image of its own centre, and bilinear filtering takes the four
    // pixels whose centres surround it.
    const double filter_shift = filtered ? 0.5 : 0.0;
    const int64_t window_x = static_cast<int64_t>(left), window_y = static_cast<int64_t>(top);
    const int64_t window_w = static_cast<int64_t>(right) - window_x, window_h = static_cast<int64_t>(bottom) - window_y;
    if (window_w < 1 || window_h < 1) return false;
    const double u0 =
        s_x + 0.5 * s_w + source.rot_x - (0.5 * w - 0.5) * du_dx - (0.5 * h - 0.5) * du_dy - filter_shift - window_x;
    const double v0 =
        s_y + 0.5 * s_h + source.rot_y - (0.5 * w - 0.5) * dv_dx - (0.5 * h - 0.5) * dv_dy - filter_shift - window_y;
    if (!(std::fabs(u0) <= max_rotated_position && std::fabs(v0) <= max_rotated_position)) return false;
    map = {x, y, w, h, window_x, window_y, window_w, window_h, std::llround(u0 * one), std::llround(v0 * one),
           std::llround(du_dx * one), std::llround(du_dy * one), std::llround(dv_dx * one), std::llround(dv_dy * one),
           filtered};
    for (const int64_t step : {map.step_ux, map.step_uy, map.step_vx, map.step_vy}) {
        if (std::llabs(step) > max_rotated_step) return false;
    }
    return true;
}

}  // namespace

void blit(Bitmap& dest, const Bitmap& src, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
          float opacity, int mode) {
    if (opacity == 0.0f) return;
    int64_t left = sx, top = sy, right = int64_t{sx} + sw, bottom = int64_t{sy} + sh, x = dx, y = dy;
    if (left < 0) x -= left, left = 0;
    if (top < 0) y -= top, top = 0;
    right = std::min<int64_t>(right, src.width()), bottom = std::min<int64_t>(bottom, src.height());
    if (x < 0) left -= x, x = 0;
    if (y < 0) top -= y, y = 0;
    if (right <= left || bottom <= top || x >= dest.width() || y >= dest.height()) return;
    right = std::min<int64_t>(right, left + dest.width() - x);
    bottom = std::min<int64_t>(bottom, top + dest.height() - y);
    if (right <= left || bottom <= top) return;

    const BlitBlend blend = blit_blend(opacity, mode);
    if (!blend.draws()) return;
    const int64_t width = right - left;
    for (int64_t j = 0; j < bottom - top; ++j) {
        const uint32_t* from = src.row(static_cast<int32_t>(top + j)) + left;
        uint32_t* to = dest.row(static_cast<int32_t>(y + j)) + x;
        if (blend.kind == BlitBlend::Kind::copy) {
            std::memmove(to, from, static_cast<size_t>(width) * sizeof(uint32_t));
        } else {
            for (int64_t i = 0; i < width; ++i) to[i] = blend.apply(to[i], from[i]);
        }
    }
}

void scaled_blit(Bitmap& dest, const Bitmap& src, int32_t dx, int32_t dy, int32_t dw, int32_t dh, float sx, float sy,
                 float sw, float sh, float opacity, int mode) {
    if (dw == 0 || dh == 0 || opacity == 0.0f) return;
    if (!usable(sx) || !usable(sy) || !usable(sw) || !usable(sh) || !usable(double{sx} + sw) ||
        !usable(double{sy} + sh)) {
        return;
    }
    // A negative size on either side mirrors the axis; on both it cancels.
    ScaledBlit b{dx, dy, dw, dh, sx, sy, sw, sh};
    if (b.w < 0) b.x += b.w, b.w = -b.w, b.flip_x = !b.flip_x;
    if (b.h < 0) b.y += b.h, b.h = -b.h, b.flip_y = !b.flip_y;
    if (b.sw < 0) b.sx += b.sw, b.sw = -b.sw, b.flip_x = !b.flip_x;
    if (b.sh < 0) b.sy += b.sh, b.sh = -b.sh, b.flip_y = !b.flip_y;
    if (scaled_shortcut(dest, src, b, opacity, mode)) return;
    sample_scaled(dest, src, b, opacity, mode);
}

void rotated_blit(Bitmap& dest, const Bitmap& src, int32_t dx, int32_t dy, int32_t dw, int32_t dh, float sx, float sy,
                  float sw, float sh, float angle, bool clip_to_source, float opacity, int mode, float rot_x,
                  float rot_y) {
    if (dw == 0 || dh == 0) return;
    if (!usable(sx) || !usable(sy) || !usable(sw) || !usable(sh) || !usable(rot_x) || !usable(rot_y) ||
        !std::isfinite(angle)) {
        return;
    }
    const RotatedSource source{sx, sy, sw, sh, angle, clip_to_source, rot_x, rot_y};
    RotatedMapping map;
    if (!rotated_mapping(src, dx, dy, dw, dh, source, (mode & blend_mode::bilinear) != 0, map)) return;

    const int64_t i0 = std::max<int64_t>(0, -map.x), i1 = std::min<int64_t>(map.w, dest.width() - map.x);
    const int64_t j0 = std::max<int64_t>(0, -map.y), j1 = std::min<int64_t>(map.h, dest.height() - map.y);
    if (i0 >= i1 || j0 >= j1) return;
    const BlitBlend blend = sampled_blend(opacity, mode, false);
    if (!blend.draws()) return;
    const Sampler sampler{src, map.window_x, map.window_y, 0, 0, map.window_w, map.window_h};

    for (int64_t j = j0; j < j1; ++j) {
        uint32_t* row = dest.row(static_cast<int32_t>(map.y + j));
        int64_t u = map.u0 + j * map.step_uy + i0 * map.step_ux, v = map.v0 + j * map.step_vy + i0 * map.step_vx;
        for (int64_t i = i0; i < i1; ++i, u += map.step_ux, v += map.step_vx) {
            uint32_t sample;
            if (map.filtered ? sampler.bilinear(u, v, sample) : sampler.nearest(u, v, sample)) {
                uint32_t& p = row[map.x + i];
                p = blend.apply(p, sample);
            }
        }
    }
}

}  // namespace jsfx
