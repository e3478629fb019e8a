#pragma once
// A system font with its rendered glyphs cached, owned by a font slot. It
// draws and measures one line of UTF-8 text at a time into a box, with the
// alignment and clipping flags of the drawing layer's DrawText.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "jsfx/gfx/text/font_face.h"

namespace jsfx {

class Bitmap;

// Flags of CachedFont::draw_text.
namespace text_flags {
inline constexpr uint32_t center = 1;    // centre horizontally in the box
inline constexpr uint32_t right = 2;     // align to the box's right edge
inline constexpr uint32_t vcenter = 4;   // centre vertically in the box
inline constexpr uint32_t bottom = 8;    // align to the box's bottom edge
inline constexpr uint32_t single_line = 0x20;
inline constexpr uint32_t no_clip = 0x100;  // draw beyond the box
inline constexpr uint32_t measure = 0x400;  // only measure: the box gets the text's size
inline constexpr uint32_t no_prefix = 0x800;
}  // namespace text_flags

// Font effect flags of CachedFont::set_face.
namespace font_flags {
inline constexpr uint32_t vertical = 1;   // text runs downwards, glyphs turned a quarter clockwise
inline constexpr uint32_t bottom_up = 2;  // with vertical: runs upwards, turned anticlockwise
inline constexpr uint32_t blur = 0x10;
inline constexpr uint32_t invert = 0x20;  // the glyph cells are filled, the glyphs left empty
inline constexpr uint32_t mono = 0x40;    // no anti-aliasing
inline constexpr uint32_t shadow = 0x80;  // a black copy one pixel down and right, under the text
inline constexpr uint32_t outline = 0x100;  // a black one-pixel rim around the glyphs
inline constexpr uint32_t owns_face = 0x200;
}  // namespace font_flags

// A rectangle in bitmap pixels; right and bottom are exclusive.
struct TextBox {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class CachedFont {
public:
    CachedFont();
    ~CachedFont();
    CachedFont(const CachedFont&) = delete;
    CachedFont& operator=(const CachedFont&) = delete;

    // Takes over a system font with the given effect flags, dropping the
    // previous font and every cached glyph.
    void set_face(std::unique_ptr<FontFace> face, uint32_t flags);
    const FontFace* face() const { return face_.get(); }
    uint32_t flags() const { return flags_; }

    void set_text_color(uint32_t colour) { colour_ = colour; }
    // Blend mode (low byte of a mode word) and opacity of later drawing.
    void set_combine_mode(int mode, float opacity);

    // Draws one line of text (line breaks are not interpreted) into the box,
    // aligned and clipped by the flags, and returns the line's height. With
    // text_flags::measure nothing is drawn: box.right and box.bottom become
    // box.left plus the width and box.top plus the height. The width is the
    // sum of the characters' advances, so text drawn at x ends at x + width.
    int32_t draw_text(Bitmap* bitmap, std::string_view text, TextBox& box, uint32_t flags);

private:
    // A character as drawn: its ink in the text colour and, for the shadow
    // and outline effects, a shade drawn under it in black.
    struct Glyph {
        GlyphBitmap ink;
        GlyphBitmap shade;
    };
    const Glyph& glyph(char32_t code);
    Glyph make_glyph(char32_t code);
    int32_t advance(char32_t code);
    // Width and height of a line as drawn (turned for vertical text).
    void measure_line(std::string_view text, int64_t& width, int64_t& height);

    std::unique_ptr<FontFace> face_;
    uint32_t flags_ = 0;
    uint32_t colour_ = 0;
    int mode_ = 0;
    float opacity_ = 1;
    // Rendered glyphs, and the advances of every character met, which is
    // all that measuring and laying out a line needs: only the characters
    // that reach the bitmap are rendered.
    std::unordered_map<char32_t, Glyph> glyphs_;
    size_t cached_bytes_ = 0;
    std::unordered_map<char32_t, int32_t> advances_;
    // The first 256 code points, looked up directly: the glyphs (pointing
    // into glyphs_, dropped with it) and the advances (-1 while unknown).
    static constexpr char32_t latin_codes = 256;
    std::array<const Glyph*, latin_codes> latin_glyphs_;
    std::array<int32_t, latin_codes> latin_advances_;
};

}  // namespace jsfx
