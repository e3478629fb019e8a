#include "jsfx/gfx/raster/arcs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "jsfx/convert.h"
#include "jsfx/gfx/image/blend.h"
#include "jsfx/gfx/raster/circle_outline.h"
#include "jsfx/gfx/raster/circles.h"
#include "jsfx/gfx/image/pixel_ops.h"

namespace jsfx {

using circle_detail::OutlinePixel;
using circle_detail::PixelBox;

namespace {

// Angles are reduced in single precision with this pi, as the arc has
// always been drawn.
constexpr float pi_f = 3.14159265358979f;
constexpr float two_pi_f = 2.0f * pi_f;

// A quarter turn has at most two pieces cut by the quarter boundaries; a
// sweep below a full turn has at most five.
constexpr int max_pieces = 6;

struct ArcPieces {
    std::array<PixelBox, max_pieces> boxes{};
    int count = 0;

    bool contains(int64_t x, int64_t y) const {
        for (int i = 0; i < count; ++i) {
            if (boxes[i].contains(x, y)) return true;
        }
        return false;
    }
    PixelBox bounds() const {
        PixelBox b{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        for (int i = 0; i < count; ++i) {
            b.x0 = std::min(b.x0, boxes[i].x0), b.y0 = std::min(b.y0, boxes[i].y0);
            b.x1 = std::max(b.x1, boxes[i].x1), b.y1 = std::max(b.y1, boxes[i].y1);
        }
        return b;
    }
};

enum class Sweep { nothing, full_circle, pieces };

// The pixel an angle's point on the circle rounds to.
std::pair<int64_t, int64_t> arc_point(float cx, float cy, float r, double angle) {
    const double x = std::floor(static_cast<double>(cx) + static_cast<double>(r) * std::sin(angle) + 0.5);
    const double y = std::floor(static_cast<double>(cy) - static_cast<double>(r) * std::cos(angle) + 0.5);
    return {circle_detail::to_extent(x), circle_detail::to_extent(y)};
}

// Cuts the sweep from a1 to a2 into pieces at the quarter turns and gives
// each piece the box between its end points, widened by one pixel to the
// right and downwards except where that edge runs through the centre.
Sweep arc_pieces(float cx, float cy, float r, float a1, float a2, ArcPieces& out) {
    if (a1 != a1 || a2 != a2 || cx != cx || cy != cy || !(r >= 0)) return Sweep::nothing;
    if (a2 < a1) std::swap(a1, a2);
    if (a2 - a1 >= two_pi_f) return Sweep::full_circle;
    if (!std::isfinite(a1) || !std::isfinite(a2)) return Sweep::nothing;
    if (a2 >= two_pi_f) {
        const float t = std::fmod(a2, two_pi_f);
        a1 = a1 - (a2 - t);
        a2 = t;
    } else if (a1 <= -two_pi_f) {
        const float t = std::fmod(a1, two_pi_f);
        a2 = a2 - (a1 - t);
        a1 = t;
    }
    const double two_pi = 2.0 * static_cast<double>(pi_f), quarter = static_cast<double>(pi_f) / 2.0;
    double lo = a1 + two_pi;
    const double hi = a2 + two_pi;
    // Rounding in the reduction of huge angles can leave a sweep of a turn
    // or more, which is then drawn as the whole circle.
    if (hi - lo >= two_pi) return Sweep::full_circle;
    double next = lo - std::fmod(lo, quarter);
    auto [px, py] = arc_point(cx, cy, r, lo);
    while (lo < hi && out.count < max_pieces) {
        next += quarter;
        if (next > hi) next = hi;
        const auto [nx, ny] = arc_point(cx, cy, r, next);
        PixelBox box{std::min(px, nx), std::min(py, ny), std::max(px, nx), std::max(py, ny)};
        px = nx, py = ny;
        lo = next;
        if (static_cast<double>(box.x1) != static_cast<double>(cx)) ++box.x1;
        if (static_cast<double>(box.y1) != static_cast<double>(cy)) ++box.y1;
        out.boxes[out.count++] = box;
    }
    return Sweep::pieces;
}

// Appends the circle pixels of the arc's pieces that fall in the bitmap.
void collect_arc(const Bitmap& bitmap, float cx, float cy, float r, const ArcPieces& pieces, bool aa, int32_t w,
                 std::vector<OutlinePixel>& out) {
    const size_t first = out.size();
    circle_detail::collect_outline(circle_detail::centre_pixel(cx), circle_detail::centre_pixel(cy), r, aa, w,
                                   circle_detail::clip_to_bitmap(pieces.bounds(), bitmap), out);
    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                             [&](const OutlinePixel& p) { return !pieces.contains(p.x, p.y); }),
              out.end());
}

}  // namespace

