#pragma once
// The basic pixel operations of the drawing layer. Every operation clips to
// the bitmap: nothing outside 0 <= x < width, 0 <= y < height is read or
// written, and coordinate arithmetic never overflows, whatever int32 values
// come in. Opacities follow alpha_weight(); modes are mode words (blend.h).
#include <cstdint>

#include "jsfx/gfx/image/bitmap.h"
#include "jsfx/gfx/image/blend.h"

namespace jsfx {

// Writes the word into every pixel, ignoring modes and opacity.
void clear_bitmap(Bitmap& bitmap, uint32_t word);

// The pixel at (x, y), or 0 outside the bitmap.
uint32_t get_pixel(const Bitmap& bitmap, int32_t x, int32_t y);

// Blends one pixel (the "use source alpha" flag is ignored).
void put_pixel(Bitmap& bitmap, int32_t x, int32_t y, uint32_t colour, float opacity, int mode);

// Fills columns x..x+w-1 of rows y..y+h-1. With "use source alpha" in the
// mode the opacity is scaled by the colour's alpha.
void fill_rect(Bitmap& bitmap, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, float opacity,
               int mode);

// True when fill_rect with these arguments writes the colour word into every
// pixel of the bitmap, whatever was there.
bool fill_covers(const Bitmap& bitmap, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, float opacity,
                 int mode);

// Frames the (w + 1) by (h + 1) pixels between (x, y) and (x + w, y + h) with
// horizontal and vertical lines; every pixel of the frame is blended once.
void draw_rect(Bitmap& bitmap, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, float opacity,
               int mode);

// Blends the pixel at (x, y); nothing outside the bitmap.
void blend_point(Bitmap& bitmap, int64_t x, int64_t y, const ColorBlend& blend);

// Blends columns x0..x1 of row y (either order, inclusive), clipped.
void blend_row(const PixelView& view, int64_t x0, int64_t x1, int64_t y, const ColorBlend& blend);
inline void blend_row(Bitmap& bitmap, int64_t x0, int64_t x1, int64_t y, const ColorBlend& blend) {
    blend_row(pixel_view(bitmap), x0, x1, y, blend);
}
// Blends rows y0..y1 of column x (either order, inclusive), clipped.
void blend_column(const PixelView& view, int64_t x, int64_t y0, int64_t y1, const ColorBlend& blend);
inline void blend_column(Bitmap& bitmap, int64_t x, int64_t y0, int64_t y1, const ColorBlend& blend) {
    blend_column(pixel_view(bitmap), x, y0, y1, blend);
}

// Calls whose weight varies from pixel to pixel (anti-aliased lines and
// circles, glyph cells, gradients): the call's weight passes the gates of
// constant_blend once, then every pixel goes through the general formula of
// the mode at its own weight. A pixel weight of 0 leaves the pixel alone in
// every mode (the HSV round trip included).
class WeightedBlend {
public:
    WeightedBlend(uint32_t colour, int32_t call_weight, int mode);

    bool draws() const { return draws_; }
    int32_t call_weight() const { return weight_; }
    void blend(Bitmap& bitmap, int64_t x, int64_t y, int32_t pixel_weight) const {
        blend(pixel_view(bitmap), x, y, pixel_weight);
    }
    // The same on a view read once for many pixels.
    void blend(const PixelView& view, int64_t x, int64_t y, int32_t pixel_weight) const {
        if (!draws_ || static_cast<uint64_t>(x) >= static_cast<uint64_t>(view.width) ||
            static_cast<uint64_t>(y) >= static_cast<uint64_t>(view.height)) {
            return;
        }
        uint32_t& p = view.row(y)[x];
        p = mode_ == blend_mode::copy && pixel_weight >= 0 && pixel_weight <= 256
                ? blend_copy_pixel(p, colour_, pixel_weight)
                : blend_pixel(p, colour_, pixel_weight, mode_);
    }

private:
    uint32_t colour_;
    int32_t weight_;
    int mode_;
    bool draws_;
};

}  // namespace jsfx
