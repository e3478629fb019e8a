#pragma once
// Pieces of the circle drawing shared by circles, arcs and rounded
// rectangles: where a float centre lands, and the pixels of a circle's
// outline collected, merged and blended once each.
#include <array>
#include <cstdint>
#include <vector>

#include "jsfx/gfx/image/bitmap.h"

namespace jsfx::circle_detail {

// Radii and centres beyond this are limited to it: a circle that large is
// indistinguishable from a straight edge on any bitmap, and every square
// of an offset still fits in 64 bits.
inline constexpr double max_extent = 2147483648.0;

// Columns x0..x1 and rows y0..y1, inclusive.
struct PixelBox {
    int64_t x0, y0, x1, y1;
    bool contains(int64_t x, int64_t y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    bool empty() const { return x0 > x1 || y0 > y1; }
};

struct OutlinePixel {
    int64_t x, y;
    int32_t weight;
};

// The pixel column or row of a float centre: floor(c + 0.5), computed in
// single precision, limited to +-max_extent.
int64_t centre_pixel(float c);

// A double limited to +-max_extent and truncated; NaN gives 0.
int64_t to_extent(double v);

// Appends the pixels of the circle's outline around (cx, cy) that fall
// inside `bounds`, with their weights: without `aa` every pixel has the
// call weight w and the radius is rounded; with `aa` the weights spread w
// over the two pixels nearest the true circle. A pixel may appear more than
// once; merge_outline() keeps one of each. Work is bounded by the size of
// `bounds`, not by the radius.
void collect_outline(int64_t cx, int64_t cy, float r, bool aa, int32_t w, const PixelBox& bounds,
                     std::vector<OutlinePixel>& out);

// Sorts the pixels and keeps one per position, the one with the strongest
// weight, so that no pixel is blended twice where pieces of an outline meet.
void merge_outline(std::vector<OutlinePixel>& pixels);

// Blends merged outline pixels: without `aa` through the plain dispatch at
// the call weight w, with `aa` each at its own weight.
void blend_outline(Bitmap& bitmap, const std::vector<OutlinePixel>& pixels, uint32_t colour, int32_t w, int mode,
                   bool aa);

// The part of the bitmap inside `box`.
PixelBox clip_to_bitmap(const PixelBox& box, const Bitmap& bitmap);

// What a merged outline was made from: every input of its collection, as
// whole numbers (floats by their bits), so equal keys give equal pixels.
using OutlineKey = std::array<int64_t, 7>;
// The merged outline kept for the key, and false; or, when none is kept,
// an empty list to collect and merge it into, kept for the key from now on,
// and true. An editor drawing the same outlines every frame works each out
// once. Kept per thread (one drawing call uses it at a time; none nests),
// and a list is valid until the next call.
std::vector<OutlinePixel>& remembered_outline(const OutlineKey& key, bool& fresh);
// A float's bits, for a key.
int64_t key_bits(float v);

}  // namespace jsfx::circle_detail
