/*
 * Clipped pixel writes: clearing, single pixels, filled and framed rectangles, and runs along one
 * row or column. Coordinates are widened to 64 bits before they are offset or clipped. fill_rect
 * and fill_covers both take their rectangle and blend from clip_fill, so the full-overwrite test
 * sees exactly what the fill would draw. draw_rect builds its frame from blend_row and
 * blend_column calls, arranged so no corner is blended twice.
 */
#include "jsfx/gfx/image/pixel_ops.h"

#include <algorithm>

namespace jsfx {

namespace {

// Takes int64 so callers can pass sums like x + w computed without int32 overflow.
bool inside(const Bitmap& bitmap, int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < bitmap.width() && y < bitmap.height();
}

}  // namespace

void clear_bitmap(Bitmap& bitmap, uint32_t word) {
    for (int32_t y = 0; y < bitmap.height(); ++y) std::fill_n(bitmap.row(y), bitmap.width(), word);
}

uint32_t get_pixel(const Bitmap& bitmap, int32_t x, int32_t y) {
    return inside(bitmap, x, y) ? bitmap.row(y)[x] : 0;
}

void put_pixel(Bitmap& bitmap, int32_t x, int32_t y, uint32_t colour, float opacity, int mode) {
    if (!inside(bitmap, x, y)) return;
    const ColorBlend blend = fill_blend(colour, alpha_weight(opacity), mode);
    uint32_t& p = bitmap.row(y)[x];
    p = blend.apply(p);
}

namespace {

// fill_rect's rectangle clipped to the bitmap and its blend; nothing to
// draw when the blend draws nothing.
struct ClippedFill {
    int64_t left, top, width, height;
    ColorBlend blend;
};

ClippedFill clip_fill(const Bitmap& bitmap, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour,
                      float opacity, int mode) {
    // Alpha 255 keeps the opacity; alpha 0 makes it 0, and the fill is skipped.
    if (mode & blend_mode::use_source_alpha) opacity *= static_cast<float>(pixel_a(colour)) / 255.0f;
    int64_t left = x, top = y, width = w, height = h;
    // A rectangle starting left of the bitmap loses the hidden columns: x -3, w 10 gives left 0,
    // width 7.
    if (left < 0) width += left, left = 0;
    if (top < 0) height += top, top = 0;
    // Zero opacity, nothing left after the shift, or a start past the right or bottom edge returns
    // an empty fill.
    if (opacity == 0.0f || width < 1 || height < 1 || left >= bitmap.width() || top >= bitmap.height()) return {};
    // Trims to the columns left: left 5, width 100 on a 20-wide bitmap gives width 15.
    width = std::min<int64_t>(width, bitmap.width() - left);
    height = std::min<int64_t>(height, bitmap.height() - top);
    return {left, top, width, height, fill_blend(colour, alpha_weight(opacity), mode)};
}

}  // namespace

void fill_rect(Bitmap& bitmap, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, float opacity,
               int mode) {
    const ClippedFill fill = clip_fill(bitmap, x, y, w, h, colour, opacity, mode);
    if (!fill.blend.draws()) return;
    const PixelView view = pixel_view(bitmap);
    for (int64_t row = fill.top; row < fill.top + fill.height; ++row) {
        fill.blend.apply_run(view.row(row) + fill.left, fill.width);
    }
}

bool fill_covers(const Bitmap& bitmap, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, float opacity,
                 int mode) {
    const ClippedFill fill = clip_fill(bitmap, x, y, w, h, colour, opacity, mode);
    // Only the clobber kind counts, and the clipped rectangle must be the whole bitmap.
    return fill.blend.kind == ColorBlend::Kind::clobber && fill.left == 0 && fill.top == 0 &&
           fill.width == bitmap.width() && fill.height == bitmap.height();
}

void blend_point(Bitmap& bitmap, int64_t x, int64_t y, const ColorBlend& blend) {
    if (!blend.draws() || !inside(bitmap, x, y)) return;
    // The inside check has already bounded y, so narrowing it to int32 cannot lose bits.
    uint32_t& p = bitmap.row(static_cast<int32_t>(y))[x];
    p = blend.apply(p);
}

void blend_row(const PixelView& view, int64_t x0, int64_t x1, int64_t y, const ColorBlend& blend) {
    if (!blend.draws() || y < 0 || y >= view.height) return;
    // Ends are ordered, then clipped: x0 30, x1 -5 on a width of 20 gives lo 0, hi 19, a run of 20
    // pixels.
    const int64_t lo = std::max<int64_t>(std::min(x0, x1), 0);
    const int64_t hi = std::min<int64_t>(std::max(x0, x1), view.width - 1);
    if (lo > hi) return;
    blend.apply_run(view.row(y) + lo, hi - lo + 1);
}

void blend_column(const PixelView& view, int64_t x, int64_t y0, int64_t y1, const ColorBlend& blend) {
    if (!blend.draws() || x < 0 || x >= view.width) return;
    const int64_t lo = std::max<int64_t>(std::min(y0, y1), 0);
    const int64_t hi = std::min<int64_t>(std::max(y0, y1), view.height - 1);
    if (lo > hi) return;
    const std::ptrdiff_t span = view.span;
    uint32_t* p = view.row(lo) + x;
    // The pixel operation is fetched from the blend once, then applied down the column, one row
    // span per step.
    with_pixel_op(blend, [&](auto op) {
        for (int64_t n = hi - lo + 1; n > 0; --n, p += span) *p = op(*p);
    });
}

void draw_rect(Bitmap& bitmap, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, float opacity,
               int mode) {
    // A negative w flips the ends: x 10, w -4 gives columns 6..10.
    const int64_t x0 = std::min<int64_t>(x, int64_t{x} + w), x1 = std::max<int64_t>(x, int64_t{x} + w);
    const int64_t y0 = std::min<int64_t>(y, int64_t{y} + h), y1 = std::max<int64_t>(y, int64_t{y} + h);
    const ColorBlend blend = line_blend(colour, opacity, mode);
    blend_row(bitmap, x0, x1, y0, blend);
    // With h 0 both edges are the same row, so it is drawn only once.
    if (y1 > y0) blend_row(bitmap, x0, x1, y1, blend);
    // A height of 0 or 1 leaves no rows between the top and bottom edges.
    if (y1 - y0 < 2) return;
    // Columns skip the edge rows so corner pixels are not blended again.
    blend_column(bitmap, x0, y0 + 1, y1 - 1, blend);
    if (x1 > x0) blend_column(bitmap, x1, y0 + 1, y1 - 1, blend);
}

WeightedBlend::WeightedBlend(uint32_t colour, int32_t call_weight, int mode)
    : colour_(colour), weight_(call_weight), mode_(mode & blend_mode::mode_mask) {
    // draws_ is decided from the whole mode word, flags included, while mode_ keeps only the bits
    // under mode_mask for the per-pixel formula.
    draws_ = constant_blend(colour, call_weight, mode).draws();
}

}  // namespace jsfx
