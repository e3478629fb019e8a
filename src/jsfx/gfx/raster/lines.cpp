#include "jsfx/gfx/raster/lines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <utility>

#include "jsfx/convert.h"
#include "jsfx/gfx/image/blend.h"
#include "jsfx/gfx/image/pixel_ops.h"

namespace jsfx {

namespace {

enum Outcode : int { left = 1, right = 2, top = 4, bottom = 8 };

int outcode(int64_t x, int64_t y, int64_t n, int64_t m) {
    int code = 0;
    if (x < 0) {
        code |= left;
    } else if (x >= n) {
        code |= right;
    }
    if (y < 0) {
        code |= top;
    } else if (y >= m) {
        code |= bottom;
    }
    return code;
}

// The point moved along the segment to the edge `code` names. The product
// is formed before the division, in double, as the integer clipper always
// did; the result lies between the two end points.
void move_to_edge(int code, int64_t& x, int64_t& y, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t n,
                  int64_t m) {
    const double dx = static_cast<double>(x2 - x1), dy = static_cast<double>(y2 - y1);
    if (code & bottom) {
        x = x1 + static_cast<int64_t>(dx * static_cast<double>(m - 1 - y1) / dy);
        y = m - 1;
    } else if (code & top) {
        x = x1 + static_cast<int64_t>(dx * static_cast<double>(-y1) / dy);
        y = 0;
    } else if (code & right) {
        y = y1 + static_cast<int64_t>(dy * static_cast<double>(n - 1 - x1) / dx);
        x = n - 1;
    } else {
        y = y1 + static_cast<int64_t>(dy * static_cast<double>(-x1) / dx);
        x = 0;
    }
}

int32_t to_int32(int64_t v) { return saturate_to_int32(static_cast<double>(v)); }

int sign(int64_t v) { return v < 0 ? -1 : 1; }

// op(dst, w) of the copy blend at a weight 0..256.
auto copy_op(uint32_t colour) {
    return [colour](uint32_t d, int32_t w) { return blend_copy_pixel(d, colour, w); };
}

// The target's pixels as the line loops address them, read once per line.
struct Pixels {
    uint32_t* bits;
    std::ptrdiff_t span;
    uint64_t width, height;

    explicit Pixels(const PixelView& view)
        : bits(view.bits), span(view.span), width(static_cast<uint64_t>(view.width)),
          height(static_cast<uint64_t>(view.height)) {}