void draw_arc(Bitmap& bitmap, float cx, float cy, float r, float a1, float a2, uint32_t colour, float opacity,
              int mode, bool aa) {
    ArcPieces pieces;
    switch (arc_pieces(cx, cy, r, a1, a2, pieces)) {
    case Sweep::nothing: return;
    case Sweep::full_circle: draw_circle(bitmap, cx, cy, r, colour, opacity, mode, aa); return;
    case Sweep::pieces: break;
    }
    const int32_t w = alpha_weight(opacity);
    if (bitmap.empty() || !constant_blend(colour, w, mode).draws()) return;
    using circle_detail::key_bits;
    // The last value tells arcs from circles and keeps aa.
    const circle_detail::OutlineKey key{key_bits(cx), key_bits(cy), key_bits(r), key_bits(a1) << 32 | key_bits(a2), w,
                                        int64_t{bitmap.width()} << 32 | bitmap.height(), aa ? 2 : 1};
    bool fresh = false;
    std::vector<OutlinePixel>& pixels = circle_detail::remembered_outline(key, fresh);
    if (fresh) {
        collect_arc(bitmap, cx, cy, r, pieces, aa, w, pixels);
        circle_detail::merge_outline(pixels);
    }
    circle_detail::blend_outline(bitmap, pixels, colour, w, mode, aa);
}

void draw_round_rect(Bitmap& bitmap, float x, float y, float w, float h, int32_t radius, uint32_t colour,
                     float opacity, int mode, bool aa) {
    if (x != x || y != y || w != w || h != h) return;
    auto nearest = [](float v) { return circle_detail::to_extent(std::floor(static_cast<double>(v) + 0.5)); };
    const int64_t left = nearest(x), top = nearest(y), width = nearest(w), height = nearest(h);
    const double c = radius > 0 ? std::floor(std::min({static_cast<double>(radius), width / 2.0, height / 2.0})) : 0;
    if (c < 2) {
        draw_rect(bitmap, saturate_to_int32(static_cast<double>(left)), saturate_to_int32(static_cast<double>(top)),
                  saturate_to_int32(static_cast<double>(width)), saturate_to_int32(static_cast<double>(height)),
                  colour, opacity, mode);
        return;
    }
    const int64_t k = static_cast<int64_t>(c);
    const int64_t right = left + width, bottom = top + height;
    // The straight sides; the corner arcs end on them.
    const std::array<PixelBox, 4> sides{{
        {left + k, top, right - k, top},
        {right, top + k, right, bottom - k},
        {left + k - 1, bottom, right - k, bottom},
        {left, top + k - 1, left, bottom - k},
    }};
    const ColorBlend line = line_blend(colour, opacity, mode);
    blend_row(bitmap, sides[0].x0, sides[0].x1, top, line);
    blend_row(bitmap, sides[2].x0, sides[2].x1, bottom, line);
    blend_column(bitmap, right, sides[1].y0, sides[1].y1, line);
    blend_column(bitmap, left, sides[3].y0, sides[3].y1, line);

    const int32_t weight = alpha_weight(opacity);
    if (bitmap.empty() || !constant_blend(colour, weight, mode).draws()) return;
    const float r = static_cast<float>(c);
    struct Corner {
        int64_t cx, cy;
        float a1, a2;
    };
    const Corner corners[] = {
        {left + k, top + k, -pi_f / 2.0f, 0.0f},
        {right - k, top + k, 0.0f, pi_f / 2.0f},
        {right - k, bottom - k, pi_f / 2.0f, pi_f},
        {left + k, bottom - k, pi_f, pi_f * 1.5f},
    };
    // The last value tells rounded rectangles from arcs and circles and keeps aa.
    const circle_detail::OutlineKey key{left, top, width, height,
                                        k << 32 | static_cast<uint32_t>(weight),
                                        int64_t{bitmap.width()} << 32 | bitmap.height(), aa ? 4 : 3};
    bool fresh = false;
    std::vector<OutlinePixel>& pixels = circle_detail::remembered_outline(key, fresh);
    if (fresh) {
        for (const Corner& corner : corners) {
            const float cx = static_cast<float>(corner.cx), cy = static_cast<float>(corner.cy);
            ArcPieces pieces;
            if (arc_pieces(cx, cy, r, corner.a1, corner.a2, pieces) == Sweep::pieces) {
                collect_arc(bitmap, cx, cy, r, pieces, aa, weight, pixels);
            }
        }
        pixels.erase(std::remove_if(pixels.begin(), pixels.end(),
                                    [&](const OutlinePixel& p) {
                                        return std::any_of(sides.begin(), sides.end(),
                                                           [&](const PixelBox& s) { return s.contains(p.x, p.y); });
                                    }),
                     pixels.end());
        circle_detail::merge_outline(pixels);
    }
    circle_detail::blend_outline(bitmap, pixels, colour, weight, mode, aa);
}

}  // namespace jsfx
