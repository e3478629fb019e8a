#pragma once
// The built-in 8 by 8 font: one cell per byte, drawn when no font slot is
// selected (and the only text there is when the system has no fonts at all).
#include <cstdint>

namespace jsfx {

class Bitmap;

namespace builtin_font {
inline constexpr int cell = 8;      // glyph width, height and advance in pixels
inline constexpr int tab_advance = 40;
}  // namespace builtin_font

// Row bytes of the glyph of code c (row 0 on top, 0x80 the leftmost column),
// or null for codes without a glyph (0 and 128..255).
const uint8_t* builtin_glyph(uint8_t c);

// Draws the glyph of byte c with its top-left corner at (x, y): every set bit
// is blended with the colour at weight trunc(256 * opacity) by the general
// formula of the mode, clipped to the bitmap. Bytes without a glyph, a weight
// of 0 (or below 0 in copy mode) draw nothing; the source-alpha flag is ignored.
void draw_char(Bitmap& bitmap, int32_t x, int32_t y, uint8_t c, uint32_t colour, float opacity, int mode);

}  // namespace jsfx
