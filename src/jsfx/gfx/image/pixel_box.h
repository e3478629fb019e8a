#pragma once
// Pixel boxes of the draw-call cache and the pixel arrays kept under lists
// of them.
//
// A box covers columns x0..x1 - 1 and rows y0..y1 - 1. A pixel array of a
// box list holds, for each box in list order, its rows from top to bottom,
// each row's pixels from left to right; its length is the list's total area.
#include <cstdint>
#include <vector>

#include "jsfx/gfx/image/bitmap.h"

namespace jsfx {

struct PixelBox {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    int64_t area() const { return empty() ? 0 : int64_t{x1 - x0} * (y1 - y0); }
    // The other box lies wholly inside this one.
    bool contains(const PixelBox& o) const { return o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1; }
    bool operator==(const PixelBox&) const = default;
};

// Coordinates are kept within this distance of 0 before they become integers.
inline constexpr double box_coordinate_limit = 1e9;
// The box of any call with a NaN coordinate: it covers everything.
inline constexpr PixelBox unbounded_box{-1073741824, -1073741824, 1073741824, 1073741824};

// The box around the points (xa, ya) and (xb, yb) widened by m on every side:
// floor of the smaller coordinate minus m up to the ceiling of the larger
// plus m, inclusive. A NaN among the inputs gives the unbounded box.
PixelBox box_around(double xa, double ya, double xb, double yb, double m);

// The box clipped to a width by height bitmap.
PixelBox clip_box(const PixelBox& box, int32_t width, int32_t height);

// Same length and the same box at each position.
bool boxes_equal(const std::vector<PixelBox>& a, const std::vector<PixelBox>& b);

// Sum of the areas of the boxes.
int64_t total_area(const std::vector<PixelBox>& boxes);

// The bitmap's pixels inside the boxes (each lying within the bitmap), in
// pixel-array order; `pixels` is resized to the total area.
void cache_save_pixels(const Bitmap& bitmap, const std::vector<PixelBox>& boxes, std::vector<uint32_t>& pixels);

// The bitmap's pixels inside the boxes equal the array; false when the
// array's length is not exactly the total area.
bool cache_pixels_unchanged(const Bitmap& bitmap, const std::vector<PixelBox>& boxes,
                            const std::vector<uint32_t>& pixels);

// Writes a pixel array back into the bitmap inside the boxes; an array of
// another length than the total area writes nothing.
void cache_restore_pixels(Bitmap& bitmap, const std::vector<PixelBox>& boxes, const std::vector<uint32_t>& pixels);

}  // namespace jsfx
