#pragma once
// Turns framebuffer rows (A << 24 | R << 16 | G << 8 | B per pixel) into the
// bytes of an X image of the window's visual: any TrueColor layout of 16, 24
// or 32 bits per pixel in either byte order. The framebuffer's alpha never
// reaches the screen.
#include <cstddef>
#include <cstdint>

namespace jsfx::x11 {

// How the window's pixels are laid out in an image of its visual.
struct PixelFormat {
    uint8_t depth = 0;
    uint8_t bits_per_pixel = 0;  // 16, 24 or 32
    uint8_t scanline_pad = 32;   // rows are padded to this many bits
    bool msb_first = false;      // the server's image byte order
    uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
};

// Whether rows of this format can be made.
bool convertible(const PixelFormat& format);
// Bytes from one image row to the next for `width` pixels.
size_t row_bytes(const PixelFormat& format, int32_t width);
// Converts `width` pixels of one row into `out` (row_bytes long).
void convert_row(const PixelFormat& format, const uint32_t* pixels, int32_t width, uint8_t* out);

}  // namespace jsfx::x11