    // Blends the pixel at (x, y) by op(dst), or op(dst, w); nothing outside.
    template <class Op>
    void blend(int64_t x, int64_t y, Op op) const {
        if (static_cast<uint64_t>(x) >= width || static_cast<uint64_t>(y) >= height) return;
        uint32_t& p = bits[y * span + x];
        p = op(p);
    }
    template <class Op>
    void blend(int64_t x, int64_t y, int32_t w, Op op) const {
        if (static_cast<uint64_t>(x) >= width || static_cast<uint64_t>(y) >= height) return;
        uint32_t& p = bits[y * span + x];
        p = op(p, w);
    }
    // The copy blend of (x, y) at weight near and of (x + sx, y + sy) at
    // far; two neighbours in one row inside the target are blended in one
    // go, lane for lane as blend_copy_pixel blends each.
    void blend_copy_across(int64_t x, int64_t y, int64_t sx, int64_t sy, int32_t near, int32_t far,
                           uint32_t colour) const {
        const int64_t left = sx < 0 ? x - 1 : x;
        if (sy == 0 && static_cast<uint64_t>(left) + 1 < width && static_cast<uint64_t>(y) < height) {
            blend_copy_two(bits + y * span + left, colour, sx < 0 ? far : near, sx < 0 ? near : far);
            return;
        }
        blend(x, y, near, copy_op(colour));
        blend(x + sx, y + sy, far, copy_op(colour));
    }
};

// A 45-degree line of n + 1 pixels from (x1, y1).
void draw_diagonal(const Pixels& pixels, int64_t x1, int64_t y1, int64_t sx, int64_t sy, int64_t n, uint32_t colour,
                   float opacity, int mode, bool aa) {
    const bool copy = (mode & blend_mode::mode_mask) == blend_mode::copy;
    if (!aa) {
        with_pixel_op(constant_blend(colour, alpha_weight(opacity), mode), [&](auto op) {
            for (int64_t i = 0; i <= n; ++i) pixels.blend(x1 + i * sx, y1 + i * sy, op);
        });
        return;
    }
    if (copy && opacity == 1.0f) {
        // The exact three-quarter and quarter shortcuts at full opacity.
        auto main = [colour](uint32_t d) { return blend_three_quarter(d, colour); };
        auto side = [colour](uint32_t d) { return blend_quarter(d, colour); };
        for (int64_t i = 0; i < n; ++i) {
            const int64_t x = x1 + i * sx, y = y1 + i * sy;
            pixels.blend(x, y, main);
            pixels.blend(x + sx, y, side);
            pixels.blend(x, y + sy, side);
        }
        pixels.blend(x1 + n * sx, y1 + n * sy, main);
        return;
    }
    const WeightedBlend gate(colour, alpha_weight(opacity), mode);
    if (!gate.draws()) return;
    const int32_t w = gate.call_weight();
    const int32_t main = static_cast<int32_t>(3 * int64_t{w} / 4), side = w / 4;
    with_weighted_op(colour, mode, std::max(main, side), [&](auto op) {
        for (int64_t i = 0; i < n; ++i) {
            const int64_t x = x1 + i * sx, y = y1 + i * sy;
            pixels.blend(x, y, main, op);
            pixels.blend(x + sx, y, side, op);
            pixels.blend(x, y + sy, side, op);
        }
        pixels.blend(x1 + n * sx, y1 + n * sy, main, op);
    });
}

// Any other slope: stepped from both ends toward the middle along the major
// axis, with a 16.16 error term for the minor axis.
void draw_sloped(const Pixels& pixels, int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t colour,
                 float opacity, int mode, bool aa) {
    const int32_t w = alpha_weight(opacity);
    int64_t dx = x2 - x1, dy = y2 - y1;
    const bool x_major = std::llabs(dx) > std::llabs(dy);
    int64_t a = x_major ? dx : dy, b = x_major ? dy : dx;
    // Steps in (x, y) along the major and the minor axis.
    int64_t ax = x_major ? 1 : 0, ay = x_major ? 0 : 1;
    int64_t bx = x_major ? 0 : 1, by = x_major ? 1 : 0;
    int64_t px = x1, py = y1, qx = x2, qy = y2;
    if (a < 0) {
        a = -a, b = -b;
        std::swap(px, qx);
        std::swap(py, qy);
    }
    if (b < 0) b = -b, bx = -bx, by = -by;
    const int64_t e = static_cast<int64_t>(static_cast<double>(b) / static_cast<double>(a) * 65536.0);
    const int64_t m = (a + 1) / 2;

    if (!aa) {
        with_pixel_op(constant_blend(colour, w, mode), [&](auto op) {
            int64_t err = 0;
            for (int64_t i = 0; i < m; ++i) {
                pixels.blend(px, py, op);
                pixels.blend(qx, qy, op);
                err += e;
                if (err >= 32768) {
                    px += bx, py += by, qx -= bx, qy -= by;
                    err -= 65536;
                }
                px += ax, py += ay, qx -= ax, qy -= ay;
            }
            if (a % 2 == 0) pixels.blend(px, py, op);
        });
        return;
    }

    if (!WeightedBlend(colour, w, mode).draws()) return;
    // The weights of the pixel on the line and of its neighbour across it.
    auto weights = [w](int64_t err, int32_t& near, int32_t& far) {
        const int64_t f = err >> 8;
        if (w == 256) {
            near = static_cast<int32_t>(255 - f), far = static_cast<int32_t>(f);
        } else {
            near = static_cast<int32_t>((w * (255 - f)) >> 8), far = static_cast<int32_t>((w * f) >> 8);
        }
    };
    // single(x, y, weight) blends one pixel; across(x, y, sx, sy, near, far)
    // blends (x, y) at near and its neighbour (x + sx, y + sy) at far.
    auto walk = [&](auto single, auto across) {
        single(px, py, w);
        single(qx, qy, w);
        px += ax, py += ay, qx -= ax, qy -= ay;
        int64_t err = e;
        int32_t near = 0, far = 0;
        for (int64_t i = 1; i < m; ++i) {
            weights(err, near, far);
            across(px, py, bx, by, near, far);
            across(qx, qy, -bx, -by, near, far);
            err += e;
            if (err >= 65536) {
                px += bx, py += by, qx -= bx, qy -= by;
                err -= 65536;
            }
            px += ax, py += ay, qx -= ax, qy -= ay;
        }
        if (a % 2 == 0) {
            weights(err, near, far);
            across(px, py, bx, by, near, far);
        }
    };
    if ((mode & blend_mode::mode_mask) == blend_mode::copy && w <= 256) {
        // Copy, the common case: a pixel and its neighbour in the same row
        // are blended together.
        walk([&](int64_t x, int64_t y, int32_t weight) { pixels.blend(x, y, weight, copy_op(colour)); },
             [&](int64_t x, int64_t y, int64_t sx, int64_t sy, int32_t near, int32_t far) {
                 pixels.blend_copy_across(x, y, sx, sy, near, far, colour);
             });
        return;
    }
    with_weighted_op(colour, mode, w, [&](auto op) {
        walk([&](int64_t x, int64_t y, int32_t weight) { pixels.blend(x, y, weight, op); },
             [&](int64_t x, int64_t y, int64_t sx, int64_t sy, int32_t near, int32_t far) {
                 pixels.blend(x, y, near, op);
                 pixels.blend(x + sx, y + sy, far, op);
             });
    });
}

}  // namespace

bool clip_line(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, int32_t xlo, int32_t ylo, int32_t xhi,
               int32_t yhi) {
    const int64_t n = int64_t{xhi} - xlo, m = int64_t{yhi} - ylo;
    int64_t ax = int64_t{x1} - xlo, ay = int64_t{y1} - ylo, bx = int64_t{x2} - xlo, by = int64_t{y2} - ylo;
    int code_a = outcode(ax, ay, n, m), code_b = outcode(bx, by, n, m);
    bool accepted = false;
    for (int i = 0; i < 33; ++i) {
        if ((code_a | code_b) == 0) {
            accepted = true;
            break;
        }
        if (code_a & code_b) break;
        if (code_a) {
            move_to_edge(code_a, ax, ay, ax, ay, bx, by, n, m);
            code_a = outcode(ax, ay, n, m);
        } else {
            move_to_edge(code_b, bx, by, ax, ay, bx, by, n, m);
            code_b = outcode(bx, by, n, m);
        }
    }
    x1 = to_int32(ax + xlo), y1 = to_int32(ay + ylo);
    x2 = to_int32(bx + xlo), y2 = to_int32(by + ylo);
    return accepted;
}

void draw_line(Bitmap& bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, float opacity,
               int mode, bool aa) {
    if (bitmap.empty() || !clip_line(x1, y1, x2, y2, 0, 0, bitmap.width(), bitmap.height())) return;
    draw_clipped_line(pixel_view(bitmap), x1, y1, x2, y2, colour, opacity, mode, aa);
}

void draw_clipped_line(const PixelView& view, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour,
                       float opacity, int mode, bool aa) {
    if (y1 == y2 || x1 == x2) {
        const ColorBlend blend = line_blend(colour, opacity, mode);
        with_pixel_op(blend, [&](auto op) { blend_axis_line(view, x1, y1, x2, y2, blend, op); });
    } else {
        const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
        if (std::llabs(dx) == std::llabs(dy)) {
            draw_diagonal(Pixels(view), x1, y1, sign(dx), sign(dy), std::llabs(dx), colour, opacity, mode, aa);
        } else {
            draw_sloped(Pixels(view), x1, y1, x2, y2, colour, opacity, mode, aa);
        }
    }
}

}  // namespace jsfx
