// The three colour themes and the drawing colour. Every frame loads the
// palette of the theme that slider 9 names into the tk_ variables; drawing
// steps pick their colours from there.
#include <cmath>

#include "effect/editor/script_bits.h"
#include "effect/kaltrop_program.h"
#include "effect/script_ops.h"
#include "jsfx/gfx/builtins/draw.h"

namespace jsfx {

namespace {

// The enumerators 0, 1 and 2 are both the column index into each palette row and the values
// th_style can take; theme_count, 3, sizes those rows.
enum Theme { graphite, console, instrument, theme_count };

// One tk_ colour: a pointer to the Kaltrop_Program field it fills, and its 0xRRGGBB value under
// each theme; apply_theme writes value[theme] through the pointer.
struct PaletteRow {
    double Kaltrop_Program::*colour;
    double value[theme_count];
};

using P = Kaltrop_Program;

// The palettes: one row per tk_ colour, one column per theme.
constexpr PaletteRow palette[] = {
    {&P::tk_acc, {0xF7C956, 0xE3A43A, 0xFF5A1F}},
    {&P::tk_bg, {0x222328, 0x2B2C2E, 0xD6D6D2}},
    {&P::tk_btn, {0x3B3C43, 0xACACA7, 0xE8E8E5}},
    {&P::tk_btnhot, {0x484A52, 0xC4C4BF, 0xF7F7F4}},
    {&P::tk_btntxt, {0xE2C46A, 0x252525, 0x1A1A1A}},
    {&P::tk_cap, {0xD9D2BC, 0xC4C4BF, 0x262626}},
    {&P::tk_capedge, {0x121214, 0x111213, 0x111111}},
    {&P::tk_caphot, {0xF2ECDC, 0xDCDCD8, 0x3A3A3A}},
    {&P::tk_capline, {0x5A564C, 0x252525, 0xF2F2F2}},
    {&P::tk_cdim, {0x8D8F99, 0xA9A8A2, 0x5C5C59}},
    {&P::tk_cdis, {0x484A52, 0x5A5A57, 0xA6A6A2}},
    {&P::tk_chot, {0xD2D4DC, 0xECEBE6, 0x1A1A1A}},
    {&P::tk_clabel, {0x787A82, 0xA9A8A2, 0x5C5C59}},
    {&P::tk_ctext, {0xD6D8E0, 0xECEBE6, 0x1A1A1A}},
    {&P::tk_cval, {0xC8CAD2, 0xECEBE6, 0x1A1A1A}},
    {&P::tk_cvalhot, {0xF7F8FA, 0xFFFFFF, 0x000000}},
    {&P::tk_fadbg, {0x18191D, 0x2F3033, 0xE3E3DF}},
    {&P::tk_ftick, {0x3A3B41, 0x55565A, 0xA6A6A2}},
    {&P::tk_ftick0, {0x60626A, 0x8A8B8F, 0x5C5C59}},
    {&P::tk_grid, {0x24252A, 0x28292C, 0x232323}},
    {&P::tk_head, {0x1A1B1F, 0x37383B, 0xDCDCD8}},
    {&P::tk_kbody, {0x141517, 0x242528, 0x212121}},
    {&P::tk_key, {0x26272C, 0xACACA7, 0xE8E8E5}},
    {&P::tk_keyhot, {0x34353C, 0xC4C4BF, 0xF7F7F4}},
    {&P::tk_keytxt, {0x8D8F99, 0x252525, 0x3A3A38}},
    {&P::tk_keytxthot, {0xD6D8E0, 0x111111, 0x000000}},
    {&P::tk_kptr, {0xECEEF2, 0xFFFFFF, 0xF2F2F2}},
    {&P::tk_kring, {0x2E3135, 0x4E4F53, 0x1A1A1A}},
    {&P::tk_kringhot, {0x5A5D64, 0x6C6D72, 0x000000}},
    {&P::tk_ktrack, {0x383940, 0x4A4B4F, 0xB8B8B3}},
    {&P::tk_less, {0xE0705F, 0xE0705F, 0xC4462F}},
    {&P::tk_litink, {0x121214, 0x252525, 0xFFFFFF}},
    {&P::tk_out, {0xF7C956, 0xE3A43A, 0xA63A0C}},
    {&P::tk_pill, {0x26272C, 0x232426, 0xCACAC6}},
    {&P::tk_pillon, {0x4B4C54, 0xF4F2EB, 0x1A1A1A}},
    {&P::tk_pillontxt, {0xF7C956, 0x252525, 0xFFFFFF}},
    {&P::tk_pilltxt, {0x8D8F99, 0xA9A8A2, 0x3A3A38}},
    {&P::tk_plate, {0x000000, 0xC63F35, 0xFF5A1F}},
    {&P::tk_rail, {0x34353B, 0x0E0F10, 0x1A1A1A}},
    {&P::tk_rule, {0x4C4E56, 0x66676B, 0x969692}},
    {&P::tk_scr, {0x18191D, 0x1B1C1E, 0x151515}},
    {&P::tk_sin, {0x5A5C64, 0x5C5B56, 0x5E5E5E}},
    {&P::tk_strip, {0x1C1D21, 0x37383B, 0xE3E3DF}},
    {&P::tk_title, {0xF7C956, 0xFFFFFF, 0xFFFFFF}},
    {&P::tk_wave, {0xF7C956, 0xE3A43A, 0xF5C21B}},
    {&P::tk_more, {0x6FBF73, 0x6FBF73, 0x3F8F45}},  // stored last: apply_theme returns it
};
// Compilation fails if the table gains or loses a row, so its length stays 46.
static_assert(std::size(palette) == 46);

// Each 8-bit channel is divided by this to give the 0..1 range that gfx_set takes.
constexpr double channel_max = 255;

// gfx_set(red, green, blue, alpha) of the colour 0xRRGGBB; red is not
// masked, so a value above 0xFFFFFF gives a red above 1.
double set_rgb(Program& p, double colour, double alpha) {
    // Dividing by 65536 brings the red byte down to the units: for 0xF7C956 the quotient is about
    // 247.8 before to_int64 makes it whole.
    double red = static_cast<double>(script::to_int64(colour / 65536)) / channel_max;
    // Green keeps the low byte of colour/256, 0xC9 (201) for 0xF7C956, so about 0.788 after the
    // division; blue does the same without the shift.
    double green = script::bit_and(colour / 256, 255) / channel_max;
    double blue = script::bit_and(colour, 255) / channel_max;
    // gfx_set reads its arguments through pointers, and the count of 4 makes it take the alpha as
    // well.
    double* args[] = {&red, &green, &blue, &alpha};
    gfx_set(p, 4, args);
    return 0;
}

}  // namespace

// The style is rounded to the nearest whole number and clamped to 0..2: 1.4 gives floor(1.9) = 1,
// 2.6 gives 3 and then 2, and -0.7 gives -1 and then 0; a NaN fails the script's min comparison
// and ends at 2.
double Kaltrop_Program::apply_theme(double style) {
    th_style = script::max(script::min(std::floor(style + 0.5), 2), 0);
    // 0 selects graphite, 1 selects console, and anything else left after the clamp, which can
    // only be 2, selects instrument.
    const int theme = !script::truth(th_style) ? graphite : script::equal(th_style, 1) ? console : instrument;
    // Every row is written on every call, so all 46 tk_ fields always belong to one theme.
    for (const PaletteRow& row : palette) this->*row.colour = row.value[theme];
    return tk_more;
}

// Opaque: the alpha is fixed at 1.
double Kaltrop_Program::set_color(double colour) { return set_rgb(*this, colour, 1); }

double Kaltrop_Program::set_color_alpha(double colour, double alpha) { return set_rgb(*this, colour, alpha); }

}  // namespace jsfx
