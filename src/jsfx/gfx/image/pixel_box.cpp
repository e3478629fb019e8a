/*
 * Turns draw-call coordinates into integer pixel boxes, clips them to a bitmap, and copies the
 * pixels under a box list to or from one flat array. The save, compare and restore functions all
 * walk rows through for_each_row, so each pixel gets the same array offset in all three. Compare
 * and restore first check the array length against total_area.
 */
#include "jsfx/gfx/image/pixel_box.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace jsfx {

namespace {

int32_t to_box_coordinate(double v) {
    // Clamping comes before the cast so a huge double never reaches an int32 conversion it cannot
    // fit.
    return static_cast<int32_t>(std::clamp(v, -box_coordinate_limit, box_coordinate_limit));
}

// Calls f(first pixel of the row in the bitmap, row length, offset in the
// array) for every row of every box.
template <typename Bits, typename F>
void for_each_row(Bits* bits, int32_t row_span, const std::vector<PixelBox>& boxes, F&& f) {
    // Running count of pixels already visited; it is the offset of the current row's first pixel
    // in the array.
    size_t offset = 0;
    for (const PixelBox& box : boxes) {
        // Empty boxes add nothing, matching their zero area() in total_area.
        if (box.empty()) continue;
        const size_t width = static_cast<size_t>(box.x1 - box.x0);
        for (int32_t y = box.y0; y < box.y1; ++y) {
            // The row offset is multiplied in ptrdiff_t so large y times row_span does not wrap in
            // int32.
            f(bits + static_cast<std::ptrdiff_t>(y) * row_span + box.x0, width, offset);
            offset += width;
        }
    }
}

}  // namespace

PixelBox box_around(double xa, double ya, double xb, double yb, double m) {
    // A NaN would pass through the clamp and could not become an integer, so such calls get the
    // box covering everything.
    if (std::isnan(xa) || std::isnan(ya) || std::isnan(xb) || std::isnan(yb) || std::isnan(m)) return unbounded_box;
    // The upper ends are exclusive, hence the +1: x 2.3 and 5.7 with m 1 give x0 = floor(1.3) = 1
    // and x1 = ceil(6.7) + 1 = 8, so columns 1..7.
    return {to_box_coordinate(std::floor(std::min(xa, xb) - m)), to_box_coordinate(std::floor(std::min(ya, yb) - m)),
            to_box_coordinate(std::ceil(std::max(xa, xb) + m) + 1),
            to_box_coordinate(std::ceil(std::max(ya, yb) + m) + 1)};
}

PixelBox clip_box(const PixelBox& box, int32_t width, int32_t height) {
    return {std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, width), std::min(box.y1, height)};
}

bool boxes_equal(const std::vector<PixelBox>& a, const std::vector<PixelBox>& b) { return a == b; }

int64_t total_area(const std::vector<PixelBox>& boxes) {
    int64_t area = 0;
    for (const PixelBox& box : boxes) area += box.area();
    return area;
}

void cache_save_pixels(const Bitmap& bitmap, const std::vector<PixelBox>& boxes, std::vector<uint32_t>& pixels) {
    // The array is sized before copying so every row's offset lies inside it.
    pixels.resize(static_cast<size_t>(total_area(boxes)));
    for_each_row(bitmap.bits(), bitmap.row_span(), boxes, [&](const uint32_t* row, size_t n, size_t offset) {
        std::memcpy(pixels.data() + offset, row, n * sizeof(uint32_t));
    });
}

bool cache_pixels_unchanged(const Bitmap& bitmap, const std::vector<PixelBox>& boxes,
                            const std::vector<uint32_t>& pixels) {
    // Rejecting a wrong length first means no row is compared past the array's end.
    if (pixels.size() != static_cast<size_t>(total_area(boxes))) return false;
    bool same = true;
    for_each_row(bitmap.bits(), bitmap.row_span(), boxes, [&](const uint32_t* row, size_t n, size_t offset) {
        // Once a row differs, the short circuit skips memcmp for the remaining rows.
        same = same && std::memcmp(pixels.data() + offset, row, n * sizeof(uint32_t)) == 0;
    });
    return same;
}

void cache_restore_pixels(Bitmap& bitmap, const std::vector<PixelBox>& boxes, const std::vector<uint32_t>& pixels) {
    if (pixels.size() != static_cast<size_t>(total_area(boxes))) return;
    for_each_row(bitmap.bits(), bitmap.row_span(), boxes, [&](uint32_t* row, size_t n, size_t offset) {
        std::memcpy(row, pixels.data() + offset, n * sizeof(uint32_t));
    });
}

}  // namespace jsfx
