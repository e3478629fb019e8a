#include "jsfx/gfx/raster/circles.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "jsfx/gfx/image/blend.h"
#include "jsfx/gfx/raster/circle_glyphs.h"
#include "jsfx/gfx/raster/circle_outline.h"
#include "jsfx/gfx/image/pixel_ops.h"

namespace jsfx {

using circle_detail::max_extent;
using circle_detail::OutlinePixel;
using circle_detail::PixelBox;

namespace circle_detail {

int64_t to_extent(double v) {
    if (v != v) return 0;
    return static_cast<int64_t>(std::clamp(v, -max_extent, max_extent));
}

int64_t centre_pixel(float c) { return to_extent(std::floor(c + 0.5f)); }

PixelBox clip_to_bitmap(const PixelBox& box, const Bitmap& bitmap) {
    return {std::max<int64_t>(box.x0, 0), std::max<int64_t>(box.y0, 0),
            std::min<int64_t>(box.x1, int64_t{bitmap.width()} - 1),
            std::min<int64_t>(box.y1, int64_t{bitmap.height()} - 1)};
}

}  // namespace circle_detail

namespace {

PixelBox bitmap_box(const Bitmap& bitmap) {
    return {0, 0, int64_t{bitmap.width()} - 1, int64_t{bitmap.height()} - 1};
}

struct Steps {
    int64_t first, last;
};

// Calls fn(x) once for every step x in first..last at which a circle around
// (cx, cy) can put a pixel into `box`: every pixel of step x lies in column
// cx +- x or in row cy +- x, so only the offsets of the box's own columns
// and rows are visited, however large the radius.
template <class Fn>
void for_each_visible_step(int64_t cx, int64_t cy, const PixelBox& box, int64_t first, int64_t last, Fn fn) {
    std::array<Steps, 4> spans{};
    int n = 0;
    auto add = [&](int64_t lo, int64_t hi) {
        lo = std::max(lo, first), hi = std::min(hi, last);
        if (lo <= hi) spans[n++] = {lo, hi};
    };
    add(box.x0 - cx, box.x1 - cx);
    add(cx - box.x1, cx - box.x0);
    add(box.y0 - cy, box.y1 - cy);
    add(cy - box.y1, cy - box.y0);
    for (int i = 1; i < n; ++i) {
        for (int j = i; j > 0 && spans[j].first < spans[j - 1].first; --j) std::swap(spans[j], spans[j - 1]);
    }
    int64_t next = first;
    for (int i = 0; i < n; ++i) {
        for (int64_t x = std::max(spans[i].first, next); x <= spans[i].last; ++x) fn(x);
        next = std::max(next, spans[i].last + 1);
    }
}

// The smallest x in lo..hi for which done(x) holds; done must turn true
// once and stay true, and hold at hi.
template <class Pred>
int64_t first_where(int64_t lo, int64_t hi, Pred done) {
    while (lo < hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (done(mid)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

// ---- Circles without anti-aliasing -------------------------------------
//
// The classic integer circle steps x = 1, 2, ... from the top while x < y,
// keeping y while x^2 + y(y - 1) <= R^2 and lowering it by one otherwise.
// The y it holds at step x is therefore the largest y with
// y(y - 1) <= R^2 - x^2, which lets any step be computed on its own.

int64_t step_y(int64_t radius, int64_t x) {
    const int64_t d = radius * radius - x * x;
    if (d < 0) return 0;
    int64_t y = static_cast<int64_t>((1.0 + std::sqrt(1.0 + 4.0 * static_cast<double>(d))) / 2.0);
    while (y > 0 && y * (y - 1) > d) --y;
    while ((y + 1) * y <= d) ++y;
    return y;
}

// One past the last step: the first x that is not below the y of step x - 1.
int64_t plain_step_end(int64_t radius) {
    if (radius < 1) return 1;
    return first_where(1, radius + 1, [radius](int64_t x) { return x >= step_y(radius, x - 1); });
}

template <class Plot>
void plain_outline(int64_t cx, int64_t cy, int64_t radius, const PixelBox& box, Plot plot) {
    plot(cx, cy - radius);
    if (radius > 0) {
        plot(cx + radius, cy);
        plot(cx, cy + radius);
        plot(cx - radius, cy);
    }
    for_each_visible_step(cx, cy, box, 1, plain_step_end(radius) - 1, [&](int64_t x) {
        const int64_t y = step_y(radius, x);
        plot(cx - x, cy - y), plot(cx - x, cy + y), plot(cx + x, cy - y), plot(cx + x, cy + y);
        if (x != y) plot(cx - y, cy - x), plot(cx - y, cy + x), plot(cx + y, cy - x), plot(cx + y, cy + x);
    });
}

// Rows lo..hi of column x, or columns lo..hi of row y; nothing when lo > hi.
void column_span(const PixelView& view, int64_t x, int64_t lo, int64_t hi, const ColorBlend& blend) {
    if (lo <= hi) blend_column(view, x, lo, hi, blend);
}
void row_span(const PixelView& view, int64_t lo, int64_t hi, int64_t y, const ColorBlend& blend) {
    if (lo <= hi) blend_row(view, lo, hi, y, blend);
}

// The spans of a filled circle at step x with height y: the columns cx +- x
// outside the band |dy| <= x, and the rows cy +- x out to y.
void fill_step_spans(const PixelView& view, int64_t cx, int64_t cy, int64_t x, int64_t y, const ColorBlend& blend) {
    for (int64_t col : {cx - x, cx + x}) {
        column_span(view, col, cy - y, cy - x - 1, blend);
        column_span(view, col, cy + x + 1, cy + y, blend);
    }
    for (int64_t row : {cy - x, cy + x}) {
        row_span(view, cx - y, cx - x, row, blend);
        row_span(view, cx + x, cx + y, row, blend);
    }
}

// The centre column and row out to y.
void fill_cross(const PixelView& view, int64_t cx, int64_t cy, int64_t y, const ColorBlend& blend) {
    column_span(view, cx, cy - y, cy - 1, blend);
    column_span(view, cx, cy + 1, cy + y, blend);
    row_span(view, cx - y, cx + y, cy, blend);
}

void plain_fill(Bitmap& bitmap, int64_t cx, int64_t cy, int64_t radius, const ColorBlend& blend) {
    const PixelView view = pixel_view(bitmap);
    fill_cross(view, cx, cy, radius, blend);
    for_each_visible_step(cx, cy, bitmap_box(bitmap), 1, plain_step_end(radius) - 1,
                          [&](int64_t x) { fill_step_spans(view, cx, cy, x, step_y(radius, x), blend); });
}

// ---- Circles with anti-aliasing ----------------------------------------
//
// At step x the true circle crosses column x at height t = sqrt(r^2 - x^2);
// the pixel inside gets the weight of 1 - frac(t), the one outside frac(t).
// Steps run while x <= round(t).

struct AaStep {
    int64_t y;
    int64_t limit;  // round(t)
    int32_t outer, inner;
};

AaStep aa_step(double rho, int64_t x, int32_t w) {
    const double t = std::sqrt(rho - static_cast<double>(x) * static_cast<double>(x));
    const int32_t outer = static_cast<int32_t>(w * (t - std::floor(t)));
    return {static_cast<int64_t>(t), static_cast<int64_t>(t + 0.5), outer, w - outer};
}

int64_t aa_step_end(double rho) {
    if (rho < 1) return 1;
    const int64_t hi = static_cast<int64_t>(std::sqrt(rho)) + 1;
    return first_where(1, hi + 1, [rho](int64_t x) {
        const double left = rho - static_cast<double>(x) * static_cast<double>(x);
        return left < 0 || x > aa_step(rho, x, 0).limit;
    });
}

// The four pixels on the axes: the outer ones at distance trunc(r) + 1 with
// the weight of frac(r), and for the outline the inner ones at trunc(r).
template <class Plot>
void aa_axis_pixels(int64_t cx, int64_t cy, float r, int32_t w, bool outline, Plot plot) {
    const int64_t y = static_cast<int64_t>(r);
    const int32_t outer = static_cast<int32_t>(static_cast<float>(w) * (r - std::floor(r)));
    plot(cx, cy - y - 1, outer), plot(cx, cy + y + 1, outer);
    plot(cx - y - 1, cy, outer), plot(cx + y + 1, cy, outer);
    if (outline) {
        const int32_t inner = w - outer;
        plot(cx, cy - y, inner), plot(cx + y, cy, inner), plot(cx, cy + y, inner), plot(cx - y, cy, inner);
    }
}

// The outer pixels of step x; on the last step the four beside the
// diagonal are left out.
template <class Plot>
void aa_outer_pixels(int64_t cx, int64_t cy, int64_t x, const AaStep& s, Plot plot) {
    const int64_t y = s.y;
    plot(cx - x, cy - y - 1, s.outer), plot(cx - x, cy + y + 1, s.outer);
    plot(cx + x, cy - y - 1, s.outer), plot(cx + x, cy + y + 1, s.outer);
    if (x != s.limit) {
        plot(cx - y - 1, cy - x, s.outer), plot(cx + y + 1, cy - x, s.outer);
        plot(cx - y - 1, cy + x, s.outer), plot(cx + y + 1, cy + x, s.outer);
    }
}

template <class Plot>
void aa_outline(int64_t cx, int64_t cy, float r, int32_t w, const PixelBox& box, Plot plot) {
    aa_axis_pixels(cx, cy, r, w, true, plot);
    const double rho = static_cast<double>(r) * static_cast<double>(r);
    for_each_visible_step(cx, cy, box, 1, aa_step_end(rho) - 1, [&](int64_t x) {
        const AaStep s = aa_step(rho, x, w);
        const int64_t y = s.y;
        aa_outer_pixels(cx, cy, x, s, plot);
        plot(cx - y, cy - x, s.inner), plot(cx + y, cy - x, s.inner);
        plot(cx - x, cy + y, s.inner), plot(cx + x, cy + y, s.inner);
        if (x != s.limit) {
            plot(cx - x, cy - y, s.inner), plot(cx + x, cy - y, s.inner);
            plot(cx - y, cy + x, s.inner), plot(cx + y, cy + x, s.inner);
        }
    });
}

void aa_fill(Bitmap& bitmap, int64_t cx, int64_t cy, float r, const WeightedBlend& rim, const ColorBlend& body) {
    const int32_t w = rim.call_weight();
    const PixelView view = pixel_view(bitmap);
    auto plot = [&](int64_t x, int64_t y, int32_t weight) { rim.blend(view, x, y, weight); };
    aa_axis_pixels(cx, cy, r, w, false, plot);
    fill_cross(view, cx, cy, static_cast<int64_t>(r), body);
    const double rho = static_cast<double>(r) * static_cast<double>(r);
    for_each_visible_step(cx, cy, bitmap_box(bitmap), 1, aa_step_end(rho) - 1, [&](int64_t x) {
        const AaStep s = aa_step(rho, x, w);
        aa_outer_pixels(cx, cy, x, s, plot);
        fill_step_spans(view, cx, cy, x, s.y, body);
    });
}

// ---- Table circles -----------------------------------------------------

void draw_glyph(Bitmap& bitmap, const CircleGlyph& glyph, float cx, float cy, bool filled, const WeightedBlend& blend) {
    const int64_t left = circle_detail::to_extent(cx - glyph.radius);
    const int64_t top = circle_detail::to_extent(cy - glyph.radius);
    const int64_t w = blend.call_weight();
    const PixelView view = pixel_view(bitmap);
    for (int32_t row = 0; row < glyph.size; ++row) {
        for (int32_t col = 0; col < glyph.size; ++col) {
            const int32_t v = glyph.coverage(col, row, filled);
            if (v != 0) blend.blend(view, left + col, top + row, static_cast<int32_t>(v * w / 256));
        }
    }
}

// Whether a circle call draws at all: a radius that is a number and not
// negative, a centre that is a number, a weight, and a circle that comes
// near the bitmap.
bool circle_visible(const Bitmap& bitmap, float cx, float cy, float r, int32_t w) {
    if (bitmap.empty() || w == 0 || !(r >= 0) || cx != cx || cy != cy) return false;
    const double rx = std::trunc(static_cast<double>(r));
    const double tx = std::trunc(static_cast<double>(cx)), ty = std::trunc(static_cast<double>(cy));
    return tx + rx >= -2 && ty + rx >= -2 && tx - rx <= bitmap.width() + 2.0 && ty - rx <= bitmap.height() + 2.0;
}

// The steps outline and filled circles share: false when nothing is left
// to draw because the call draws nothing or the radius has a table, which
// is then drawn.
bool circle_left_to_compute(Bitmap& bitmap, float cx, float cy, float r, uint32_t colour, int32_t w, int mode,
                            bool aa, bool filled) {
    if (!circle_visible(bitmap, cx, cy, r, w)) return false;
    if (const CircleGlyph* glyph = find_circle_glyph(r, aa)) {
        draw_glyph(bitmap, *glyph, cx, cy, filled, WeightedBlend(colour, w, mode));
        return false;
    }
    return constant_blend(colour, w, mode).draws();
}

float limited_radius(float r) { return std::min(r, static_cast<float>(max_extent)); }

int64_t plain_radius(float r) { return circle_detail::to_extent(std::trunc(r + 0.5f)); }

}  // namespace

namespace circle_detail {

void collect_outline(int64_t cx, int64_t cy, float r, bool aa, int32_t w, const PixelBox& bounds,
                     std::vector<OutlinePixel>& out) {
    if (bounds.empty() || !(r >= 0)) return;
    r = limited_radius(r);
    auto plot = [&](int64_t x, int64_t y, int32_t weight) {
        if (bounds.contains(x, y)) out.push_back({x, y, weight});
    };
    if (aa) {
        aa_outline(cx, cy, r, w, bounds, plot);
    } else {
        plain_outline(cx, cy, plain_radius(r), bounds, [&](int64_t x, int64_t y) { plot(x, y, w); });
    }
}

namespace {

// Places for kept outlines, one per hash of the key; a new outline takes
// the place of the one there.
constexpr size_t kept_outline_places = 32;

struct KeptOutline {
    bool used = false;
    OutlineKey key{};
    std::vector<OutlinePixel> pixels;
};

}  // namespace

std::vector<OutlinePixel>& remembered_outline(const OutlineKey& key, bool& fresh) {
    thread_local std::array<KeptOutline, kept_outline_places> kept;
    uint64_t h = 0;
    for (int64_t v : key) h = (h ^ static_cast<uint64_t>(v)) * 0x9E3779B97F4A7C15u;
    KeptOutline& place = kept[(h >> 56) % kept_outline_places];
    fresh = !(place.used && place.key == key);
    if (fresh) {
        place.used = true;
        place.key = key;
        place.pixels.clear();
    }
    return place.pixels;
}

int64_t key_bits(float v) { return std::bit_cast<uint32_t>(v); }

namespace {

// An outline pixel as one sortable word: row, then column, then the larger
// magnitude of weight first, then the sign.
constexpr int sign_bits = 1, magnitude_bits = 25, coord_bits = 18;
constexpr int column_shift = sign_bits + magnitude_bits, row_shift = column_shift + coord_bits;
constexpr int64_t coord_limit = int64_t{1} << coord_bits;
constexpr int64_t magnitude_limit = int64_t{1} << magnitude_bits;

bool packable(const OutlinePixel& p) {
    return p.x >= 0 && p.x < coord_limit && p.y >= 0 && p.y < coord_limit && std::llabs(p.weight) < magnitude_limit;
}

uint64_t pack(const OutlinePixel& p) {
    const uint64_t magnitude = static_cast<uint64_t>(magnitude_limit - 1 - std::llabs(p.weight));
    return static_cast<uint64_t>(p.y) << row_shift | static_cast<uint64_t>(p.x) << column_shift |
           magnitude << sign_bits | static_cast<uint64_t>(p.weight < 0);
}

OutlinePixel unpack(uint64_t key) {
    const int64_t magnitude = magnitude_limit - 1 - static_cast<int64_t>((key >> sign_bits) & (magnitude_limit - 1));
    return {static_cast<int64_t>((key >> column_shift) & (coord_limit - 1)), static_cast<int64_t>(key >> row_shift),
            static_cast<int32_t>((key & 1) ? -magnitude : magnitude)};
}

}  // namespace

void merge_outline(std::vector<OutlinePixel>& pixels) {
    // Sorting words is much quicker than sorting the pixels by three keys.
    if (std::all_of(pixels.begin(), pixels.end(), packable)) {
        thread_local std::vector<uint64_t> keys;
        keys.clear();
        for (const OutlinePixel& p : pixels) keys.push_back(pack(p));
        std::sort(keys.begin(), keys.end());
        pixels.clear();
        uint64_t last_place = ~uint64_t{0};
        for (const uint64_t key : keys) {
            if (key >> column_shift == last_place) continue;
            last_place = key >> column_shift;
            pixels.push_back(unpack(key));
        }
        return;
    }
    std::sort(pixels.begin(), pixels.end(), [](const OutlinePixel& a, const OutlinePixel& b) {
        if (a.y != b.y) return a.y < b.y;
        if (a.x != b.x) return a.x < b.x;
        return std::llabs(a.weight) > std::llabs(b.weight);
    });
    pixels.erase(std::unique(pixels.begin(), pixels.end(),
                             [](const OutlinePixel& a, const OutlinePixel& b) { return a.x == b.x && a.y == b.y; }),
                 pixels.end());
}

void blend_outline(Bitmap& bitmap, const std::vector<OutlinePixel>& pixels, uint32_t colour, int32_t w, int mode,
                   bool aa) {
    if (aa) {
        const WeightedBlend blend(colour, w, mode);
        const PixelView view = pixel_view(bitmap);
        for (const OutlinePixel& p : pixels) blend.blend(view, p.x, p.y, p.weight);
    } else {
        const ColorBlend blend = constant_blend(colour, w, mode);
        for (const OutlinePixel& p : pixels) blend_point(bitmap, p.x, p.y, blend);
    }
}

}  // namespace circle_detail

void draw_circle(Bitmap& bitmap, float cx, float cy, float r, uint32_t colour, float opacity, int mode, bool aa) {
    const int32_t w = alpha_weight(opacity);
    if (!circle_left_to_compute(bitmap, cx, cy, r, colour, w, mode, aa, false)) return;
    const int64_t x = circle_detail::centre_pixel(cx), y = circle_detail::centre_pixel(cy);
    const PixelBox box = bitmap_box(bitmap);
    if (!aa) {
        // Without anti-aliasing every outline pixel comes once (a radius-0
        // circle is its centre alone), so they are blended as they come.
        const ColorBlend blend = constant_blend(colour, w, mode);
        plain_outline(x, y, plain_radius(limited_radius(r)), box,
                      [&](int64_t px, int64_t py) { blend_point(bitmap, px, py, blend); });
        return;
    }
    bool fresh = false;
    std::vector<OutlinePixel>& pixels = circle_detail::remembered_outline(
        {x, y, circle_detail::key_bits(r), w, box.x1, box.y1, 0}, fresh);
    if (fresh) {
        circle_detail::collect_outline(x, y, r, aa, w, box, pixels);
        circle_detail::merge_outline(pixels);
    }
    circle_detail::blend_outline(bitmap, pixels, colour, w, mode, aa);
}

void fill_circle(Bitmap& bitmap, float cx, float cy, float r, uint32_t colour, float opacity, int mode, bool aa) {
    const int32_t w = alpha_weight(opacity);
    if (!circle_left_to_compute(bitmap, cx, cy, r, colour, w, mode, aa, true)) return;
    const int64_t x = circle_detail::centre_pixel(cx), y = circle_detail::centre_pixel(cy);
    r = limited_radius(r);
    if (!aa) {
        plain_fill(bitmap, x, y, plain_radius(r), constant_blend(colour, w, mode));
        return;
    }
    const WeightedBlend rim(colour, w, mode);
    // The body is blended pixel by pixel at the full weight, through the
    // general formula (no copy shortcut at half weight).
    const ColorBlend body{ColorBlend::Kind::general, colour, w, mode & blend_mode::mode_mask};
    aa_fill(bitmap, x, y, r, rim, body);
}

}  // namespace jsfx
