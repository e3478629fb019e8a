#pragma once
// The text engine under gfx_drawstr, gfx_drawnumber and gfx_measurestr: lines
// of text drawn or measured with a font slot's CachedFont, or with the
// built-in 8 by 8 font when there is none.
#include <cstdint>
#include <string_view>

#include "jsfx/gfx/text/cached_font.h"

namespace jsfx {

class Bitmap;

// Flags of render_text: alignment as in text_flags (centre, right, vertical
// centre, bottom, each within the box from (left, top) to (right, bottom)),
// and text_flags::no_clip to draw unclipped from (left, top) ignoring the
// box's right and bottom.
inline constexpr uint32_t render_flag_mask = 0x10F;

struct TextSize {
    int64_t width = 0;
    int64_t height = 0;
};

// The size of a text as drawn: with a font, the widest line by the height of
// all lines; with the built-in font, the farthest right and bottom edge of a
// visible character (blanks and tabs widen nothing, so a text of blanks
// measures 0 by 0).
TextSize measure_text(CachedFont* font, std::string_view text);

// Draws the text into the bitmap from the box's top left, with the
// alignment and clipping of `flags`; a line break starts the next line one
// line lower. Returns the x where drawing ended and stores the last line's
// top into *last_line_top when given, both in the bitmap's coordinates. With
// a font that x is the box's left edge plus the last line's width, whatever
// the alignment; with the built-in font it is the pen after the last
// character (which does follow the alignment).
int64_t render_text(Bitmap& bitmap, TextBox box, CachedFont* font, std::string_view text, uint32_t colour,
                    float opacity, int mode, uint32_t flags, int64_t* last_line_top);

}  // namespace jsfx
