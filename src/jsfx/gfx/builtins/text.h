#pragma once
// Text built-ins of @gfx: font slots (gfx_setfont), measuring
// (gfx_measurestr) and drawing (gfx_drawstr, gfx_drawnumber) at the pen
// position gfx_x, gfx_y in the current colour, opacity and blend mode.
//
// Font slots 1..128 hold system fonts defined by face name, size in pixels
// (one line's height) and style letters; any other slot number selects the
// built-in 8 by 8 font, which also serves while no slot is selected.
// Without a gfx context every built-in here does nothing.
#include <string_view>

namespace jsfx {

class Program;

// Text drawn and measured in place of a string id that names no string.
inline constexpr std::string_view bad_string_text = "<bad string>";

// Modes of draw_text and draw_string.
inline constexpr int text_mode_draw = 0;
inline constexpr int text_mode_measure = 2;

// (idx [, face, size, flags]): defines slot idx when face (and size, flags)
// differ from its last definition, then selects it. Returns 1 when a font is
// selected, 0 when the slot's system font could not be made (the selection
// then stays as it was) or without a context.
double gfx_setfont(Program& p, int argc, double* const* args);
// The work of gfx_setfont, without the context check and trace.
double set_font(Program& p, int argc, double* const* args);

// (str, w, h): writes the size of the text in the current font into w and h;
// an empty text leaves them as they were. Returns the value of str.
double gfx_measurestr(Program& p, double* str, double* w, double* h);

// (str [, flags, right, bottom]): draws the text at the pen and moves gfx_x
// to where it ended (gfx_y to the last line's top). With all four arguments
// the text is aligned by flags (1 centre, 2 right, 4 vertical centre,
// 8 bottom) and clipped (unless flags has 256) within the box from the pen
// to (right, bottom). Returns the value of str.
double gfx_drawstr(Program& p, int argc, double* const* args);

// (n, digits): draws n with digits decimals (0..16) at the pen, unclipped,
// and moves gfx_x past it. Returns the value of n.
double gfx_drawnumber(Program& p, double* n, double* digits);

// The engine behind gfx_drawstr (mode 0) and gfx_measurestr (mode 2): the
// string that args[0] names ("<bad string>" for a bad id), then draw_text
// with the remaining arguments.
void draw_string(Program& p, double* const* args, int argc, int mode);
void draw_text(Program& p, std::string_view text, double* const* args, int argc, int mode);

}  // namespace jsfx
